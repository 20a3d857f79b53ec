/*
 * Fixture for the music end-to-end tests. SetUp gives each test a private runtime folder and its
 * own session bus daemon, and connects bus_ to it before any window exists. OpenWithCapture builds
 * the main window with the capture command and settings-file paths. StartMusic chains opening,
 * plugging the keyboard, waiting for connection and link, then choosing the effect and audio mode.
 * SampleFrames pumps and polls keyboard snapshots. TearDown undoes this in order: window first
 * while the bus still runs, then the bus, players, sound server and daemon.
 */
#include "tests/e2e/music/MusicFixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "app/devicelist/DeviceList.h"
#include "app/shell/AppMessages.h"
#include "platform/Time.h"
#include "tests/support/ChildProcess.h"
#include "toolkit/UIlib.h"

using namespace DuiLib;

namespace music {

void MusicTest::SetUp() {
    JourneyTest::SetUp();
    // The window of the test before quit the application as it closed; a modal loop of this test
    // (the music window) would end at once. Running the application loop once clears that.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // A private runtime folder keeps the capture program's lock apart from any other run.
    std::filesystem::create_directories(RuntimeDir());
    // The third argument 1 overwrites any inherited value.
    setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
    const std::filesystem::path socket = dir_ / "bus";
    busDaemon_ = testsupport::Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()},
                                    dir_ / "bus.log");
    // If the socket never appears within 5 s, the test is skipped rather than failed; busDaemon_
    // already holds the pid, so TearDown still ends the daemon.
    if (!journey::PumpUntil([&] { return std::filesystem::exists(socket); }, 5000))
        GTEST_SKIP() << "no session bus: dbus-daemon could not be started";
    // The same address the daemon was told to listen on.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    if (bus_.Start() != BusStatus::Ok) GTEST_SKIP() << "no session bus";
}

void MusicTest::TearDown() {
    // Closing the window tells the capture program to end.
    if (window_ && IsWindow(window_->GetHWND())) window_->Close(IDOK);
    // The window closes while bus_ is still running, and 300 ms of pumping lets that close be
    // handled before the window object is destroyed.
    journey::Pump(300);
    window_.reset();
    bus_.Stop();
    // Players are killed outright and reaped with waitpid so none is left as a zombie.
    for (pid_t player : players_) {
        kill(player, SIGKILL);
        waitpid(player, nullptr, 0);
    }
    sound_.Stop();
    // Only a positive pid is signalled; kill with 0 or a negative pid would reach a whole process
    // group.
    if (busDaemon_ > 0) {
        kill(busDaemon_, SIGTERM);
        waitpid(busDaemon_, nullptr, 0);
    }
    JourneyTest::TearDown();
}

CMainWnd& MusicTest::OpenWithCapture(const std::vector<std::string>& argv) {
    window_ = std::make_unique<CMainWnd>(&bus_);
    // The program's own output goes to a file of the test, for the failure messages.
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>" + (dir_ / "capture.log").string()};
    command.insert(command.end(), argv.begin(), argv.end());
    // Without the wrapper, a missing program fails to start on its own instead of the shell
    // starting and failing later.
    if (!std::filesystem::exists(argv.at(0))) command = argv;  // a missing program stays missing
    window_->Music().Link().SetCommand(command);
    window_->Music().SetFilePaths((dir_ / "AudioFile.json").string(), std::string(ZORV_SOURCE_DIR) + "/resources/DefaultData/AudioFile.json");
    window_->Create(0, kAppInstanceName, kMainWindowStyle, 0, 0, 0, 800, 572);
    return *window_;
}

bool MusicTest::WaitLinked(int timeoutMs) {
    return journey::PumpUntil([&] { return window_->Music().Link().CaptureWindow() != 0; }, timeoutMs);
}

emu::EmulatedKeyboard* MusicTest::StartMusic(const std::filesystem::path& wav, bool loop, int audioMode) {
    std::vector<std::string> argv = {kCaptureProgram, "--wav", wav.string()};
    if (loop) argv.push_back("--loop");
    OpenWithCapture(argv);
    emu::EmulatedKeyboard& keyboard = Plug(0x5062, "kbd1");
    if (!WaitConnected(0x5062)) {
        ADD_FAILURE() << "the keyboard did not connect";
        return nullptr;
    }
    if (!WaitLinked()) {
        ADD_FAILURE() << "the capture program was not linked: " << CaptureLog();
        return nullptr;
    }
    SetEffect(0x5062, 26);
    SetAudioMode(0x5062, audioMode);
    return &keyboard;
}

FrameStats MusicTest::SampleFrames(const emu::EmulatedKeyboard& keyboard, int milliseconds) {
    FrameStats stats;
    const uint32_t end = GetTickCount() + uint32_t(milliseconds);
    uint32_t lastCount = 0;
    // The signed difference stays right across the 32-bit tick wrap: with end 5 and a tick of
    // 0xFFFFFFF0, end minus tick is 21, still positive.
    while (int32_t(end - GetTickCount()) > 0) {
        journey::Pump(10);
        const emu::KeyboardSnapshot snapshot = keyboard.Snapshot();
        // A frame counts once, only when frameCount has changed since the last sample; empty
        // frames are skipped, and so is a snapshot whose count is still 0.
        if (snapshot.frameCount == lastCount || snapshot.lastFrame.empty()) continue;
        lastCount = snapshot.frameCount;
        int peak = 0, litBytes = 0;
        for (uint8_t byte : snapshot.lastFrame) {
            peak = std::max(peak, int(byte));
            litBytes += byte >= kLitByte ? 1 : 0;
        }
        stats.fewestLitBytes = std::min(stats.fewestLitBytes, litBytes);
        stats.mostLitBytes = std::max(stats.mostLitBytes, litBytes);
        ++stats.samples;
        // A frame is dark when its brightest byte is below kDarkByte and lit when it reaches
        // kLitByte; one in between adds to samples but to neither count.
        stats.dark += peak < kDarkByte ? 1 : 0;
        stats.lit += peak >= kLitByte ? 1 : 0;
    }
    return stats;
}

void MusicTest::SetEffect(uint16_t productId, int effect) {
    CComboUI* combo = PageControlAs<CComboUI>(productId, "light_combo_modeSelect", "Combo");
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SelectItem(effect));
    journey::Pump(30);
    // The low byte of the engine's first light-state word must equal the chosen effect, 26 giving
    // 0x1A.
    ASSERT_EQ(Engine(productId)->GetLightState()[0] & 0xFF, uint32_t(effect));
}

void MusicTest::SetAudioMode(uint16_t productId, int mode) {
    // Bytes: mode, background R G B, foreground R G B, seven-colour, edit foreground.
    const std::array<uint32_t, 3> words = {uint32_t(mode), 0xFFu, 1u};
    Engine(productId)->SetAudioLight(words);
}

std::string MusicTest::StartSoundServer() {
    return sound_.Start(dir_, RuntimeDir(), {"module-null-sink sink_name=zorv_null", "module-null-sink sink_name=zorv_other"},
                        "zorv_null", [](const std::function<bool()>& condition, int timeoutMs) {
                            return journey::PumpUntil(condition, timeoutMs);
                        });
}

int MusicTest::SoundTool(const std::vector<std::string>& argv, int timeoutMs) { return sound_.Tool(argv, timeoutMs); }

pid_t MusicTest::PlayInBackground(const std::filesystem::path& wav, const std::string& sink) {
    // A player asks for a short latency as music players do; paplay's default (about 2 s) makes a
    // null output render in 2 s blocks, so the monitor's first sound could come after the window.
    const pid_t player = testsupport::Spawn({"paplay", "--latency-msec=50", "--device=" + sink, wav.string()}, dir_ / "paplay.log");
    players_.push_back(player);
    return player;
}

pid_t MusicTest::CaptureProcess(const std::filesystem::path& wav) const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only numeric /proc entries are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command line is NUL-separated; spaces make it searchable as one string.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        // A process whose command line still shows /bin/sh is the wrapper from OpenWithCapture,
        // not the program.
        if (cmdline.find("VavozAzazoz") != std::string::npos && cmdline.find(wav.string()) != std::string::npos &&
            cmdline.find("/bin/sh") == std::string::npos)
            return static_cast<pid_t>(std::stol(name));
    }
    // -1 when no process matches.
    return -1;
}

std::string MusicTest::CaptureLog() const {
    // A missing log reads as an empty string.
    std::ifstream in(dir_ / "capture.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace music
