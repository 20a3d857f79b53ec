// A lighting program streaming full-keyboard frames to the manager's SDK server as fast as it can
// for 10 s, as Artemis does: the frames per second that reach the keyboard, the time from a 1050
// packet's send to that frame at the keyboard, and the manager's CPU time meanwhile. The manager
// runs hidden and offscreen with --sdk-server; the keyboard is emulated in this process, and a
// thread here watches its last frame. Targets: the device's full streaming rate (one frame per 5 ms
// interval, 200/s), a median latency under 10 ms, under 3 % of a core. Run by hand (bench_sdk_stream),
// never in CI.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchProcess.h"
#include "tests/app/sdk/SdkTestClient.h"
#include "tools/zorv-emulator/EmulatedKeyboard.h"

// Declared for the program's use of the process environment; nothing in this file reads it
// directly.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace sdk_test;

// The manager is started with this port and every client connection here opens it on the loopback
// address.
constexpr uint16_t kPort = 16742;
constexpr int kStreamSeconds = 10;
constexpr double kTargetFramesPerSecond = 200.0;
constexpr double kTargetMedianMs = 10.0;
constexpr double kTargetCpuPercent = 3.0;

// User and system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
    // Field 2 of the stat line is the command name in parentheses and may hold spaces or ')', so
    // parsing starts after the last ')'. Field 3 is then the first token, and fields 14 and 15 are
    // user and system time in clock ticks. A missing file or one without ')' gives 0.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// One blocking TCP client to the SDK server. Open the connection before any Send or Receive, and
// read one reply for each request that produces one, or later replies are read out of step.
class Connection {
public:
    bool Open(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On failure the socket stays open until the destructor closes it.
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        const int on = 1;
        // TCP_NODELAY sends each small packet at once, so batching in the socket does not add to
        // the measured latency.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    // A short send counts as failure. MSG_NOSIGNAL makes a closed peer return an error here
    // instead of raising SIGPIPE in the bench.
    bool Send(const Bytes& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
    Reply Receive() {
        // The reply is a 16-byte header whose U32 at offset 12 is the payload size, then that
        // payload. Only the first reply SplitReplies finds in the packet is returned.
        Bytes header(16);
        ReadAll(header.data(), 16);
        const uint32_t size = Cursor(header, 12).U32();
        Bytes packet = header;
        packet.resize(16 + size);
        ReadAll(packet.data() + 16, size);
        return SplitReplies(packet).at(0);
    }

private:
    void ReadAll(uint8_t* at, size_t size) {
        while (size > 0) {
            const ssize_t n = recv(fd_, at, size, 0);
            // Throws on close or error instead of returning a short buffer; main catches it and
            // exits with status 2.
            if (n <= 0) throw std::runtime_error("connection closed");
            at += n;
            size -= size_t(n);
        }
    }
    int fd_ = -1;
};

// The frame number a frame carries: every LED shows it (red has its top bit set, so no LED is dark).
std::array<uint8_t, 3> Stamp(uint32_t frame) { return {uint8_t(0x80 | (frame >> 16 & 0x7F)), uint8_t(frame >> 8), uint8_t(frame)}; }
// Returns the first LED whose red top bit is set, e.g. {0x81, 0x23, 0x45} gives 0x012345. A frame
// with no such LED gives 0, which no sent frame carries because numbering starts at 1.
uint32_t Unstamp(const std::vector<uint8_t>& frame) {
    for (size_t i = 0; i + 2 < frame.size(); i += 3)
        if (frame[i] & 0x80) return uint32_t(frame[i] & 0x7F) << 16 | uint32_t(frame[i + 1]) << 8 | frame[i + 2];
    return 0;
}

}  // namespace

// Optional arguments: the binary directory, then a pause in microseconds between packets.
int main(int argc, char** argv) {
    const std::string bin = argc > 1 ? argv[1] : "build/bin";
    // A pause between packets (microseconds) for a client that paces itself; 0: as fast as it can.
    const int pauseUs = argc > 2 ? std::atoi(argv[2]) : 0;
    char pattern[] = "/tmp/zorv-bench-sdk-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path dir = pattern;
    for (const char* sub : {"hid", "data", "config"}) fs::create_directories(dir / sub);
    setenv("ZORV_HID_EMULATOR_DIR", (dir / "hid").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The manager inherits this environment, so it starts with no session bus address.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    emu::EmulatorOptions options;
    options.productId = 0x5086;
    options.name = "bench-kb";
    options.dir = (dir / "hid").string();
    emu::EmulatedKeyboard keyboard(options);
    std::string error;
    if (!keyboard.Start(error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 2;
    }
    // The manager writes its output to manager.log, which is left in place when the run fails with
    // status 2.
    const pid_t manager = bench::StartProgram({bin + "/zorv-wired-manager", "--hidden", "--sdk-server", std::to_string(kPort)},
                                (dir / "manager.log").string());
    int status = 0;
    try {
        Connection client;
        // Ready once the server listens and lists the keyboard.
        uint32_t count = 0;
        // Each probe uses a fresh connection, closed when the lambda returns. It fails until the
        // server listens, and it counts as ready when the first U32 of the reply payload is 1.
        bench::WaitFor([&] {
            Connection probe;
            if (!probe.Open(kPort)) return false;
            probe.Send(Packet(0, 0));
            count = Cursor(probe.Receive().payload).U32();
            return count == 1;
        }, 30000);
        // WaitFor's result is not used; count is checked again instead.
        if (count != 1 || !client.Open(kPort)) throw std::runtime_error("the manager did not list the keyboard");
        // Replies are read after packets 40 and 1 only. Packets 50, 1100 and every 1050 are sent
        // without reading a reply.
        client.Send(Packet(0, 40, U32Payload(4)));
        client.Receive();
        client.Send(Packet(0, 50, Bytes{'b', 'e', 'n', 'c', 'h', 0}));
        client.Send(Packet(0, 1, U32Payload(4)));
        const ParsedController controller = ParseController(client.Receive().payload, 4);
        client.Send(Packet(0, 1100));
        // The LED count parsed from controller 4 sets the size of every frame sent below.
        const size_t leds = controller.leds.size();

        std::mutex sentLock;
        std::map<uint32_t, Clock::time_point> sentAt;
        std::vector<double> latencies;
        std::atomic<bool> streaming{true};
        // Watches the keyboard's last frame and notes when each stamped frame first shows.
        std::thread watcher([&] {
            uint32_t last = 0;
            while (streaming.load()) {
                const uint32_t seen = Unstamp(keyboard.Snapshot().lastFrame);
                if (seen != last && seen != 0) {
                    const auto now = Clock::now();
                    std::lock_guard<std::mutex> lock(sentLock);
                    if (auto found = sentAt.find(seen); found != sentAt.end())
                        latencies.push_back(std::chrono::duration<double, std::milli>(now - found->second).count());
                    last = seen;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        // Both baselines are taken just before streaming so that setup does not count.
        const uint32_t framesBefore = keyboard.Snapshot().frameCount;
        const double cpuBefore = CpuSeconds(manager);
        const auto start = Clock::now();
        uint32_t sent = 0;
        while (Clock::now() - start < std::chrono::seconds(kStreamSeconds)) {
            // The pre-increment makes the first frame 1, keeping 0 free for the "nothing seen"
            // case of Unstamp.
            const std::array<uint8_t, 3> colour = Stamp(++sent);
            Bytes body;
            // The length counts its own 4 bytes, the 2-byte LED count and 4 bytes per LED.
            PutU32(body, uint32_t(6 + 4 * leds));
            PutU16(body, uint16_t(leds));
            for (size_t i = 0; i < leds; ++i) PutColour(body, colour[0], colour[1], colour[2]);
            {
                std::lock_guard<std::mutex> lock(sentLock);
                // The send time is recorded before the send, so a frame that the watcher sees
                // quickly already has its entry.
                sentAt[sent] = Clock::now();
            }
            if (!client.Send(Packet(0, 1050, body))) throw std::runtime_error("the server closed the connection");
            if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(manager) - cpuBefore;
        // This is an unsigned difference, so it stays correct if the counter wraps during the run.
        const uint32_t frames = keyboard.Snapshot().frameCount - framesBefore;
        // The watcher stops only after the readings are taken. latencies is read after join, so no
        // lock is needed.
        streaming.store(false);
        watcher.join();
        std::sort(latencies.begin(), latencies.end());
        // The rate is of frames that reached the keyboard, not of packets sent; the two differ
        // when the server drops or merges frames.
        const double rate = frames / seconds;
        const double cpuPercent = 100.0 * cpu / seconds;
        std::printf("SDK stream, %zu LEDs, %.1f s: %u packets sent (%.0f/s), %u frames at the keyboard (%.1f/s; target %.0f/s)\n",
                    leds, seconds, sent, sent / seconds, frames, rate, kTargetFramesPerSecond);
        // Percentiles are taken by index into the sorted list, e.g. with 1000 latencies the median
        // is index 500, 10 % is index 100 and 90 % is index 900.
        if (!latencies.empty())
            std::printf("latency 1050 to the keyboard, %zu frames seen: median %.2f ms, 10%% %.2f ms, 90%% %.2f ms, max %.2f ms "
                        "(target: median under %.0f ms)\n",
                        latencies.size(), latencies[latencies.size() / 2], latencies[latencies.size() / 10],
                        latencies[latencies.size() * 9 / 10], latencies.back(), kTargetMedianMs);
        std::printf("manager CPU: %.2f s in %.1f s = %.1f %% of a core (target under %.0f %%)\n", cpu, seconds, cpuPercent,
                    kTargetCpuPercent);
        // The rate passes at 90 % of the target, i.e. 180 frames/s. No latency at all also fails.
        if (rate < kTargetFramesPerSecond * 0.9 || latencies.empty() || latencies[latencies.size() / 2] >= kTargetMedianMs ||
            cpuPercent >= kTargetCpuPercent)
            status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s; the manager's log is in %s\n", e.what(), (dir / "manager.log").c_str());
        status = 2;
    }
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    keyboard.Stop();
    // On status 2 the directory is kept so the manager's log can be read.
    if (status != 2) fs::remove_all(dir);
    return status;
}
