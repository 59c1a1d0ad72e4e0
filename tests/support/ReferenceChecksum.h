/*
 * Computes a 32-bit checksum over whole 4-byte words, most significant bit first, starting from
 * all ones with no final inversion, using a 16-entry table built once on first call.
 */
#pragma once
// The plain nibble-table computation, kept as the reference the fast checksum is measured against.
#include <cstddef>
#include <cstdint>

namespace ultrik2::reference {

inline std::uint32_t nibbleTableEntry(std::uint32_t i)
{
    // The nibble starts in the top four bits, and each of four steps shifts a bit out, folding in
    // the polynomial when it was set.
    std::uint32_t c = i << 28;
    for (int k = 0; k < 4; ++k)
        c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
    return c;
}

inline std::uint32_t checksum32(const std::uint8_t* bytes, std::size_t words)
{
    static const auto table = [] {
        struct T {
            std::uint32_t v[16];
        } t{};
        for (std::uint32_t i = 0; i < 16; ++i)
            t.v[i] = nibbleTableEntry(i);
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t n = 0; n < words; ++n) {
        const std::uint8_t* b = bytes + 4 * n;
        // Each word is read little-endian, then eight table steps consume it top nibble first;
        // `bytes` must hold 4 * words bytes.
        c ^= std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        for (int k = 0; k < 8; ++k)
            c = (c << 4) ^ table.v[c >> 28];
    }
    return c;
}

} // namespace ultrik2::reference
