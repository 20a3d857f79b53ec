// A login as the autostart entry makes it: the switch's call writes the entry, the session runs its
// Exec line, and the manager is in the tray without a window. The tray is the desktop's
// StatusNotifierWatcher, stood in for by python3-dbusmock on the test's session bus.
#include "platform/desktop/AutostartEntry.h"
#include "tests/e2e/desktop/DesktopSessionFixture.h"

namespace desktoptest {
namespace {

class AutostartSession : public DesktopSession {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (CI runs the suite under xvfb-run)";
        if (!OnPath("xdotool")) GTEST_SKIP() << "needs xdotool to look for the window";
        DesktopSession::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        if (Run({kPython, "-c", "import dbusmock"}).exitCode != 0) GTEST_SKIP() << "needs python3-dbusmock for the tray";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        StartTrayWatcher();
    }

    void StartTrayWatcher() {
        watcher_ = Spawn({kPython, "-m", "dbusmock", "-l", (dir_ / "tray.log").string(), "org.kde.StatusNotifierWatcher",
                          "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher"},
                         dir_ / "watcher.out");
        extraProcesses_ = {&watcher_};
        auto mock = [&](const std::vector<std::string>& call) {
            std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                                          "--object-path", "/StatusNotifierWatcher", "--method"};
            argv.insert(argv.end(), call.begin(), call.end());
            return Run(argv);
        };
        ASSERT_TRUE(WaitUntil([&] {
            return mock({"org.freedesktop.DBus.Introspectable.Introspect"}).exitCode == 0;
        })) << ReadFile(dir_ / "watcher.out");
        for (const auto& property : std::vector<std::vector<std::string>>{
                 {"IsStatusNotifierHostRegistered", "<true>"},
                 {"ProtocolVersion", "<0>"},
                 {"RegisteredStatusNotifierItems", "<@as []>"}})
            ASSERT_EQ(mock({"org.freedesktop.DBus.Mock.AddProperty", "org.kde.StatusNotifierWatcher", property[0], property[1]})
                          .exitCode,
                      0);
        for (const char* method : {"RegisterStatusNotifierItem", "RegisterStatusNotifierHost"})
            ASSERT_EQ(mock({"org.freedesktop.DBus.Mock.AddMethod", "org.kde.StatusNotifierWatcher", method, "s", "", ""})
                          .exitCode,
                      0);
    }

    // The Exec line of the entry, split at spaces (it has no quoting), the program found on PATH.
    std::vector<std::string> ExecOfEntry() {
        std::istringstream lines(ReadFile(AutostartEntry::Path()));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Exec=", 0) != 0) continue;
            std::istringstream words(line.substr(5));
            std::vector<std::string> argv;
            for (std::string word; words >> word;) argv.push_back(word);
            return argv;
        }
        return {};
    }

    pid_t watcher_ = -1;
};

TEST_F(AutostartSession, TheEntryStartsTheManagerInTheTrayWithoutAWindow) {
    AutostartEntry entry;
    ASSERT_EQ(entry.SetEnabled(true), "");
    const std::vector<std::string> exec = ExecOfEntry();
    ASSERT_EQ(exec, (std::vector<std::string>{"zorv-wired-manager", "--hidden"}));
    // The session finds the program on its PATH.
    setenv("PATH", (kBin + ":" + std::getenv("PATH")).c_str(), 1);
    StartEmulator();
    manager_ = Spawn(exec, Log());

    // In the tray: the item registered with the watcher, and it answers as the manager's item.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir_ / "tray.log").find("RegisterStatusNotifierItem") != std::string::npos; }))
        << ReadFile(Log()) << ReadFile(dir_ / "watcher.out");
    const std::string registration = ReadFile(dir_ / "tray.log");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find("api: serving") != std::string::npos; })) << ReadFile(Log());
    // The first scan is over (the keyboard was read) and the window stayed hidden.
    WaitForKeyboardRead();
    EXPECT_EQ(ReadFile(Log()).find("main window: shown"), std::string::npos);
    EXPECT_EQ(Run({"xdotool", "search", "--onlyvisible", "--name", "Zorv Wired Manager"}).output, "");
    RecordProperty("tray_registration", registration);

    ASSERT_EQ(entry.SetEnabled(false), "");
    EXPECT_FALSE(fs::exists(AutostartEntry::Path()));
}

}  // namespace
}  // namespace desktoptest
