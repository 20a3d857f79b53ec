#pragma once
// The payloads of the requests that carry data, read with every field checked against the
// payload's size. An embedded data_size is not trusted (older clients send 0 there): the payload
// size decides. Anything that does not fit reads as nothing and the packet is dropped.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/sdk/SdkController.h"

namespace sdk {

struct LedUpdate {
    std::vector<Colour> colours;
};
struct ZoneLedUpdate {
    uint32_t zone = 0;
    std::vector<Colour> colours;
};
struct SingleLedUpdate {
    int32_t led = 0;
    Colour colour;
};
struct ModeUpdate {
    int32_t modeIndex = 0;
    ModeDesc mode;
};

std::optional<LedUpdate> ReadLedUpdate(std::span<const uint8_t> payload);
std::optional<ZoneLedUpdate> ReadZoneLedUpdate(std::span<const uint8_t> payload);
// Exactly 8 bytes.
std::optional<SingleLedUpdate> ReadSingleLedUpdate(std::span<const uint8_t> payload);
// The mode entry's layout is the connection's negotiated version.
std::optional<ModeUpdate> ReadModeUpdate(std::span<const uint8_t> payload, uint32_t version);
// A u32 (negotiated or requested version) when the payload holds at least 4 bytes.
std::optional<uint32_t> ReadVersion(std::span<const uint8_t> payload);
// A client or profile name: the bytes up to the first NUL, control bytes replaced by '?',
// at most maxLength bytes.
std::string ReadName(std::span<const uint8_t> payload, size_t maxLength);

}  // namespace sdk
