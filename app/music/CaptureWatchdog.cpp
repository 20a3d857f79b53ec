/*
 * Runs on a worker thread and posts params.message to params.window on each wake, with wParam
 * telling whether the capture program's named mutex is held. It wakes on the stop event, on a
 * session-bus owner change of the capture window's class name, or when the wait runs out.
 */
#include "app/music/CaptureWatchdog.h"

#include "platform/DebugOutput.h"
#include "platform/NamedMutex.h"
#include "platform/bus/BusNames.h"
#include "platform/bus/BusSignalWatch.h"
#include "platform/capture/CaptureProtocol.h"
#include "toolkit/WindowMessages.h"

void RunCaptureWatchdog(const WorkerArgs& args, const CaptureWatchdogParams& params) {
    const std::string name = capture::MutexName();
    Event nameChanged(false, false);
    BusSignalWatch watch;
    const BusSignalMatch match = NameOwnerChange(ClassBusName(capture::WindowClass()));
    const bool listening = watch.Start(BusSignalWatch::Bus::Session, match, [&nameChanged](std::optional<bool>) { nameChanged.Set(); });
    Event* const events[] = {args.stopEvent, &nameChanged};
    int settlingLooks = kCaptureWatchSettlingLooks;
    for (;;) {
        // Example while listening: after a name change the next five waits last intervalMs each,
        // then kCaptureWatchQuietIntervalMs until the next change.
        const uint32_t wait = !listening || settlingLooks > 0 ? params.intervalMs : kCaptureWatchQuietIntervalMs;
        const int woken = Event::WaitAny(events, 2, wait);
        // Index 0 is the stop event and -2 also ends the loop; every other result posts a report.
        if (woken == 0 || woken == -2) break;
        if (woken == 1) settlingLooks = kCaptureWatchSettlingLooks;
        else if (settlingLooks > 0) --settlingLooks;
        DuiLib::PostMessage(params.window, params.message, NamedMutex::IsHeld(name) ? 1 : 0, 0);
    }
    watch.Stop();
    DebugOutput(kCaptureWatchdogExitLine);
}
