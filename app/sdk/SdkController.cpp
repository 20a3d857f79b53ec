/*
 * Writes the SDK controller data block and mode entries, and reads mode entries back, for protocol
 * versions 0 to 4. Some fields depend on the version: the vendor string from version 1, the
 * brightness fields from 3, and the zone segment count from 4. SerialiseController reserves a
 * length word, writes the description, modes, zones, LEDs and colours, and then patches the length
 * with the final size. Each list count is clamped by Count16, and only that many entries are
 * written, so every count matches its entries.
 */
#include "app/sdk/SdkController.h"

#include <algorithm>
#include <limits>

#include "app/sdk/SdkProtocol.h"

namespace sdk {
namespace {

// Clamps a size to the u16 range: 70000 gives 65535. The writing loops use the same clamp, so
// counts and entries agree.
uint16_t Count16(size_t count) { return static_cast<uint16_t>(std::min<size_t>(count, std::numeric_limits<uint16_t>::max())); }

void WriteZone(ByteWriter& out, const ZoneDesc& zone, uint32_t version) {
    out.Str(zone.name);
    out.I32(zone.type);
    // Written three times: the zone's minimum, maximum and count, all equal.
    out.U32(zone.ledsCount);
    out.U32(zone.ledsCount);
    out.U32(zone.ledsCount);
    const size_t cells = size_t{zone.matrixHeight} * zone.matrixWidth;
    // matrix_len is a u16 of bytes: a matrix that cannot be described is left out.
    const bool matrix = cells > 0 && zone.matrix.size() == cells && 8 + 4 * cells <= std::numeric_limits<uint16_t>::max();
    if (matrix) {
        out.U16(static_cast<uint16_t>(8 + 4 * cells));
        out.U32(zone.matrixHeight);
        out.U32(zone.matrixWidth);
        for (uint32_t cell : zone.matrix) out.U32(cell);
    } else {
        out.U16(0);
    }
    if (version >= 4) out.U16(0);  // no segments
}

}  // namespace

void WriteMode(ByteWriter& out, const ModeDesc& mode, uint32_t version) {
    out.Str(mode.name);
    out.I32(mode.value);
    out.U32(mode.flags);
    out.U32(mode.speedMin);
    out.U32(mode.speedMax);
    if (version >= 3) {
        out.U32(mode.brightnessMin);
        out.U32(mode.brightnessMax);
    }
    out.U32(mode.coloursMin);
    out.U32(mode.coloursMax);
    out.U32(mode.speed);
    if (version >= 3) out.U32(mode.brightness);
    out.U32(mode.direction);
    out.U32(mode.colourMode);
    out.U16(Count16(mode.colours.size()));
    for (size_t i = 0; i < Count16(mode.colours.size()); ++i) out.Col(mode.colours[i]);
}

bool ReadMode(ByteReader& in, ModeDesc& mode, uint32_t version) {
    auto name = in.Str();
    auto value = in.I32();
    auto flags = in.U32();
    auto speedMin = in.U32();
    auto speedMax = in.U32();
    // Before version 3 these fields are absent from the entry and stored as 0.
    std::optional<uint32_t> brightnessMin = 0, brightnessMax = 0, brightness = 0;
    if (version >= 3) {
        brightnessMin = in.U32();
        brightnessMax = in.U32();
    }
    auto coloursMin = in.U32();
    auto coloursMax = in.U32();
    auto speed = in.U32();
    if (version >= 3) brightness = in.U32();
    auto direction = in.U32();
    auto colourMode = in.U32();
    auto count = in.U16();
    // Nothing is stored when a read failed or the colours would need more bytes than remain, at
    // four bytes each (a count of 3 needs 12), so mode is left as it was.
    if (!in.Ok() || !count || size_t{*count} * 4 > in.Remaining()) return false;
    mode.name = *name;
    mode.value = *value;
    mode.flags = *flags;
    mode.speedMin = *speedMin;
    mode.speedMax = *speedMax;
    mode.brightnessMin = *brightnessMin;
    mode.brightnessMax = *brightnessMax;
    mode.coloursMin = *coloursMin;
    mode.coloursMax = *coloursMax;
    mode.speed = *speed;
    mode.brightness = *brightness;
    mode.direction = *direction;
    mode.colourMode = *colourMode;
    mode.colours.clear();
    for (uint16_t i = 0; i < *count; ++i) mode.colours.push_back(*in.Col());
    return in.Ok();
}

std::vector<uint8_t> SerialiseController(const ControllerDesc& c, uint32_t version) {
    // Versions above kServerVersion are served at kServerVersion.
    version = std::min(version, kServerVersion);
    ByteWriter out;
    // PatchU32 at offset 0 later replaces this placeholder with the block's total size, which
    // includes these four bytes.
    out.U32(0);  // the block's length, patched below
    out.I32(c.type);
    out.Str(c.name);
    if (version >= 1) out.Str(c.vendor);
    out.Str(c.description);
    out.Str(c.version);
    out.Str(c.serial);
    out.Str(c.location);
    out.U16(Count16(c.modes.size()));
    out.I32(c.activeMode);
    for (size_t i = 0; i < Count16(c.modes.size()); ++i) WriteMode(out, c.modes[i], version);
    out.U16(Count16(c.zones.size()));
    for (size_t i = 0; i < Count16(c.zones.size()); ++i) WriteZone(out, c.zones[i], version);
    // LEDs and colours pair one to one, whatever the description holds.
    const uint16_t leds = Count16(c.leds.size());
    out.U16(leds);
    for (size_t i = 0; i < leds; ++i) {
        out.Str(c.leds[i].name);
        out.U32(c.leds[i].value);
    }
    out.U16(leds);
    for (size_t i = 0; i < leds; ++i) out.Col(i < c.colours.size() ? c.colours[i] : Colour{});
    out.PatchU32(0, static_cast<uint32_t>(out.Size()));
    return std::move(out.Data());
}

}  // namespace sdk
