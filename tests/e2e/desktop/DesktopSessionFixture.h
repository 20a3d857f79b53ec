/*
 * A gtest base fixture that points the manager and the emulator at a fresh temporary folder tree
 * through environment variables and starts a private session bus, all before any child is spawned
 * so that the children inherit the settings. A test usually calls WriteProfiles, then
 * StartEmulator, StartManager and WaitForKeyboardRead in that order. It then reads the outcome
 * through Ctl, DeviceState and SelectedProfile. StartLogind is optional and sets the system bus
 * address only when dbusmock can be imported. Subclasses put pointers to their own pids into
 * extraProcesses_ so that TearDown kills those processes too.
 */
#pragma once
// The manager binary as the desktop session runs it, beside an emulated keyboard, each test in
// its own folders and on its own session bus; a private system bus with a logind stand-in where a
// test sends sleep notices. Every wait is bounded; none of them is a timing check.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/desktop/TextFiles.h"
#include "tests/support/ChildProcess.h"

namespace desktoptest {

namespace fs = std::filesystem;
using testsupport::OnPath;
using testsupport::Spawn;
using testsupport::WaitExit;

inline const std::string kBin = ZORV_BIN_DIR;
inline constexpr const char* kKeyboardName = "session-kb";
inline constexpr const char* kPageShown = "main window: page of row 1 shown";
inline constexpr const char* kPython = "/usr/bin/python3";  // the system's, which has python3-dbusmock
// The bound for each WaitUntil and, through Run, for each tool's exit.
inline constexpr int kWaitMs = 15000;

// Command codes of the keyboard's packets.
inline constexpr uint8_t kReadParams = 0x05;
inline constexpr uint8_t kWriteParams = 0x06;
inline constexpr uint8_t kWriteKeyTable = 0x09;
inline constexpr uint8_t kWriteCustomLight = 0x0B;

// Polls every 50 ms. With 15000 ms the loop checks up to 300 times, then checks once more after
// the deadline, so a condition that turns true at the very end still counts.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// How often text occurs in the file.
inline int Occurrences(const fs::path& file, const std::string& text) {
    const std::string all = ReadFile(file);
    int count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
}

struct ToolResult {
    int exitCode;
    std::string output;
};

class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon for private buses";
        char pattern[] = "/tmp/zorv-sess-XXXXXX";  // short: the emulator's socket paths live here
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        for (const char* sub : {"runtime", "hid", "data", "config"}) fs::create_directories(dir_ / sub);
        // The XDG base directory rules want the runtime folder to be private to its owner, hence
        // 0700.
        chmod((dir_ / "runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("ZORV_HID_EMULATOR_DIR", (dir_ / "hid").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("ZORV_DEBUG", "1", 1);
        sessionBus_ = StartBus("session");
        // Set after StartBus returns, because the socket path is the bus's name under dir_.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "session").string()).c_str(), 1);
    }

    void TearDown() override {
        // Extra processes go first, then the manager before the emulator and the buses it talks
        // to.
        for (pid_t* pid : extraProcesses_) Stop(*pid);
        for (pid_t* pid : {&manager_, &emulator_, &logind_, &systemBus_, &sessionBus_}) Stop(*pid);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // A pid of zero or below is skipped, because kill with 0 or -1 would signal the process group
    // or every process. The blocking waitpid reaps the child, and the reset to -1 makes a second
    // Stop a no-op.
    static void Stop(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Both buses run with the session configuration and differ only in their socket. EXPECT is
    // used because ASSERT cannot return from a function that returns a value, so the pid comes
    // back even when the socket never appears.
    pid_t StartBus(const std::string& name) {
        const fs::path socket = dir_ / name;
        const pid_t bus = Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()},
                                dir_ / (name + "-bus.log"));
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(socket); })) << ReadFile(dir_ / (name + "-bus.log"));
        return bus;
    }

    // A system bus of the test's own with python3-dbusmock's logind on it; false (and the reason)
    // when dbusmock is not installed.
    bool StartLogind(std::string& why) {
        // Probes the same interpreter that later runs the mock, so a missing module skips the test
        // instead of failing it.
        if (Run({kPython, "-c", "import dbusmock"}).exitCode != 0) {
            why = "needs python3-dbusmock for a logind stand-in";
            return false;
        }
        systemBus_ = StartBus("system");
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_ / "system").string()).c_str(), 1);
        logind_ = Spawn({kPython, "-m", "dbusmock", "--system", "--template", "logind"}, dir_ / "logind.log");
        const bool up = WaitUntil([&] {
            // Polls the bus daemon until the mock owns the login1 name; the reply is text, so
            // "true" is searched for.
            return Run({"gdbus", "call", "--system", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                        "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.login1"})
                       .output.find("true") != std::string::npos;
        });
        if (!up) why = "the logind stand-in did not come up: " + ReadFile(dir_ / "logind.log");
        return up;
    }

    // logind's notice before (true) and after (false) the system sleeps.
    void SendPrepareForSleep(bool goingToSleep) {
        // Asks the mock to emit PrepareForSleep with one boolean argument, which is the "b"
        // signature and the variant array.
        const ToolResult sent = Run({"gdbus", "call", "--system", "--dest", "org.freedesktop.login1", "--object-path",
                                     "/org/freedesktop/login1", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
                                     "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                     goingToSleep ? "[<true>]" : "[<false>]"});
        ASSERT_EQ(sent.exitCode, 0) << sent.output;
    }

    void StartEmulator() {
        const std::string socket = (dir_ / "hid" / (std::string(kKeyboardName) + ".sock")).string();
        // A socket left by an earlier emulator would satisfy the wait below at once; removing it
        // makes the wait track the new process.
        fs::remove(socket);
        emulator_ = Spawn({kBin + "/zorv-emulator", "run", "--product", "0x5062", "--name", kKeyboardName},
                          dir_ / ("emulator" + std::to_string(++emulatorStarts_) + ".log"));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(socket); })) << ReadFile(dir_ / "emulator1.log");
    }

    void StartManager(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{kBin + "/zorv-wired-manager"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Returns without waiting; WaitForKeyboardRead is what blocks until the manager is ready.
        manager_ = Spawn(argv, Log());
    }

    // The page is shown and the keyboard read (the lighting record read ends the engine's read).
    void WaitForKeyboardRead() {
        // The page must be shown before the read packet is looked for; both waits are bounded.
        ASSERT_TRUE(WaitUntil([&] { return ReadFile(Log()).find(kPageShown) != std::string::npos; })) << ReadFile(Log());
        ASSERT_TRUE(WaitUntil([&] { return HasPacket(kReadParams); })) << ReadFile(Log());
    }

    fs::path Log() const { return dir_ / "manager.log"; }
    fs::path KeyboardFolder() const { return dir_ / "data" / "Zorv Wired Manager 1.0" / "keyboard"; }

    ToolResult Run(const std::vector<std::string>& argv, int timeoutMs = kWaitMs) {
        // A numbered file per call keeps one tool's output from mixing with another's; it is
        // removed once read.
        const fs::path out = dir_ / ("tool" + std::to_string(++tools_) + ".out");
        const int code = WaitExit(Spawn(argv, out), timeoutMs);
        ToolResult result{code, ReadFile(out)};
        fs::remove(out);
        return result;
    }
    ToolResult Ctl(const std::vector<std::string>& words) {
        std::vector<std::string> argv = {kBin + "/zorv-emulator", "ctl", "--name", kKeyboardName};
        argv.insert(argv.end(), words.begin(), words.end());
        return Run(argv);
    }

    // Command codes of the packets the keyboard received since the log was last cleared.
    std::vector<uint8_t> ReceivedCommands() {
        std::vector<uint8_t> codes;
        std::istringstream lines(Ctl({"log"}).output);
        for (std::string line; std::getline(lines, line);) {
            const size_t space = line.rfind(' ');
            // The hex field follows the last space, and the command code is its byte 3, so its
            // digits sit at space + 7 and space + 8. The size check makes sure both exist; for a
            // field starting "aabbcc05" the code is 0x05.
            if (line.empty() || line[0] != '#' || space == std::string::npos || line.size() < space + 9) continue;
            codes.push_back(static_cast<uint8_t>(std::stoi(line.substr(space + 7, 2), nullptr, 16)));
        }
        return codes;
    }
    bool HasPacket(uint8_t code) {
        for (uint8_t c : ReceivedCommands())
            if (c == code) return true;
        return false;
    }

    // The keyboard's memory without the counters that move on their own (frames, announcements).
    Json::Value DeviceState() {
        std::optional<Json::Value> memory = ParseJson(Ctl({"memory"}).output);
        if (!memory) return Json::Value();
        // Without these counters two snapshots of an unchanged keyboard would still compare
        // unequal.
        for (const char* moving : {"FrameCount", "LastFrame", "LightControlAnnouncements"}) memory->removeMember(moving);
        return *memory;
    }
    // The state once the keyboard is out of its configuration mode (a write has ended).
    Json::Value SettledDeviceState() {
        // When the wait times out, the last state read is returned anyway, possibly null or still
        // in configuration mode, so callers compare it themselves.
        Json::Value state;
        WaitUntil([&] {
            state = DeviceState();
            return !state.isNull() && !state["ConfigMode"].asBool();
        });
        return state;
    }
    int FrameCount() {
        const std::string out = Ctl({"frames"}).output;
        // rfind at position 0 is a prefix test; the count follows the seven characters of "frames
        // ", and -1 means the output had no such prefix.
        return out.rfind("frames ", 0) == 0 ? std::atoi(out.c_str() + 7) : -1;
    }

    // A profile list of the keyboard family with these profiles, made from the shipped default
    // profile: name, effect, colour, and programs linked to it. The first is selected.
    struct ProfileSetup {
        std::string name;
        int effect;
        int red, green, blue;
        std::vector<std::pair<std::string, std::string>> programs;  // executable, class
    };
    void WriteProfiles(const std::vector<ProfileSetup>& profiles) {
        fs::create_directories(KeyboardFolder());
        const std::optional<Json::Value> defaults = ParseJson(ReadFile(kBin + "/DefaultData/keyboard.Json"));
        ASSERT_TRUE(defaults);
        Json::Value list(Json::objectValue);
        for (size_t i = 0; i < profiles.size(); ++i) {
            const ProfileSetup& setup = profiles[i];
            // Names differ only in the digit i + 1; the profile's file is this name plus ".Json",
            // and the list entry refers to it.
            const std::string uuid = "2026_01_0" + std::to_string(i + 1) + "_10_00_00_000";
            Json::Value profile = *defaults;
            profile["profilename"] = setup.name;
            profile["profileUUID"] = uuid;
            // Section 0 of the file's Device array, which is the section the lighting fields and
            // the custom colours below are written to.
            Json::Value& light = profile["Device"][0]["LightInfo"];
            light["SelectItem"] = setup.effect;
            light["MultiColor"] = 0;
            light["Red"] = setup.red;
            light["Green"] = setup.green;
            light["Blue"] = setup.blue;
            // Custom colours: a gradient over the lights, so that a lost one shows.
            Json::Value& colours = profile["Device"][0]["CustomLightMode"]["LightColorInfo"][0];
            // For n from 0 to 125, red runs 0 to 250 and blue runs 255 to 130, so the mask never
            // wraps here. For n = 10 the light gets red 20 and blue 245.
            for (int n = 0; n < 126; ++n) {
                colours[n]["Red"] = (n * 2) & 0xFF;
                colours[n]["Green"] = setup.green;
                colours[n]["Blue"] = 255 - n;
                colours[n]["Alpha"] = 255;
            }
            // Points at group 0, the group the loop above filled.
            profile["Device"][0]["CustomLightMode"]["CustomLightModeGroupIndex"] = 0;
            std::ofstream(KeyboardFolder() / (uuid + ".Json")) << profile.toStyledString();
            Json::Value entry;
            entry["profilename"] = setup.name;
            entry["profileUUID"] = uuid;
            entry["profileislink"] = 0;
            entry["profilelinkmame"] = "";
            for (const auto& [executable, windowClass] : setup.programs) {
                Json::Value program;
                program["path"] = executable;
                program["class"] = windowClass;
                program["name"] = windowClass;
                entry["profileprograms"].append(program);
            }
            list["profilelist"].append(entry);
        }
        // The first profile is the selected one when the manager starts.
        list["profileselect"] = 0;
        std::ofstream(KeyboardFolder() / "ProfileList.ini") << list.toStyledString();
    }
    int SelectedProfile() {
        const std::optional<Json::Value> list = ParseJson(ReadFile(KeyboardFolder() / "ProfileList.ini"));
        // Returns -1 when the list is missing or does not parse, which never equals a real index.
        return list ? (*list)["profileselect"].asInt() : -1;
    }

    fs::path dir_;
    pid_t sessionBus_ = -1, systemBus_ = -1, logind_ = -1, emulator_ = -1, manager_ = -1;
    // Pointers into the subclass's own fields; they are still alive when this TearDown runs.
    std::vector<pid_t*> extraProcesses_;
    // Counts emulator starts so each one writes to its own log.
    int emulatorStarts_ = 0;
    int tools_ = 0;
};

}  // namespace desktoptest
