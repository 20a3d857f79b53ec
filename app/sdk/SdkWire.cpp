/*
 * Encodes and decodes the protocol's fields as little-endian bytes with no padding. ByteWriter
 * appends to one growing vector and can patch a u32 in place once a size is known. ByteReader
 * walks a borrowed span through Take, which checks each length against the bytes left and latches
 * a failure flag. After one short field, that field and every later read return nothing, and
 * Remaining reports 0.
 */
#include "app/sdk/SdkWire.h"

#include <algorithm>
#include <limits>

namespace sdk {

// Low byte first: 0x1234 goes out as 0x34, 0x12.
void ByteWriter::U16(uint16_t value) {
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(value >> shift));
}

void ByteWriter::Str(const std::string& text) {
    // The text is capped at 65534 bytes so that length + 1 still fits the u16 prefix. "abc" is
    // written as 04 00 'a' 'b' 'c' 00.
    const size_t length = std::min<size_t>(text.size(), std::numeric_limits<uint16_t>::max() - 1);
    U16(static_cast<uint16_t>(length + 1));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    U8(0);
}

void ByteWriter::Col(Colour colour) {
    U8(colour.red);
    U8(colour.green);
    U8(colour.blue);
    U8(0);
}

void ByteWriter::PatchU32(size_t offset, uint32_t value) {
    // An offset whose four bytes do not lie inside what was already written changes nothing.
    if (offset + 4 > bytes_.size()) return;
    for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

bool ByteReader::Take(size_t count, const uint8_t*& at) {
    // The check subtracts instead of adding, so a huge count cannot wrap around; offset_ never
    // passes the span's size, so the subtraction cannot wrap either.
    if (!ok_ || count > bytes_.size() - offset_) {
        ok_ = false;
        return false;
    }
    at = bytes_.data() + offset_;
    offset_ += count;
    return true;
}

std::optional<uint8_t> ByteReader::U8() {
    const uint8_t* at = nullptr;
    if (!Take(1, at)) return std::nullopt;
    return at[0];
}

std::optional<uint16_t> ByteReader::U16() {
    const uint8_t* at = nullptr;
    if (!Take(2, at)) return std::nullopt;
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

std::optional<uint32_t> ByteReader::U32() {
    const uint8_t* at = nullptr;
    if (!Take(4, at)) return std::nullopt;
    // The bytes 78 56 34 12 give 0x12345678.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

std::optional<int32_t> ByteReader::I32() {
    const std::optional<uint32_t> value = U32();
    if (!value) return std::nullopt;
    // Only the bits are reinterpreted: 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(*value);
}

std::optional<std::string> ByteReader::Str() {
    const std::optional<uint16_t> length = U16();
    const uint8_t* at = nullptr;
    // A length prefix of 0 yields an empty text; a length longer than the bytes left fails the
    // read.
    if (!length || !Take(*length, at)) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(at), *length);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::optional<Colour> ByteReader::Col() {
    const uint8_t* at = nullptr;
    if (!Take(4, at)) return std::nullopt;
    // All four bytes are consumed, and the fourth byte is ignored.
    return Colour{at[0], at[1], at[2]};
}

bool ByteReader::Skip(size_t count) {
    const uint8_t* at = nullptr;
    return Take(count, at);
}

}  // namespace sdk
