// The manager binary's command line, and D-Bus activation: on a private session bus whose service
// folder holds the shipped service file, a zorvctl call with no manager running starts it in the
// tray and succeeds; a second start still only brings the first one forward.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace {
namespace fs = std::filesystem;
using testsupport::OnPath;
using testsupport::Spawn;
using testsupport::WaitExit;

const std::string kBin = ZORV_BIN_DIR;
constexpr int kWaitMs = 30000;  // bounded waits, not timing checks

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (condition()) return true;
        usleep(50 * 1000);
    }
    return condition();
}

struct Result {
    int code;
    std::string output;
};

class ManagerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorv-act-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::vector<std::string>& argv, int timeoutMs = kWaitMs) {
        const fs::path out = dir_ / "run.out";
        const int code = WaitExit(Spawn(argv, out), timeoutMs);
        return {code, ReadFile(out)};
    }

    fs::path dir_;
};

TEST_F(ManagerCommandLine, HelpVersionAndUnknownArgumentsAnswerWithoutAWindow) {
    // No display and no bus: none of these may need one.
    unsetenv("DISPLAY");
    const Result help = Run({kBin + "/zorv-wired-manager", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("Usage: zorv-wired-manager [--hidden]"), std::string::npos) << help.output;
    const Result version = Run({kBin + "/zorv-wired-manager", "--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output, "zorv-wired-manager 1.0\n");
    for (const char* bad : {"--hiden", "-x", "extra"}) {
        const Result result = Run({kBin + "/zorv-wired-manager", bad});
        EXPECT_EQ(result.code, 2) << bad;
        EXPECT_NE(result.output.find(std::string("unknown argument \"") + bad + "\""), std::string::npos) << result.output;
    }
}

class Activation : public ManagerCommandLine {
protected:
    void SetUp() override {
        if (!OnPath("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon for a private session bus";
        ManagerCommandLine::SetUp();
        for (const char* sub : {"runtime", "hid", "data", "config", "services"}) fs::create_directories(dir_ / sub);
        chmod((dir_ / "runtime").c_str(), 0700);
        // The shipped service file, with the build's program folder for the installed one.
        std::string service = ReadFile(ZORV_SOURCE_DIR "/resources/linux/org.zorv.WiredManager.service.in");
        const std::string placeholder = "@ZORV_SERVICE_BIN_DIR@";
        ASSERT_NE(service.find(placeholder), std::string::npos);
        service.replace(service.find(placeholder), placeholder.size(), kBin);
        std::ofstream(dir_ / "services" / "org.zorv.WiredManager.service") << service;
        std::ofstream(dir_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:path="
            << (dir_ / "bus").string() << "</listen><servicedir>" << (dir_ / "services").string()
            << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // The bus passes its environment to what it starts.
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("ZORV_HID_EMULATOR_DIR", (dir_ / "hid").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("ZORV_DEBUG", "1", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        bus_ = Spawn({"dbus-daemon", "--nofork", "--config-file=" + (dir_ / "bus.conf").string()}, BusLog());
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "bus"); })) << ReadFile(BusLog());
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "bus").string()).c_str(), 1);
        emulator_ = Spawn({kBin + "/zorv-emulator", "run", "--product", "0x5086", "--name", "act-kb"}, dir_ / "emulator.log");
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "hid" / "act-kb.sock"); })) << ReadFile(dir_ / "emulator.log");
    }

    void TearDown() override {
        // The manager the bus started: found by its bus name, ended by its process id.
        const Result owner = Run({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                  "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                  "org.zorv.WiredManager"}, 5000);
        const size_t at = owner.output.find("uint32 ");
        if (owner.code == 0 && at != std::string::npos) {
            const pid_t manager = static_cast<pid_t>(std::stol(owner.output.substr(at + 7)));
            kill(manager, SIGTERM);
            WaitUntil([&] { return kill(manager, 0) != 0; }, 5000);
        }
        for (pid_t* pid : {&emulator_, &bus_}) {
            if (*pid <= 0) continue;
            kill(*pid, SIGTERM);
            WaitExit(*pid, 5000);
        }
        ManagerCommandLine::TearDown();
    }

    fs::path BusLog() const { return dir_ / "bus.log"; }

    pid_t bus_ = -1;
    pid_t emulator_ = -1;
};

TEST_F(Activation, AZorvctlCallStartsTheManagerInTheTray) {
    // The first call already finds the keyboard: the manager takes its name once it has read it.
    const Result first = Run({kBin + "/zorvctl", "list"});
    ASSERT_EQ(first.code, 0) << first.output << ReadFile(BusLog());
    EXPECT_EQ(first.output, "0  7a61_5086_5  T3N9  keyboard  cable  profile \"profile1\"\n") << ReadFile(BusLog());
    EXPECT_NE(ReadFile(BusLog()).find("Activating service name='org.zorv.WiredManager'"), std::string::npos);
    const Result lighting = Run({kBin + "/zorvctl", "lighting", "T3N9", "--colour", "123456"});
    EXPECT_EQ(lighting.code, 0) << lighting.output;
    // Started hidden: the first scan did not show the window.
    const std::string log = ReadFile(BusLog());
    EXPECT_NE(log.find("api: serving org.zorv.WiredManager"), std::string::npos) << log;
    EXPECT_EQ(log.find("main window: shown"), std::string::npos) << log;

    // A second start is still the single instance: it ends and the first window comes forward.
    const Result second = Run({kBin + "/zorv-wired-manager"});
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(BusLog()).find("main window: shown") != std::string::npos; }))
        << ReadFile(BusLog());
    EXPECT_EQ(Run({kBin + "/zorvctl", "lighting", "0"}).output.find("Colour: 123456\n") != std::string::npos, true);
}

}  // namespace
