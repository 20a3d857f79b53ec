#include "app/shell/ActiveProgramWatch.h"

#include <QSocketNotifier>

#include "platform/DebugOutput.h"

CActiveProgramWatch::CActiveProgramWatch() {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, this, [this] { OnSettled(); });
}

CActiveProgramWatch::~CActiveProgramWatch() = default;

bool CActiveProgramWatch::Start(std::function<void(const WindowProgram&)> settled) {
    settled_ = std::move(settled);
    if (DetectActiveWindowSource() != ActiveWindowSource::X11 || !windows_.Open()) {
        DebugOutput("program profiles: this session cannot tell the active window");
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(windows_.Descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnDisplayEvents(); });
    // The window active now counts like one that has just come forward.
    candidate_ = windows_.Active();
    settle_.start();
    DebugOutput("program profiles: following the active window");
    return true;
}

void CActiveProgramWatch::OnDisplayEvents() {
    const bool changed = windows_.TakeChanges();
    if (!windows_.IsOpen()) {
        notifier_->setEnabled(false);
        settle_.stop();
        return;
    }
    if (!changed) return;
    candidate_ = windows_.Active();
    settle_.start();  // again from the start: only a window that stays counts
}

void CActiveProgramWatch::OnSettled() {
    // The window may have gone (a crash) or changed since: what counts is the active one now.
    const WindowProgram now = windows_.Active();
    if (now.window != candidate_.window) {
        candidate_ = now;
        settle_.start();
        return;
    }
    if (anyReported_ && now.window == reported_.window && now.SameProgram(reported_)) return;
    reported_ = now;
    anyReported_ = true;
    DebugOutput("active program: " + (now.window ? now.windowClass + " " + now.executable : std::string("none")));
    if (settled_) settled_(now);
}
