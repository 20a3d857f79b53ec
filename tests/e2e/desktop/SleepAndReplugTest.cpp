// Nothing lost across the system's sleep and a re-plug: after logind's PrepareForSleep(false) the
// keyboard is sent the profile's lighting record, key table and custom colours again; a keyboard
// that comes back, also one that lost everything it held, ends in the same state byte for byte
// every time, and the streamed music effect goes on.
#include "tests/e2e/desktop/DesktopSessionFixture.h"

namespace desktoptest {
namespace {

constexpr int kCustomEffect = 20;
constexpr int kMusicEffect = 26;  // rendered by the program and streamed frame by frame

class SleepAndReplug : public DesktopSession {
protected:
    void SetUp() override {
        DesktopSession::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        std::string why;
        if (!StartLogind(why)) GTEST_SKIP() << why;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    void Start(int effect) {
        WriteProfiles({{"desk", effect, 0x12, 0x34, 0x56, {}}});
        StartEmulator();
        StartManager();
        WaitForKeyboardRead();
    }

    void WaitForResend(int times) {
        ASSERT_TRUE(WaitUntil([&] { return Occurrences(Log(), "device state: profile sent again") >= times; }))
            << ReadFile(Log());
    }
};

TEST_F(SleepAndReplug, AfterTheSystemSleptTheProfileIsSentAgain) {
    Start(kCustomEffect);
    ASSERT_EQ(Ctl({"log", "--clear"}).exitCode, 0);
    SendPrepareForSleep(true);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("system suspends") != std::string::npos; })) << ReadFile(Log());
    SendPrepareForSleep(false);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("system resumed") != std::string::npos; })) << ReadFile(Log());
    WaitForResend(1);
    ASSERT_TRUE(WaitUntil([&] { return HasPacket(kWriteKeyTable); })) << Ctl({"log"}).output;
    const std::vector<uint8_t> sent = ReceivedCommands();
    for (uint8_t code : {kWriteParams, kWriteKeyTable, kWriteCustomLight})
        EXPECT_NE(std::find(sent.begin(), sent.end(), code), sent.end()) << "command " << int(code) << " not sent again";
    // What the keyboard holds is the profile: its colour in the lighting record.
    const std::optional<Json::Value> memory = ParseJson(Ctl({"memory"}).output);
    ASSERT_TRUE(memory);
    const std::string params = (*memory)["Params"].asString();
    EXPECT_EQ(params.substr(6 * 2, 6), "123456") << params;
}

TEST_F(SleepAndReplug, AKeyboardThatDoesNotAnswerYetAfterTheWakeUpIsTriedAgain) {
    Start(kCustomEffect);
    SendPrepareForSleep(true);
    // Still waking up when the system says it is back: it loses every request for now.
    ASSERT_EQ(Ctl({"fault", "noreply"}).exitCode, 0);
    SendPrepareForSleep(false);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("does not answer yet, trying again") != std::string::npos; }))
        << ReadFile(Log());
    ASSERT_EQ(Ctl({"log", "--clear"}).exitCode, 0);
    ASSERT_EQ(Ctl({"fault", "clear"}).exitCode, 0);
    WaitForResend(1);
    ASSERT_TRUE(WaitUntil([&] { return HasPacket(kWriteKeyTable); })) << Ctl({"log"}).output;
    const std::vector<uint8_t> sent = ReceivedCommands();
    for (uint8_t code : {kWriteParams, kWriteCustomLight})
        EXPECT_NE(std::find(sent.begin(), sent.end(), code), sent.end()) << "command " << int(code) << " not sent again";
}

TEST_F(SleepAndReplug, TenReplugsEachEndInTheSameStateAndTheStreamGoesOn) {
    Start(kMusicEffect);
    ASSERT_TRUE(WaitUntil([&] { return FrameCount() > 0; })) << "the music effect streams no frames";
    std::optional<Json::Value> first;
    for (int cycle = 1; cycle <= 10; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const int removals = Occurrences(Log(), "device removal");
        if (cycle % 2 == 1) {
            // A keyboard that lost its power: a new one in its factory state takes its place.
            ASSERT_EQ(Ctl({"quit"}).exitCode, 0);
            ASSERT_EQ(WaitExit(emulator_, kWaitMs), 0);
            emulator_ = -1;
            ASSERT_TRUE(WaitUntil([&] { return Occurrences(Log(), "device removal") > removals; })) << ReadFile(Log());
            StartEmulator();
        } else {
            ASSERT_EQ(Ctl({"unplug"}).exitCode, 0);
            ASSERT_TRUE(WaitUntil([&] { return Occurrences(Log(), "device removal") > removals; })) << ReadFile(Log());
            ASSERT_EQ(Ctl({"replug"}).exitCode, 0);
        }
        WaitForResend(cycle);
        ASSERT_TRUE(WaitUntil([&] { return HasPacket(kWriteKeyTable); })) << Ctl({"log"}).output;
        const int frames = FrameCount();
        ASSERT_TRUE(WaitUntil([&] { return FrameCount() > frames; })) << "the stream did not go on";
        const Json::Value state = SettledDeviceState();
        ASSERT_FALSE(state.isNull());
        if (!first) first = state;
        else EXPECT_EQ(state, *first) << "differs from the first cycle's state";
        ASSERT_EQ(Ctl({"log", "--clear"}).exitCode, 0);
    }
    // The record holds the profile's colour.
    EXPECT_EQ((*first)["Params"].asString().substr(6 * 2, 6), "123456");
    // After the system's sleep too.
    SendPrepareForSleep(true);
    SendPrepareForSleep(false);
    WaitForResend(11);
    const int frames = FrameCount();
    ASSERT_TRUE(WaitUntil([&] { return FrameCount() > frames; })) << "the stream did not go on after the sleep";
    EXPECT_EQ(SettledDeviceState(), *first);
}

}  // namespace
}  // namespace desktoptest
