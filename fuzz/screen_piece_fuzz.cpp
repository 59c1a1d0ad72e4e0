// Arbitrary screen image answers into the pixel array. Besides the sanitizers' checks: the decoder
// must touch no pixel outside [S, next), report the whole piece only when it wrote all of it, and
// the pixels of a decoded piece must survive a round trip through the encoder.
#include "core/protocol/ScreenImage.h"

#include <cstdlib>
#include <cstring>

using namespace ultrik2;

namespace {

ScreenPixels pixels;
ScreenPixels shadow; // what `pixels` held before the call
ScreenPixels again;

std::uint32_t field24(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ScreenPieceResult r = decodeScreenPiece(Bytes(data, size), pixels);
    check(r.next <= kScreenPixelCount);
    check(r.next < kScreenPixelCount || r.imageComplete());

    if (size < screen_answer::kPaletteOffset) {
        check(r.status == ScreenPieceStatus::ShortAnswer && r.next == 0);
        return 0;
    }
    const std::uint32_t start = field24(data + screen_answer::kStartOffset);
    const std::uint32_t count = field24(data + screen_answer::kCountOffset);
    const bool written = r.status == ScreenPieceStatus::Decoded || r.status == ScreenPieceStatus::BadPaletteIndex
                         || r.status == ScreenPieceStatus::CodesCutShort;
    if (r.decoded())
        check(r.next == start + count);
    const std::uint32_t from = written ? start : r.next;
    check(from <= r.next);

    // Nothing outside [from, next) changed; then take the new pixels into the shadow.
    check(std::memcmp(pixels.data(), shadow.data(), from * 2) == 0);
    check(std::memcmp(pixels.data() + r.next, shadow.data() + r.next, (kScreenPixelCount - r.next) * 2) == 0);
    std::memcpy(shadow.data() + from, pixels.data() + from, (r.next - from) * 2);

    if (!r.decoded())
        return 0;
    const unsigned paletteSize = data[screen_answer::kPaletteSizeOffset];
    const unsigned runBits = data[screen_answer::kRunBitsOffset];
    std::uint32_t position = start;
    while (position < r.next) {
        const auto piece = encodeScreenPiece(pixels, position, paletteSize, runBits, r.next - position);
        check(piece.has_value() && piece->count > 0 && piece->payload.size() <= screen_answer::kMaxPayloadBytes);
        std::uint8_t frame[4096] = {0xAA, 0x55};
        std::memcpy(frame + screen_answer::kStartOffset, piece->payload.data(), piece->payload.size());
        const auto back = decodeScreenPiece(Bytes(frame, screen_answer::kStartOffset + piece->payload.size()), again);
        check(back.decoded() && back.next == position + piece->count);
        check(std::memcmp(again.data() + position, pixels.data() + position, piece->count * 2) == 0);
        position = back.next;
    }
    return 0;
}
