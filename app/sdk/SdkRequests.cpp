/*
 * Decodes the payloads of the LED, mode, version and name requests. Each field goes through a
 * ByteReader, so a short or malformed payload yields nothing instead of a partial update. LED
 * updates share one colour-list reader that checks the list's count against the bytes left.
 */
#include "app/sdk/SdkRequests.h"

#include <algorithm>

namespace sdk {
namespace {

bool ReadColours(ByteReader& in, std::vector<Colour>& colours) {
    const std::optional<uint16_t> count = in.U16();
    // The count is checked against the bytes that remain before reserving: a count of 65535 in a
    // 10-byte payload fails at once instead of reserving room for 65535 colours.
    if (!count || size_t{*count} * 4 > in.Remaining()) return false;
    colours.reserve(*count);
    for (uint16_t i = 0; i < *count; ++i) colours.push_back(*in.Col());
    return in.Ok();
}

}  // namespace

std::optional<LedUpdate> ReadLedUpdate(std::span<const uint8_t> payload) {
    ByteReader in(payload);
    LedUpdate update;
    // The leading data_size is read only to step past it; its value plays no part.
    if (!in.U32() || !ReadColours(in, update.colours)) return std::nullopt;
    return update;
}

std::optional<ZoneLedUpdate> ReadZoneLedUpdate(std::span<const uint8_t> payload) {
    ByteReader in(payload);
    ZoneLedUpdate update;
    const auto dataSize = in.U32();
    const auto zone = in.U32();
    if (!dataSize || !zone || !ReadColours(in, update.colours)) return std::nullopt;
    update.zone = *zone;
    return update;
}

std::optional<SingleLedUpdate> ReadSingleLedUpdate(std::span<const uint8_t> payload) {
    if (payload.size() != 8) return std::nullopt;
    ByteReader in(payload);
    // With the size fixed at 8, both reads succeed: a 4-byte LED index, then a 4-byte colour.
    return SingleLedUpdate{*in.I32(), *in.Col()};
}

std::optional<ModeUpdate> ReadModeUpdate(std::span<const uint8_t> payload, uint32_t version) {
    ByteReader in(payload);
    ModeUpdate update;
    const auto dataSize = in.U32();
    const auto index = in.I32();
    // The mode entry is read in at most the version 4 layout, whatever version was negotiated.
    if (!dataSize || !index || !ReadMode(in, update.mode, std::min(version, 4u))) return std::nullopt;
    update.modeIndex = *index;
    return update;
}

std::optional<uint32_t> ReadVersion(std::span<const uint8_t> payload) {
    if (payload.size() < 4) return std::nullopt;
    ByteReader in(payload);
    return in.U32();
}

std::string ReadName(std::span<const uint8_t> payload, size_t maxLength) {
    std::string name;
    for (uint8_t byte : payload) {
        if (byte == 0 || name.size() >= maxLength) break;
        // For example, "My\tApp" becomes "My?App"; a NUL byte ends the name early.
        name.push_back(byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte));
    }
    return name;
}

}  // namespace sdk
