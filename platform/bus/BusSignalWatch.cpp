/*
 * Opens a connection of its own to the session or system bus, installs one signal match on it, and
 * runs a worker thread that drives sd-bus until Stop. Start builds a BusSignalWatchState holding
 * the connection, the match slot, a name for logs and the callback. It hands that state to the
 * thread only after both the connection and the match succeed. OnSignal then runs on that thread
 * from inside sd_bus_process. Stop must end the thread before the state is freed, since the
 * thread's loop works on it.
 */
#include "platform/bus/BusSignalWatch.h"

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/bus/BusCore.h"

namespace {

// A system-bus address taken from the environment replaces the default system bus; set_bus_client
// makes sd-bus do the usual Hello handshake on that private connection too.
int OpenConnection(BusSignalWatch::Bus which, sd_bus** bus) {
    if (which == BusSignalWatch::Bus::Session) return OpenSessionConnection(bus, "zorv-signals");
    *bus = nullptr;
    const char* address = std::getenv("ZORV_SYSTEM_BUS_ADDRESS");
    int r = 0;
    if (address && *address) {
        r = sd_bus_new(bus);
        if (r >= 0) r = sd_bus_set_address(*bus, address);
        if (r >= 0) r = sd_bus_set_bus_client(*bus, 1);
        if (r >= 0) r = sd_bus_start(*bus);
    } else {
        r = sd_bus_open_system_with_description(bus, "zorv-system");
    }
    // Waits for the daemon's hello, so a socket without a bus behind it fails here.
    const char* unique = nullptr;
    if (r >= 0) r = sd_bus_get_unique_name(*bus, &unique);
    // On any failure the half-made connection is closed and *bus is set back to null, so the
    // caller owns nothing.
    if (r < 0 && *bus) *bus = sd_bus_flush_close_unref(*bus);
    return r;
}

// Builds the match string sd-bus expects and skips empty fields; NameOwnerChange("a.b") yields
// type='signal',sender='org.freedesktop.DBus',path=...,member='NameOwnerChanged',arg0='a.b'.
std::string MatchRule(const BusSignalMatch& match) {
    std::string rule = "type='signal'";
    const auto add = [&rule](const char* key, const std::string& value) {
        if (!value.empty()) rule += std::string(",") + key + "='" + value + "'";
    };
    add("sender", match.sender);
    add("path", match.path);
    add("interface", match.interface);
    add("member", match.member);
    add("arg0", match.arg0);
    return rule;
}

// Milliseconds until the connection's next time-out (a pending call), INFINITE for none.
uint32_t WaitMs(sd_bus* bus) {
    uint64_t due = 0;
    if (sd_bus_get_timeout(bus, &due) < 0 || due == UINT64_MAX) return INFINITE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUsec = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
    // Rounded up, so the thread never wakes just before the time-out: 1500 µs left gives 2 ms, and
    // a time-out already due gives 0.
    return due <= nowUsec ? 0 : static_cast<uint32_t>((due - nowUsec + 999) / 1000);
}

}  // namespace

BusSignalMatch NameOwnerChange(const std::string& busName) {
    return {.sender = "org.freedesktop.DBus",
            .path = "/org/freedesktop/DBus",
            .interface = "org.freedesktop.DBus",
            .member = "NameOwnerChanged",
            .arg0 = busName};
}

struct BusSignalWatchState {
    sd_bus* bus = nullptr;
    sd_bus_slot* match = nullptr;
    std::string name;
    BusSignalWatch::Callback callback;

    ~BusSignalWatchState() {
        sd_bus_slot_unref(match);
        sd_bus_flush_close_unref(bus);
    }

    // Only a boolean first argument is passed on; any other signal, NameOwnerChanged among them
    // since its first argument is a string, reaches the callback with no value.
    static int OnSignal(sd_bus_message* signal, void* userdata, sd_bus_error*) {
        auto* self = static_cast<BusSignalWatchState*>(userdata);
        std::optional<bool> first;
        char type = 0;
        int value = 0;
        if (sd_bus_message_peek_type(signal, &type, nullptr) > 0 && type == SD_BUS_TYPE_BOOLEAN &&
            sd_bus_message_read(signal, "b", &value) >= 0)
            first = value != 0;
        self->callback(first);
        return 0;
    }

    void Run(const WorkerArgs& args) {
        for (;;) {
            const int r = sd_bus_process(bus, nullptr);
            // A positive result means work was done and more may be queued, so it loops without
            // waiting, but checks the stop event each round so a steady stream of signals cannot
            // hold off Stop.
            if (r > 0) {
                if (args.stopEvent->Wait(0) == WaitResult::Signaled) return;
                continue;
            }
            // A lost connection is not reopened; the thread just waits for Stop.
            if (r < 0) {
                DebugOutput("bus signals: connection lost: " + std::string(std::strerror(-r)) + ", no " + name);
                args.stopEvent->Wait(INFINITE);
                return;
            }
            if (WorkerWaitFd(args, sd_bus_get_fd(bus), WaitMs(bus)) == WorkerWake::Stop) return;
        }
    }
};

BusSignalWatch::BusSignalWatch() = default;

BusSignalWatch::~BusSignalWatch() { Stop(); }

bool BusSignalWatch::Start(Bus which, const BusSignalMatch& match, Callback callback) {
    Stop();
    auto state = std::make_unique<BusSignalWatchState>();
    state->name = match.interface + "." + match.member;
    state->callback = std::move(callback);
    const char* busName = which == Bus::System ? "system bus" : "session bus";
    int r = OpenConnection(which, &state->bus);
    if (r < 0) {
        DebugOutput(std::string(busName) + ": not available (" + std::strerror(-r) + "), no " + state->name);
        return false;
    }
    // state.get() becomes the signal's userdata; on failure the unique_ptr frees the state and its
    // connection on return, and only success moves it into state_.
    r = sd_bus_add_match(state->bus, &state->match, MatchRule(match).c_str(), BusSignalWatchState::OnSignal, state.get());
    if (r < 0) {
        DebugOutput(std::string(busName) + ": cannot listen for " + state->name + ": " + std::strerror(-r));
        return false;
    }
    state_ = std::move(state);
    thread_.Start(state_.get(), [](const WorkerArgs& args) { static_cast<BusSignalWatchState*>(args.owner)->Run(args); });
    return true;
}

void BusSignalWatch::Stop() {
    // The thread is stopped first because its loop runs on state_; resetting state_ earlier would
    // free the bus while the thread still used it.
    if (thread_.Running()) thread_.Stop(1000);
    state_.reset();
}
