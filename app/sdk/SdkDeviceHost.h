#pragma once
// The devices of the window as SDK controllers: one per device page whose device is connected and
// read, in device-list order. Indexes stay as they are while that set does not change; when it
// changes, listeners are told (the server sends packet 100). Requests run on the UI thread through
// the lighting panel's own sequence, as the bus API's do.
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "app/sdk/SdkDirectLighting.h"
#include "app/sdk/SdkSession.h"
#include "panels/profile/ScreenSize.h"

class CDeviceList;
class CTorvanelUSBDevice;
struct DevicePageRecord;

namespace sdk {

class CDeviceHost : public IControllerHost {
public:
    CDeviceHost(std::function<CDeviceList*()> deviceList, std::function<ScreenSize()> screen);
    ~CDeviceHost() override;

    size_t ControllerCount() override;
    std::optional<ControllerDesc> Controller(size_t index) override;
    const ControllerShape* Shape(size_t index) override;
    void SetColours(ISession& client, size_t index, size_t firstLed, const std::vector<Colour>& colours) override;
    void SelectMode(ISession& client, size_t index, const ModeUpdate& update, bool save) override;

    // A client went away: the devices it held return to their profiles' lighting.
    void ClientGone(const ISession& client) { direct_.ReleaseClient(client); }
    // The user takes the lights back from whichever client holds them.
    void TakeBack(CTorvanelUSBDevice& engine) { direct_.Release(engine, true); }
    CDirectLighting& Direct() { return direct_; }
    // Compares the set of shown devices with the last one now (also every 100 ms).
    void Refresh();
    // The set of controllers changed.
    std::function<void()> listChanged;

private:
    CTorvanelUSBDevice* EngineAt(size_t index);
    std::function<CDeviceList*()> deviceList_;
    std::function<ScreenSize()> screen_;
    std::vector<const DevicePageRecord*> shown_;
    // Per device, as its block listed them last: the light point of every LED and the zones.
    struct Layout {
        std::vector<uint32_t> ledPoints;
        ControllerShape shape;
    };
    const Layout* LayoutAt(size_t index);
    std::map<const CTorvanelUSBDevice*, Layout> layouts_;
    CDirectLighting direct_;
    QTimer watch_;
};

}  // namespace sdk
