#pragma once
// Cuts a client's byte stream into packets: a 16-byte header ("ORGB", device index, packet id,
// payload size) and the payload. Bytes before a header's magic are skipped until "ORGB" comes;
// a half-sent packet waits for the rest; a payload larger than kMaxPayloadBytes is an error after
// which the connection is closed.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sdk {

struct Packet {
    uint32_t deviceIndex = 0;
    uint32_t id = 0;
    std::vector<uint8_t> payload;
};

// A whole packet still in the reader's buffer: valid until the next Feed.
struct PacketView {
    uint32_t deviceIndex = 0;
    uint32_t id = 0;
    std::span<const uint8_t> payload;
};

class CPacketReader {
public:
    void Feed(std::span<const uint8_t> bytes);
    // The next whole packet, or nothing when more bytes are needed (or after an error).
    std::optional<Packet> Next();
    // The same without copying the payload.
    std::optional<PacketView> NextView();
    bool Failed() const { return failed_; }
    // Bytes thrown away while looking for a header's magic.
    uint64_t SkippedBytes() const { return skipped_; }
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    void Compact();
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    bool failed_ = false;
    uint64_t skipped_ = 0;
};

// Header and payload as one packet to send.
std::vector<uint8_t> BuildPacket(uint32_t deviceIndex, uint32_t id, std::span<const uint8_t> payload);

}  // namespace sdk
