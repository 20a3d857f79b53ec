/*
 * Builds request packets and reads replies for the SDK protocol on the client side. The Put
 * helpers append fields to a Bytes buffer, and Packet prefixes a payload with the 16-byte header.
 * Cursor reads fields back, and any short read, missing NUL or colour with a fourth byte throws
 * runtime_error, so a malformed reply fails the test that parses it. ParseController walks one
 * block with a single Cursor through modes, zones, LEDs and colours, with fields gated by the
 * negotiated version. SplitReplies cuts a received byte stream into Reply packets.
 */
#pragma once
// The client side of the lighting SDK protocol, written for the tests from the protocol's
// description (little-endian, packed, strings with a u16 length that counts their NUL): packet
// building and a field-by-field parser of the controller data block.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sdk_test {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(v >> s));
}
// The length counts the NUL, so "Direct" goes out as 7, 0, six letters and a zero byte: nine
// bytes.
inline void PutStr(Bytes& b, const std::string& s) {
    PutU16(b, uint16_t(s.size() + 1));
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// The fourth byte is always zero, because Cursor::Colour rejects a colour whose top byte is set.
inline void PutColour(Bytes& b, uint8_t r, uint8_t g, uint8_t bl) {
    b.push_back(r);
    b.push_back(g);
    b.push_back(bl);
    b.push_back(0);
}

// The four magic bytes, then the device index, packet id and payload size as u32s: 16 bytes before
// the payload. So Packet(0, 0) is the header alone.
inline Bytes Packet(uint32_t device, uint32_t id, const Bytes& payload = {}) {
    Bytes b = {'O', 'R', 'G', 'B'};
    PutU32(b, device);
    PutU32(b, id);
    PutU32(b, uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
inline Bytes U32Payload(uint32_t v) {
    Bytes b;
    PutU32(b, v);
    return b;
}

// Reads what the server sent; throws on a short read, as a client's parser would fail.
class Cursor {
public:
    explicit Cursor(const Bytes& bytes, size_t at = 0) : b_(bytes), at_(at) {}
    uint8_t U8() {
        Need(1);
        return b_[at_++];
    }
    uint16_t U16() {
        Need(2);
        uint16_t v = uint16_t(b_[at_] | b_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = uint32_t(b_[at_]) | uint32_t(b_[at_ + 1]) << 8 | uint32_t(b_[at_ + 2]) << 16 | uint32_t(b_[at_ + 3]) << 24;
        at_ += 4;
        return v;
    }
    // The length counts a trailing NUL, which must be there.
    std::string Str() {
        const uint16_t length = U16();
        Need(length);
        // A zero length has no room for the NUL, so it is rejected before the byte at length − 1
        // is read.
        if (length == 0 || b_[at_ + length - 1] != 0) throw std::runtime_error("string without its NUL");
        std::string s(reinterpret_cast<const char*>(&b_[at_]), length - 1);
        at_ += length;
        return s;
    }
    uint32_t Colour() {
        const uint32_t v = U32();
        if (v >> 24) throw std::runtime_error("colour with a fourth byte");
        return v;  // R | G << 8 | B << 16
    }
    size_t At() const { return at_; }
    size_t Left() const { return b_.size() - at_; }

private:
    void Need(size_t n) {
        // Compares against the bytes left, so any read past the end throws instead of indexing
        // outside the buffer.
        if (n > b_.size() - at_) throw std::runtime_error("short block");
    }
    const Bytes& b_;
    size_t at_;
};

struct ParsedMode {
    std::string name;
    int32_t value = 0;
    uint32_t flags = 0, speedMin = 0, speedMax = 0, brightnessMin = 0, brightnessMax = 0, coloursMin = 0,
             coloursMax = 0, speed = 0, brightness = 0, direction = 0, colourMode = 0;
    std::vector<uint32_t> colours;
};
struct ParsedZone {
    std::string name;
    int32_t type = 0;
    uint32_t ledsMin = 0, ledsMax = 0, ledsCount = 0;
    uint32_t height = 0, width = 0;
    std::vector<uint32_t> matrix;
    uint16_t segments = 0;
};
struct ParsedController {
    uint32_t dataSize = 0;
    int32_t type = 0;
    std::string name, vendor, description, version, serial, location;
    int32_t activeMode = 0;
    std::vector<ParsedMode> modes;
    std::vector<ParsedZone> zones;
    std::vector<std::pair<std::string, uint32_t>> leds;
    std::vector<uint32_t> colours;
};

// Reads fields in the order ModeBody writes them. The brightness minimum, maximum and value are
// present only from version 3, so a wrong version misaligns every later field.
inline ParsedMode ParseMode(Cursor& c, uint32_t version) {
    ParsedMode m;
    m.name = c.Str();
    m.value = int32_t(c.U32());
    m.flags = c.U32();
    m.speedMin = c.U32();
    m.speedMax = c.U32();
    if (version >= 3) {
        m.brightnessMin = c.U32();
        m.brightnessMax = c.U32();
    }
    m.coloursMin = c.U32();
    m.coloursMax = c.U32();
    m.speed = c.U32();
    if (version >= 3) m.brightness = c.U32();
    m.direction = c.U32();
    m.colourMode = c.U32();
    const uint16_t k = c.U16();
    for (uint16_t i = 0; i < k; ++i) m.colours.push_back(c.Colour());
    return m;
}

// The whole block (payload of the reply to packet 1); throws when it does not add up.
inline ParsedController ParseController(const Bytes& block, uint32_t version) {
    Cursor c(block);
    ParsedController p;
    p.dataSize = c.U32();
    // data_size counts the whole block, its own four bytes included.
    if (p.dataSize != block.size()) throw std::runtime_error("data_size is not the block's size");
    p.type = int32_t(c.U32());
    p.name = c.Str();
    if (version >= 1) p.vendor = c.Str();
    p.description = c.Str();
    p.version = c.Str();
    p.serial = c.Str();
    p.location = c.Str();
    const uint16_t modes = c.U16();
    p.activeMode = int32_t(c.U32());
    for (uint16_t i = 0; i < modes; ++i) p.modes.push_back(ParseMode(c, version));
    const uint16_t zones = c.U16();
    for (uint16_t i = 0; i < zones; ++i) {
        ParsedZone z;
        z.name = c.Str();
        z.type = int32_t(c.U32());
        z.ledsMin = c.U32();
        z.ledsMax = c.U32();
        z.ledsCount = c.U32();
        // The matrix length in bytes covers height, width and one u32 per cell. For example, 6
        // rows by 22 columns is 8 + 4 × 132 = 536.
        const uint16_t matrixBytes = c.U16();
        if (matrixBytes > 0) {
            z.height = c.U32();
            z.width = c.U32();
            if (matrixBytes != 8 + 4 * z.height * z.width) throw std::runtime_error("matrix_len mismatch");
            for (uint32_t k = 0; k < z.height * z.width; ++k) z.matrix.push_back(c.U32());
        }
        if (version >= 4) z.segments = c.U16();
        p.zones.push_back(z);
    }
    const uint16_t leds = c.U16();
    for (uint16_t i = 0; i < leds; ++i) {
        // The name is read into a local first, because the order in which emplace_back's arguments
        // are evaluated is unspecified.
        std::string name = c.Str();
        p.leds.emplace_back(name, c.U32());
    }
    const uint16_t colours = c.U16();
    for (uint16_t i = 0; i < colours; ++i) p.colours.push_back(c.Colour());
    // Leftover bytes mean the server and this parser disagree about some field.
    if (c.Left() != 0) throw std::runtime_error("bytes after the colours");
    return p;
}

// Splits what the server sent into (dev_idx, id, payload) packets; throws on bad framing.
struct Reply {
    uint32_t device = 0;
    uint32_t id = 0;
    Bytes payload;
};
inline std::vector<Reply> SplitReplies(const Bytes& stream) {
    std::vector<Reply> out;
    size_t at = 0;
    while (at < stream.size()) {
        // Each packet must start with at least 16 bytes and the magic.
        if (stream.size() - at < 16 || std::memcmp(&stream[at], "ORGB", 4) != 0) throw std::runtime_error("bad header");
        Cursor c(stream, at + 4);
        Reply r;
        r.device = c.U32();
        r.id = c.U32();
        const uint32_t size = c.U32();
        // The size is checked against what remains after the header, so a truncated last packet
        // throws instead of being cut short.
        if (stream.size() - at - 16 < size) throw std::runtime_error("short payload");
        r.payload.assign(stream.begin() + long(at + 16), stream.begin() + long(at + 16 + size));
        out.push_back(std::move(r));
        at += 16 + size;
    }
    return out;
}

}  // namespace sdk_test
