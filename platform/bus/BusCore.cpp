/*
 * Runs the sd-bus side of the message bus. It keeps one client connection for calls, posts and
 * broadcasts, plus one connection per registered window. RunLoop on the bus thread processes every
 * connection, then polls their descriptors together with a wake event and the stop event. Other
 * threads build and queue messages under `lock` and call Wake so the loop polls again. A blocking
 * Call parks a PendingCall in pending_ and waits on its event, which OnCallReply or a lost
 * connection sets. Incoming broadcasts pass a per-sender flood gate and a content check before
 * they reach subscribers.
 */
#include "platform/bus/BusCore.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/bus/BusAdmission.h"
#include "platform/bus/BusNames.h"
#include "platform/bus/BusWindowConnection.h"

namespace {
// Converts between milliseconds and the microseconds sd-bus uses.
constexpr uint64_t kUsecPerMs = 1000;
// Calls to the daemon itself (names, matches) answer at once or something is badly wrong.
constexpr uint64_t kDaemonCallTimeoutUsec = 2000 * kUsecPerMs;
// A caller waits this much beyond its time-out for the bus thread to report it.
constexpr uint32_t kCallGraceMs = 1000;
// Messages taken from one connection per pass, so that a flooding peer cannot starve the rest.
constexpr int kMessagesPerPass = 64;

// Looked up by exact name; any name not listed gives Failed.
constexpr struct {
    const char* errorName;
    BusStatus status;
} kErrorStatuses[] = {
    {"org.freedesktop.DBus.Error.ServiceUnknown", BusStatus::NoSuchWindow},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", BusStatus::NoSuchWindow},
    {"org.freedesktop.DBus.Error.UnknownObject", BusStatus::NoSuchWindow},
    {"org.zorv.Error.WindowClosed", BusStatus::NoSuchWindow},
    {"org.freedesktop.DBus.Error.NoReply", BusStatus::Timeout},
    {"org.freedesktop.DBus.Error.Timeout", BusStatus::Timeout},
    {"org.freedesktop.DBus.Error.TimedOut", BusStatus::Timeout},
    {"org.zorv.Error.NotAdmitted", BusStatus::Refused},
    {"org.freedesktop.DBus.Error.InvalidArgs", BusStatus::InvalidArgument},
    {"org.freedesktop.DBus.Error.NoServer", BusStatus::NoBus},
    {"org.freedesktop.DBus.Error.Disconnected", BusStatus::NoBus},
};

// Window names are never activatable: a missing window should fail at once, not after activation.
int PrepareCall(sd_bus_message* call, const BusCore::MessageWriter& write) {
    // If auto-start cannot be cleared, the writer does not run and the negative code tells the
    // caller not to send.
    int r = sd_bus_message_set_auto_start(call, 0);
    return r < 0 ? r : write(call);
}

// Microseconds on CLOCK_MONOTONIC, the clock sd_bus_get_timeout gives its deadlines on, so
// CollectPoll can subtract the two.
uint64_t MonotonicUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // E.g. 2 s and 500000 ns give 2000500.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
}  // namespace

BusStatus StatusOfBusError(const sd_bus_error* error) {
    // A missing error or error name counts as Failed, as does any name absent from the table.
    if (!error || !error->name) return BusStatus::Failed;
    for (const auto& entry : kErrorStatuses)
        if (std::strcmp(entry.errorName, error->name) == 0) return entry.status;
    return BusStatus::Failed;
}

BusStatus StatusOfErrno(int negativeErrno) {
    // Takes a negative errno as sd-bus returns it, e.g. -ETIMEDOUT gives Timeout; any unlisted
    // code gives Failed.
    switch (-negativeErrno) {
        case ETIMEDOUT: return BusStatus::Timeout;
        case EINVAL:
        case E2BIG:
        case EMSGSIZE: return BusStatus::InvalidArgument;
        case ENOTCONN:
        case ECONNRESET:
        case ECONNREFUSED:
        case ENOENT:
        case ENOMEDIUM:
        case ENXIO: return BusStatus::NoBus;
        case EEXIST: return BusStatus::NameTaken;
        default: return BusStatus::Failed;
    }
}

int OpenSessionConnection(sd_bus** bus, const std::string& description) {
    *bus = nullptr;
    int r = sd_bus_open_user_with_description(bus, description.c_str());
    if (r < 0) return r;
    // Calls on this connection made with a zero time-out use this two-second default.
    sd_bus_set_method_call_timeout(*bus, kDaemonCallTimeoutUsec);
    // Waits for the daemon's hello, so a socket without a bus behind it fails here.
    const char* unique = nullptr;
    r = sd_bus_get_unique_name(*bus, &unique);
    // On failure the connection is closed and *bus set back to null, so callers never keep a
    // connection that did not get the hello.
    if (r < 0) *bus = sd_bus_flush_close_unref(*bus);
    return r;
}

struct BusCore::PendingCall {
    Event done{true, false};
    sd_bus_slot* slot = nullptr;
    sd_bus_message* reply = nullptr;  // null when finished without one (the bus went away)
    bool finished = false;            // under lock
};

BusCore::BusCore() = default;

BusCore::~BusCore() { Disconnect(); }

// A second Connect while already connected returns Ok without opening another connection.
BusStatus BusCore::Connect() {
    CriticalSectionLock hold(lock);
    if (client_) return BusStatus::Ok;
    int r = OpenSessionConnection(&client_, "zorv-client");
    if (r < 0) {
        DebugOutput(std::string("bus: no session bus: ") + std::strerror(-r));
        return BusStatus::NoBus;
    }
    // Installed once and synchronously, so a broadcast sent after Start returns is never missed.
    r = sd_bus_match_signal(client_, &broadcastMatch_, nullptr, kBroadcastObjectPath, kBroadcastInterface,
                            kBroadcastMember, OnBroadcastSignal, this);
    if (r < 0) {
        DebugOutput(std::string("bus: cannot listen for broadcasts: ") + std::strerror(-r));
        // Without the broadcast match the connection is closed again and client_ left null, so a
        // later Connect starts over.
        client_ = sd_bus_flush_close_unref(client_);
        return StatusOfErrno(r);
    }
    return BusStatus::Ok;
}

void BusCore::Disconnect() {
    CriticalSectionLock hold(lock);
    // Each waiting Call wakes with finished set and no reply, which it reports as NoBus.
    for (PendingCall* call : pending_) {
        call->finished = true;
        call->done.Set();
    }
    pending_.clear();
    windows_.clear();
    closing_.clear();
    broadcastMatch_ = sd_bus_slot_unref(broadcastMatch_);
    if (client_) client_ = sd_bus_flush_close_unref(client_);
}

void BusCore::RunLoop(const WorkerArgs& args) {
    // Recorded so OnBusThread can refuse blocking calls here and UnregisterWindow can defer
    // freeing a connection.
    busThread_.store(std::this_thread::get_id());
    std::vector<pollfd> fds;
    do {
        int timeoutMs;
        {
            CriticalSectionLock hold(lock);
            ProcessConnections();
            timeoutMs = CollectPoll(fds);
        }
        // CollectPoll fills fds with the connection descriptors first; the wake and stop
        // descriptors go after them, and wakeIndex remembers where the wake one sits.
        size_t wakeIndex = fds.size();
        fds.push_back({wake_.Fd(), POLLIN, 0});
        fds.push_back({args.stopEvent->Fd(), POLLIN, 0});
        // Only the wake event is consumed here; the stop event just ends the wait, and
        // WorkerKeepRunning decides whether to go on.
        if (poll(fds.data(), fds.size(), timeoutMs) > 0 && (fds[wakeIndex].revents & POLLIN)) wake_.TryConsume();
    } while (WorkerKeepRunning(args));
    // Cleared so that no thread counts as the bus thread once the loop has ended.
    busThread_.store(std::thread::id());
}

bool BusCore::ProcessOne(sd_bus* bus, const std::string& what) {
    // sd_bus_process returns 0 when nothing is left, above 0 after doing work and below 0 when the
    // connection failed. Reaching the cap returns true with messages still queued, which later
    // passes take.
    for (int i = 0; i < kMessagesPerPass; ++i) {
        int r = sd_bus_process(bus, nullptr);
        if (r == 0) return true;
        if (r < 0) {
            DebugOutput("bus: connection of " + what + " lost: " + std::strerror(-r));
            return false;
        }
    }
    return true;
}

void BusCore::ProcessConnections() {
    // Only a failing client connection fails the waiting calls; a failing window connection is
    // just marked broken and skipped from then on.
    if (client_ && sd_bus_is_open(client_) > 0 && !ProcessOne(client_, "this program")) {
        // Waiting callers learn of it at once instead of at their time-outs.
        for (PendingCall* call : pending_) {
            call->finished = true;
            call->done.Set();
        }
        pending_.clear();
    }
    // A sink may register or unregister windows meanwhile: walk a copy; retired ones wait in closing_.
    std::vector<BusWindowConnection*> current;
    for (const auto& window : windows_) current.push_back(window.get());
    for (BusWindowConnection* window : current) {
        if (window->Broken()) continue;
        if (!ProcessOne(window->Bus(), "window " + window->Describe())) window->MarkBroken();
    }
    // Windows unregistered during the dispatches above are freed only now, after every ProcessOne
    // has returned.
    closing_.clear();
}

int BusCore::CollectPoll(std::vector<pollfd>& fds) {
    fds.clear();
    // The earliest absolute sd-bus deadline in microseconds; UINT64_MAX means no connection asked
    // for one.
    uint64_t deadline = UINT64_MAX;
    auto add = [&](sd_bus* bus) {
        int fd = sd_bus_get_fd(bus);
        int events = sd_bus_get_events(bus);
        // A connection whose descriptor or events cannot be read is left out of this poll.
        if (fd < 0 || events < 0) return;
        fds.push_back({fd, static_cast<short>(events), 0});
        uint64_t until = UINT64_MAX;
        if (sd_bus_get_timeout(bus, &until) >= 0) deadline = std::min(deadline, until);
    };
    if (client_ && sd_bus_is_open(client_) > 0) add(client_);
    for (const auto& window : windows_)
        if (!window->Broken()) add(window->Bus());
    if (deadline == UINT64_MAX) return -1;
    uint64_t now = MonotonicUsec();
    if (deadline <= now) return 0;
    // Rounded up, so poll does not wake just before the deadline, e.g. 1500 us left gives 2 ms;
    // capped at 60000 ms.
    uint64_t ms = (deadline - now + kUsecPerMs - 1) / kUsecPerMs;
    return static_cast<int>(std::min<uint64_t>(ms, 60000));
}

WindowRegistration BusCore::RegisterWindow(uint64_t handle, const std::string& title, const std::string& className,
                                           IBusWindow* sink) {
    {
        CriticalSectionLock hold(lock);
        // This first locked block only checks preconditions; the lock is released while the window
        // connection opens.
        if (!client_) return {BusStatus::NoBus, false, false};
        for (const auto& window : windows_)
            if (window->Handle() == handle) return {BusStatus::NameTaken, false, false};
    }
    // Connecting and claiming the names wait on the daemon: done before the connection is shared.
    auto window = std::make_unique<BusWindowConnection>(*this, handle, title, className, sink);
    WindowRegistration result = window->Open();
    CriticalSectionLock hold(lock);
    // client_ is checked again because Disconnect may have run while the lock was released.
    if (result.status != BusStatus::Ok || !client_) {
        if (result.status == BusStatus::Ok) result = {BusStatus::NoBus, false, false};
        window->Retire();
        return result;  // the connection closes here, under the lock
    }
    windows_.push_back(std::move(window));
    // Wakes the loop so its next CollectPoll includes the new connection.
    Wake();
    return result;
}

bool BusCore::UnregisterWindow(uint64_t handle) {
    CriticalSectionLock hold(lock);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->Handle() == handle; });
    if (it == windows_.end()) return false;
    (*it)->Retire();
    // Off the bus thread, `window` is destroyed on return before `hold`, so the connection is
    // freed while the lock is still held.
    std::unique_ptr<BusWindowConnection> window = std::move(*it);
    windows_.erase(it);
    // Inside a dispatch the connection may be the one being processed: free it after the pass.
    if (OnBusThread()) closing_.push_back(std::move(window));
    Wake();
    return true;
}

int BusCore::OnPostReply(sd_bus_message* reply, void*, sd_bus_error*) {
    // Only error replies are logged; a normal reply is ignored.
    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
        DebugOutput(std::string("bus: posted message not delivered: ") + (error->name ? error->name : "?") + ": " +
                    (error->message ? error->message : ""));
    return 0;
}

BusStatus BusCore::Post(const std::string& destination, const char* member, const MessageWriter& write) {
    CriticalSectionLock hold(lock);
    if (!client_ || sd_bus_is_open(client_) <= 0) return BusStatus::NoBus;
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(client_, &call, destination.c_str(), kWindowObjectPath, kWindowInterface,
                                           member);
    if (r >= 0) r = PrepareCall(call, write);
    // The answer only tells whether the window was there; it is logged, nobody waits for it.
    if (r >= 0) r = sd_bus_call_async(client_, nullptr, call, OnPostReply, nullptr, 0);
    // The local reference is dropped on every path, failures included.
    sd_bus_message_unref(call);
    // Lets the loop poll again, so the queued call is written out.
    Wake();
    return r < 0 ? StatusOfErrno(r) : BusStatus::Ok;
}

namespace {
using AnswerCallback = BusCore::AnswerCallback;

int OnWindowPostAnswer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    int64_t value = 0;
    std::optional<int64_t> answer;
    // An error reply, including the one for a time-out, or an answer that is not one int64 reaches
    // the callback as an empty optional.
    if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "x", &value) >= 0) answer = value;
    (*static_cast<AnswerCallback*>(userdata))(answer);
    return 0;
}

// Runs when the floating slot is destroyed, so each AnswerCallback is freed exactly once.
void DeleteAnswerCallback(void* userdata) { delete static_cast<AnswerCallback*>(userdata); }
}  // namespace

BusStatus BusCore::PostFromWindow(uint64_t from, const std::string& destination, const char* member,
                                  const MessageWriter& write, AnswerCallback onAnswer, uint32_t timeoutMs) {
    CriticalSectionLock hold(lock);
    auto window = std::find_if(windows_.begin(), windows_.end(),
                               [from](const auto& w) { return w->Handle() == from && !w->Broken(); });
    if (window == windows_.end()) return BusStatus::NoSuchWindow;
    sd_bus* bus = (*window)->Bus();
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, destination.c_str(), kWindowObjectPath, kWindowInterface, member);
    if (r >= 0) r = PrepareCall(call, write);
    if (r >= 0 && !onAnswer) {
        // Without a callback the call is sent marked as expecting no reply, so the receiver need
        // not answer and nothing waits.
        r = sd_bus_message_set_expect_reply(call, 0);
        if (r >= 0) r = sd_bus_send(bus, call, nullptr);
    } else if (r >= 0) {
        // The slot floats with the connection and frees the callback however it ends: answered,
        // timed out, or dropped with a closing connection.
        auto* callback = new AnswerCallback(std::move(onAnswer));
        sd_bus_slot* slot = nullptr;
        // A timeoutMs of 0 makes sd-bus use the connection's default time-out.
        r = sd_bus_call_async(bus, &slot, call, OnWindowPostAnswer, callback, uint64_t{timeoutMs} * kUsecPerMs);
        if (r < 0) {
            // The callback never reached a slot, so it is freed here.
            delete callback;
        } else {
            sd_bus_slot_set_destroy_callback(slot, DeleteAnswerCallback);
            sd_bus_slot_set_floating(slot, 1);
            sd_bus_slot_unref(slot);
        }
    }
    sd_bus_message_unref(call);
    Wake();
    return r < 0 ? StatusOfErrno(r) : BusStatus::Ok;
}

int BusCore::OnCallReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* call = static_cast<PendingCall*>(userdata);
    // A reference is taken because the reply outlives this callback; Call releases it after
    // reading.
    call->reply = sd_bus_message_ref(reply);
    call->finished = true;
    call->done.Set();
    return 0;
}

BusStatus BusCore::Call(const std::string& destination, const char* interface, const char* member,
                        const MessageWriter& write, const MessageWriter& read, uint32_t timeoutMs, const char* path) {
    if (OnBusThread()) {
        // The answer would have to come through this very thread.
        DebugOutput(std::string("bus: blocking call ") + member + " refused on the bus thread");
        return BusStatus::WrongThread;
    }
    // Lives on this stack frame; it is reachable through pending_ and its slot only until both are
    // cleared below.
    PendingCall call;
    {
        CriticalSectionLock hold(lock);
        if (!client_ || sd_bus_is_open(client_) <= 0) return BusStatus::NoBus;
        sd_bus_message* message = nullptr;
        int r = sd_bus_message_new_method_call(client_, &message, destination.c_str(),
                                               path ? path : kWindowObjectPath, interface, member);
        if (r >= 0) r = PrepareCall(message, write);
        if (r >= 0)
            r = sd_bus_call_async(client_, &call.slot, message, OnCallReply, &call,
                                  static_cast<uint64_t>(timeoutMs) * kUsecPerMs);
        sd_bus_message_unref(message);
        if (r < 0) return StatusOfErrno(r);
        pending_.push_back(&call);
        Wake();
    }
    // Waits the time-out plus one second of grace, capped below INFINITE, e.g. 5000 ms waits up to
    // 6000 ms.
    call.done.Wait(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{timeoutMs} + kCallGraceMs, INFINITE - 1)));

    CriticalSectionLock hold(lock);
    // Removed under the lock, so neither Disconnect nor a lost connection touches `call` after
    // this frame returns.
    pending_.erase(std::remove(pending_.begin(), pending_.end(), &call), pending_.end());
    // Dropping the slot also cancels a call still in flight, so its callback never sees `call` again.
    call.slot = sd_bus_slot_unref(call.slot);
    BusStatus status;
    // Unfinished means the grace ran out (Timeout). Finished without a reply means the bus went
    // away (NoBus). An error reply maps through the table. Otherwise `read` decides between Ok and
    // Failed.
    if (!call.finished) {
        status = BusStatus::Timeout;
    } else if (!call.reply) {
        status = BusStatus::NoBus;
    } else if (const sd_bus_error* error = sd_bus_message_get_error(call.reply)) {
        status = StatusOfBusError(error);
        if (status == BusStatus::Failed)
            DebugOutput(std::string("bus: call ") + member + " to " + destination + " failed: " +
                        (error->name ? error->name : "?"));
    } else {
        status = read(call.reply) < 0 ? BusStatus::Failed : BusStatus::Ok;
    }
    sd_bus_message_unref(call.reply);
    return status;
}

BusStatus BusCore::EmitBroadcast(const BusMessage& message) {
    CriticalSectionLock hold(lock);
    if (!client_ || sd_bus_is_open(client_) <= 0) return BusStatus::NoBus;
    // The arguments are the name, wParam as unsigned 64-bit and lParam as signed 64-bit, matching
    // "stx".
    int r = sd_bus_emit_signal(client_, kBroadcastObjectPath, kBroadcastInterface, kBroadcastMember, "stx",
                               message.name.c_str(), message.wParam, message.lParam);
    Wake();
    return r < 0 ? StatusOfErrno(r) : BusStatus::Ok;
}

int BusCore::Subscribe(BroadcastCallback callback) {
    CriticalSectionLock hold(lock);
    // Ids start at 1 and only grow, so Unsubscribe removes just the subscription it was given.
    int id = nextSubscriptionId_++;
    // Held by shared_ptr so delivery can keep a callback alive even if it unsubscribes itself
    // while running.
    subscriptions_.push_back({id, std::make_shared<BroadcastCallback>(std::move(callback))});
    return id;
}

void BusCore::Unsubscribe(int id) {
    CriticalSectionLock hold(lock);
    std::erase_if(subscriptions_, [id](const Subscription& s) { return s.id == id; });
}

int BusCore::OnBroadcastSignal(sd_bus_message* signal, void* userdata, sd_bus_error*) {
    static_cast<BusCore*>(userdata)->DeliverBroadcast(signal);
    return 0;
}

void BusCore::DeliverBroadcast(sd_bus_message* signal) {
    const char* sender = sd_bus_message_get_sender(signal);
    std::string from = sender ? sender : "?";
    // Broadcasts without exactly the (stx) arguments are dropped and logged before anything is
    // read.
    if (sd_bus_message_has_signature(signal, "stx") <= 0) {
        const char* signature = sd_bus_message_get_signature(signal, 1);
        DebugOutput(std::string("bus: dropped broadcast (") + (signature ? signature : "") + ") from " + from +
                    ": malformed arguments, expected (stx)");
        return;
    }
    const char* name = nullptr;
    BusMessage message;
    if (sd_bus_message_read(signal, "stx", &name, &message.wParam, &message.lParam) < 0) return;
    message.name = name;
    // The sender's share first, so that a flood of anything costs one line.
    const BusFloodGate::Verdict verdict = broadcastGate_.Admit(from, BusGateNowUsec());
    if (!verdict.admitted) {
        // Logged once, on the first refusal of a flood.
        if (verdict.firstRefusal) DebugOutput("bus: dropping broadcasts from " + from + ": " + kFloodReason);
        return;
    }
    // Once a sender is admitted again, the number of broadcasts dropped meanwhile is logged in one
    // line.
    if (verdict.refusedBefore)
        DebugOutput("bus: " + std::to_string(verdict.refusedBefore) + " broadcasts from " + from +
                    " were dropped while it flooded");
    // RefusalOfMessage gives a reason for a message to drop, or null to deliver it.
    if (const char* why = RefusalOfMessage(message.name, message.wParam, message.lParam)) {
        DebugOutput("bus: dropped broadcast \"" + message.name + "\" from " + from + ": " + why);
        return;
    }
    // A callback may unsubscribe itself or others: each is looked up again before it is called.
    std::vector<int> ids;
    for (const auto& s : subscriptions_) ids.push_back(s.id);
    for (int id : ids) {
        auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                               [id](const Subscription& s) { return s.id == id; });
        if (it == subscriptions_.end()) continue;
        // The copy keeps the callback alive if it erases its own subscription while running.
        std::shared_ptr<BroadcastCallback> callback = it->callback;
        (*callback)(message);
    }
}
