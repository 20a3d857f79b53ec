/*
 * Tests CMessageBus, which carries window messages between programs over the user's D-Bus session
 * through sd-bus: windows are registered under a handle, title and class, and can then be reached
 * by post, send, data copy or broadcast. Each fixture test starts a private session bus daemon and
 * two buses, receiver_ for this program and sender_ for another, with RecordingWindow sinks that
 * record what arrives and answer sends with a set value. RawCall and RawSignal skip the library
 * and use plain sd-bus to deliver calls and signals the library would refuse to build.
 * DebugCapture collects the log so tests can check why something was dropped. The tests cover
 * addressing, ordering, size limits, timeouts, name ownership, thread rules, stopping and
 * restarting, and losing the daemon.
 */
#include <gtest/gtest.h>

#include <future>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <thread>

#include "platform/DebugOutput.h"
#include "platform/Time.h"
#include "platform/bus/KnownMessages.h"
#include "platform/bus/MessageBus.h"
#include "tests/platform/bus/PrivateSessionBus.h"
#include "tests/platform/bus/RecordingWindow.h"

namespace {

constexpr const char* kGameKill = "Game_Kill";
constexpr const char* kLightNotify = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
// A registered message with no argument ranges, used wherever extreme wParam and lParam values
// must come through unchanged.
constexpr const char* kAnyArguments = "UWM_MOUSEMOVE_USER_MSG";

// Polls every 5 ms and gives false once timeoutMs has passed; the unsigned subtraction keeps the
// elapsed time right even if the 32-bit tick count wraps during the wait.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    uint32_t start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<uint32_t>(timeoutMs)) return false;
        Sleep(5);
    }
    return true;
}

// A call made the way any outside program could make it, without our library.
struct RawResult {
    std::string errorName;  // empty on success
    int64_t answer = 0;
};

// Opens a connection of its own for each call, builds a method call to /org/zorv/Win, lets write
// append the arguments and waits up to 2000000 microseconds, that is 2 s, for the reply.
RawResult RawCall(const std::string& destination, const char* interface, const char* member,
                  const std::function<int(sd_bus_message*)>& write, const char* answerSignature = nullptr) {
    RawResult result;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return {"no bus"};
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus, &call, destination.c_str(), "/org/zorv/Win", interface, member);
    if (r >= 0) r = write(call);
    if (r >= 0) r = sd_bus_call(bus, call, 2000000, &error, &reply);
    // When the call was never sent, for example because write failed, there is no error name and
    // the errno text of the negative result is used instead.
    if (r < 0) result.errorName = error.name ? error.name : std::strerror(-r);
    // The answer is read only when the caller names a reply signature; for any other call it stays
    // 0.
    if (r >= 0 && answerSignature) sd_bus_message_read(reply, answerSignature, &result.answer);
    // Every path ends here; the sd-bus unref functions accept null, so a reply or call that was
    // never made needs no separate case.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
    return result;
}

// Sends a Message signal on the broadcast path and interface with no destination, so every
// subscriber on the bus may receive it; signature is used only in the failure text.
void RawSignal(const char* signature, const std::function<int(sd_bus_message*)>& write) {
    sd_bus* bus = nullptr;
    // An ASSERT in a void helper ends only this helper, not the calling test.
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    sd_bus_message* signal = nullptr;
    ASSERT_GE(sd_bus_message_new_signal(bus, &signal, "/org/zorv/Broadcast", "org.zorv.Broadcast1", "Message"), 0);
    ASSERT_GE(write(signal), 0) << signature;
    ASSERT_GE(sd_bus_send(bus, signal, nullptr), 0);
    sd_bus_message_unref(signal);
    sd_bus_flush_close_unref(bus);
}

class MessageBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the private daemon did not come up, the test stops before either bus tries to
        // connect.
        ASSERT_TRUE(daemon_.Started());
        ASSERT_EQ(receiver_.Start(), BusStatus::Ok);
        ASSERT_EQ(sender_.Start(), BusStatus::Ok);
    }

    // windows_ is a list, so the returned reference stays valid as more windows are added. The
    // checks require the title and class names to be owned exactly when they are non-empty.
    RecordingWindow& AddWindow(uint64_t handle, const std::string& title, const std::string& className,
                               int64_t answer = 0,
                               RecordingWindow::Answering answering = RecordingWindow::Answering::FromUiThread) {
        RecordingWindow& window = windows_.emplace_back(answer, answering);
        WindowRegistration registration = receiver_.RegisterWindow(handle, title, className, &window);
        EXPECT_EQ(registration.status, BusStatus::Ok);
        EXPECT_EQ(registration.titleOwned, !title.empty());
        EXPECT_EQ(registration.classOwned, !className.empty());
        return window;
    }

    // A post that is admitted, sent after others: once it arrives, the earlier ones were handled.
    void PostMarkerAndWait(RecordingWindow& window, const BusTarget& target, size_t expectedCount) {
        ASSERT_EQ(sender_.PostMessageTo(target, "Game_End", 2, 99), BusStatus::Ok);
        ASSERT_TRUE(window.WaitForCount(expectedCount));
        // The marker must be the last event, so nothing sent earlier arrived after it.
        EXPECT_EQ(window.Events().back().message.name, "Game_End");
    }

    // Declared first, so the daemon is created before both buses and destroyed after them.
    PrivateSessionBus daemon_;
    // Outlive the buses below, which stop (and stop calling them) first.
    std::list<RecordingWindow> windows_;
    CMessageBus receiver_;  // this program
    CMessageBus sender_;    // another program
};

// The three ways to reach one window; the first test registers window 0x51 with exactly this title
// and class.
const BusTarget kTargets[] = {
    BusTarget::ByHandle(0x51),
    BusTarget::ByTitle("ZuzaZoro"),
    BusTarget::ByClass("Zorv Wired Manager 1.0AudioRecord"),
};

// NoSessionBus is in scope, so Start gives NoBus and every later operation on the bus reports
// NoBus as well; FindWindow has no status and gives 0.
TEST(MessageBusWithoutBus, EveryOperationReportsNoBus) {
    NoSessionBus none;
    CMessageBus bus;
    RecordingWindow window;
    EXPECT_EQ(bus.Start(), BusStatus::NoBus);
    EXPECT_FALSE(bus.Running());
    EXPECT_EQ(bus.RegisterWindow(0x51, "ZuzaZoro", "", &window).status, BusStatus::NoBus);
    EXPECT_EQ(bus.PostMessageTo(BusTarget::ByHandle(0x51), kGameKill, 0, 0), BusStatus::NoBus);
    // Set to Ok first, so the check proves SendMessageTo wrote NoBus through the pointer.
    BusStatus status = BusStatus::Ok;
    EXPECT_FALSE(bus.SendMessageTo(BusTarget::ByHandle(0x51), kGameKill, 0, 0, 100, &status));
    EXPECT_EQ(status, BusStatus::NoBus);
    EXPECT_EQ(bus.Broadcast(kLightNotify, 1, 1), BusStatus::NoBus);
    EXPECT_EQ(bus.FindWindow("", "ZuzaZoro"), 0u);
}

TEST_F(MessageBusTest, PostSendAndCopyDataReachTheWindowByEveryTarget) {
    RecordingWindow& window = AddWindow(0x51, "ZuzaZoro", "Zorv Wired Manager 1.0AudioRecord", 42);
    const std::vector<uint8_t> bytes = {0x00, 0x01, 0xFE, 0xFF};
    // Each target adds three events, a post, a send and a copy, so after the n-th target expected
    // is 3n and that target's events sit at 3n-3 to 3n-1; for the second target they are 3, 4 and
    // 5.
    size_t expected = 0;
    for (const BusTarget& target : kTargets) {
        SCOPED_TRACE(target.Describe());
        // A registered message without ranges carries any arguments unchanged.
        ASSERT_EQ(sender_.PostMessageTo(target, kAnyArguments, UINT64_MAX, INT64_MIN), BusStatus::Ok);
        // 42 is the answer the window was given in AddWindow; the copy gets that same answer.
        EXPECT_EQ(sender_.SendMessageTo(target, kAnyArguments, 2, -7), std::optional<int64_t>(42));
        BusAnswer copied = sender_.CopyDataTo(target, 0x77, 5, bytes);
        EXPECT_EQ(copied.status, BusStatus::Ok);
        EXPECT_EQ(copied.value, 42);
        expected += 3;
        ASSERT_TRUE(window.WaitForCount(expected));
        auto events = window.Events();
        const Received& posted = events[expected - 3];
        EXPECT_EQ(posted.kind, "message");
        EXPECT_EQ(posted.message.name, kAnyArguments);
        EXPECT_EQ(posted.message.wParam, UINT64_MAX);
        EXPECT_EQ(posted.message.lParam, INT64_MIN);
        const Received& sent = events[expected - 2];
        EXPECT_EQ(sent.kind, "send");
        EXPECT_EQ(sent.message.wParam, 2u);
        EXPECT_EQ(sent.message.lParam, -7);
        const Received& data = events[expected - 1];
        EXPECT_EQ(data.kind, "copydata");
        EXPECT_EQ(data.data.senderHandle, 0x77u);
        EXPECT_EQ(data.data.dataId, 5u);
        EXPECT_EQ(data.data.bytes, bytes);
    }
}

// Which connection a data copy came over is what the bus daemon says, not what the sender
// declares: a copy posted from a window comes over the connection that owns that window's names.
TEST_F(MessageBusTest, ADataCopyCarriesTheConnectionItCameOverAndAWindowCanSendOverItsOwn) {
    RecordingWindow& target = AddWindow(0x58, "ZuzaZoro", "", 7);
    RecordingWindow& own = windows_.emplace_back();  // a window of the other program
    ASSERT_EQ(sender_.RegisterWindow(0x59, "Capture", "CaptureClass", &own).status, BusStatus::Ok);
    // OwnerOfName gives the connection that holds a bus name, or an empty string when nobody holds
    // it; the handle and class names of window 0x59 share one owner.
    const std::string owner = receiver_.OwnerOfName(HandleBusName(0x59));
    ASSERT_FALSE(owner.empty());
    EXPECT_EQ(owner, receiver_.OwnerOfName(ClassBusName("CaptureClass")));
    EXPECT_EQ(receiver_.OwnerOfName(HandleBusName(0x5A)), "") << "nobody owns it";

    // Declared as window 0x59, but sent over the other program's general connection.
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByHandle(0x58), 0x59, 5, std::vector<uint8_t>{1}).value, 7);
    // Over window 0x59's own connection, not waiting; the answer comes to the callback.
    std::promise<std::optional<int64_t>> answer;
    // Returns before the answer arrives; the callback fulfils the promise, and the future is given
    // 3 s to become ready.
    ASSERT_EQ(sender_.PostCopyDataFrom(0x59, BusTarget::ByHandle(0x58), 5, std::vector<uint8_t>{2},
                                       [&answer](std::optional<int64_t> value) { answer.set_value(value); }),
              BusStatus::Ok);
    auto answered = answer.get_future();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(answered.get(), std::optional<int64_t>(7));
    // Without a callback no answer is asked for; a window this program does not have cannot send.
    EXPECT_EQ(sender_.PostCopyDataFrom(0x59, BusTarget::ByHandle(0x58), 5, std::vector<uint8_t>{3}), BusStatus::Ok);
    EXPECT_EQ(sender_.PostCopyDataFrom(0x5A, BusTarget::ByHandle(0x58), 5, std::vector<uint8_t>{4}),
              BusStatus::NoSuchWindow);

    // Three copies arrive, because the one declared from 0x5A fails with NoSuchWindow and is never
    // sent.
    ASSERT_TRUE(target.WaitForCount(3));
    const auto events = target.Events();
    // The first copy claimed 0x59 as its sender but came over sender_'s general connection, and
    // the receiver reports that connection, not window 0x59's.
    EXPECT_NE(events[0].data.senderConnection, owner);
    EXPECT_FALSE(events[0].data.senderConnection.empty());
    EXPECT_EQ(events[1].data.senderConnection, owner);
    EXPECT_EQ(events[1].data.senderHandle, 0x59u);
    EXPECT_EQ(events[2].data.senderConnection, owner);
    EXPECT_EQ(events[2].data.bytes, std::vector<uint8_t>{3});
}

TEST_F(MessageBusTest, PostsArriveInTheOrderTheyWereSent) {
    RecordingWindow& window = AddWindow(0x52, "ZuzaZoro", "");
    for (int64_t i = 0; i < 200; ++i)
        ASSERT_EQ(sender_.PostMessageTo(BusTarget::ByTitle("ZuzaZoro"), kGameKill, 0, i), BusStatus::Ok);
    ASSERT_TRUE(window.WaitForCount(200));
    auto events = window.Events();
    for (int64_t i = 0; i < 200; ++i) EXPECT_EQ(events[i].message.lParam, i);
}

TEST_F(MessageBusTest, FullSizeDeviceListAndEmptyPayloadsArrive) {
    RecordingWindow& window = AddWindow(0x53, "ZuzaZoro", "", 1);
    std::vector<uint8_t> report(1024, 0);
    // A 1024-byte device report, mostly zero, with a few set bytes to make a mismatch visible.
    report[0] = 2, report[4] = 3, report[12] = 2, report[16] = 3;
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByTitle("ZuzaZoro"), 0x99, 5, report).status, BusStatus::Ok);
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByTitle("ZuzaZoro"), 0x99, 10, {}).status, BusStatus::Ok);
    std::vector<uint8_t> limit(kMaxCopyDataBytes, 0xAB);
    // A payload of exactly kMaxCopyDataBytes is accepted; one byte more is rejected in the tests
    // below.
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByTitle("ZuzaZoro"), 0x99, 1, limit).status, BusStatus::Ok);
    ASSERT_TRUE(window.WaitForCount(3));
    auto events = window.Events();
    EXPECT_EQ(events[0].data.bytes, report);
    EXPECT_TRUE(events[1].data.bytes.empty());
    EXPECT_EQ(events[2].data.bytes.size(), kMaxCopyDataBytes);
}

TEST_F(MessageBusTest, SendTimesOutWhenTheWindowNeverAnswersAndAnswersZeroWhenItDropsTheReply) {
    RecordingWindow& silent = AddWindow(0x54, "Silent", "", 5, RecordingWindow::Answering::Never);
    AddWindow(0x55, "Dropper", "", 5, RecordingWindow::Answering::DropReply);
    BusStatus status = BusStatus::Ok;
    // The silent window holds the reply, so the call waits its 200 ms and reports Timeout.
    EXPECT_FALSE(sender_.SendMessageTo(BusTarget::ByTitle("Silent"), kGameKill, 0, 0, 200, &status));
    EXPECT_EQ(status, BusStatus::Timeout);
    // Answering after the sender gave up goes nowhere and harms nothing.
    for (const BusReply& reply : silent.HeldReplies()) reply.Answer(9);
    // A reply the window drops still ends the call, with 0 as the answer and no timeout.
    EXPECT_EQ(sender_.SendMessageTo(BusTarget::ByTitle("Dropper"), kGameKill, 0, 0, 2000), std::optional<int64_t>(0));
}

TEST_F(MessageBusTest, MissingWindowsAndBadTargetsAreReported) {
    DebugCapture log;
    BusStatus status = BusStatus::Ok;
    EXPECT_FALSE(sender_.SendMessageTo(BusTarget::ByTitle("Nobody"), kGameKill, 0, 0, 1000, &status));
    EXPECT_EQ(status, BusStatus::NoSuchWindow);
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByHandle(0x404), 0, 5, {}).status, BusStatus::NoSuchWindow);
    // A zero handle, an empty title, a malformed message name and an oversized payload are
    // rejected as InvalidArgument before anything is sent.
    EXPECT_EQ(sender_.PostMessageTo(BusTarget::ByHandle(0), kGameKill, 0, 0), BusStatus::InvalidArgument);
    EXPECT_EQ(sender_.PostMessageTo(BusTarget::ByTitle(""), kGameKill, 0, 0), BusStatus::InvalidArgument);
    EXPECT_EQ(sender_.PostMessageTo(BusTarget::ByTitle("x"), "\xFF", 0, 0), BusStatus::InvalidArgument);
    std::vector<uint8_t> tooBig(kMaxCopyDataBytes + 1);
    EXPECT_EQ(sender_.CopyDataTo(BusTarget::ByHandle(0x404), 0, 1, tooBig).status, BusStatus::InvalidArgument);
    // A post to nobody is not waited for, but its failure is logged.
    EXPECT_EQ(sender_.PostMessageTo(BusTarget::ByTitle("Nobody"), kGameKill, 0, 0), BusStatus::Ok);
    // The post returns Ok at once; its delivery failure shows up later only in the log, so the
    // test polls for the line.
    EXPECT_TRUE(WaitUntil([&] { return log.Contains("bus: posted message not delivered"); })) << log.Text();
}

TEST_F(MessageBusTest, UnknownAndInProcessMessagesAreDroppedAndLogged) {
    DebugCapture log;
    RecordingWindow& window = AddWindow(0x56, "ZuzaZoro", "");
    const BusTarget target = BusTarget::ByTitle("ZuzaZoro");
    // Both posts are accepted by the sender; the receiver drops them, one as unknown and one
    // because it carries an in-process pointer.
    ASSERT_EQ(sender_.PostMessageTo(target, "NotAMessage", 1, 2), BusStatus::Ok);
    ASSERT_EQ(sender_.PostMessageTo(target, "WM_HOOK_KEY_KBMACRO_MSG", 256, 0x7fff0000), BusStatus::Ok);
    BusStatus status = BusStatus::Ok;
    // Message names match case exactly, so "game_kill" is not kGameKill and the receiver refuses
    // the send.
    EXPECT_FALSE(sender_.SendMessageTo(target, "game_kill", 0, 0, 1000, &status));
    EXPECT_EQ(status, BusStatus::Refused);
    // With the marker as the first and only event, the two earlier posts were dropped, not
    // delayed.
    PostMarkerAndWait(window, target, 1);
    EXPECT_EQ(window.Events().size(), 1u);
    EXPECT_TRUE(log.Contains("bus: dropped Message \"NotAMessage\" for window handle 0x56")) << log.Text();
    EXPECT_TRUE(log.Contains("\"WM_HOOK_KEY_KBMACRO_MSG\" for window handle 0x56 from")) << log.Text();
    EXPECT_TRUE(log.Contains("carries an in-process record pointer"));
    EXPECT_TRUE(log.Contains("bus: dropped Send \"game_kill\""));
}

TEST_F(MessageBusTest, MalformedCallsAreDroppedAndLogged) {
    DebugCapture log;
    RecordingWindow& window = AddWindow(0x57, "ZuzaZoro", "");
    const std::string destination = BusTarget::ByTitle("ZuzaZoro").BusName();
    struct Case {
        const char* member;
        std::function<int(sd_bus_message*)> write;
        const char* logged;
    } cases[] = {
        {"Message", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "Game_Kill"); },
         "bus: dropped call Message(s) for window handle 0x57"},
        {"Send", [](sd_bus_message* m) { return sd_bus_message_append(m, "sxt", "Game_Kill", int64_t{1}, uint64_t{2}); },
         "bus: dropped call Send(sxt)"},
        {"CopyData", [](sd_bus_message* m) { return sd_bus_message_append(m, "ts", uint64_t{5}, "bytes"); },
         "bus: dropped call CopyData(ts)"},
        {"CopyData", [](sd_bus_message*) { return 0; }, "bus: dropped call CopyData()"},
        {"Explode", [](sd_bus_message*) { return 0; }, "bus: dropped call Explode for window handle 0x57"},
    };
    for (const auto& c : cases) {
        RawResult result = RawCall(destination, "org.zorv.Win1", c.member, c.write);
        EXPECT_FALSE(result.errorName.empty()) << c.member;
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged << "\n" << log.Text();
    }
    // The same calls well formed, made the raw way, do arrive.
    RawResult sent = RawCall(
        destination, "org.zorv.Win1", "Send",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "stx", "Game_Kill", uint64_t{0}, int64_t{4}); }, "x");
    EXPECT_EQ(sent.errorName, "");
    std::vector<uint8_t> oversized(kMaxCopyDataBytes + 1, 1);
    // A well-formed CopyData of sender handle, id and bytes, one byte over the limit, is refused
    // with NotAdmitted and logged with its id and size.
    RawResult refused = RawCall(destination, "org.zorv.Win1", "CopyData", [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "tt", uint64_t{0}, uint64_t{1});
        return r < 0 ? r : sd_bus_message_append_array(m, 'y', oversized.data(), oversized.size());
    });
    EXPECT_EQ(refused.errorName, "org.zorv.Error.NotAdmitted");
    EXPECT_TRUE(log.Contains("bus: dropped CopyData id 1 (1048577 bytes)")) << log.Text();
    // Of all the raw calls only the well-formed Send reaches the window.
    ASSERT_TRUE(window.WaitForCount(1));
    EXPECT_EQ(window.Events().size(), 1u);
    EXPECT_EQ(window.Events()[0].kind, "send");
}

TEST_F(MessageBusTest, WindowPropertiesNameTheWindow) {
    AddWindow(0x58, "ZuzaZoro", "ServiceTool");
    // Reads one string property over a raw connection at the class name of the window; on any
    // error the value stays null and the lambda gives an empty string. sd-bus allocates the
    // returned string, so it is released with free.
    auto property = [](const char* name) {
        sd_bus* bus = nullptr;
        sd_bus_open_user(&bus);
        char* value = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_get_property_string(bus, BusTarget::ByClass("ServiceTool").BusName().c_str(), "/org/zorv/Win",
                                   "org.zorv.Win1", name, &error, &value);
        std::string text = value ? value : "";
        free(value);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
        return text;
    };
    EXPECT_EQ(property("Title"), "ZuzaZoro");
    EXPECT_EQ(property("ClassName"), "ServiceTool");
}

TEST_F(MessageBusTest, BroadcastsReachEverySubscriberUntilUnsubscribed) {
    std::atomic<int> receiverCount{0}, senderCount{0};
    std::atomic<int64_t> lastLParam{-1};
    int receiverId = receiver_.SubscribeBroadcasts([&](const BusMessage& message) {
        // lastLParam starts at -1 and only changes for kLightNotify with wParam 1, so reading 0
        // shows the first broadcast's lParam arrived.
        if (message.name == kLightNotify && message.wParam == 1) lastLParam.store(message.lParam);
        receiverCount.fetch_add(1);
    });
    // The broadcasting program hears its own broadcast, as every top-level window does.
    sender_.SubscribeBroadcasts([&](const BusMessage&) { senderCount.fetch_add(1); });
    ASSERT_EQ(sender_.Broadcast(kLightNotify, 1, 0), BusStatus::Ok);
    EXPECT_TRUE(WaitUntil([&] { return receiverCount.load() == 1 && senderCount.load() == 1; }));
    EXPECT_EQ(lastLParam.load(), 0);

    receiver_.UnsubscribeBroadcasts(receiverId);
    ASSERT_EQ(sender_.Broadcast(kLightNotify, 1, 1), BusStatus::Ok);
    // By the time the sender has heard its second broadcast, the unsubscribed receiver must still
    // have counted only one.
    EXPECT_TRUE(WaitUntil([&] { return senderCount.load() == 2; }));
    EXPECT_EQ(receiverCount.load(), 1);
}

TEST_F(MessageBusTest, UnknownAndMalformedBroadcastsAreDroppedAndLogged) {
    DebugCapture log;
    std::atomic<int> count{0};
    std::atomic<bool> sawOnlyKnown{true};
    receiver_.SubscribeBroadcasts([&](const BusMessage& message) {
        if (message.name != "Zorv Wired Manager 1.0") sawOnlyKnown.store(false);
        count.fetch_add(1);
    });
    // Only the last broadcast is well formed; the unknown name, the signal with no numbers and the
    // "stt" signal are all dropped.
    ASSERT_EQ(sender_.Broadcast("NotAMessage", 0, 0), BusStatus::Ok);
    RawSignal("s", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "Zorv Wired Manager 1.0"); });
    RawSignal("stt", [](sd_bus_message* m) {
        return sd_bus_message_append(m, "stt", "Zorv Wired Manager 1.0", uint64_t{0}, uint64_t{1});
    });
    ASSERT_EQ(sender_.Broadcast("Zorv Wired Manager 1.0", 0, 1), BusStatus::Ok);
    // Signals from different connections have no set order, so the count reaching 1 does not prove
    // the raw signals were handled yet; the separate wait on the "stt" log line does.
    EXPECT_TRUE(WaitUntil([&] { return count.load() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return log.Contains("bus: dropped broadcast (stt)"); })) << log.Text();
    EXPECT_TRUE(log.Contains("bus: dropped broadcast \"NotAMessage\" from")) << log.Text();
    EXPECT_TRUE(log.Contains("bus: dropped broadcast (s) from")) << log.Text();
    EXPECT_TRUE(sawOnlyKnown.load());
}

TEST_F(MessageBusTest, TwoWindowsInOneProcessEachGetTheirOwnMessages) {
    RecordingWindow& alpha = AddWindow(0xA1, "Alpha", "ClassA", 1);
    RecordingWindow& beta = AddWindow(0xB2, "Beta", "ClassB", 2);
    // With an empty class or title, FindWindow matches on the other one alone.
    EXPECT_EQ(sender_.FindWindow("", "Alpha"), 0xA1u);
    EXPECT_EQ(sender_.FindWindow("ClassB", ""), 0xB2u);
    EXPECT_EQ(sender_.SendMessageTo(BusTarget::ByClass("ClassA"), kGameKill, 0, 0), std::optional<int64_t>(1));
    EXPECT_EQ(sender_.SendMessageTo(BusTarget::ByTitle("Beta"), kGameKill, 0, 0), std::optional<int64_t>(2));
    ASSERT_EQ(sender_.PostMessageTo(BusTarget::ByHandle(0xA1), "Game_Start", 0, 10), BusStatus::Ok);
    ASSERT_EQ(sender_.PostMessageTo(BusTarget::ByHandle(0xB2), "Game_Start", 0, 20), BusStatus::Ok);
    // A window of this process may address its neighbour too.
    EXPECT_EQ(receiver_.SendMessageTo(BusTarget::ByTitle("Alpha"), kGameKill, 0, 0), std::optional<int64_t>(1));
    // Alpha gets three events, two sends and the post between them, while beta gets only its send
    // and its post.
    ASSERT_TRUE(alpha.WaitForCount(3));
    ASSERT_TRUE(beta.WaitForCount(2));
    EXPECT_EQ(alpha.Events()[1].message.lParam, 10);
    EXPECT_EQ(beta.Events()[1].message.lParam, 20);
    EXPECT_EQ(beta.Events().size(), 2u);
}

TEST_F(MessageBusTest, FindWindowNeedsClassAndTitleOfTheSameWindow) {
    AddWindow(0xA1, "Zorv Wired Manager 1.0AUDIORECORD", "Zorv Wired Manager 1.0AudioRecord");
    AddWindow(0xB2, "ZuzaZoro", "ServiceTool");
    struct Case {
        const char* className;
        const char* title;
        uint64_t expected;
    } cases[] = {
        {"Zorv Wired Manager 1.0AudioRecord", "Zorv Wired Manager 1.0AUDIORECORD", 0xA1},
        {"ServiceTool", "ZuzaZoro", 0xB2},
        {"", "ZuzaZoro", 0xB2},
        {"Zorv Wired Manager 1.0AudioRecord", "", 0xA1},
        {"ServiceTool", "Zorv Wired Manager 1.0AUDIORECORD", 0},  // names of two different windows
        {"Nope", "ZuzaZoro", 0},
        {"", "", 0},
    };
    // Both names must lead to the same window: a class of one window and the title of another give
    // 0, as do two empty names.
    for (const auto& c : cases)
        EXPECT_EQ(sender_.FindWindow(c.className, c.title), c.expected) << c.className << " / " << c.title;
}

TEST_F(MessageBusTest, UnregisterReleasesTheNamesAtOnce) {
    RecordingWindow& window = AddWindow(0x61, "ZuzaZoro", "ServiceTool");
    ASSERT_EQ(sender_.FindWindow("ServiceTool", "ZuzaZoro"), 0x61u);
    // A second unregister of the same handle gives false.
    EXPECT_TRUE(receiver_.UnregisterWindow(0x61));
    EXPECT_FALSE(receiver_.UnregisterWindow(0x61));
    EXPECT_EQ(sender_.FindWindow("", "ZuzaZoro"), 0u);
    EXPECT_EQ(sender_.FindWindow("ServiceTool", ""), 0u);
    EXPECT_FALSE(sender_.WindowExists(BusTarget::ByHandle(0x61)));
    BusStatus status = BusStatus::Ok;
    EXPECT_FALSE(sender_.SendMessageTo(BusTarget::ByHandle(0x61), kGameKill, 0, 0, 1000, &status));
    EXPECT_EQ(status, BusStatus::NoSuchWindow);
    EXPECT_TRUE(window.Events().empty());

    // Another program can take the names now.
    RecordingWindow other;
    // The names are free right after the unregister, so sender_ can own both title and class.
    WindowRegistration again = sender_.RegisterWindow(0x62, "ZuzaZoro", "ServiceTool", &other);
    EXPECT_EQ(again.status, BusStatus::Ok);
    EXPECT_TRUE(again.titleOwned);
    EXPECT_TRUE(again.classOwned);
    EXPECT_TRUE(sender_.UnregisterWindow(0x62));
}

TEST_F(MessageBusTest, TakenNamesAreReported) {
    DebugCapture log;
    AddWindow(0x71, "ZuzaZoro", "ServiceTool");
    RecordingWindow other;
    // The title belongs to window 0x71 already, so the second window gets its class name only and
    // registration still succeeds.
    WindowRegistration second = sender_.RegisterWindow(0x72, "ZuzaZoro", "OtherClass", &other);
    EXPECT_EQ(second.status, BusStatus::Ok);
    EXPECT_FALSE(second.titleOwned);
    EXPECT_TRUE(second.classOwned);
    EXPECT_TRUE(log.Contains("title name org.zorv.Win.t_5a757a615a6f726f not claimed: taken by another window"))
        << log.Text();
    // The title still leads to the first window.
    EXPECT_EQ(sender_.FindWindow("", "ZuzaZoro"), 0x71u);
    RecordingWindow third;
    // A handle already registered is NameTaken from either bus; a zero handle and malformed title
    // bytes are InvalidArgument.
    EXPECT_EQ(sender_.RegisterWindow(0x71, "", "", &third).status, BusStatus::NameTaken);
    EXPECT_EQ(receiver_.RegisterWindow(0x71, "", "", &third).status, BusStatus::NameTaken);
    EXPECT_EQ(receiver_.RegisterWindow(0, "x", "", &third).status, BusStatus::InvalidArgument);
    EXPECT_EQ(receiver_.RegisterWindow(0x73, "\xC0\x80", "", &third).status, BusStatus::InvalidArgument);
    EXPECT_TRUE(sender_.UnregisterWindow(0x72));
}

TEST_F(MessageBusTest, SinksMayPostAndUnregisterButNotBlock) {
    DebugCapture log;
    RecordingWindow& window = AddWindow(0x81, "ZuzaZoro", "");
    RecordingWindow& neighbour = AddWindow(0x82, "Neighbour", "");
    std::atomic<int> blockingStatus{-1};
    std::atomic<int> postStatus{-1};
    // The sink runs on the bus thread: lParam 1 tries a blocking send and then a post to the
    // neighbour, and lParam 2 unregisters the sink's own window.
    window.SetOnMessage([&](const BusMessage& message) {
        if (message.lParam == 1) {
            BusStatus status = BusStatus::Ok;
            receiver_.SendMessageTo(BusTarget::ByTitle("Neighbour"), kGameKill, 0, 0, 1000, &status);
            blockingStatus.store(static_cast<int>(status));
            postStatus.store(static_cast<int>(receiver_.PostMessageTo(BusTarget::ByTitle("Neighbour"), kGameKill, 0, 5)));
        } else if (message.lParam == 2) {
            receiver_.UnregisterWindow(0x81);
        }
    });
    ASSERT_EQ(sender_.PostMessageTo(BusTarget::ByHandle(0x81), kGameKill, 0, 1), BusStatus::Ok);
    // The refused send never reaches the neighbour, so its single event is the post with lParam 5.
    ASSERT_TRUE(neighbour.WaitForCount(1));
    EXPECT_EQ(blockingStatus.load(), static_cast<int>(BusStatus::WrongThread));
    EXPECT_EQ(postStatus.load(), static_cast<int>(BusStatus::Ok));
    EXPECT_TRUE(log.Contains("bus: blocking call Send refused on the bus thread"));

    ASSERT_EQ(sender_.PostMessageTo(BusTarget::ByHandle(0x81), kGameKill, 0, 2), BusStatus::Ok);
    EXPECT_TRUE(WaitUntil([&] { return !sender_.WindowExists(BusTarget::ByHandle(0x81)); }));
    // The window got both posts, and the unregister done inside the sink for the second one took
    // effect.
    EXPECT_EQ(window.Events().size(), 2u);
    // The rest of the process goes on.
    EXPECT_EQ(sender_.SendMessageTo(BusTarget::ByTitle("Neighbour"), kGameKill, 0, 0), std::optional<int64_t>(0));
}

TEST_F(MessageBusTest, StopEndsWaitingCallsAndOutstandingReplies) {
    RecordingWindow& silent = AddWindow(0x91, "Silent", "", 0, RecordingWindow::Answering::Never);
    std::atomic<int> status{-1};
    std::atomic<uint32_t> waited{0};
    // This caller blocks for up to 30 s on a window that never answers; Stop from the main thread
    // must wake it with NoBus long before that.
    std::thread caller([&] {
        uint32_t start = GetTickCount();
        BusStatus result = BusStatus::Ok;
        sender_.SendMessageTo(BusTarget::ByTitle("Silent"), kGameKill, 0, 0, 30000, &result);
        waited.store(GetTickCount() - start);
        status.store(static_cast<int>(result));
    });
    // Waiting until the window has the call makes sure Stop hits a send that is already in flight.
    ASSERT_TRUE(silent.WaitForCount(1));
    sender_.Stop();
    caller.join();
    EXPECT_EQ(status.load(), static_cast<int>(BusStatus::NoBus));
    EXPECT_LT(waited.load(), 10000u);
    EXPECT_FALSE(sender_.Running());
    EXPECT_EQ(sender_.PostMessageTo(BusTarget::ByTitle("Silent"), kGameKill, 0, 0), BusStatus::NoBus);

    // The receiving side stops with a reply still held; answering it later is harmless.
    receiver_.Stop();
    for (const BusReply& reply : silent.HeldReplies()) reply.Answer(1);
    // And both start again.
    EXPECT_EQ(receiver_.Start(), BusStatus::Ok);
    EXPECT_EQ(sender_.Start(), BusStatus::Ok);
    RecordingWindow& again = AddWindow(0x92, "Again", "", 3);
    EXPECT_EQ(sender_.SendMessageTo(BusTarget::ByTitle("Again"), kGameKill, 0, 0), std::optional<int64_t>(3));
    EXPECT_EQ(again.Events().size(), 1u);
}

TEST_F(MessageBusTest, LosingTheBusFailsCallsInsteadOfHanging) {
    DebugCapture log;
    AddWindow(0xD1, "ZuzaZoro", "", 1, RecordingWindow::Answering::Never);
    // After the daemon is killed, the sender is polled until it notices, and only then is the
    // blocking send timed.
    daemon_.Kill();
    EXPECT_TRUE(WaitUntil([&] {
        return sender_.PostMessageTo(BusTarget::ByTitle("ZuzaZoro"), kGameKill, 0, 0) == BusStatus::NoBus;
    }));
    uint32_t start = GetTickCount();
    BusStatus status = BusStatus::Ok;
    EXPECT_FALSE(sender_.SendMessageTo(BusTarget::ByTitle("ZuzaZoro"), kGameKill, 0, 0, 20000, &status));
    EXPECT_EQ(status, BusStatus::NoBus);
    // The send had 20 s, but with no bus it must fail within 1 s instead of waiting.
    EXPECT_LT(GetTickCount() - start, 1000u);
    // Each connection notices the lost daemon on its own; a broadcast queued just before that may
    // still leave, so the receiver is asked until it has noticed too.
    EXPECT_TRUE(WaitUntil([&] { return receiver_.Broadcast(kLightNotify, 1, 1) == BusStatus::NoBus; }));
    EXPECT_TRUE(WaitUntil([&] { return log.Contains("bus: connection of window handle 0xd1 lost"); })) << log.Text();
    // The window can still be unregistered after its connection was lost.
    EXPECT_TRUE(receiver_.UnregisterWindow(0xD1));
    receiver_.Stop();
    sender_.Stop();
}

TEST_F(MessageBusTest, CallsFromManyThreadsAllGetTheirAnswers) {
    AddWindow(0xC1, "Busy", "", 11);
    // Six threads of 40 calls each must give 240 answers, all equal to the value 11 the window was
    // given.
    constexpr int kThreads = 6, kCalls = 40;
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                if (sender_.SendMessageTo(BusTarget::ByTitle("Busy"), kGameKill, 0, i) == std::optional<int64_t>(11))
                    answered.fetch_add(1);
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(answered.load(), kThreads * kCalls);
}

}  // namespace
