#pragma once
// Runs a check a while after the UI thread's objects get any event, at most once per interval, and
// not at all while nothing happens: nothing on the UI thread can change without an event (input, a
// timer, a socket, a call posted by a worker), so an idle manager need not look for changes.
// Events that only draw (toolkit/DrawingOnly.h) are not activity.
#include <QObject>
#include <QTimer>

#include <functional>

class CActivityWatch : public QObject {
public:
    CActivityWatch(int intervalMs, std::function<void()> check);
    ~CActivityWatch() override;
    // Watches the application's events from now on; the first check comes one interval later.
    void Start();
    void Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer timer_;
    std::function<void()> check_;
    bool watching_ = false;
};
