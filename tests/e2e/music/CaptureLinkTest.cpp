// The link to the capture program as the main window keeps it: a program slow to show its
// window, one started again, and programs that only pretend to be it. The test plays the
// capture program itself on the bus: it holds the program's lock and, when it chooses, a window
// with the program's names, so it decides when the window appears and what it sends.
#include <future>
#include <memory>
#include <optional>
#include <random>

#include "platform/NamedMutex.h"
#include "platform/capture/CaptureProtocol.h"
#include "tests/e2e/music/MusicFixture.h"

using namespace music;
using journey::Pump;
using journey::PumpUntil;

namespace {

constexpr uint16_t kT5K1 = 0x5062;
constexpr int kEffectMusic = 26;

class StandInCapture : public IBusWindow {
public:
    explicit StandInCapture(CMessageBus& bus) : bus_(bus) {}
    ~StandInCapture() override { Hide(); }

    // Shows the window with the capture program's class and title.
    bool Show() {
        handle_ = NewWindowHandle();
        const WindowRegistration r = bus_.RegisterWindow(handle_, capture::WindowTitle(), capture::WindowClass(), this);
        return r.status == BusStatus::Ok && r.titleOwned && r.classOwned;
    }
    void Hide() {
        if (handle_) bus_.UnregisterWindow(handle_);
        handle_ = 0;
    }
    uint64_t Handle() const { return handle_; }
    // The main window named by the last link code, 0 before one.
    uint64_t LinkedTo() const { return linkedTo_.load(); }

    void OnBusMessage(const BusMessage& message) override { Note(message); }
    void OnBusSend(const BusMessage& message, BusReply reply) override {
        Note(message);
        reply.Answer(1);
    }
    void OnBusCopyData(const BusCopyData&, BusReply reply) override { reply.Answer(1); }

private:
    void Note(const BusMessage& message) {
        if (message.name == capture::kControlMessage && message.wParam == capture::kLink)
            linkedTo_ = static_cast<uint64_t>(message.lParam);
    }

    CMessageBus& bus_;
    uint64_t handle_ = 0;
    std::atomic<uint64_t> linkedTo_{0};
};

std::vector<uint8_t> Spectrum(uint32_t value) {
    std::vector<uint8_t> bytes(capture::kSpectrumBytes);
    for (size_t i = 0; i < capture::kSpectrumValues; ++i) capture::PutWord(&bytes[i * 4], value);
    return bytes;
}

std::vector<uint8_t> Garbage() {
    std::mt19937 random(3);
    std::vector<uint8_t> bytes(capture::kSpectrumBytes);
    for (uint8_t& byte : bytes) byte = uint8_t(random());
    return bytes;
}

class CaptureLinkTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        if (IsSkipped()) return;
        // The program "runs" from here on, as far as the main window's watchdog can tell.
        ASSERT_EQ(lock_.Create(capture::MutexName()), NamedMutex::CreateResult::Owned);
    }

    // A data copy from the stand-in's own connection; the main window's answer, or nothing.
    std::optional<int64_t> SendAsTheCaptureProgram(const StandInCapture& standIn, uint64_t id,
                                                   const std::vector<uint8_t>& bytes) {
        auto answer = std::make_shared<std::promise<std::optional<int64_t>>>();
        std::future<std::optional<int64_t>> answered = answer->get_future();
        const BusStatus status = bus_.PostCopyDataFrom(standIn.Handle(), BusTarget::ByHandle(window_->GetHWND()), id, bytes,
                                                       [answer](std::optional<int64_t> value) { answer->set_value(value); }, 3000);
        if (status != BusStatus::Ok) return std::nullopt;
        PumpUntil([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 4000);
        return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? answered.get() : std::nullopt;
    }

    // A data copy that names the stand-in's window as its sender but comes over another connection.
    BusAnswer SendPosingAs(const StandInCapture& standIn, uint64_t id, const std::vector<uint8_t>& bytes) {
        // From another thread: this one is the window's and must go on handling messages.
        auto sending = std::async(std::launch::async, [&] {
            return bus_.CopyDataTo(BusTarget::ByHandle(window_->GetHWND()), standIn.Handle(), id, bytes, 3000);
        });
        PumpUntil([&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 4000);
        return sending.get();
    }

    NamedMutex lock_;
};

TEST_F(CaptureLinkTest, AProgramSlowToShowItsWindowIsLinkedWhenItDoesAndAgainWhenStartedAnew) {
    OpenWithCapture({"/bin/true"});
    StandInCapture first(bus_);
    Pump(3500);  // past the link at start-up and the first reports of the watchdog
    EXPECT_EQ(window_->Music().Link().CaptureWindow(), 0u);

    ASSERT_TRUE(first.Show());
    EXPECT_TRUE(PumpUntil([&] { return first.LinkedTo() == window_->GetHWND(); }, 4000));
    EXPECT_EQ(window_->Music().Link().CaptureWindow(), first.Handle());

    // Started again while the lock never looked free to the watchdog: a new window, linked too.
    first.Hide();
    StandInCapture again(bus_);
    ASSERT_TRUE(again.Show());
    EXPECT_TRUE(PumpUntil([&] { return again.LinkedTo() == window_->GetHWND(); }, 4000));
    EXPECT_EQ(window_->Music().Link().CaptureWindow(), again.Handle());
}

TEST_F(CaptureLinkTest, OnlyTheCaptureWindowsOwnConnectionFeedsTheKeyboards) {
    StandInCapture standIn(bus_);
    ASSERT_TRUE(standIn.Show());
    OpenWithCapture({"/bin/true"});
    emu::EmulatedKeyboard& keyboard = Plug(kT5K1, "kbd1");
    ASSERT_TRUE(WaitConnected(kT5K1));
    ASSERT_TRUE(WaitLinked());
    ASSERT_EQ(window_->Music().Link().CaptureWindow(), standIn.Handle());
    SetEffect(kT5K1, kEffectMusic);
    SetAudioMode(kT5K1, 0);
    ASSERT_EQ(SendAsTheCaptureProgram(standIn, capture::kSpectrumDataId, Spectrum(0)), std::optional<int64_t>(1));

    // Anyone can write the capture window's handle into a data copy: it is not taken.
    const auto loud = Spectrum(2500);
    EXPECT_EQ(SendPosingAs(standIn, capture::kSpectrumDataId, loud).value, 0);
    EXPECT_EQ(SendPosingAs(standIn, capture::kPeakDataId, std::vector<uint8_t>(24, 0xFF)).value, 0);
    EXPECT_EQ(window_->Music().LastPeaks()[capture::kPeakRed], 0u);
    EXPECT_EQ(SampleFrames(keyboard, 600).lit, 0);

    // What the program itself sends is checked for its size, and taken.
    const struct {
        const char* what;
        uint64_t id;
        std::vector<uint8_t> bytes;
        int64_t answer;
    } cases[] = {
        {"short spectrum", capture::kSpectrumDataId, std::vector<uint8_t>(1999, 0xFF), 0},
        {"short colours", capture::kPeakDataId, std::vector<uint8_t>(3, 0xFF), 0},
        {"a long spectrum", capture::kSpectrumDataId, std::vector<uint8_t>(6000, 0), 1},
        {"garbage of the right size", capture::kSpectrumDataId, Garbage(), 1},
        {"colours", capture::kPeakDataId, std::vector<uint8_t>(24, 0x07), 1},
        {"silence", capture::kSpectrumDataId, Spectrum(0), 1},
        {"a loud spectrum", capture::kSpectrumDataId, loud, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendAsTheCaptureProgram(standIn, c.id, c.bytes), std::optional<int64_t>(c.answer));
    }
    EXPECT_EQ(window_->Music().LastPeaks()[capture::kPeakRed], 0x07070707u);
    EXPECT_GT(SampleFrames(keyboard, 600).lit, 0) << "the loud frame after a silent one lights the keys";
}

}  // namespace
