// The mouse's event interfaces and their listener threads. The threads only read reports; every
// action runs on the UI thread. A listener sleeps in its read; stopping it closes the record.
#include <vector>

#include "engines/device/EventReportListener.h"
#include "engines/mouse/TorvanelMouseDevice.h"
#include "platform/DebugOutput.h"

namespace {
// Bounds the wait for a listener to stop; the same value goes to the thread at start and to Stop
// in CloseEventInterface.
constexpr uint32_t kListenerStopMs = 500;
constexpr unsigned kReloadDelayMs = 50;
constexpr uint16_t kSyncCode = 0x0401;
constexpr const char* kSyncLine = "接收到自动添加设备的同步信息要求";
constexpr const char* kReceivedLine = "接收到自动添加设备的同步信息要求  TEST";
}  // namespace

// Kind kKindMouseViaReceiver reads from the channel's secondary record; every other kind reads
// from the primary one.
CHidInterface& CTorvanelMouseDevice::EventRecordOf(int kind) {
    return kind == kKindMouseViaReceiver ? eventChannel_.SecondaryRecord() : eventChannel_.PrimaryRecord();
}

void CTorvanelMouseDevice::OpenEventInterface(const std::string& path, int kind) {
    const EventListener& listener = ListenerOf(kind);
    // An interface already open on the same path keeps running; a new path, or a closed listener,
    // goes through a full close and reopen.
    if (listener.open.load() && listener.path == path) return;
    AttachEventInterface(path, kind);
}

int CTorvanelMouseDevice::AttachEventInterface(const std::string& path, int kind) {
    // The old listener is stopped first, so no read is pending on the record while it is closed
    // and opened again.
    CloseEventInterface(kind);
    EventListener& listener = ListenerOf(kind);
    const bool receiver = kind == kKindMouseViaReceiver;
    int opened = 0;
    {
        CriticalSectionLock lock(receiver ? eventChannel_.ReceiverRecordLock() : eventChannel_.TransferLock());
        EventRecordOf(kind).Close();
        opened = EventRecordOf(kind).Open(path, 1, 1, 1, 0);
    }
    // On failure the listener stays closed, its path already cleared by CloseEventInterface.
    if (opened != 1) return 0;
    listener.path = path;
    listener.open.store(true);
    CHidInterface& record = EventRecordOf(kind);
    listener.thread.Start(
        this,
        [this, &record](const WorkerArgs& args) {
            // The thread only posts each code, so ActOnEvent runs on the UI thread; the last Start
            // argument closes the record when the thread is stopped, which ends its read.
            ListenForEvents(args, record, [this](uint16_t code) { uiQueue_.Post([this, code] { ActOnEvent(code); }); });
            DebugOutput(kMouseListenerExitLine);
        },
        kListenerStopMs, [&record] { record.Close(); });
    return 1;
}

void CTorvanelMouseDevice::CloseEventInterface(int kind) {
    EventListener& listener = ListenerOf(kind);
    if (!listener.open.load() && !listener.thread.Running()) return;
    // The thread stops before the lock is taken; under the lock the state is cleared and the
    // record closed even if no thread ran.
    if (listener.thread.Running()) listener.thread.Stop(kListenerStopMs);
    const bool receiver = kind == kKindMouseViaReceiver;
    CriticalSectionLock lock(receiver ? eventChannel_.ReceiverRecordLock() : eventChannel_.TransferLock());
    listener.open.store(false);
    listener.path.clear();
    EventRecordOf(kind).Close();
}

void CTorvanelMouseDevice::StopListeners() {
    for (EventListener& listener : listeners_) CloseEventInterface(listener.kind);
}

void CTorvanelMouseDevice::ActOnEvent(uint16_t code) {
    DebugOutput(kReceivedLine);
    if (code == kSyncCode) {
        DebugOutput(kSyncLine);
        StartEntryTimer(kTimerReloadLighting, kReloadDelayMs);
        return;
    }
    // Codes below the sync code, and any code while the command channel is down, are dropped after
    // the log line.
    if (code < kSyncCode || !commandChannel_.IsConnected()) return;
    // For code 0x1123, hi is 0x11 and lo 0x23: profile 3 is stored, and stage 2 is cached, put in
    // settingsCache_[12] and saved; a 0x10 code changes only the profile.
    const unsigned hi = code >> 8, lo = code & 0xFF;
    if (hi != 0x10 && hi != 0x11) return;
    deviceProfile_.store(static_cast<uint8_t>(lo & 0x0F));
    if (hi == 0x11) {
        const uint8_t stage = static_cast<uint8_t>(lo >> 4);
        cachedActiveStage_.store(stage);
        settingsCache_[12] = stage;
        // The profile follows the mouse: the page marks the stage, and the next settings write
        // keeps it instead of sending the mouse back to the stage it left.
        profile_.SetActiveDpiStage(stage);
        SaveProfile();
    }
    RefreshPage();
}
