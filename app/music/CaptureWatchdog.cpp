#include "app/music/CaptureWatchdog.h"

#include "platform/capture/CaptureProtocol.h"
#include "platform/DebugOutput.h"
#include "platform/NamedMutex.h"
#include "toolkit/WindowMessages.h"

void RunCaptureWatchdog(const WorkerArgs& args, const CaptureWatchdogParams& params) {
    const std::string name = capture::MutexName();
    while (WorkerPause(args, params.intervalMs))
        DuiLib::PostMessage(params.window, params.message, NamedMutex::IsHeld(name) ? 1 : 0, 0);
    DebugOutput(kCaptureWatchdogExitLine);
}
