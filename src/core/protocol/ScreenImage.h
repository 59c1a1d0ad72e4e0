#pragma once
// The instrument's 320 x 240 screen: decoding the pieces of a screen image answer into an RGB565
// pixel array, building such answers (for the emulator and tests), and the 24-bit bitmap file
// image with its two-pixel frame that the screen window shows, copies and saves.

#include "core/common/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ultrik2 {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 240;
inline constexpr std::uint32_t kScreenPixelCount = 76800;

// RGB565 (bits 11-15 red, 5-10 green, 0-4 blue), row-major from the top-left: index = row * 320 + column.
using ScreenPixels = std::array<std::uint16_t, kScreenPixelCount>;
using ScreenPixelSpan = std::span<std::uint16_t, kScreenPixelCount>;
using ConstScreenPixelSpan = std::span<const std::uint16_t, kScreenPixelCount>;

// Layout of the screen image answer, offsets from byte 0 of the response frame.
namespace screen_answer {
inline constexpr std::size_t kStartOffset = 6;        // S, 24 bits
inline constexpr std::size_t kCountOffset = 11;       // N, 24 bits
inline constexpr std::size_t kPaletteSizeOffset = 14; // P
inline constexpr std::size_t kRunBitsOffset = 15;     // R
inline constexpr std::size_t kPaletteOffset = 16;     // P colours of 16 bits, then the code stream
inline constexpr unsigned kMinRunBits = 1;
inline constexpr unsigned kMaxRunBits = 7;
inline constexpr unsigned kMaxPaletteSize = 255;
// Whole response frames are at most 4096 bytes with the checksum, and the length field is a
// multiple of 4: bytes 6 .. 4091 are all a screen answer can carry.
inline constexpr std::size_t kMaxPayloadBytes = 4092 - kStartOffset;
} // namespace screen_answer

// Width of a code's palette index: the bit length of P (so P = 2 takes 2 bits and P = 4 takes 3,
// one more than the largest index needs, as the instrument codes it); at least 1.
constexpr unsigned screenIndexBits(unsigned paletteSize) noexcept
{
    unsigned bits = 1;
    for (unsigned limit = 2; bits < 8 && paletteSize >= limit; limit <<= 1)
        ++bits;
    return bits;
}

enum class ScreenPieceStatus : std::uint8_t {
    Decoded,         // all N pixels of the piece are written
    ShortAnswer,     // header or palette lies beyond the received bytes; nothing written
    BadRunBits,      // R is 0 or above 7; nothing written
    BadRange,        // N is 0, or S + N runs past the screen; nothing written
    BadPaletteIndex, // stopped at the first code whose index is P or more
    CodesCutShort,   // the code stream ended before N pixels were written
};

struct ScreenPieceResult {
    ScreenPieceStatus status = ScreenPieceStatus::ShortAnswer;
    // Pixel index after the last pixel this piece wrote; the piece's start S when it wrote nothing
    // (0 when S is unreadable or outside the screen). Only a decoded piece ending the image gives 76800.
    std::uint32_t next = 0;

    bool decoded() const noexcept { return status == ScreenPieceStatus::Decoded; }
    bool imageComplete() const noexcept { return decoded() && next == kScreenPixelCount; }
};

// Decodes one screen image answer (the response frame from byte 0; the checksum may be included)
// into `pixels` at its start index S. Codes are K + R bits (K = screenIndexBits(P)) read from
// consecutive little-endian 16-bit words, most significant bit first; each writes its palette
// colour run-length times, and decoding ends as soon as N pixels are written (a run may be cut
// short there). A run length of 0 writes nothing.
//
// A malformed piece never leads to a read past `answer` or a write outside `pixels`:
// - a header fault (answer too short for the header or the palette, R outside 1..7, N = 0,
//   S + N past pixel 76800) rejects the piece before anything is written;
// - a stream fault (a palette index of P or more, codes running past the received whole
//   16-bit words) stops decoding at the faulty code: the pixels before it came from well-formed
//   codes and stay, nothing after it is written.
// Either way the status is not Decoded; the caller treats the piece as failed.
ScreenPieceResult decodeScreenPiece(Bytes answer, ScreenPixelSpan pixels) noexcept;

struct ScreenPieceEncoding {
    // Bytes from offset 6 of the response frame: S, two unused zero bytes, N, P, R, the palette
    // and the code stream (the last word padded with zero bits). The frame adds bytes 0..5, the
    // filler to a multiple of 4 and the checksum.
    std::vector<std::uint8_t> payload;
    std::uint32_t count = 0; // N, the pixels this piece covers from `start`
};

// Builds the answer for the pixels from `start`: a palette of at most `paletteLimit` colours
// (1..255) in the order they first appear, runs of at most 2^runBits - 1 (runBits 1..7), and as
// many pixels as fit `maxPixels`, the palette and `maxPayloadBytes`. Returns nothing when the
// arguments are out of range or not a single code fits.
std::optional<ScreenPieceEncoding> encodeScreenPiece(ConstScreenPixelSpan pixels, std::uint32_t start,
                                                     unsigned paletteLimit, unsigned runBits,
                                                     std::uint32_t maxPixels = kScreenPixelCount,
                                                     std::size_t maxPayloadBytes = screen_answer::kMaxPayloadBytes);

// The bitmap file image: 24-bit Windows bitmap of 324 x 244 (the screen with a two-pixel frame),
// rows bottom-up, blue, green, red per pixel.
namespace screen_bitmap {
inline constexpr int kWidth = kScreenWidth + 4;
inline constexpr int kHeight = kScreenHeight + 4;
inline constexpr std::size_t kHeaderBytes = 54;
inline constexpr std::size_t kRowBytes = kWidth * 3;                         // 972, a multiple of 4: no row filler
inline constexpr std::size_t kFileSize = kHeaderBytes + kRowBytes * kHeight; // 237222
static_assert(kRowBytes % 4 == 0 && kFileSize == 237222);

// Offset of the pixel at file row `row` (0 = bottom) and column `column`.
constexpr std::size_t pixelOffset(int row, int column) noexcept
{
    return kHeaderBytes + std::size_t(row) * kRowBytes + std::size_t(column) * 3;
}
// Offset of screen pixel (x, y), y = 0 being the top screen row.
constexpr std::size_t screenPixelOffset(int x, int y) noexcept
{
    return pixelOffset(kHeight - 3 - y, 2 + x);
}
} // namespace screen_bitmap

using BitmapFileImage = std::array<std::uint8_t, screen_bitmap::kFileSize>;
using BitmapFileSpan = std::span<std::uint8_t, screen_bitmap::kFileSize>;

struct BgrColour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const BgrColour&, const BgrColour&) = default;
};

// RGB565 to 24 bits; each component's three lowest bits are set, so black shows as 7, 7, 7.
constexpr BgrColour expandRgb565(std::uint16_t p) noexcept
{
    return {std::uint8_t(((p & 0x001Fu) << 3) | 7u), std::uint8_t(((p & 0x07E0u) >> 3) | 7u),
            std::uint8_t(((p & 0xF800u) >> 8) | 7u)};
}

// Writes both headers and the frame (blue outer ring, white inner ring); the screen area is left as it is.
void prepareBitmapFile(BitmapFileSpan file) noexcept;
// Fills the 320 x 240 screen area with black (0, 0, 0), the empty display before the first image.
void clearScreenArea(BitmapFileSpan file) noexcept;
// Converts every screen pixel into the screen area of the bitmap; headers and frame stay untouched.
void renderScreenImage(ConstScreenPixelSpan pixels, BitmapFileSpan file) noexcept;

} // namespace ultrik2
