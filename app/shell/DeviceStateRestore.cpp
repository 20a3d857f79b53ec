#include "app/shell/DeviceStateRestore.h"

#include <array>

#include "app/shell/SystemPower.h"
#include "engines/device/TorvanelUSBDevice.h"
#include "platform/DebugOutput.h"

namespace {
// A device that answers a read is awake enough to take its settings.
bool Answers(CTorvanelUSBDevice& engine) {
    if (!engine.CommandChannel().IsConnected()) return false;
    std::array<uint8_t, 64> info{};
    return engine.CommandChannel().ReadDeviceInfo(info.data()) == 1;
}
}  // namespace

CDeviceStateRestore::CDeviceStateRestore(std::function<void(CTorvanelUSBDevice&)> resend) : resend_(std::move(resend)) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { TryPending(); });
}

void CDeviceStateRestore::OnDeviceConnected(CTorvanelUSBDevice& engine) {
    // The first connection of a run reads the device as it is; only a return is restored.
    if (seen_.insert(&engine).second) return;
    Queue(engine);
}

void CDeviceStateRestore::OnSystemResumed(const std::vector<CTorvanelUSBDevice*>& engines) {
    for (CTorvanelUSBDevice* engine : engines)
        if (engine && engine->CommandChannel().IsConnected()) Queue(*engine);
}

void CDeviceStateRestore::Queue(CTorvanelUSBDevice& engine) {
    for (Pending& pending : pending_)
        if (pending.engine == &engine) {
            pending.attemptsLeft = kAttempts;
            return;
        }
    pending_.push_back({&engine, kAttempts});
    // After the message that reported the device: its page has then read the device and loaded
    // the profile.
    if (!retry_.isActive()) retry_.start(0);
}

void CDeviceStateRestore::TryPending() {
    if (!systemAwake) {
        retry_.start(kRetryMs);
        return;
    }
    std::vector<Pending> waiting;
    for (Pending pending : pending_) {
        CTorvanelUSBDevice& engine = *pending.engine;
        if (Answers(engine)) {
            resend_(engine);
            DebugOutput("device state: profile sent again to row " + std::to_string(engine.PageRow()));
        } else if (--pending.attemptsLeft > 0) {
            DebugOutput("device state: row " + std::to_string(engine.PageRow()) + " does not answer yet, trying again");
            waiting.push_back(pending);
        } else {
            DebugOutput("device state: row " + std::to_string(engine.PageRow()) + " did not answer after the wake-up");
        }
    }
    pending_ = std::move(waiting);
    if (!pending_.empty()) retry_.start(kRetryMs);
}
