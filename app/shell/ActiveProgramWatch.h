#pragma once
// Follows the active window on the UI thread and reports the program whose window has stayed
// active for kSettleMs: a window that is only passed through (alt-tab) switches nothing.
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/desktop/ActiveWindowX11.h"

class QSocketNotifier;

class CActiveProgramWatch : public QObject {
public:
    static constexpr int kSettleMs = 300;

    CActiveProgramWatch();
    ~CActiveProgramWatch() override;

    // Starts following; false when the session offers no way to know the active window.
    bool Start(std::function<void(const WindowProgram&)> settled);

private:
    void OnDisplayEvents();
    void OnSettled();

    X11ActiveWindow windows_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;
    std::function<void(const WindowProgram&)> settled_;
    WindowProgram candidate_;
    WindowProgram reported_;
    bool anyReported_ = false;
};
