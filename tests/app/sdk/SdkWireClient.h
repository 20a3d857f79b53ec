#pragma once
// A TCP client of the SDK server for tests that run the server on this process's UI loop: sends
// are plain socket writes, and waiting for replies pumps the loop so the server can answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/sdk/SdkTestClient.h"

namespace sdk_test {

class WireClient {
public:
    explicit WireClient(std::function<bool(const std::function<bool()>&, int)> pumpUntil) : pumpUntil_(std::move(pumpUntil)) {}
    ~WireClient() { Close(); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool Connect(uint16_t port, bool ipv6 = false) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return false;
        int result = -1;
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            result = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            result = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        if (result != 0) {
            Close();
            return false;
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }
    // Shrinks the kernel's receive buffer (before Connect's peer starts sending).
    void SetReceiveBuffer(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    bool Send(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pumpUntil_([] { return true; }, 1);
                continue;
            }
            return false;
        }
        return true;
    }
    // The next count packets the server sent (fewer when they did not come in time).
    std::vector<Reply> Await(size_t count, int timeoutMs = 5000) {
        pumpUntil_([&] {
            Drain();
            return Complete() >= count;
        }, timeoutMs);
        std::vector<Reply> replies;
        while (replies.size() < count && Complete() > 0) replies.push_back(Take());
        return replies;
    }
    // The next packet of that id; device list updates (100) that come first are counted, as a
    // client takes them whenever they come.
    Reply AwaitOne(uint32_t id, int timeoutMs = 5000) {
        for (;;) {
            const std::vector<Reply> replies = Await(1, timeoutMs);
            if (!replies.empty() && replies[0].id == 100 && id != 100) {
                ++listUpdates_;
                continue;
            }
            if (replies.empty() || replies[0].id != id) throw std::runtime_error("no reply " + std::to_string(id));
            return replies[0];
        }
    }
    int ListUpdates() const { return listUpdates_; }
    // Waits a little and says whether anything at all came.
    bool Quiet(int ms) {
        pumpUntil_([&] {
            Drain();
            return !buffer_.empty();
        }, ms);
        return buffer_.empty();
    }
    // The server closed the connection.
    bool AwaitClosed(int timeoutMs = 5000) {
        return pumpUntil_([&] {
            Drain();
            return closed_;
        }, timeoutMs);
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    // Negotiation, name, and the controllers at the negotiated version.
    uint32_t Hello(uint32_t clientMax, const std::string& name) {
        Send(Packet(0, 40, U32Payload(clientMax)));
        const Reply version = AwaitOne(40);
        Bytes nameBytes(name.begin(), name.end());
        nameBytes.push_back(0);
        Send(Packet(0, 50, nameBytes));
        return std::min(clientMax, Cursor(version.payload).U32());
    }
    uint32_t Count() {
        Send(Packet(0, 0));
        const Reply reply = AwaitOne(0);
        if (reply.payload.size() != 4) throw std::runtime_error("count is not 4 bytes");
        return Cursor(reply.payload).U32();
    }
    ParsedController Controller(uint32_t index, uint32_t version) {
        Send(Packet(index, 1, U32Payload(version)));
        const Reply reply = AwaitOne(1);
        if (reply.device != index) throw std::runtime_error("reply for another index");
        return ParseController(reply.payload, version);
    }

private:
    void Drain() {
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.insert(buffer_.end(), chunk, chunk + n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
            return;
        }
    }
    size_t Complete() const {
        size_t at = 0, count = 0;
        while (buffer_.size() - at >= 16) {
            const size_t size = Cursor(buffer_, at + 12).U32();
            if (buffer_.size() - at - 16 < size) break;
            at += 16 + size;
            ++count;
        }
        return count;
    }
    Reply Take() {
        const size_t size = Cursor(buffer_, 12).U32();
        Bytes packet(buffer_.begin(), buffer_.begin() + long(16 + size));
        buffer_.erase(buffer_.begin(), buffer_.begin() + long(16 + size));
        return SplitReplies(packet).at(0);
    }

    std::function<bool(const std::function<bool()>&, int)> pumpUntil_;
    int fd_ = -1;
    Bytes buffer_;
    bool closed_ = false;
    int listUpdates_ = 0;
};

}  // namespace sdk_test
