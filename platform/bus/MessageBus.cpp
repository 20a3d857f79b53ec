/*
 * Turns the public CMessageBus calls into argument checks plus BusCore calls. Each method call
 * carries a writer lambda that appends the arguments and a reader lambda that takes the answer out
 * of the reply. Start connects the core and then runs its event loop on thread_, and the thread's
 * lambda holds its own shared_ptr to the core. Window names are resolved by reading the Handle
 * property of whoever owns the name, and BusStatus values map to text through kStatusTexts.
 */
#include "platform/bus/MessageBus.h"

#include "platform/DebugOutput.h"
#include "platform/bus/BusCore.h"
#include "platform/bus/KnownMessages.h"

namespace {
const WorkerStopLines kBusStopLines = {
    "bus: thread ended\n",
    "bus: thread ended\n",
    "bus: thread did not end in time\n",
    "bus: thread stop failed\n",
};
constexpr uint32_t kBusStopTimeoutMs = 1000;

// Indexed by BusStatus, so the order must follow the enum: Timeout, the sixth value, gives "timed
// out".
constexpr const char* kStatusTexts[] = {
    "ok", "no session bus", "no such window", "name taken", "invalid argument",
    "timed out", "refused by the window", "blocking call on the bus thread", "bus error",
};

// The writer keeps a reference to name, so it must run while the caller's string lives; each
// caller here passes it directly into the core call it was built for.
BusCore::MessageWriter WriteMessage(const std::string& name, uint64_t wParam, int64_t lParam) {
    return [&name, wParam, lParam](sd_bus_message* m) {
        return sd_bus_message_append(m, "stx", name.c_str(), wParam, lParam);
    };
}
}  // namespace

const char* BusStatusText(BusStatus status) {
    auto index = static_cast<size_t>(status);
    // A value past the end of the table gives "?".
    return index < std::size(kStatusTexts) ? kStatusTexts[index] : "?";
}

CMessageBus::CMessageBus() : core_(std::make_shared<BusCore>()) {}

CMessageBus::~CMessageBus() { Stop(); }

BusStatus CMessageBus::Start() {
    // A running bus is left as it is, and no second connection is made.
    if (thread_.Running()) return BusStatus::Ok;
    BusStatus status = core_->Connect();
    if (status != BusStatus::Ok) return status;
    std::shared_ptr<BusCore> core = core_;
    // The lambda holds its own copy of the core pointer, so the core lives as long as the loop's
    // lambda does.
    thread_.Start(this, [core](const WorkerArgs& args) { core->RunLoop(args); }, kBusStopTimeoutMs);
    return BusStatus::Ok;
}

void CMessageBus::Stop() {
    // Stopping from the bus thread would wait for that thread to end, so it is refused and logged
    // instead.
    if (core_->OnBusThread()) {
        DebugOutput("bus: Stop refused on the bus thread");
        return;
    }
    // The thread ends before the core disconnects, so the loop never works on a closed connection.
    thread_.Stop(kBusStopTimeoutMs, kBusStopLines);
    core_->Disconnect();
}

bool CMessageBus::Running() const { return thread_.Running(); }

WindowRegistration CMessageBus::RegisterWindow(uint64_t handle, const std::string& title,
                                               const std::string& className, IBusWindow* sink) {
    // Handle 0, a null sink, and a title or class that IsBusString rejects are refused before the
    // core is touched.
    if (handle == 0 || !sink || !IsBusString(title) || !IsBusString(className))
        return {BusStatus::InvalidArgument, false, false};
    return core_->RegisterWindow(handle, title, className, sink);
}

bool CMessageBus::UnregisterWindow(uint64_t handle) { return core_->UnregisterWindow(handle); }

std::optional<uint64_t> CMessageBus::HandleOfName(const std::string& busName, uint32_t timeoutMs) {
    if (busName.empty()) return std::nullopt;
    uint64_t handle = 0;
    // Asks whoever owns busName for the window object's Handle property through the standard
    // Properties.Get, reading the variant as a uint64.
    BusStatus status = core_->Call(
        busName, "org.freedesktop.DBus.Properties", "Get",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", kWindowInterface, "Handle"); },
        [&handle](sd_bus_message* reply) { return sd_bus_message_read(reply, "v", "t", &handle); }, timeoutMs);
    // A handle of 0 counts as no window, since registration refuses 0.
    if (status != BusStatus::Ok || handle == 0) return std::nullopt;
    return handle;
}

uint64_t CMessageBus::FindWindow(const std::string& className, const std::string& title, uint32_t timeoutMs) {
    if (className.empty() && title.empty()) return 0;
    std::optional<uint64_t> byClass, byTitle;
    // A failed lookup returns 0 at once, so the title is never asked. Class found as 5 and title
    // found as 7 gives 0; only a class, found as 5, gives 5.
    if (!className.empty() && !(byClass = HandleOfName(ClassBusName(className), timeoutMs))) return 0;
    if (!title.empty() && !(byTitle = HandleOfName(TitleBusName(title), timeoutMs))) return 0;
    // Both given: the two names must lead to the same window.
    if (byClass && byTitle && *byClass != *byTitle) return 0;
    // At least one is set here: both empty returned early, and any failed lookup returned 0.
    return byClass ? *byClass : *byTitle;
}

bool CMessageBus::WindowExists(const BusTarget& target, uint32_t timeoutMs) {
    return HandleOfName(target.BusName(), timeoutMs).has_value();
}

BusStatus CMessageBus::PostMessageTo(const BusTarget& target, const std::string& name, uint64_t wParam,
                                     int64_t lParam) {
    std::string destination = target.BusName();
    if (destination.empty() || !IsBusString(name)) return BusStatus::InvalidArgument;
    return core_->Post(destination, "Message", WriteMessage(name, wParam, lParam));
}

std::optional<int64_t> CMessageBus::SendMessageTo(const BusTarget& target, const std::string& name, uint64_t wParam,
                                                  int64_t lParam, uint32_t timeoutMs, BusStatus* status) {
    std::string destination = target.BusName();
    int64_t answer = 0;
    BusStatus result = BusStatus::InvalidArgument;
    // An empty destination or a rejected name skips the call and reports InvalidArgument.
    if (!destination.empty() && IsBusString(name))
        result = core_->Call(destination, kWindowInterface, "Send", WriteMessage(name, wParam, lParam),
                             [&answer](sd_bus_message* reply) { return sd_bus_message_read(reply, "x", &answer); },
                             timeoutMs);
    if (status) *status = result;
    if (result != BusStatus::Ok) return std::nullopt;
    return answer;
}

BusAnswer CMessageBus::CopyDataTo(const BusTarget& target, uint64_t senderHandle, uint64_t dataId,
                                  std::span<const uint8_t> bytes, uint32_t timeoutMs) {
    BusAnswer answer;
    std::string destination = target.BusName();
    // The window would refuse it anyway; better not to push a huge message through the bus.
    if (destination.empty() || bytes.size() > kMaxCopyDataBytes) {
        answer.status = BusStatus::InvalidArgument;
        return answer;
    }
    answer.status = core_->Call(
        destination, kWindowInterface, "CopyData",
        [&](sd_bus_message* m) {
            int r = sd_bus_message_append(m, "tt", senderHandle, dataId);
            return r < 0 ? r : sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
        },
        [&answer](sd_bus_message* reply) { return sd_bus_message_read(reply, "x", &answer.value); }, timeoutMs);
    return answer;
}

BusStatus CMessageBus::PostCopyDataFrom(uint64_t from, const BusTarget& target, uint64_t dataId,
                                        std::span<const uint8_t> bytes,
                                        std::function<void(std::optional<int64_t>)> onAnswer,
                                        uint32_t timeoutMs) {
    std::string destination = target.BusName();
    // A from of 0 is refused, as it names no window.
    if (from == 0 || destination.empty() || bytes.size() > kMaxCopyDataBytes) return BusStatus::InvalidArgument;
    return core_->PostFromWindow(
        from, destination, "CopyData",
        [&](sd_bus_message* m) {
            int r = sd_bus_message_append(m, "tt", from, dataId);
            return r < 0 ? r : sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
        },
        std::move(onAnswer), timeoutMs);
}

std::string CMessageBus::OwnerOfName(const std::string& busName, uint32_t timeoutMs) {
    if (busName.empty()) return {};
    std::string owner;
    // Asks the bus daemon itself; any failure, a name with no owner included, yields an empty
    // string.
    const BusStatus status = core_->Call(
        "org.freedesktop.DBus", "org.freedesktop.DBus", "GetNameOwner",
        [&busName](sd_bus_message* m) { return sd_bus_message_append(m, "s", busName.c_str()); },
        [&owner](sd_bus_message* reply) {
            const char* name = nullptr;
            int r = sd_bus_message_read(reply, "s", &name);
            if (r >= 0 && name) owner = name;
            return r;
        },
        timeoutMs, "/org/freedesktop/DBus");
    return status == BusStatus::Ok ? owner : std::string();
}

BusStatus CMessageBus::Broadcast(const std::string& name, uint64_t wParam, int64_t lParam) {
    if (!IsBusString(name)) return BusStatus::InvalidArgument;
    // Only the name needs checking; wParam and lParam may be any numbers.
    return core_->EmitBroadcast({name, wParam, lParam});
}

int CMessageBus::SubscribeBroadcasts(BroadcastCallback callback) { return core_->Subscribe(std::move(callback)); }

void CMessageBus::UnsubscribeBroadcasts(int id) { core_->Unsubscribe(id); }
