/*
 * Finds HID interfaces coming and going, and keeps the shared interface list in step. Each pass
 * enumerates paths, frees the rows whose devices left, then probes new paths one at a time and
 * fills free rows. The list lock is taken only around list steps, never around probes or messages
 * to the window. The worker loop runs a pass, waits on the hot-plug descriptor, and after a notice
 * runs several quick passes before going back to the slow interval.
 */
#include "app/shell/DeviceScanThread.h"

#include <algorithm>
#include <set>

#include "app/shell/AppMessages.h"
#include "toolkit/WindowMessages.h"
#include "device/hid/HidHotplugMonitor.h"
#include "device/hid/HidPath.h"
#include "platform/DebugOutput.h"

namespace {

// A socket file appears before its emulator listens, and a node may lag its notice: a notice that
// found nothing new is looked at again a few times, this far apart.
constexpr uint32_t kNoticeRetryMs = 10;
// With these values a notice buys up to ten extra passes, roughly 10 ms apart.
constexpr int kNoticeRetries = 10;

}  // namespace

// Runs without a lock or a listener, for a list that no other thread touches.
ScanChanges CKnownInterfaceScanner::RunPass(InterfaceList& list, const std::vector<std::string>& goneLocations) {
    return Pass(list, nullptr, goneLocations, {});
}

ScanChanges CKnownInterfaceScanner::RunPass(SharedInterfaceList& shared, const std::vector<std::string>& goneLocations,
                                            const ScanListener& listener) {
    return Pass(shared.rows, &shared.lock, goneLocations, listener);
}

ScanChanges CKnownInterfaceScanner::Pass(InterfaceList& list, CriticalSection* lock,
                                         const std::vector<std::string>& goneLocations, const ScanListener& listener) {
    // The lock is held for each step on the list and never while the window is told.
    const auto locked = [lock](const auto& step) {
        // Without a lock the step runs directly, so both RunPass forms share one body.
        if (!lock) return step();
        CriticalSectionLock hold(*lock);
        return step();
    };
    ScanChanges result;
    std::set<std::string> present;
    // A std::set drops duplicate paths and makes the probe order sorted by path.
    if (record_.EnumeratePaths()) {
        while (const char* path = record_.NextPath()) present.insert(path);
        record_.ReleasePaths();
    }
    result.removals = locked([&] {
        std::vector<int> removals;
        for (size_t i = 0; i < list.size(); ++i) {
            DeviceInterfaceEntry& entry = list[i];
            if (!entry.present) continue;
            // A row is removed either when its path no longer enumerates or when the monitor named
            // its location, which catches a device that came back at the same path.
            const bool gone = !present.count(entry.devicePath) ||
                              std::find(goneLocations.begin(), goneLocations.end(), PathLocation(entry.devicePath)) !=
                                  goneLocations.end();
            if (!gone) continue;
            entry.present = 0;
            // The path is cleared together with the flag, so a freed row cannot match its old path
            // later.
            entry.devicePath.clear();
            removals.push_back(static_cast<int>(i));
        }
        return removals;
    });
    // Removals first: a device that left and came back in one pass frees its row before it takes
    // it again.
    if (listener.removed)
        for (int row : result.removals) listener.removed(row);
    for (const std::string& path : present) {
        enum class Next { Probe, Skip, Stop };
        const Next next = locked([&] {
            // With every row occupied nothing more can be placed, so the remaining paths are not
            // even prechecked.
            if (!AnyRowFree(list)) return Next::Stop;
            return PassesPrecheck(list, path) ? Next::Probe : Next::Skip;
        });
        if (next == Next::Stop) break;
        if (next == Next::Skip) continue;
        InterfaceCandidate probed;
        // The probe opens the device and runs outside the lock, so the UI thread is not held up by
        // device I/O.
        if (!ProbeCandidate(record_, path, probed)) continue;
        const int row = locked([&] { return MatchInterface(list, probed); });
        // A negative row means the candidate fit no free row and is passed over.
        if (row < 0) continue;
        result.arrivals.push_back(row);
        if (listener.arrived) listener.arrived(row);
    }
    return result;
}

void RunDeviceScanThread(const WorkerArgs& args) {
    // params must outlive the thread; the listener's lambdas read it by reference.
    const auto& params = *static_cast<const DeviceScanParams*>(args.owner);
    CKnownInterfaceScanner scanner;
    CHidHotplugMonitor monitor;
    const ScanListener tell{
        [&](int row) { DuiLib::SendMessage(params.window, AppMsg::kDeviceRemoval, row, 0); },
        [&](int row) { DuiLib::SendMessage(params.window, AppMsg::kDeviceArrival, row, 0); },
    };
    bool firstPassDone = false;
    std::vector<std::string> gone;
    int retries = 0;
    for (;;) {
        const ScanChanges changes = scanner.RunPass(*params.models, gone, tell);
        gone.clear();
        if (!firstPassDone) {
            firstPassDone = true;
            // Posted only once, after the first pass, whether or not that pass found anything.
            DuiLib::PostMessage(params.window, UWM_APP_INSTANCE, 0, 0);
        }
        // Any change ends a quick-retry run at once, and the next wait uses the slow interval.
        if (!changes.arrivals.empty() || !changes.removals.empty()) retries = 0;
        const WorkerWake wake =
            WorkerWaitFd(args, monitor.Fd(), retries > 0 ? kNoticeRetryMs : params.passIntervalMs);
        if (wake == WorkerWake::Stop) break;
        if (retries > 0) --retries;
        // Drain fills gone with the locations reported as removed; the next pass uses them, then
        // they are cleared.
        if (wake == WorkerWake::Ready && monitor.Drain(gone)) retries = kNoticeRetries;
        monitor.WatchEmulatorFolder();
    }
    DebugOutput("抓取设备线程设定退出");
}
