/*
 * Drives an sd-bus connection from the Qt loop: read and write notifiers on the bus's descriptor
 * and a single-shot timer all lead to Dispatch, which processes a batch and then calls Rearm,
 * which sets the write notifier and the timer from what sd-bus wants next.
 */
#include "app/dbus/BusPump.h"

#include <poll.h>
#include <time.h>

#include <QSocketNotifier>

namespace {
// Messages taken per turn of the loop; at roughly 20 µs each the window stays fluid.
constexpr int kBatch = 64;

int64_t MonotonicNowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
}  // namespace

CBusPump::CBusPump(sd_bus* bus) : bus_(sd_bus_ref(bus)) {
    const int fd = sd_bus_get_fd(bus_);
    reader_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    writer_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    writer_->setEnabled(false);
    timer_.setSingleShot(true);
    QObject::connect(reader_, &QSocketNotifier::activated, this, [this] { Dispatch(); });
    QObject::connect(writer_, &QSocketNotifier::activated, this, [this] { Dispatch(); });
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Dispatch(); });
    Rearm();
}

CBusPump::~CBusPump() {
    sd_bus_flush(bus_);
    sd_bus_unref(bus_);
}

void CBusPump::Dispatch() {
    // The batch ends early once sd_bus_process does nothing (0) or fails (negative).
    for (int i = 0; i < kBatch; ++i)
        if (sd_bus_process(bus_, nullptr) <= 0) break;
    Rearm();
}

void CBusPump::Rearm() {
    const int events = sd_bus_get_events(bus_);
    // Write readiness is watched only while sd-bus asks for POLLOUT; otherwise a writable socket
    // would wake the loop all the time.
    writer_->setEnabled(events > 0 && (events & POLLOUT));
    uint64_t until = 0;
    if (sd_bus_get_timeout(bus_, &until) < 0 || until == UINT64_MAX) {
        timer_.stop();
        return;
    }
    // 0 means that messages are queued already: the next turn of the loop takes them.
    const int64_t waitUs = until == 0 ? 0 : static_cast<int64_t>(until) - MonotonicNowUs();
    // Rounding up keeps the timer from firing before the deadline: 1500 µs waits 2 ms.
    timer_.start(waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000));
}
