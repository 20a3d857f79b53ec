#pragma once
// One controller as clients see it: the device's description, its modes, zones and LEDs.
#include <cstdint>
#include <string>
#include <vector>

#include "app/sdk/SdkWire.h"

namespace sdk {

struct ModeDesc {
    std::string name;
    int32_t value = 0;  // ours: the effect index in the device's list, -1 for Direct
    uint32_t flags = 0;
    uint32_t speedMin = 0, speedMax = 0;
    uint32_t brightnessMin = 0, brightnessMax = 0;
    uint32_t coloursMin = 0, coloursMax = 0;
    uint32_t speed = 0;
    uint32_t brightness = 0;
    uint32_t direction = 0;
    uint32_t colourMode = 0;
    std::vector<Colour> colours;
    bool operator==(const ModeDesc&) const = default;
};

struct ZoneDesc {
    std::string name;
    int32_t type = 0;
    uint32_t ledsCount = 0;  // fixed: min = max = count
    // Row-major cells of a matrix zone, each the zone-relative LED index or kNoLed; empty otherwise.
    uint32_t matrixHeight = 0, matrixWidth = 0;
    std::vector<uint32_t> matrix;
    bool operator==(const ZoneDesc&) const = default;
};

struct LedDesc {
    std::string name;
    uint32_t value = 0;  // ours: the light point of the page
    bool operator==(const LedDesc&) const = default;
};

struct ControllerDesc {
    int32_t type = 0;
    std::string name;
    std::string vendor;
    std::string description;
    std::string version;
    std::string serial;
    std::string location;
    std::vector<ModeDesc> modes;
    int32_t activeMode = 0;
    std::vector<ZoneDesc> zones;
    std::vector<LedDesc> leds;
    std::vector<Colour> colours;  // one per LED
    bool operator==(const ControllerDesc&) const = default;
};

// The controller data block (the reply to a controller data request) at a protocol version (0 to
// 4; above 4 is served as 4). Its first field is its own length.
std::vector<uint8_t> SerialiseController(const ControllerDesc& controller, uint32_t version);
// One mode entry at a version (also the body of a mode update after its index).
void WriteMode(ByteWriter& out, const ModeDesc& mode, uint32_t version);
// Reads one mode entry at a version; false when it does not fit.
bool ReadMode(ByteReader& in, ModeDesc& mode, uint32_t version);

}  // namespace sdk
