#pragma once
// Listens on a thread of its own for one kind of signal on the session or the system bus: logind's
// sleep notice, or a name changing hands on the session bus. The thread sleeps until the bus has
// something for it. The system bus is $ZORV_SYSTEM_BUS_ADDRESS when set, so that tests can stand a
// private bus in for it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WorkerThread.h"

struct BusSignalWatchState;

// What a signal must match; empty fields match anything.
struct BusSignalMatch {
    std::string sender;
    std::string path;
    std::string interface;
    std::string member;
    std::string arg0;  // the signal's first argument, a string
};

// The bus daemon's notice that a name changed hands (taken, released, or its owner gone).
BusSignalMatch NameOwnerChange(const std::string& busName);

class BusSignalWatch {
public:
    enum class Bus { Session, System };
    // Runs on the watch's thread; the signal's first argument when that is a boolean.
    using Callback = std::function<void(std::optional<bool> firstBoolean)>;

    BusSignalWatch();
    ~BusSignalWatch();  // stops
    BusSignalWatch(const BusSignalWatch&) = delete;
    BusSignalWatch& operator=(const BusSignalWatch&) = delete;

    // Connects and starts the listening thread; false (and one debug line) when there is no such
    // bus or the match cannot be installed.
    bool Start(Bus bus, const BusSignalMatch& match, Callback callback);
    void Stop();
    bool Running() const { return thread_.Running(); }

private:
    std::unique_ptr<BusSignalWatchState> state_;
    WorkerThread thread_;
};
