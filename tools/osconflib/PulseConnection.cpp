/*
 * Turns the asynchronous sound-server client API into blocking calls. Each request takes the
 * threaded mainloop's lock, starts an operation whose callback fills a stack-held Pending record
 * on the mainloop thread, and waits on the mainloop until that callback reports done, the
 * operation stops running, the context leaves the ready state or a deadline timer fires. A timeout
 * marks the connection hung, and from then on every request returns false until Connect builds a
 * new mainloop and context. Device events from the server only raise a counter that callers can
 * compare, and Connect must succeed before any query or command does anything.
 */
#include "tools/osconflib/PulseConnection.h"

#include <functional>

namespace osconflib {

// Holds the mainloop lock for its lifetime. pa_threaded_mainloop_wait, called while it is held,
// releases the lock during the wait, so the callbacks can run on the mainloop thread meanwhile.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(loop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Shared by a waiting caller and the callbacks of one request, and it lives on the caller's stack.
// `done` and `ok` are set by the final callback, `expired` by the deadline timer, `index` by
// LoadModule's callback. `each` receives every record of a query.
struct PulseConnection::Pending {
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
    bool ok = false;
    bool expired = false;
    uint32_t index = PA_INVALID_INDEX;
    std::function<void(const void*)> each;
};

namespace {

// Signals with 0, so the mainloop thread does not block until the woken waiter has accepted the
// signal.
void Wake(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

void OnContextState(pa_context*, void* userdata) { Wake(static_cast<pa_threaded_mainloop*>(userdata)); }

void OnOperationState(pa_operation*, void* userdata) { Wake(static_cast<pa_threaded_mainloop*>(userdata)); }

// Runs on the mainloop thread and ignores the event's type and index. Any subscribed change to a
// sink, source or card therefore adds one to the counter handed over at subscription.
void OnDeviceEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* userdata) {
    ++*static_cast<std::atomic<uint64_t>*>(userdata);
}

// Keys whose value is not a string make pa_proplist_gets return null and are left out. A null list
// yields an empty map.
std::map<std::string, std::string> ReadProperties(const pa_proplist* list) {
    std::map<std::string, std::string> properties;
    if (!list) return properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        const char* value = pa_proplist_gets(list, key);
        if (value) properties[key] = value;
    }
    return properties;
}

}  // namespace

PulseConnection::~PulseConnection() { Disconnect(); }

// Always starts from nothing: Disconnect drops any earlier mainloop and context, and clearing
// `hung_` keeps the new connection from being refused because of the old one.
bool PulseConnection::Connect(std::string* error) {
    Disconnect();
    hung_ = false;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        if (error) *error = "no mainloop";
        return false;
    }
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Zorv Wired Manager headset audio");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "org.zorv.WiredManager.osConfLib");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Zorv Wired Manager", properties);
    pa_proplist_free(properties);
    // The mainloop thread is started only once a context exists. On either failure Disconnect
    // frees whatever was created.
    if (!context_ || pa_threaded_mainloop_start(loop_) < 0) {
        if (error) *error = "no client context";
        Disconnect();
        return false;
    }
    bool ready = false;
    {
        MainloopLock lock(loop_);
        // The state callback is installed under the lock and before connecting, so no state change
        // can slip past the wait loop below.
        pa_context_set_state_callback(context_, OnContextState, loop_);
        // With no server address and NOAUTOSPAWN, the client connects to the default server and
        // never starts one itself.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            Pending timer;
            timer.loop = loop_;
            // The deadline runs on the same mainloop. If it fires before READY it sets
            // `timer.expired` and wakes this loop, which also stops on a failed or terminated
            // state.
            pa_time_event* deadline = StartDeadline(&timer, kConnectTimeoutMs);
            for (;;) {
                const pa_context_state_t state = pa_context_get_state(context_);
                if (state == PA_CONTEXT_READY) {
                    ready = true;
                    break;
                }
                if (!PA_CONTEXT_IS_GOOD(state) || timer.expired) break;
                pa_threaded_mainloop_wait(loop_);
            }
            // The timer is freed while the lock is still held, so it cannot fire later into
            // `timer` after that has gone out of scope.
            if (deadline) pa_threaded_mainloop_get_api(loop_)->time_free(deadline);
            // Only a timeout counts as hung. A refused or failed connection does not, so Connect
            // may be retried at once.
            if (!ready && timer.expired) MarkHung();
        }
        if (ready) {
            // Devices that come and go (a headset plugged in later, a sound card switched off).
            pa_context_set_subscribe_callback(context_, OnDeviceEvent, &deviceEvents_);
            // The subscription's result is not awaited and its operation is simply released.
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_CARD);
            if (pa_operation* operation = pa_context_subscribe(context_, mask, nullptr, nullptr))
                pa_operation_unref(operation);
            ++deviceEvents_;  // a new connection: whatever was seen before may be gone
        }
        // The error is read before Disconnect destroys the context it comes from.
        if (!ready && error) *error = pa_strerror(pa_context_errno(context_));
    }
    if (!ready) Disconnect();
    return ready;
}

void PulseConnection::MarkHung() {
    hung_ = true;
    hungSince_ = std::chrono::steady_clock::now();
}

// True only while hung and less than `interval` since MarkHung. For example, with 2000 ms, marked
// 500 ms ago gives true and marked 2500 ms ago gives false. Ready stays false while hung either
// way.
bool PulseConnection::HungWithin(std::chrono::milliseconds interval) const {
    return hung_ && std::chrono::steady_clock::now() - hungSince_ < interval;
}

// The mainloop thread is stopped first, so no callback runs while callbacks are cleared and the
// context is released. Works when nothing was created, and leaves `hung_` as it is.
void PulseConnection::Disconnect() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

// Ready only when connected, not marked hung and in the READY state, read under the lock.
bool PulseConnection::Ready() {
    if (!loop_ || !context_) return false;
    MainloopLock lock(loop_);
    return !hung_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Turns a relative timeout into an absolute monotonic time: 500 ms becomes now plus 500000 µs. The
// lambda captures nothing, so it converts to the C callback. A null result means no timer, and the
// caller then waits without a deadline.
pa_time_event* PulseConnection::StartDeadline(Pending* pending, int timeoutMs) {
    return pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeoutMs) * PA_USEC_PER_MSEC,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
            auto* waiting = static_cast<Pending*>(userdata);
            waiting->expired = true;
            Wake(waiting->loop);
        },
        pending);
}

// The caller must hold the mainloop lock. The operation reference is consumed on every path, and
// the result is true only when the final callback ran and reported success.
bool PulseConnection::Await(pa_operation* operation, Pending& pending) {
    if (!operation) return false;
    pa_operation_set_state_callback(operation, OnOperationState, loop_);
    pa_time_event* deadline = StartDeadline(&pending, kOperationTimeoutMs);
    // Stops on a result, an expired deadline, an operation that finished or was cancelled, or a
    // context that is no longer ready.
    while (!pending.done && !pending.expired && pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           pa_context_get_state(context_) == PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(loop_);
    // Cancelled, the operation's callbacks cannot run any more, so `pending` may go.
    if (!pending.done) pa_operation_cancel(operation);
    // Only a timeout without a result marks the connection hung. A dropped context or a failed
    // operation just returns false.
    if (pending.expired && !pending.done) MarkHung();
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    // The timer is freed before `pending` leaves the caller's scope, because its callback points
    // at it.
    if (deadline) pa_threaded_mainloop_get_api(loop_)->time_free(deadline);
    return pending.done && pending.ok;
}

// The callback receives each record with eol 0, then once more with eol above 0 at the end or
// below 0 on error. Only a clean end sets `ok`. `out` is cleared first, so a failed listing may
// leave a partial list behind.
template <typename Info, typename Record, typename Start, typename Convert>
bool PulseConnection::List(std::vector<Record>* out, Start start, Convert convert) {
    if (!out || !loop_ || !context_) return false;
    out->clear();
    MainloopLock lock(loop_);
    if (hung_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return false;
    Pending pending;
    pending.loop = loop_;
    pending.each = [&](const void* info) { out->push_back(convert(*static_cast<const Info*>(info))); };
    // A captureless lambda converts to the C callback type that `start` expects. Per-call state
    // travels through `userdata` instead.
    auto callback = [](pa_context*, const Info* info, int eol, void* userdata) {
        auto* waiting = static_cast<Pending*>(userdata);
        if (eol == 0 && info) {
            waiting->each(info);
            return;
        }
        waiting->ok = eol > 0;
        waiting->done = true;
        Wake(waiting->loop);
    };
    return Await(start(context_, callback, &pending), pending);
}

// For commands whose only answer is success or failure. `start` receives the context, the callback
// and the Pending to pass on.
template <typename Start>
bool PulseConnection::Simple(Start start) {
    if (!loop_ || !context_) return false;
    MainloopLock lock(loop_);
    if (hung_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return false;
    Pending pending;
    pending.loop = loop_;
    auto callback = [](pa_context*, int success, void* userdata) {
        auto* waiting = static_cast<Pending*>(userdata);
        waiting->ok = success != 0;
        waiting->done = true;
        Wake(waiting->loop);
    };
    return Await(start(context_, callback, &pending), pending);
}

namespace {

// Null name or description becomes an empty string, so DeviceInfo never holds a null.
DeviceInfo FromSink(const pa_sink_info& sink) {
    DeviceInfo info;
    info.index = sink.index;
    info.name = sink.name ? sink.name : "";
    info.description = sink.description ? sink.description : "";
    info.card = sink.card;
    info.ownerModule = sink.owner_module;
    info.mute = sink.mute != 0;
    info.volume = sink.volume;
    info.spec = sink.sample_spec;
    info.properties = ReadProperties(sink.proplist);
    return info;
}

DeviceInfo FromSource(const pa_source_info& source) {
    DeviceInfo info;
    info.index = source.index;
    info.name = source.name ? source.name : "";
    info.description = source.description ? source.description : "";
    info.card = source.card;
    info.ownerModule = source.owner_module;
    // A source is flagged as a monitor when it is the monitor of some sink.
    info.isMonitor = source.monitor_of_sink != PA_INVALID_INDEX;
    info.mute = source.mute != 0;
    info.volume = source.volume;
    info.spec = source.sample_spec;
    info.properties = ReadProperties(source.proplist);
    return info;
}

}  // namespace

// The callback runs once, and a null server record counts as failure. Empty strings stand for
// absent default sink or source names.
bool PulseConnection::Server(ServerInfo* info) {
    if (!info || !loop_ || !context_) return false;
    MainloopLock lock(loop_);
    if (hung_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return false;
    Pending pending;
    pending.loop = loop_;
    pending.each = [&](const void* raw) {
        const auto* server = static_cast<const pa_server_info*>(raw);
        info->defaultSink = server->default_sink_name ? server->default_sink_name : "";
        info->defaultSource = server->default_source_name ? server->default_source_name : "";
        info->serverName = server->server_name ? server->server_name : "";
    };
    auto callback = [](pa_context*, const pa_server_info* server, void* userdata) {
        auto* waiting = static_cast<Pending*>(userdata);
        if (server) waiting->each(server);
        waiting->ok = server != nullptr;
        waiting->done = true;
        Wake(waiting->loop);
    };
    return Await(pa_context_get_server_info(context_, callback, &pending), pending);
}

bool PulseConnection::Sinks(std::vector<DeviceInfo>* sinks) {
    return List<pa_sink_info>(sinks, pa_context_get_sink_info_list, FromSink);
}

bool PulseConnection::Sources(std::vector<DeviceInfo>* sources) {
    return List<pa_source_info>(sources, pa_context_get_source_info_list, FromSource);
}

bool PulseConnection::Cards(std::vector<CardInfo>* cards) {
    return List<pa_card_info>(cards, pa_context_get_card_info_list, [](const pa_card_info& card) {
        return CardInfo{card.index, ReadProperties(card.proplist)};
    });
}

bool PulseConnection::Modules(std::vector<ModuleInfo>* modules) {
    return List<pa_module_info>(modules, pa_context_get_module_info_list, [](const pa_module_info& module) {
        return ModuleInfo{module.index, module.name ? module.name : "", module.argument ? module.argument : ""};
    });
}

bool PulseConnection::SinkInputs(std::vector<StreamInfo>* inputs) {
    return List<pa_sink_input_info>(inputs, pa_context_get_sink_input_info_list, [](const pa_sink_input_info& input) {
        return StreamInfo{input.index, input.owner_module, input.sink, input.mute != 0, input.volume};
    });
}

bool PulseConnection::SourceOutputs(std::vector<StreamInfo>* outputs) {
    return List<pa_source_output_info>(outputs, pa_context_get_source_output_info_list,
                                       [](const pa_source_output_info& output) {
                                           return StreamInfo{output.index, output.owner_module, output.source,
                                                             output.mute != 0, output.volume};
                                       });
}

// The server answers with the module's index, and PA_INVALID_INDEX there means it refused to load.
// `*index` is PA_INVALID_INDEX on any failure, and a null `index` only drops the value.
bool PulseConnection::LoadModule(const std::string& name, const std::string& argument, uint32_t* index) {
    if (!loop_ || !context_) return false;
    MainloopLock lock(loop_);
    if (hung_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return false;
    Pending pending;
    pending.loop = loop_;
    auto callback = [](pa_context*, uint32_t loaded, void* userdata) {
        auto* waiting = static_cast<Pending*>(userdata);
        waiting->index = loaded;
        waiting->ok = loaded != PA_INVALID_INDEX;
        waiting->done = true;
        Wake(waiting->loop);
    };
    const bool ok = Await(pa_context_load_module(context_, name.c_str(), argument.c_str(), callback, &pending), pending);
    if (index) *index = ok ? pending.index : PA_INVALID_INDEX;
    return ok;
}

// The lambda captures by reference, which holds because Simple finishes its wait before returning.
bool PulseConnection::UnloadModule(uint32_t index) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) { return pa_context_unload_module(c, index, cb, u); });
}

bool PulseConnection::SetSourceVolume(const std::string& source, const pa_cvolume& volume) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_source_volume_by_name(c, source.c_str(), &volume, cb, u);
    });
}

bool PulseConnection::SetSourceMute(const std::string& source, bool mute) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_source_mute_by_name(c, source.c_str(), mute, cb, u);
    });
}

bool PulseConnection::SetSinkInputVolume(uint32_t input, const pa_cvolume& volume) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_sink_input_volume(c, input, &volume, cb, u);
    });
}

bool PulseConnection::SetSinkInputMute(uint32_t input, bool mute) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_sink_input_mute(c, input, mute, cb, u);
    });
}

bool PulseConnection::SetDefaultSink(const std::string& sink) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_default_sink(c, sink.c_str(), cb, u);
    });
}

bool PulseConnection::SetDefaultSource(const std::string& source) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_set_default_source(c, source.c_str(), cb, u);
    });
}

// Moves one playback stream to the sink of the given name. Success is reported only by the
// server's answer.
bool PulseConnection::MoveSinkInput(uint32_t input, const std::string& sink) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_move_sink_input_by_name(c, input, sink.c_str(), cb, u);
    });
}

// The recording counterpart: one source output goes to the named source.
bool PulseConnection::MoveSourceOutput(uint32_t output, const std::string& source) {
    return Simple([&](pa_context* c, pa_context_success_cb_t cb, void* u) {
        return pa_context_move_source_output_by_name(c, output, source.c_str(), cb, u);
    });
}

}  // namespace osconflib
