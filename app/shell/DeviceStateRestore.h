#pragma once
// Sends a device its profile again when it comes back: after the system's sleep, after a re-plug
// and after a wireless device's own sleep. Lighting, custom colours, macros and key table are then
// what the profile says without a click. A device that does not answer yet (the system is still
// waking its USB devices) is tried again for a while.
#include <QObject>
#include <QTimer>

#include <functional>
#include <set>
#include <vector>

class CTorvanelUSBDevice;

class CDeviceStateRestore : public QObject {
public:
    static constexpr int kRetryMs = 1000;
    static constexpr int kAttempts = 15;

    // resend sends the engine's profile (the profile switch's sequence, without messages).
    explicit CDeviceStateRestore(std::function<void(CTorvanelUSBDevice&)> resend);

    // The device of engine is connected and its page set up; a device that was connected before
    // in this run is sent its profile once the current message is done.
    void OnDeviceConnected(CTorvanelUSBDevice& engine);
    // The system woke up: every connected device is sent its profile.
    void OnSystemResumed(const std::vector<CTorvanelUSBDevice*>& engines);

private:
    struct Pending {
        CTorvanelUSBDevice* engine;
        int attemptsLeft;
    };
    void Queue(CTorvanelUSBDevice& engine);
    void TryPending();

    std::function<void(CTorvanelUSBDevice&)> resend_;
    std::set<CTorvanelUSBDevice*> seen_;
    std::vector<Pending> pending_;
    QTimer retry_;
};
