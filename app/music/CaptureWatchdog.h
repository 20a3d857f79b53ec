#pragma once
// The capture program's watchdog (worker slot 1): whether the program's named mutex is held,
// posted to the main window (wParam 1: the program runs, 0: it does not), which links a program
// that runs without a link and notices one that ended or was started again.
// It looks when the capture window's name on the session bus changes hands (the program showed its
// window, ended, or was started again) and then once a second for a few seconds, as the mutex and
// the name need not change at the same moment; otherwise every half minute. Without a session bus
// to listen on it looks once a second.
#include "platform/WorkerThread.h"
#include "toolkit/UIDefs.h"

inline constexpr uint32_t kCaptureWatchIntervalMs = 1000;
// Looks once a second this many times after the start and after each change of the name.
inline constexpr int kCaptureWatchSettlingLooks = 5;
inline constexpr uint32_t kCaptureWatchQuietIntervalMs = 30000;
inline constexpr const char kCaptureWatchdogExitLine[] = "AudioDaemonThreadPrc stop";

struct CaptureWatchdogParams {
    DuiLib::HWND window = 0;
    DuiLib::UINT message = 0;
    uint32_t intervalMs = kCaptureWatchIntervalMs;
};

void RunCaptureWatchdog(const WorkerArgs& args, const CaptureWatchdogParams& params);
