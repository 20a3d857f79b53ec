#pragma once
// Little-endian, packed reading and writing of the protocol's fields. The reader never reads past
// the bytes it was given: a field that does not fit fails the read and every read after it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sdk {

// A colour as the protocol carries it: R, G, B and a fourth byte that is 0 going out.
struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
    uint32_t Rgb() const { return uint32_t{red} << 16 | uint32_t{green} << 8 | blue; }
    static Colour FromRgb(uint32_t rgb) {
        return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }
};

class ByteWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    // A u16 length that counts the trailing NUL, then the text and the NUL. Longer texts are cut.
    void Str(const std::string& text);
    void Col(Colour colour);
    void Bytes(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // Overwrites a u32 written earlier (a size known only at the end).
    void PatchU32(size_t offset, uint32_t value);
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Data() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<uint8_t> U8();
    std::optional<uint16_t> U16();
    std::optional<uint32_t> U32();
    std::optional<int32_t> I32();
    // A length-prefixed text; a trailing NUL is dropped, a missing one accepted.
    std::optional<std::string> Str();
    std::optional<Colour> Col();
    bool Skip(size_t count);
    size_t Remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }
    bool Ok() const { return ok_; }

private:
    bool Take(size_t count, const uint8_t*& at);
    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
    bool ok_ = true;
};

}  // namespace sdk
