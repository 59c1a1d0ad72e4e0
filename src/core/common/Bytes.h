#pragma once
// Little-endian field access over byte spans. Every reader checks that the field lies inside the
// span and returns std::nullopt otherwise; the writers are for buffers the caller sized itself.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace ultrik2 {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline bool fits(Bytes data, std::size_t offset, std::size_t width) noexcept
{
    return offset <= data.size() && width <= data.size() - offset;
}

template <typename T>
inline T loadLE(const std::uint8_t* p) noexcept
{
    static_assert(sizeof(T) <= 8);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= std::uint64_t(p[i]) << (8 * i);
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(std::uint32_t(v));
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(v);
    else
        return static_cast<T>(v);
}

template <typename T>
inline void storeLE(std::uint8_t* p, T value) noexcept
{
    std::uint64_t v;
    if constexpr (std::is_same_v<T, float>)
        v = std::bit_cast<std::uint32_t>(value);
    else if constexpr (std::is_same_v<T, double>)
        v = std::bit_cast<std::uint64_t>(value);
    else
        v = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// The three-byte little-endian numbers of the screen exchanges (pixel positions and counts).
inline std::uint32_t loadLE24(const std::uint8_t* p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

inline void storeLE24(std::uint8_t* p, std::uint32_t value) noexcept
{
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value >> 16);
}

template <typename T>
inline std::optional<T> readLE(Bytes data, std::size_t offset) noexcept
{
    if (!fits(data, offset, sizeof(T)))
        return std::nullopt;
    return loadLE<T>(data.data() + offset);
}

inline Bytes asBytes(const char* p, std::size_t n) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(p), n};
}

} // namespace ultrik2
