// The event records of the keyboard and their listener threads. The threads only read reports;
// every action runs on the UI thread. A listener sleeps in its read until the device sends
// something; stopping it closes the record, which ends the read at once.
#include <algorithm>
#include <vector>

#include "engines/device/EventReportListener.h"
#include "engines/keyboard/TorvanelKeyboardDevice.h"
#include "platform/DebugOutput.h"
#include "platform/Time.h"

namespace {

// The device answers every streamed frame on the interface of its event collection, and every
// answer wakes a reader of that interface, even one that throws the answer away. While frames
// stream the listener takes what came in at this pace instead (the kernel keeps 64 reports).
constexpr uint32_t kStreamingDrainMs = 10;
constexpr const char* kSyncLine = "接收到自动添加设备的同步信息要求";
constexpr const char* kReceivedLine = "接收到自动添加设备的同步信息要求  TEST";

bool IsProfileCode(uint16_t code) { return (code >> 8) == 0x10 || (code >> 8) == 0x11; }

}  // namespace

int CTorvanelKeyboardDevice::AttachEventRecord(const std::string& path, int kind) {
    EventListener& listener = ListenerOf(kind);
    const bool receiver = kind == kKindKeyboardViaReceiver;
    CHidInterface& record = receiver ? eventChannel_.SecondaryRecord() : eventChannel_.PrimaryRecord();
    // A listener still running is stopped before the record opens again: its stop closes the record.
    if (listener.thread.Running()) listener.thread.Stop(kListenerStopMs);
    int opened = 0;
    {
        CriticalSectionLock lock(receiver ? eventChannel_.ReceiverRecordLock() : eventChannel_.TransferLock());
        opened = record.Open(path, 1, 1, 1, 0);
    }
    if (opened != 1) return 0;
    listener.open.store(true);
    if (receiver) eventChannel_.SetViaReceiver(true);
    listener.thread.Start(
        this,
        [this, kind, &record](const WorkerArgs& args) {
            ListenForEvents(
                args, record, [this, kind](uint16_t code) { uiQueue_.Post([this, kind, code] { ActOnEvent(kind, code); }); },
                {[this] { return keyboardRenderer_->IsStreaming(); }, kStreamingDrainMs});
            DebugOutput(kListenerExitLine);
        },
        kListenerStopMs, [&record] { record.Close(); });
    return 1;
}

int CTorvanelKeyboardDevice::ReattachEventRecord(const std::string& path, int kind) {
    DetachEventRecord(kind);
    return AttachEventRecord(path, kind);
}

void CTorvanelKeyboardDevice::DetachEventRecord(int kind) {
    EventListener& listener = ListenerOf(kind);
    const bool receiver = kind == kKindKeyboardViaReceiver;
    if (listener.thread.Running()) listener.thread.Stop(kListenerStopMs);
    CHidInterface& record = receiver ? eventChannel_.SecondaryRecord() : eventChannel_.PrimaryRecord();
    record.Close();
    listener.open.store(false);
    if (receiver) eventChannel_.SetViaReceiver(false);
}

void CTorvanelKeyboardDevice::StopListeners() {
    for (EventListener& listener : listeners_) DetachEventRecord(listener.kind);
}

void CTorvanelKeyboardDevice::ActOnEvent(int kind, uint16_t code) {
    DebugOutput(kReceivedLine);
    if (kind == kKindKeyboardViaReceiver && code != 0x0401 && !IsProfileCode(code)) return;
    if (code == 0x0401 || code == 0x0402) DebugOutput(kSyncLine);
    if (code >= 0x0500 && code <= 0x05FF) {
        keyboardRenderer_->OnKeyEvent(code - 0x0500, 1);
    } else if (code >= 0x0600 && code <= 0x06FF) {
        keyboardRenderer_->OnKeyEvent(code - 0x0600, 2);
    } else {
        HandleDeviceEvent(code);
    }
}
