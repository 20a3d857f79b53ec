// Per-program profiles under a real window manager: xcalc and xeyes brought forward in turn with
// xdotool switch the keyboard to their profiles, an unlinked window brings back the user's
// profile, and so does the crash of the linked program whose window was active. (xclock never
// takes the focus, so a window manager never makes it the active window; xcalc stands in.)
#include <chrono>

#include "tests/e2e/desktop/DesktopSessionFixture.h"

namespace desktoptest {
namespace {

constexpr int kStaticEffect = 1;

class ProgramProfiles : public DesktopSession {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (CI runs the suite under xvfb-run)";
        for (const char* tool : {"xdotool", "openbox", "xcalc", "xeyes", "xlogo", "xprop"})
            if (!OnPath(tool)) GTEST_SKIP() << "needs " << tool << " (scripts/setup.sh installs it)";
        DesktopSession::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        StartWindowManager();
        if (HasFatalFailure() || IsSkipped()) return;
        calc_ = StartProgram({"xcalc"}, "XCalc", calcPid_);
        // xeyes takes the focus only when asked to.
        eyes_ = StartProgram({"xeyes", "-xrm", "*input: true"}, "XEyes", eyesPid_);
        logo_ = StartProgram({"xlogo"}, "XLogo", logoPid_);
        extraProcesses_ = {&calcPid_, &eyesPid_, &logoPid_, &windowManager_};
    }

    // openbox, unless the display already has a window manager that keeps _NET_ACTIVE_WINDOW.
    void StartWindowManager() {
        const ToolResult root = Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        if (root.exitCode != 0) GTEST_SKIP() << "the X display cannot be reached: " << root.output;
        if (root.output.find("window id") == std::string::npos) {
            windowManager_ = Spawn({"openbox", "--sm-disable"}, dir_ / "openbox.log");
            bool ended = false;
            const bool managed = WaitUntil([&] {
                ended = ended || waitpid(windowManager_, nullptr, WNOHANG) == windowManager_;
                return ended ||
                       Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") != std::string::npos;
            });
            if (ended) {
                windowManager_ = -1;
                GTEST_SKIP() << "openbox could not start: " << ReadFile(dir_ / "openbox.log");
            }
            ASSERT_TRUE(managed) << ReadFile(dir_ / "openbox.log");
        }
        const std::string supported = Run({"xprop", "-root", "_NET_SUPPORTED"}).output;
        if (supported.find("_NET_ACTIVE_WINDOW") == std::string::npos)
            GTEST_SKIP() << "the display's window manager does not keep _NET_ACTIVE_WINDOW";
    }

    std::string StartProgram(const std::vector<std::string>& argv, const std::string& windowClass, pid_t& pid) {
        const std::string program = argv[0];
        pid = Spawn(argv, dir_ / (program + ".log"));
        std::string id;
        EXPECT_TRUE(WaitUntil([&] {
            std::istringstream found(Run({"xdotool", "search", "--onlyvisible", "--class", windowClass}).output);
            return static_cast<bool>(found >> id);
        })) << program << " shows no window: " << ReadFile(dir_ / (program + ".log"))
           << Run({"xdotool", "search", "--class", windowClass}).output << Run({"xprop", "-root", "_NET_CLIENT_LIST"}).output;
        return id;
    }

    // Brings the window forward and waits for the profile; returns how long the switch took.
    long ActivateAndWaitFor(const std::string& window, int profile, const char* what) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run({"xdotool", "windowactivate", window}).exitCode, 0) << what;
        EXPECT_TRUE(WaitUntil([&] { return SelectedProfile() == profile; }))
            << what << ": profile " << SelectedProfile() << " instead of " << profile << "\n"
            << ReadFile(Log());
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }

    // Waits until the keyboard's lighting record holds the colour ("rrggbb"); the one it holds.
    std::string WaitForKeyboardColour(const std::string& colour) {
        std::string held;
        WaitUntil([&] {
            const Json::Value state = DeviceState();
            if (state.isNull() || state["ConfigMode"].asBool()) return false;
            held = state["Params"].asString().substr(6 * 2, 6);
            return held == colour;
        });
        return held;
    }

    std::string calc_, eyes_, logo_;
    pid_t calcPid_ = -1, eyesPid_ = -1, logoPid_ = -1, windowManager_ = -1;
};

TEST_F(ProgramProfiles, TheProfileFollowsTheActiveProgramAndComesBack) {
    WriteProfiles({{"desk", kStaticEffect, 0x00, 0x00, 0xFF, {}},
                   {"calc", kStaticEffect, 0x00, 0xFF, 0x00, {{"/usr/bin/xcalc", "XCalc"}}},
                   {"eyes", kStaticEffect, 0xFF, 0x00, 0x00, {{"", "XEyes"}}}});
    StartEmulator();
    StartManager();
    WaitForKeyboardRead();
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("following the active window") != std::string::npos; }))
        << ReadFile(Log());

    const long toCalc = ActivateAndWaitFor(calc_, 1, "xcalc");
    EXPECT_EQ(WaitForKeyboardColour("00ff00"), "00ff00");
    const long toEyes = ActivateAndWaitFor(eyes_, 2, "xeyes, linked by its class");
    EXPECT_EQ(WaitForKeyboardColour("ff0000"), "ff0000");
    const long back = ActivateAndWaitFor(logo_, 0, "an unlinked window");
    EXPECT_EQ(WaitForKeyboardColour("0000ff"), "0000ff");
    RecordProperty("switch_ms", std::to_string(toCalc) + " " + std::to_string(toEyes) + " " + std::to_string(back));
    std::printf("switches took %ld, %ld and %ld ms (300 ms of them the settling)\n", toCalc, toEyes, back);

    // The calculator crashes while its window is active: the window manager moves on, so do we.
    Stop(eyesPid_);
    ActivateAndWaitFor(calc_, 1, "xcalc again");
    Stop(calcPid_);
    ASSERT_TRUE(WaitUntil([&] { return SelectedProfile() == 0; })) << ReadFile(Log());
    EXPECT_EQ(WaitForKeyboardColour("0000ff"), "0000ff");
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("back to 2026_01_01") != std::string::npos; }));
    // The links are still there for the next time.
    const std::optional<Json::Value> list = ParseJson(ReadFile(KeyboardFolder() / "ProfileList.ini"));
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["profilelist"][1]["profileprograms"][0]["class"].asString(), "XCalc");
}

}  // namespace
}  // namespace desktoptest
