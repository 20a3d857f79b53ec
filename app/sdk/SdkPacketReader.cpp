#include "app/sdk/SdkPacketReader.h"

#include <algorithm>
#include <cstring>

#include "app/sdk/SdkProtocol.h"
#include "app/sdk/SdkWire.h"

namespace sdk {

void CPacketReader::Feed(std::span<const uint8_t> bytes) {
    if (failed_) {
        // Packets handed out before the failure are done with by now.
        buffer_.clear();
        start_ = 0;
        return;
    }
    Compact();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void CPacketReader::Compact() {
    if (start_ == 0) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
}

std::optional<Packet> CPacketReader::Next() {
    const std::optional<PacketView> view = NextView();
    if (!view) return std::nullopt;
    return Packet{view->deviceIndex, view->id, std::vector<uint8_t>(view->payload.begin(), view->payload.end())};
}

std::optional<PacketView> CPacketReader::NextView() {
    if (failed_) return std::nullopt;
    // Resynchronise on the magic; a partial magic at the end may still complete.
    while (Buffered() > 0) {
        const size_t available = std::min(Buffered(), sizeof kMagic);
        if (std::memcmp(buffer_.data() + start_, kMagic, available) == 0) break;
        ++start_;
        ++skipped_;
    }
    if (Buffered() < kHeaderBytes) return std::nullopt;
    ByteReader header(std::span<const uint8_t>(buffer_.data() + start_ + 4, kHeaderBytes - 4));
    const uint32_t deviceIndex = *header.U32();
    const uint32_t id = *header.U32();
    const uint32_t size = *header.U32();
    if (size > kMaxPayloadBytes) {
        // The buffer goes at the next Feed: views handed out before this may still be in use.
        failed_ = true;
        return std::nullopt;
    }
    if (Buffered() < kHeaderBytes + size) return std::nullopt;
    const PacketView packet{deviceIndex, id, std::span<const uint8_t>(buffer_.data() + start_ + kHeaderBytes, size)};
    start_ += kHeaderBytes + size;
    return packet;
}

std::vector<uint8_t> BuildPacket(uint32_t deviceIndex, uint32_t id, std::span<const uint8_t> payload) {
    ByteWriter out;
    out.Bytes(kMagic);
    out.U32(deviceIndex);
    out.U32(id);
    out.U32(static_cast<uint32_t>(payload.size()));
    out.Bytes(payload);
    return std::move(out.Data());
}

}  // namespace sdk
