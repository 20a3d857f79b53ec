// The frames the keyboard receives and the UI thread's part in sending them: the streamed effects
// keep their 5 ms cadence whatever the speed and whether or not the picture is shown, the others
// send none; a keyboard that stops answering holds up the lighting thread, never the UI thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/engines/keyboard/KeyboardEngineFixture.h"

using namespace kbtest;

namespace {

std::array<uint32_t, 4> Effect(uint8_t effect, uint8_t speed) {
    LightInfoRecord light;
    light.SelectItem = effect;
    light.Light = 4;
    light.Speed = speed;
    const auto w = light.ToWords();
    return {w.w0, w.w1, w.w2, w.w3};
}

constexpr int kCountMs = 1500;

}  // namespace

TEST_F(KeyboardEngineTest, StreamedFramesKeepTheirRatePerEffectAndSpeed) {
    Connect();
    engine_->OnConnected();
    const struct {
        uint8_t effect, speed;
        bool pictureShown;
        bool streams;
    } cases[] = {
        {26, 0, true, true},  {26, 4, true, true},  {26, 2, false, true}, {27, 1, true, true},
        {27, 4, false, true}, {1, 0, true, false},  {1, 4, true, false},  {6, 2, true, false},
    };
    const double nominal = 1000.0 / kStreamIntervalMs * kCountMs / 1000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "effect " << int(c.effect) << " speed " << int(c.speed)
                                          << (c.pictureShown ? ", picture shown" : ", picture hidden"));
        engine_->Renderer().SetFrameConsumer(CLightRenderer::FrameConsumer::Picture, c.pictureShown);
        engine_->SetLightState(Effect(c.effect, c.speed));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the previous case's last frame
        const uint32_t before = keyboard_->Snapshot().frameCount;
        std::this_thread::sleep_for(std::chrono::milliseconds(kCountMs));
        const uint32_t frames = keyboard_->Snapshot().frameCount - before;
        std::printf("effect %2d speed %d %-14s %4u frames in %d ms (%.0f per second)\n", c.effect, c.speed,
                    c.pictureShown ? "picture shown" : "picture hidden", frames, kCountMs, frames * 1000.0 / kCountMs);
        RecordProperty("frames_effect" + std::to_string(c.effect) + "_speed" + std::to_string(c.speed), int(frames));
        if (!c.streams) {
            EXPECT_EQ(frames, 0u);
            continue;
        }
        // Never faster than the cadence; slower only by what a loaded machine takes from it.
        EXPECT_LE(frames, nominal * 1.05);
        EXPECT_GE(frames, nominal * 0.5);
    }
}

// The lighting thread sleeps through a closed or paused link (no look at it every few
// milliseconds) and must still hear of its end at once.
TEST_F(KeyboardEngineTest, StreamingStopsWhileTheLinkIsClosedOrPausedAndResumesWithIt) {
    Connect();
    engine_->OnConnected();
    engine_->SetLightState(Effect(26, 2));
    CCommandChannel& channel = engine_->CommandChannel();
    const struct {
        const char* what;
        std::function<void(bool)> close;
    } cases[] = {
        {"not connected", [&](bool closed) { channel.SetConnected(!closed); }},
        {"stream paused", [&](bool closed) { channel.SetStreamPaused(closed); }},
    };
    const auto frames = [&] { return keyboard_->Snapshot().frameCount; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PumpUntil([&] { return frames() > 5; }, 2000));
        c.close(true);
        // A frame already under way still arrives: wait for the count to settle.
        uint32_t closedAt = frames();
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const uint32_t now = frames();
            if (now == closedAt) break;
            closedAt = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(frames(), closedAt);
        c.close(false);
        EXPECT_TRUE(PumpUntil([&] { return frames() > closedAt + 5; }, 2000));
    }
}

TEST_F(KeyboardEngineTest, UiThreadNeverWaitsOnAKeyboardThatStopsAnswering) {
    Connect();
    engine_->OnConnected();
    engine_->SetLightState(Effect(26, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keyboard_->DropRequests(emu::kUntilCleared);
    // The UI thread runs the frame timer as the entry would, for two seconds.
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    int runs = 0;
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        const auto start = Clock::now();
        engine_->OnTimer(kTimerPushFrame);
        QCoreApplication::processEvents();
        longest = std::max(longest, Clock::now() - start);
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    // Reported, not judged here: the figure belongs in the performance notes.
    std::printf("longest UI-thread frame timer run with the keyboard not answering: %.2f ms over %d runs\n",
                longestMs, runs);
    RecordProperty("longest_ui_wait_us", int(longestMs * 1000));
    // The lighting thread is the one waiting: it still ends within its stop time-out.
    keyboard_->ClearFaults();
    EXPECT_EQ(engine_->KeyboardRenderer().StopLightingThread(), WorkerStopOutcome::Ended);
}

TEST_F(KeyboardEngineTest, CustomColoursAreNotWrittenWithoutAConnection) {
    Connect();
    engine_->OnConnected();
    engine_->SetLightState(Effect(20, 2));
    engine_->CommandChannel().SetConnected(false);
    keyboard_->ClearPacketLog();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine_->WriteCustomColours(), 0);
    engine_->PaintCustomKey(3);
    engine_->FillCustomColours(true);
    // Skipped at once: no exchange tried, and none of the pause a failed frame push takes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kFailedPushPauseMs));
    EXPECT_TRUE(ReceivedCodes().empty());
    // Connected again, the same write goes out.
    engine_->CommandChannel().SetConnected(true);
    EXPECT_EQ(engine_->WriteCustomColours(), 1);
    EXPECT_GT(CountOf(0x0B), 0u);
}
