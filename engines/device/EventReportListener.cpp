#include "engines/device/EventReportListener.h"

#include <algorithm>

#include "platform/Time.h"

namespace {

// With nothing to drain a listener sleeps in its read until a report comes; the time-out only lets
// it look at the drain flag again.
constexpr uint32_t kIdleReadMs = 1000;
constexpr uint32_t kFirstFailurePauseMs = 20;
constexpr uint32_t kMostFailurePauseMs = 1000;
constexpr size_t kLeastReportBytes = 64;

}  // namespace

uint16_t EventReportCode(const CHidInterface& record, const uint8_t* report, uint32_t length,
                         std::vector<HidDataItem>& data) {
    if (record.UnpackReport(report, static_cast<uint16_t>(length), HidReportKind::Input, data) != 1 || data.empty())
        return 0;
    return data[0].isButton ? (data[0].usages.empty() ? 0 : data[0].usages[0]) : static_cast<uint16_t>(data[0].value);
}

void ListenForEvents(const WorkerArgs& args, CHidInterface& record, const std::function<void(uint16_t)>& onEvent,
                     const EventListenOptions& options) {
    // The record's own unpacked fields belong to whoever else uses the record; the listener
    // unpacks into a copy.
    std::vector<HidDataItem> data = record.InputData;
    std::vector<uint8_t> report(std::max(kLeastReportBytes, record.InputReport.size()));
    uint32_t failurePause = kFirstFailurePauseMs;
    while (WorkerPause(args, 0)) {
        const bool draining = options.draining && options.draining();
        if (draining && !WorkerPause(args, options.drainMs)) break;
        // The first read waits (not at all while draining); the ones after it take what is queued.
        uint32_t waitMs = draining ? 0 : kIdleReadMs;
        const uint32_t start = GetTickCount();
        int reports = 0;
        uint32_t bytesRead = 0;
        while (record.ReadReport(report.data(), static_cast<uint32_t>(report.size()), &bytesRead, waitMs) == 1) {
            ++reports;
            waitMs = 0;
            if (const uint16_t code = EventReportCode(record, report.data(), bytesRead, data)) onEvent(code);
        }
        if (reports > 0 || draining || GetTickCount() - start >= kIdleReadMs) {
            failurePause = kFirstFailurePauseMs;
            continue;
        }
        if (!WorkerPause(args, failurePause)) break;
        failurePause = std::min(failurePause * 2, kMostFailurePauseMs);
    }
}
