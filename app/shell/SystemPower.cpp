/*
 * Turns logind's PrepareForSleep signal on the system bus into WM_POWERBROADCAST messages posted
 * to one window, and holds the process-wide awake flag.
 */
#include "app/shell/SystemPower.h"

#include "platform/DebugOutput.h"
#include "toolkit/WindowMessages.h"

// Starts awake; the main window's power handling clears it on suspend and sets it again on resume.
std::atomic<int> systemAwake{1};

namespace {
constexpr const char kLogindPath[] = "/org/freedesktop/login1";
constexpr const char kLogindManager[] = "org.freedesktop.login1.Manager";
constexpr const char kSleepSignal[] = "PrepareForSleep";
}  // namespace

bool CSystemSleepWatch::Start(DuiLib::HWND window) {
    const BusSignalMatch match{.sender = {}, .path = kLogindPath, .interface = kLogindManager, .member = kSleepSignal, .arg0 = {}};
    return watch_.Start(BusSignalWatch::Bus::System, match, [window](std::optional<bool> goingToSleep) {
        if (!goingToSleep) {
            DebugOutput("system bus: PrepareForSleep without a boolean, ignored");
            return;
        }
        // Posting queues the event behind the window's other messages; true gives PBT_APMSUSPEND,
        // false PBT_APMRESUMEAUTOMATIC.
        DuiLib::PostMessage(window, WM_POWERBROADCAST, PowerEventOfSleepSignal(*goingToSleep), 0);
    });
}
