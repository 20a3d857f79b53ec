#pragma once
// The listener loop of every engine's event records. It sleeps in its read until the device sends
// something and hands each event code on; the thread's stop closes the record (the interrupt given
// to its Start), which ends the read at once. A read that fails before its time, as on a device
// that went away, is tried again after a pause that doubles up to a second.
#include <cstdint>
#include <functional>
#include <vector>

#include "device/hid/HidInterface.h"
#include "platform/WorkerThread.h"

struct EventListenOptions {
    // While this says so, the listener takes what came in at every drainMs instead of sleeping in
    // its read: a device that answers each streamed frame on its event interface would otherwise
    // wake it for every answer.
    std::function<bool()> draining;
    uint32_t drainMs = 10;
};

// The event code of one input report: the first field's usage or value. 0 for a report that does
// not unpack, and for the release report that follows every event.
uint16_t EventReportCode(const CHidInterface& record, const uint8_t* report, uint32_t length,
                         std::vector<HidDataItem>& data);

// Runs until the worker is stopped; onEvent gets every code but 0, on the listener's thread.
void ListenForEvents(const WorkerArgs& args, CHidInterface& record, const std::function<void(uint16_t)>& onEvent,
                     const EventListenOptions& options = {});
