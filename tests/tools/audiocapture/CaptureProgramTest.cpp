// The capture program as the main window meets it over a private session bus: its window names,
// the control codes, the style, the frames, and its ways to end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/capture/CaptureProtocol.h"
#include "platform/NamedMutex.h"
#include "platform/bus/MessageBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestWav.h"

namespace fs = std::filesystem;
using namespace capture;
using testsupport::Spawn;

namespace {

// The capture program under test, taken from the build's binary folder.
const std::string kProgram = std::string(ZORV_BIN_DIR) + "/VavozAzazoz";

// Polls the condition every 10 ms until it holds or timeoutMs has passed. One last check after the
// time-out means a condition that turns true at the very end still counts; 5000 ms allows up to
// 500 polls plus that final check.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Plays the main window: takes the data copies the capture program sends.
class FakeMainWindow : public IBusWindow {
public:
    // Plain messages are ignored, and sent messages are answered with 0.
    void OnBusMessage(const BusMessage&) override {}
    void OnBusSend(const BusMessage&, BusReply reply) override { reply.Answer(0); }
    // A spectrum frame is counted whatever its size, and that size is kept. A peak frame counts
    // only at exactly kPeakBytes, and then its kPeakValues words are read 4 bytes apart. Every
    // copy records its sender and is answered with 1. The counters are read by the test under the
    // same lock.
    void OnBusCopyData(const BusCopyData& data, BusReply reply) override {
        std::lock_guard<std::mutex> hold(lock);
        if (data.dataId == kSpectrumDataId) {
            ++spectra;
            spectrumSize = data.bytes.size();
        } else if (data.dataId == kPeakDataId && data.bytes.size() == kPeakBytes) {
            ++colours;
            for (size_t i = 0; i < kPeakValues; ++i) peaks[i] = GetWord(&data.bytes[i * 4]);
        }
        sender = data.senderHandle;
        reply.Answer(1);
    }
    std::mutex lock;
    int spectra = 0, colours = 0;
    size_t spectrumSize = 0;
    uint64_t sender = 0;
    std::array<uint32_t, kPeakValues> peaks{};
};

class CaptureProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named from the process id and the test name, so runs and tests never share
        // files; XDG_RUNTIME_DIR is pointed inside it.
        dir_ = fs::path("/tmp") / ("zorv-capture-" + std::to_string(getpid()) + "-" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        const fs::path socket = dir_ / "bus";
        // Starts a private dbus-daemon listening on a socket in that folder; the test is skipped
        // when the socket never appears.
        daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()}, dir_ / "bus.log");
        if (!WaitFor([&] { return fs::exists(socket); })) GTEST_SKIP() << "no session bus: dbus-daemon could not be started";
        // The bus address must be set before bus_.Start, so that the bus connects to the private
        // daemon and not to the desktop's.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
        if (bus_.Start() != BusStatus::Ok) GTEST_SKIP() << "no session bus";
        main_ = NewWindowHandle();
        // Registers the fake main window under the class and title the capture program looks for.
        // Its handle is what the tests hand over with kLink.
        ASSERT_EQ(bus_.RegisterWindow(main_, "Zorv Wired Manager 1.0", "MainWnd", &window_).status, BusStatus::Ok);
        testsupport::WriteWav(dir_ / "beats.wav", std::vector<testsupport::WavPart>{{300, 0.0}, {200, 0.8}});
    }
    void TearDown() override {
        // Programs still running after a failed test are killed and reaped. The main window is
        // unregistered only if the test has not already done so and set main_ to 0. The bus is
        // stopped before its daemon is terminated.
        for (pid_t pid : programs_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (main_) bus_.UnregisterWindow(main_);
        bus_.Stop();
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }

    pid_t Start(const std::string& log = "capture.log") {
        // Runs the program on the test's WAV file with --loop and its own log file. The pid is
        // recorded so that TearDown can kill it if the test does not end it.
        const pid_t pid = Spawn({kProgram, "--wav", (dir_ / "beats.wav").string(), "--loop"}, dir_ / log);
        programs_.push_back(pid);
        return pid;
    }
    uint64_t FindCapture() {
        uint64_t handle = 0;
        // Asks the bus for a window with the capture program's class and title until one is found
        // or 5 s pass; returns 0 when none is found.
        WaitFor([&] { return (handle = bus_.FindWindow(WindowClass(), WindowTitle(), 200)) != 0; });
        return handle;
    }
    std::optional<int64_t> Control(uint64_t capture, uint64_t code, int64_t lParam = 0) {
        // Sends the control message with the code in the first parameter and lParam in the second,
        // and waits up to 2000 for the answer, whose absence the tests treat as a refusal.
        return bus_.SendMessageTo(BusTarget::ByHandle(capture), kControlMessage, code, lParam, 2000);
    }
    int Spectra() {
        std::lock_guard<std::mutex> hold(window_.lock);
        return window_.spectra;
    }
    // Exit code once it ended by itself, -1 when it is still running after the time-out.
    int WaitEnded(pid_t pid, int timeoutMs) {
        int status = 0;
        // Polls waitpid with WNOHANG. Once the process has been reaped, it is removed from
        // programs_ so TearDown does not kill or wait for it again. A process ended by a signal
        // gives -2.
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs)) return -1;
        std::erase(programs_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    fs::path dir_;
    pid_t daemon_ = -1;
    CMessageBus bus_;
    FakeMainWindow window_;
    uint64_t main_ = 0;
    std::vector<pid_t> programs_;
};

TEST_F(CaptureProgramTest, LinkedItSendsFramesAndTheStyleColourAndObeysTheCodes) {
    const pid_t pid = Start();
    const uint64_t capture = FindCapture();
    ASSERT_NE(capture, 0u) << "window found by class and title";
    EXPECT_TRUE(NamedMutex::IsHeld(MutexName()));
    // Before the link nothing is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Spectra(), 0);

    EXPECT_EQ(Control(capture, kLink, int64_t(main_)), 1);
    EXPECT_EQ(Control(capture, kResetAnalysis), 1);
    EXPECT_EQ(Control(capture, kStartSending), 1);
    // The bus refuses a code out of range before the program sees it; either way it does nothing.
    const std::optional<int64_t> unknown = Control(capture, 9);
    EXPECT_TRUE(!unknown || *unknown == 0) << "an unknown code is refused";
    // The style record is sent as a data copy from the main window. The colour checks below depend
    // on what these three arguments select.
    const auto style = StyleRecord(0, 1, 9);
    EXPECT_EQ(bus_.CopyDataTo(BusTarget::ByHandle(capture), main_, kStyleDataId, style, 2000).value, 1);
    // The test waits for more than 20 spectrum frames and for the level peak to pass 200 before
    // checking frame size, sender and colour.
    ASSERT_TRUE(WaitFor([&] { return Spectra() > 20; }));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> hold(window_.lock);
        return window_.peaks[kPeakLevel] > 200;
    }));
    {
        std::lock_guard<std::mutex> hold(window_.lock);
        EXPECT_EQ(window_.spectrumSize, kSpectrumBytes);
        EXPECT_EQ(window_.sender, capture);
        EXPECT_EQ(window_.peaks[kPeakRed], 0u);
        EXPECT_GT(window_.peaks[kPeakBlue], 200u);
        EXPECT_LT(window_.peaks[kPeakGreen], 30u);
    }

    // Stopped, nothing more arrives; code 5 ends it.
    EXPECT_EQ(Control(capture, kStopSending), 1);
    // 100 ms lets frames already in flight arrive; after that the count must not move for another
    // 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int stopped = Spectra();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Spectra(), stopped);
    EXPECT_EQ(Control(capture, kCloseInput), 1);
    EXPECT_EQ(Control(capture, kQuit), 1);
    EXPECT_EQ(WaitEnded(pid, 3000), 0);
    // The named mutex held while the program ran must be released once it has exited.
    EXPECT_FALSE(NamedMutex::IsHeld(MutexName()));
}

TEST_F(CaptureProgramTest, ASecondOneEndsAtOnceAndTheFirstEndsWhenTheMainWindowIsGone) {
    const pid_t first = Start();
    const uint64_t capture = FindCapture();
    ASSERT_NE(capture, 0u);
    const pid_t second = Start("second.log");
    // A second start while the first runs must end by itself with exit code 0 within 3 s.
    EXPECT_EQ(WaitEnded(second, 3000), 0) << "already running";

    ASSERT_EQ(Control(capture, kLink, int64_t(main_)), 1);
    ASSERT_EQ(Control(capture, kStartSending), 1);
    ASSERT_TRUE(WaitFor([&] { return Spectra() > 0; }));
    // Once the main window is unregistered, the linked program must end with exit code 0 within 4
    // s. main_ is cleared so TearDown does not unregister the window a second time.
    bus_.UnregisterWindow(main_);
    main_ = 0;
    EXPECT_EQ(WaitEnded(first, 4000), 0) << "ends once the main window is gone";
}

// Times the program's main thread went to sleep and was woken since it started. Its other
// threads are left out: a sanitizer's runtime has a thread of its own that wakes all the time.
long MainThreadWakeups(pid_t pid) {
    // The task whose id equals the process id is the main thread; its status file counts only that
    // thread's voluntary switches. Returns -1 when the file or the line is missing.
    std::ifstream status(fs::path("/proc") / std::to_string(pid) / "task" / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

TEST_F(CaptureProgramTest, LinkedAndSilentItSleepsUntilTheMainWindowGoes) {
    const pid_t pid = Start();
    const uint64_t capture = FindCapture();
    ASSERT_NE(capture, 0u);
    ASSERT_EQ(Control(capture, kLink, int64_t(main_)), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Linked but never told to send, the program is given 300 ms to settle before the count is
    // taken. Over the next 3 s it may be woken at most twice.
    const long before = MainThreadWakeups(pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    // Looking for the main window once a second would wake it at least three times.
    EXPECT_LT(MainThreadWakeups(pid) - before, 3) << "woken while nothing happened";
    bus_.UnregisterWindow(main_);
    main_ = 0;
    EXPECT_EQ(WaitEnded(pid, 4000), 0) << "ends once the main window is gone";
}

TEST_F(CaptureProgramTest, SigtermEndsItAndBadArgumentsAreRefused) {
    const pid_t pid = Start();
    ASSERT_NE(FindCapture(), 0u);
    // SIGTERM must give an orderly exit with code 0.
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitEnded(pid, 3000), 0);
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{kProgram, "--bogus"}, 2},
        {{kProgram, "--wav", (dir_ / "missing.wav").string()}, 1},
        {{kProgram, "--help"}, 0},
    };
    // An unknown option must exit with 2, a missing WAV file with 1 and --help with 0; the option
    // printed with a failure names the case.
    for (const auto& c : cases) EXPECT_EQ(testsupport::WaitExit(Spawn(c.args, dir_ / "args.log"), 3000), c.code) << c.args[1];
}

}  // namespace
