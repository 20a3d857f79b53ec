#pragma once
// A client's hold on a device's lights ("Direct" mode). While it holds them the engine renders
// nothing of its own, and the colours the client sends are streamed to the device (latest colours
// win, at most once per device frame interval) and shown on the page's picture. The frames go out
// on a worker of the hold, through the command channel's frame stream as the lighting thread's do:
// each frame waits for the device's answers, which must not hold up the window. The headset and the
// mouse pad have a worker of their own (their preview), which streams the client's colours instead
// of its effect's while the hold lasts. The hold ends when
// the client lets go or disconnects, when the user takes the lights back, or when the device's
// lighting is changed from any other side (the lighting panel, shared lighting, a game event, the
// bus API), as a manual edit ends shared lighting.
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sdk/SdkWire.h"
#include "panels/profile/ScreenSize.h"

class CTorvanelUSBDevice;

namespace sdk {

class ISession;

class CDirectLighting {
public:
    explicit CDirectLighting(std::function<ScreenSize()> screen);
    ~CDirectLighting();
    CDirectLighting(const CDirectLighting&) = delete;
    CDirectLighting& operator=(const CDirectLighting&) = delete;

    // The client takes the device's lights (from another client too: the last one wins).
    void Take(CTorvanelUSBDevice& engine, const ISession& client);
    // restore: the device goes back to its profile's lighting; otherwise whatever changed the
    // lighting keeps it.
    void Release(CTorvanelUSBDevice& engine, bool restore);
    // Every device the client holds, back to its profile's lighting.
    void ReleaseClient(const ISession& client);
    void ReleaseAll();
    // Colours of light points, for a device the client holds (others' colours are ignored).
    void SetColours(CTorvanelUSBDevice& engine, const ISession& client, const std::vector<std::pair<uint32_t, Colour>>& points);

    bool Holds(const CTorvanelUSBDevice& engine) const { return holds_.count(const_cast<CTorvanelUSBDevice*>(&engine)) != 0; }
    // The holding client's name ("" when no one holds the device, or the client gave no name).
    std::string HolderName(const CTorvanelUSBDevice& engine) const;
    // Ends the holds whose device went away or whose lighting was changed elsewhere.
    void Check();
    // Called whenever a device's hold begins or ends.
    std::function<void(CTorvanelUSBDevice&)> holdChanged;

private:
    class FrameStream;
    struct Hold {
        const ISession* client = nullptr;
        std::array<uint32_t, 4> lightState{};
        std::unique_ptr<FrameStream> stream;
    };
    void EndHold(CTorvanelUSBDevice& engine, bool restore);
    void ShowOnPictures();

    std::function<ScreenSize()> screen_;
    std::map<CTorvanelUSBDevice*, Hold> holds_;
    // The pictures show the held colours at their own pace, not at every update.
    QTimer pictureTimer_;
};

}  // namespace sdk
