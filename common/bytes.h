// Little-endian access to fields of byte records read whole from game files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vd {

using ByteView = std::span<const std::uint8_t>;
using ByteSpan = std::span<std::uint8_t>;

inline std::uint8_t get_u8(ByteView b, std::size_t off) {
    return b[off];
}
// The accessors do no bounds check of their own, so off + 1 must lie inside the view. The bytes 34
// 12 (hex) read as 0x1234.
inline std::uint16_t get_u16(ByteView b, std::size_t off) {
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
// Reinterprets the same two bytes as two's complement: FF FF is 65535 unsigned and -1 here.
inline std::int16_t get_i16(ByteView b, std::size_t off) {
    return static_cast<std::int16_t>(get_u16(b, off));
}
inline std::uint32_t get_u32(ByteView b, std::size_t off) {
    // Each byte is widened to 32 bits before it is shifted; a plain byte promotes to int, where a
    // top byte of 128 or more would run into the sign bit.
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) |
           (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int32_t get_i32(ByteView b, std::size_t off) {
    return static_cast<std::int32_t>(get_u32(b, off));
}

inline void set_u8(ByteSpan b, std::size_t off, std::uint8_t v) {
    b[off] = v;
}
inline void set_u16(ByteSpan b, std::size_t off, std::uint16_t v) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set_u32(ByteSpan b, std::size_t off, std::uint32_t v) {
    // Byte i takes bits 8i to 8i + 7, so 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace vd
