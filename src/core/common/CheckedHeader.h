#pragma once
// The 204-byte header the project, material and settings files share: a magic text at 0, a body
// checksum at a place of each format, and at 200 the checksum32 of the 50 words before it, so that
// the 51 words of a sound header check to 0. The body starts at 204 and is a whole number of words.

#include "core/common/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ultrik2 {

inline constexpr std::size_t kCheckedHeaderSize = 204;
inline constexpr std::size_t kHeaderChecksumOffset = 200;
inline constexpr std::size_t kHeaderCheckedWords = kHeaderChecksumOffset / 4; // 50

struct CheckedHeaderFormat {
    std::string_view magic;         // at offset 0, no terminator
    std::size_t bodyChecksumOffset; // where the body checksum is kept
};

// The checksum32 of the body's whole words.
std::uint32_t bodyChecksum(Bytes body) noexcept;

// Puts the magic and the body checksum into `header` (204 bytes or more, the other fields filled
// already), then the header checksum over everything before 200.
void sealHeader(const CheckedHeaderFormat& format, MutableBytes header, std::uint32_t bodySum) noexcept;

// Whether the first 204 bytes check to 0 (false for a shorter span).
bool headerIntact(Bytes header) noexcept;
// Whether the header starts with the format's magic, exactly.
bool hasMagic(const CheckedHeaderFormat& format, Bytes header) noexcept;
// The body checksum the header states.
std::uint32_t statedBodyChecksum(const CheckedHeaderFormat& format, Bytes header) noexcept;

// A whole file image in memory: the header intact, the magic, and the stated body checksum
// equal to that of the bytes from 204 to the end.
bool checkedImageHolds(const CheckedHeaderFormat& format, Bytes file) noexcept;

} // namespace ultrik2
