#pragma once
// One sd-bus connection served on the Qt event loop of the UI thread, so that the API's methods
// run where the panels run. It dispatches a bounded batch per turn of the loop: a client that
// floods the bus cannot hold the window up.
#include <systemd/sd-bus.h>

#include <QObject>
#include <QTimer>

class QSocketNotifier;

class CBusPump : public QObject {
public:
    // Takes its own reference on bus.
    explicit CBusPump(sd_bus* bus);
    ~CBusPump() override;
    CBusPump(const CBusPump&) = delete;
    CBusPump& operator=(const CBusPump&) = delete;

    // After anything that queued output or input outside a dispatch (signals, replies).
    void Rearm();

private:
    void Dispatch();

    sd_bus* bus_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QTimer timer_;
};
