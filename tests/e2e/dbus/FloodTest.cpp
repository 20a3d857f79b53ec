// A client that sends 10 000 lighting requests in 10 s: the window keeps turning its loop, the
// keyboard gets no more writes than one per merge interval and ends with the last colour, and the
// process's memory stays flat. The stall is the longest stretch of work the UI thread did between
// two turns of its loop: its own CPU time, so that a machine busy with other work does not count
// as a stall of ours (the wall-clock gap is printed beside it).
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <QElapsedTimer>
#include <QTimer>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "app/dbus/ApiNames.h"
#include "app/dbus/LightingQueue.h"
#include "tests/e2e/dbus/ApiFixture.h"

using namespace api_test;
using journey::Pump;
using journey::PumpUntil;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr uint16_t kT3N9 = 0x5086;
constexpr int kRequests = 10000;
constexpr int kFloodMs = 10000;
constexpr qint64 kMaxStallMs = 50;
constexpr long kMaxGrowthKb = 16 * 1024;
constexpr size_t kRecordRed = 6;

struct FloodResult {
    int replies = 0;
    int errors = 0;
    std::string firstError;
};

int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto& result = *static_cast<FloodResult*>(userdata);
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        if (result.errors++ == 0) result.firstError = sd_bus_message_get_error(reply)->name;
    } else {
        ++result.replies;
    }
    return 0;
}

// The client: request i goes out at i ms, colour i; it reads the answers as they come.
FloodResult Flood(const std::string& path) {
    FloodResult result;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        result.firstError = "no bus";
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        while (std::chrono::steady_clock::now() < start + std::chrono::microseconds(i * (kFloodMs * 1000 / kRequests))) {
            if (sd_bus_process(bus, nullptr) <= 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", i);
        sd_bus_call_method_async(bus, nullptr, kApiBusName, path.c_str(), kApiDeviceInterface, "SetLighting", OnReply,
                                 &result, "a{sv}", 1, "Colour", "s", colour);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (result.replies + result.errors < kRequests && std::chrono::steady_clock::now() < deadline) {
        if (sd_bus_process(bus, nullptr) <= 0) sd_bus_wait(bus, 100000);
    }
    sd_bus_flush_close_unref(bus);
    return result;
}

qint64 ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

class LightingFlood : public ApiTest {};

TEST_F(LightingFlood, TheWindowStaysResponsiveAndTheLatestColourWins) {
    OpenWithKeyboard(kT3N9, "flood-kb");
    emu::EmulatedKeyboard& keyboard = *keyboards_.back();
    Pump(200);
    keyboard.ClearPacketLog();

    // The UI loop's pulse: a 2 ms timer. Between two ticks the thread worked for the CPU time it
    // used; the longest such stretch is the stall.
    QElapsedTimer sinceTick;
    qint64 lastCpu = -1;
    qint64 longestGap = 0;
    qint64 longestStall = 0;
    QTimer pulse;
    pulse.setInterval(2);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 cpu = ThreadCpuMs();
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        if (lastCpu >= 0) longestStall = std::max(longestStall, cpu - lastCpu);
        sinceTick.restart();
        lastCpu = cpu;
    });
    std::vector<long> resident;
    QTimer sample;
    sample.setInterval(1000);
    QObject::connect(&sample, &QTimer::timeout, [&] { resident.push_back(ResidentKb()); });

    QElapsedTimer duration;
    duration.start();
    pulse.start();
    sample.start();
    std::future<FloodResult> flood = std::async(std::launch::async, Flood, DevicePath(kT3N9));
    ASSERT_TRUE(PumpUntil([&] { return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    const FloodResult result = flood.get();
    const qint64 floodMs = duration.elapsed();
    pulse.stop();
    sample.stop();

    EXPECT_EQ(result.errors, 0) << result.firstError;
    EXPECT_EQ(result.replies, kRequests);
    // The last request's colour reaches the keyboard and the profile file.
    const std::vector<uint8_t> last{0x00, 0x27, 0x0F};
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<uint8_t> record = DeviceRecord(keyboard);
        return std::vector<uint8_t>(record.begin() + kRecordRed, record.begin() + kRecordRed + 3) == last;
    }));
    const LightInfoRecord stored = StoredLight(kT3N9);
    EXPECT_EQ((std::vector<int>{stored.Red, stored.Green, stored.Blue}), (std::vector<int>{0x00, 0x27, 0x0F}));

    const std::vector<uint8_t> codes = Codes(keyboard);
    const auto writes = std::count(codes.begin(), codes.end(), 0x06);
    std::printf("flood: %d requests in %lld ms, %ld parameter writes to the keyboard, longest UI stall %lld ms of "
                "work (%lld ms on the wall clock)\n",
                kRequests, static_cast<long long>(floodMs), static_cast<long>(writes), static_cast<long long>(longestStall),
                static_cast<long long>(longestGap));
    EXPECT_GT(writes, 0);
    EXPECT_LE(writes, floodMs / kMinApplyIntervalMs + 10);
    ASSERT_GE(resident.size(), 4u);
    std::printf("flood: resident memory %ld kB after 1 s, %ld kB at the end\n", resident[1], resident.back());
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer build: its checks slow every call and its quarantine keeps freed memory, so the "
                        "stall and memory figures say nothing here";
    EXPECT_LT(longestStall, kMaxStallMs);
    // Memory: what the first second took stays; the rest of the flood adds nothing that lasts.
    EXPECT_LT(resident.back() - resident[1], kMaxGrowthKb);
}

}  // namespace
