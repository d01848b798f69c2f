// Little-endian fields in byte buffers, as the BMP, ICO and version-block
// formats store them. Byte by byte, so neither the host's byte order nor the
// field's alignment matters; the caller makes sure the bytes are there.
#pragma once

#include <cstdint>

namespace platform::le {

constexpr std::uint16_t Load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A 24-bit pixel: blue, green, red.
constexpr std::uint32_t Load24(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

constexpr std::uint32_t Load32(const std::uint8_t* p) {
    return Load24(p) | (std::uint32_t{p[3]} << 24);
}

constexpr void Store16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// The low 24 bits: blue, green, red of a 0xRRGGBB value.
constexpr void Store24(std::uint8_t* p, std::uint32_t v) {
    Store16(p, static_cast<std::uint16_t>(v));
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

constexpr void Store32(std::uint8_t* p, std::uint32_t v) {
    Store24(p, v);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Appends to a container of bytes: std::vector<std::uint8_t>, std::string.
template <class Bytes>
constexpr void Append16(Bytes& out, std::uint16_t v) {
    using Byte = typename Bytes::value_type;
    out.push_back(static_cast<Byte>(v & 0xFF));
    out.push_back(static_cast<Byte>(v >> 8));
}

template <class Bytes>
constexpr void Append32(Bytes& out, std::uint32_t v) {
    Append16(out, static_cast<std::uint16_t>(v));
    Append16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace platform::le
