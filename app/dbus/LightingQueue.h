#pragma once
// Lighting requests from the bus wait here until the next turn of the UI loop and are merged:
// a client sending thousands of changes a second gets the latest state onto the device, with at
// least kMinApplyIntervalMs between the end of one write to a device and the next, and the window
// stays responsive.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <map>

#include "panels/lighting/LightingActions.h"
#include "panels/profile/ScreenSize.h"

class CTorvanelUSBDevice;

inline constexpr int kMinApplyIntervalMs = 16;

class CLightingQueue {
public:
    // applied is called after every change that reached an engine.
    CLightingQueue(std::function<ScreenSize()> screen, std::function<void()> applied);

    // Later fields win over earlier ones of the same device.
    void Add(CTorvanelUSBDevice& engine, const LightingEdit& edit);
    // Applies what waits for this engine now (before it is read or changed otherwise).
    void Flush(CTorvanelUSBDevice& engine);
    bool Waiting() const { return !pending_.empty(); }

private:
    void ApplyDue();
    void Apply(CTorvanelUSBDevice& engine, const LightingEdit& edit);
    void Schedule();

    std::function<ScreenSize()> screen_;
    std::function<void()> applied_;
    std::map<CTorvanelUSBDevice*, LightingEdit> pending_;
    std::map<CTorvanelUSBDevice*, QElapsedTimer> lastApply_;
    QTimer timer_;
};
