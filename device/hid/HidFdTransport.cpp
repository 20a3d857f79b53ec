/*
 * Wraps an already open HID file descriptor, which the destructor closes. Read and Write poll it
 * together with an abort event, under one deadline measured from the start of the call. The gone_
 * flag is set on hang-up or on disconnect errors, and from then on every call fails at once.
 * CollectionReportFilter lets Read keep only the input report IDs of one top-level collection.
 * AppendCollectionPaths and CollectionOfPath translate between a path's collection number and the
 * parsed descriptor, using 0 for an interface with a single collection.
 */
#include "device/hid/HidFdTransport.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "device/hid/HidInterface.h"
#include "device/hid/HidPath.h"

namespace {

// Larger than any report a HID device may send (the kernel's own buffer is 16 KiB).
constexpr size_t kMaxReportBytes = 16384 + 1;

// Uses the steady clock, so changes to the wall clock never move a deadline.
uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Returns the milliseconds left for poll. INFINITE becomes -1, so poll waits forever. For example,
// with a 500 ms timeout and 120 ms elapsed it returns 380; with 600 ms elapsed it returns 0, so
// poll only checks readiness.
int PollTimeout(uint32_t timeoutMs, uint64_t startMs) {
    if (timeoutMs == INFINITE) return -1;
    const uint64_t elapsed = NowMs() - startMs;
    return elapsed >= timeoutMs ? 0 : static_cast<int>(timeoutMs - elapsed);
}

// Errors that mean the device or the emulator is gone for good.
bool IsGoneError(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ENODEV || error == ESHUTDOWN ||
           error == EIO;
}

}  // namespace

// Collections are numbered from 1, so collection 2 reads collections[1]. A collection of 0 or one
// past the end leaves acceptAll_ at its initial value.
CollectionReportFilter::CollectionReportFilter(const ParsedDescriptor& descriptor, int collection) {
    if (collection <= 0 || static_cast<size_t>(collection) > descriptor.collections.size()) return;
    acceptAll_ = false;
    ids_ = descriptor.collections[static_cast<size_t>(collection - 1)].inputReportIds;
}

// The report ID is the first byte of the received packet; the search is linear over the
// collection's IDs.
bool CollectionReportFilter::Accepts(uint8_t reportId) const {
    return acceptAll_ || std::find(ids_.begin(), ids_.end(), reportId) != ids_.end();
}

void AppendCollectionPaths(const std::string& scheme, const std::string& location, const HidInterfaceInfo& info,
                           std::vector<std::string>& paths) {
    // With zero or one collection there is a single path, numbered 0. With three collections there
    // are paths numbered 1, 2 and 3.
    const size_t count = ParseReportDescriptor(info.reportDescriptor).collections.size();
    if (count <= 1) {
        paths.push_back(FormatInterfacePath(scheme, location, info.vendorId, info.productId, info.interfaceNumber, 0));
        return;
    }
    for (size_t c = 1; c <= count; ++c) {
        paths.push_back(FormatInterfacePath(scheme, location, info.vendorId, info.productId, info.interfaceNumber,
                                            static_cast<int>(c)));
    }
}

// The inverse of AppendCollectionPaths. With one collection, a path number up to 1 maps to 0. With
// three, 2 maps to 2, while 0 or 4 give -1. With no collections the result is always -1.
int CollectionOfPath(const std::string& path, const ParsedDescriptor& descriptor) {
    const size_t count = descriptor.collections.size();
    const int collection = ParseCollectionNumber(path);
    if (count == 0) return -1;
    if (count == 1) return collection <= 1 ? 0 : -1;
    return collection >= 1 && static_cast<size_t>(collection) <= count ? collection : -1;
}

HidFdTransport::HidFdTransport(int fd, HidInterfaceInfo info, int collection, const ParsedDescriptor& descriptor)
    : fd_(fd), info_(std::move(info)), collection_(collection), filter_(descriptor, collection) {}

HidFdTransport::~HidFdTransport() {
    if (fd_ >= 0) close(fd_);
}

HidIoResult HidFdTransport::WaitReady(short events, uint32_t timeoutMs, uint64_t startMs, Event& abort,
                                      bool& hungUp) {
    for (;;) {
        pollfd fds[2] = {{abort.Fd(), POLLIN, 0}, {fd_, events, 0}};
        const int n = poll(fds, 2, PollTimeout(timeoutMs, startMs));
        if (n < 0) {
            if (errno == EINTR) continue;
            return HidIoResult::Failed;
        }
        // The abort event is left set: the record clears it once every transfer has returned.
        if (fds[0].revents & POLLIN) return HidIoResult::Aborted;
        if (n == 0) return HidIoResult::Timeout;
        // Hang-up is reported as Ok so that the caller's next read or write brings out the real
        // error.
        hungUp = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if ((fds[1].revents & events) || hungUp) return HidIoResult::Ok;
    }
}

HidIoResult HidFdTransport::Read(uint8_t* buffer, uint32_t length, uint32_t& transferred, uint32_t timeoutMs,
                                 Event& abort) {
    transferred = 0;
    if (fd_ < 0 || gone_.load() || !buffer || length == 0) return HidIoResult::Failed;
    const uint64_t start = NowMs();
    // Holds a whole report, so a report longer than the caller's buffer is still taken in one
    // piece rather than split across calls.
    auto packet = std::make_unique_for_overwrite<uint8_t[]>(kMaxReportBytes);
    for (;;) {
        bool hungUp = false;
        const HidIoResult ready = WaitReady(POLLIN, timeoutMs, start, abort, hungUp);
        if (ready != HidIoResult::Ok) return ready;
        const ssize_t n = ReceiveReport(packet.get(), kMaxReportBytes);
        const bool retry = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        // Retrying on a hung-up descriptor could spin forever, so a hang-up falls through to the
        // failure path.
        if (retry && !hungUp) continue;
        if (n <= 0) {
            // A zero-length read is treated as the device having gone.
            if (n == 0 || hungUp || IsGoneError(errno)) gone_.store(true);
            return HidIoResult::Failed;
        }
        // A report from another collection is dropped, and waiting goes on under the same
        // deadline.
        if (!filter_.Accepts(packet[0])) continue;
        // A report longer than the caller's buffer is cut to it; the rest of a short one is zeroed.
        transferred = std::min<uint32_t>(length, static_cast<uint32_t>(n));
        std::memcpy(buffer, packet.get(), transferred);
        std::memset(buffer + transferred, 0, length - transferred);
        return HidIoResult::Ok;
    }
}

HidIoResult HidFdTransport::Write(const uint8_t* buffer, uint32_t length, uint32_t& transferred, uint32_t timeoutMs,
                                  Event& abort) {
    transferred = 0;
    if (fd_ < 0 || gone_.load() || !buffer || length == 0) return HidIoResult::Failed;
    const uint64_t start = NowMs();
    for (;;) {
        // Sends first and polls only after EAGAIN, so a ready device costs no poll.
        const ssize_t n = SendReport(buffer, length);
        if (n >= 0) {
            transferred = static_cast<uint32_t>(n);
            // A short write sets transferred but still counts as a failure.
            return static_cast<uint32_t>(n) == length ? HidIoResult::Ok : HidIoResult::Failed;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            if (IsGoneError(errno)) gone_.store(true);
            return HidIoResult::Failed;
        }
        bool hungUp = false;
        const HidIoResult ready = WaitReady(POLLOUT, timeoutMs, start, abort, hungUp);
        if (ready != HidIoResult::Ok) return ready;
        if (hungUp) {
            gone_.store(true);
            return HidIoResult::Failed;
        }
    }
}
