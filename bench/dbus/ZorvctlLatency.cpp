// Time from starting "zorvctl lighting 0 --colour RRGGBB" to the colour in the keyboard's lighting
// record: the whole road of a script's request (process start, bus, the manager's UI thread, the
// engine, the HID layer). The manager runs hidden and offscreen on a private session bus, the
// keyboard is emulated in this process. Prints the median and the spread of 100 requests; the
// target is a median under 20 ms. Run by hand (bench_dbus_latency), never in CI.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchProcess.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 100;
constexpr double kTargetMs = 20.0;
constexpr size_t kRecordStride = 25;
constexpr size_t kRecordRed = 6;
// The latency is measured to the poll that sees the colour: poll finely.
constexpr int kPollUs = 100;

int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t RecordColour(const emu::EmulatedKeyboard& keyboard) {
    const emu::KeyboardSnapshot snapshot = keyboard.Snapshot();
    const size_t at = static_cast<size_t>(snapshot.memory.ActiveProfile()) * kRecordStride + kRecordRed;
    const std::vector<uint8_t>& p = snapshot.memory.params;
    return uint32_t{p[at]} << 16 | uint32_t{p[at + 1]} << 8 | p[at + 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string bin = argc > 1 ? argv[1] : "build/bin";
    char pattern[] = "/tmp/zorv-bench-dbus-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path dir = pattern;
    for (const char* sub : {"runtime", "hid", "data", "config"}) fs::create_directories(dir / sub);
    chmod((dir / "runtime").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    setenv("ZORV_HID_EMULATOR_DIR", (dir / "hid").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path socket = dir / "bus";
    const pid_t bus = bench::StartProgram({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket.string()});
    if (bus < 0 || !bench::WaitFor([&] { return fs::exists(socket); }, 5000, kPollUs)) {
        std::fprintf(stderr, "no dbus-daemon\n");
        return 2;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);

    emu::EmulatorOptions options;
    options.productId = 0x5086;
    options.name = "bench-kb";
    options.dir = (dir / "hid").string();
    emu::EmulatedKeyboard keyboard(options);
    std::string error;
    int status = 0;
    pid_t manager = -1;
    if (!keyboard.Start(error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        status = 2;
    } else {
        manager = bench::StartProgram({bin + "/zorv-wired-manager", "--hidden"}, (dir / "manager.log").string());
        const std::string zorvctl = bin + "/zorvctl";
        // Ready once the manager has read the keyboard and a first colour went through.
        const bool ready = bench::WaitFor([&] {
            if (Finish(bench::StartProgram({zorvctl, "lighting", "0", "--colour", "010203"})) != 0) return false;
            return bench::WaitFor([&] { return RecordColour(keyboard) == 0x010203; }, 500, kPollUs);
        }, 30000, kPollUs);
        if (!ready) {
            std::fprintf(stderr, "the manager did not take a colour; its log is in %s\n", (dir / "manager.log").c_str());
            status = 2;
        }
        std::vector<double> ms;
        for (int run = 0; ready && run < kRuns; ++run) {
            const uint32_t colour = 0x100000 + static_cast<uint32_t>(run) * 0x10101;
            char text[8];
            std::snprintf(text, sizeof text, "%06X", colour);
            const auto start = Clock::now();
            const pid_t ctl = bench::StartProgram({zorvctl, "lighting", "0", "--colour", text});
            const bool arrived = bench::WaitFor([&] { return RecordColour(keyboard) == colour; }, 5000, kPollUs);
            const auto end = Clock::now();
            if (Finish(ctl) != 0 || !arrived) {
                std::fprintf(stderr, "run %d: the colour did not arrive\n", run);
                status = 1;
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the merge interval passes
        }
        if (!ms.empty()) {
            std::sort(ms.begin(), ms.end());
            const double median = ms[ms.size() / 2];
            std::printf("zorvctl lighting --colour to the keyboard's record, %zu runs: median %.1f ms, "
                        "10%% %.1f ms, 90%% %.1f ms, max %.1f ms (target: median under %.0f ms)\n",
                        ms.size(), median, ms[ms.size() / 10], ms[ms.size() * 9 / 10], ms.back(), kTargetMs);
            if (median >= kTargetMs) status = 1;
        }
    }
    if (manager > 0) {
        kill(manager, SIGTERM);
        Finish(manager);
    }
    keyboard.Stop();
    kill(bus, SIGTERM);
    Finish(bus);
    fs::remove_all(dir);
    return status;
}
