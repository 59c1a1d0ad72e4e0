/*
 * Builds and checks the shared 204-byte header. sealHeader writes the magic, then the body
 * checksum, then the header checksum over both. checkedImageHolds verifies a loaded image: the
 * header checksum first, then the magic, then the stated body checksum against the recomputed one.
 */
#include "core/common/CheckedHeader.h"

#include "core/common/Checksum.h"

#include <algorithm>

namespace ultrik2 {

std::uint32_t bodyChecksum(Bytes body) noexcept
{
    // Bytes beyond the last whole word are not covered: a 10-byte body counts as 2 words.
    return checksum32(body, body.size() / 4);
}

void sealHeader(const CheckedHeaderFormat& format, MutableBytes header, std::uint32_t bodySum) noexcept
{
    // A header shorter than 204 bytes is left untouched.
    if (header.size() < kCheckedHeaderSize)
        return;
    std::copy(format.magic.begin(), format.magic.end(), header.begin());
    storeLE<std::uint32_t>(header.data() + format.bodyChecksumOffset, bodySum);
    // The header checksum covers the body checksum, so it comes last.
    storeLE<std::uint32_t>(header.data() + kHeaderChecksumOffset, checksum32(header, kHeaderCheckedWords));
}

bool headerIntact(Bytes header) noexcept
{
    // A sealed header checks to 0 when all 51 words are run, its stored checksum included.
    return header.size() >= kCheckedHeaderSize && checksum32(header, kCheckedHeaderSize / 4) == 0;
}

bool hasMagic(const CheckedHeaderFormat& format, Bytes header) noexcept
{
    return header.size() >= format.magic.size()
           && std::equal(format.magic.begin(), format.magic.end(), header.begin(),
                         [](char m, std::uint8_t b) { return std::uint8_t(m) == b; });
}

std::uint32_t statedBodyChecksum(const CheckedHeaderFormat& format, Bytes header) noexcept
{
    // A header too short to hold the field gives 0.
    return readLE<std::uint32_t>(header, format.bodyChecksumOffset).value_or(0);
}

bool checkedImageHolds(const CheckedHeaderFormat& format, Bytes file) noexcept
{
    return headerIntact(file) && hasMagic(format, file)
           && statedBodyChecksum(format, file) == bodyChecksum(file.subspan(kCheckedHeaderSize));
}

} // namespace ultrik2
