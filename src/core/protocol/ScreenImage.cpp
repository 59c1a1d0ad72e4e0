/*
 * Converts screen image answers into RGB565 pixels and back, and builds the 24-bit bitmap file
 * that the screen is shown in. decodeScreenPiece checks the header and loads the palette. It then
 * feeds the code stream through CodeReader and fills runs of palette colours from the piece's
 * start. encodeScreenPiece scans the pixels to build a palette and collects runs while they fit
 * the payload, then writes the header and packs the codes with CodeWriter, which produces the
 * layout CodeReader consumes. prepareBitmapFile fills the headers and the frame; clearScreenArea
 * and renderScreenImage afterwards rewrite only the 320 x 240 area inside it.
 */
#include "core/protocol/ScreenImage.h"

#include <algorithm>

namespace ultrik2 {

namespace {

using namespace screen_answer;

// The code stream is a run of little-endian 16-bit words, each consumed from its top bit down;
// a code may straddle two words. Reader and writer below are the two sides of that one layout.
constexpr unsigned kStreamWordBits = 16;
constexpr std::size_t kStreamWordBytes = 2;

// Pulls fixed-width codes from the stream through a bit buffer that is topped up one whole word at
// a time.
class CodeReader {
public:
    explicit CodeReader(Bytes stream) noexcept
        : stream_(stream)
    {
    }

    // Next code of `width` bits (at most 16), or nothing when the whole words run out first.
    std::optional<std::uint32_t> read(unsigned width) noexcept
    {
        // With a width of at most 16, one loaded word always covers the shortfall, and at most 15
        // unread bits plus 16 new ones fit the 32-bit buffer; consumed bits simply fall off its
        // top.
        if (available_ < width) {
            // A single trailing byte that does not complete a word is never read, so codes that
            // would need it count as missing.
            if (stream_.size() - position_ < kStreamWordBytes)
                return std::nullopt;
            bits_ = (bits_ << kStreamWordBits) | loadLE<std::uint16_t>(stream_.data() + position_);
            position_ += kStreamWordBytes;
            available_ += kStreamWordBits;
        }
        available_ -= width;
        // Example: after loading word 0x8001, a 5-bit read leaves available_ at 11 and returns
        // 0x8001 >> 11 = 16.
        return (bits_ >> available_) & ((1u << width) - 1u);
    }

private:
    Bytes stream_;
    std::size_t position_ = 0;
    std::uint32_t bits_ = 0; // unread bits are the lowest `available_` ones
    unsigned available_ = 0;
};

// Packs codes into 16-bit words that are appended to `out` low byte first, which is the order
// CodeReader reads them back in.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) noexcept
        : out_(out)
    {
    }

    static constexpr std::size_t bytesFor(std::size_t bits) noexcept
    {
        // Rounds up to whole words: 17 bits take two words, so 4 bytes.
        return (bits + kStreamWordBits - 1) / kStreamWordBits * kStreamWordBytes;
    }

    void write(std::uint32_t code, unsigned width)
    {
        // Counts i down from width - 1 to 0, so the code's top bit enters the word first.
        for (unsigned i = width; i-- > 0;) {
            word_ = std::uint16_t((word_ << 1) | ((code >> i) & 1u));
            if (++filled_ == kStreamWordBits)
                flushWord();
        }
    }

    // Pads the last word with zero bits.
    void finish()
    {
        if (filled_ == 0)
            return;
        // Moves the partial bits up so the first bit written sits at bit 15, where the reader
        // takes it from; for example, 5 filled bits shift left by 11.
        word_ = std::uint16_t(word_ << (kStreamWordBits - filled_));
        flushWord();
    }

private:
    void flushWord()
    {
        out_.push_back(std::uint8_t(word_));
        out_.push_back(std::uint8_t(word_ >> 8));
        word_ = 0;
        filled_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::uint16_t word_ = 0;
    unsigned filled_ = 0;
};

// Position in the payload of a field given by its frame offset.
constexpr std::size_t inPayload(std::size_t frameOffset) noexcept
{
    // The payload starts at frame byte 6, so the palette at frame offset 16 is payload byte 10.
    return frameOffset - kStartOffset;
}

} // namespace

ScreenPieceResult decodeScreenPiece(Bytes answer, ScreenPixelSpan pixels) noexcept
{
    // Every header byte before the palette must be present before S, N, P and R are read from it.
    if (!fits(answer, 0, kPaletteOffset))
        return {ScreenPieceStatus::ShortAnswer, 0};

    const std::uint32_t start = loadLE24(answer.data() + kStartOffset);
    const std::uint32_t count = loadLE24(answer.data() + kCountOffset);
    const unsigned paletteSize = answer[kPaletteSizeOffset];
    const unsigned runBits = answer[kRunBitsOffset];
    // S goes into the result only when it lies on the screen, so a caller never receives an index
    // past the pixel array.
    const std::uint32_t startShown = start < kScreenPixelCount ? start : 0;

    // Each palette colour takes 2 bytes, and this check also keeps the code stream subspan taken
    // below inside `answer`.
    if (!fits(answer, kPaletteOffset, std::size_t(paletteSize) * 2))
        return {ScreenPieceStatus::ShortAnswer, startShown};
    if (runBits < kMinRunBits || runBits > kMaxRunBits)
        return {ScreenPieceStatus::BadRunBits, startShown};
    // S is checked first, so 76800 - S cannot wrap when N is compared with it.
    if (count == 0 || start >= kScreenPixelCount || count > kScreenPixelCount - start)
        return {ScreenPieceStatus::BadRange, startShown};

    // P comes from one byte, so it never exceeds the 255 slots; slots from P on stay 0 and are
    // never read, because indexes of P or more are rejected.
    std::array<std::uint16_t, kMaxPaletteSize> palette{};
    for (unsigned i = 0; i < paletteSize; ++i)
        palette[i] = loadLE<std::uint16_t>(answer.data() + kPaletteOffset + 2 * i);

    // Example: P = 4 gives a 3-bit index, so with R = 4 a code is 7 bits and runs go up to 15.
    const unsigned codeBits = screenIndexBits(paletteSize) + runBits;
    const std::uint32_t runMask = (1u << runBits) - 1u;
    const std::uint32_t end = start + count;
    CodeReader reader(answer.subspan(kPaletteOffset + 2 * std::size_t(paletteSize)));

    std::uint32_t position = start;
    while (position < end) {
        const auto code = reader.read(codeBits);
        if (!code)
            return {ScreenPieceStatus::CodesCutShort, position};
        const std::uint32_t index = *code >> runBits;
        if (index >= paletteSize)
            return {ScreenPieceStatus::BadPaletteIndex, position};
        // The last run is clipped at the piece's end; a zero run writes nothing, and the loop just
        // reads the next code.
        const std::uint32_t run = std::min(*code & runMask, end - position);
        std::fill_n(pixels.begin() + position, run, palette[index]);
        position += run;
    }
    return {ScreenPieceStatus::Decoded, end};
}

std::optional<ScreenPieceEncoding> encodeScreenPiece(ConstScreenPixelSpan pixels, std::uint32_t start,
                                                     unsigned paletteLimit, unsigned runBits, std::uint32_t maxPixels,
                                                     std::size_t maxPayloadBytes)
{
    // Every argument is checked before any pixel is read; a palette of more than 255 colours could
    // not be stored in its single byte.
    if (start >= kScreenPixelCount || paletteLimit == 0 || paletteLimit > kMaxPaletteSize || runBits < kMinRunBits
        || runBits > kMaxRunBits || maxPixels == 0)
        return std::nullopt;

    // The palette: colours in the order they appear, up to the first pixel that would overflow it.
    const std::uint32_t limit = start + std::min(maxPixels, kScreenPixelCount - start);
    std::vector<std::uint16_t> palette;
    std::uint32_t end = start;
    // Example: with paletteLimit 2 and pixels A A B A C, the palette becomes A, B and end stops at
    // C, the first pixel whose colour cannot be added; every pixel before end has a palette
    // colour.
    for (; end < limit; ++end) {
        const std::uint16_t colour = pixels[end];
        // A pixel equal to the one before it adds no colour, so the palette search is skipped
        // along runs.
        if (end > start && colour == pixels[end - 1])
            continue;
        if (std::find(palette.begin(), palette.end(), colour) != palette.end())
            continue;
        if (palette.size() == paletteLimit)
            break;
        palette.push_back(colour);
    }

    // The header takes 10 payload bytes up to the palette, plus 2 bytes per colour.
    const std::size_t headerBytes = inPayload(kPaletteOffset) + 2 * palette.size();
    const unsigned indexBits = screenIndexBits(unsigned(palette.size()));
    const unsigned codeBits = indexBits + runBits;
    // Runs stop at 2^runBits - 1, the largest value the run field holds, and no run of 0 is ever
    // emitted.
    const std::uint32_t maxRun = (1u << runBits) - 1u;

    // Runs first, so the pixel count is known before the header is written.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codes; // palette index, run
    std::uint32_t position = start;
    while (position < end) {
        // Before each run, the encoder checks that one more code still fits, so the piece may end
        // before `end`. Example: 14 header bytes, 10-bit codes and a 20-byte limit allow four
        // codes (40 bits, 6 bytes); a fifth would need 8 bytes and stops the loop.
        if (headerBytes + CodeWriter::bytesFor((codes.size() + 1) * codeBits) > maxPayloadBytes)
            break;
        const std::uint16_t colour = pixels[position];
        std::uint32_t run = 1;
        while (run < maxRun && position + run < end && pixels[position + run] == colour)
            ++run;
        // The colour is always found, since the scan above put every colour before end into the
        // palette.
        const auto index = std::uint32_t(std::find(palette.begin(), palette.end(), colour) - palette.begin());
        codes.emplace_back(index, run);
        position += run;
    }
    if (codes.empty())
        return std::nullopt;

    ScreenPieceEncoding piece;
    // N counts only the pixels that the emitted runs cover.
    piece.count = position - start;
    auto& out = piece.payload;
    out.reserve(headerBytes + CodeWriter::bytesFor(codes.size() * codeBits));
    // Zero-filling the header leaves the two unused bytes between S and N at 0.
    out.resize(headerBytes, 0);
    storeLE24(out.data() + inPayload(kStartOffset), start);
    storeLE24(out.data() + inPayload(kCountOffset), piece.count);
    out[inPayload(kPaletteSizeOffset)] = std::uint8_t(palette.size());
    out[inPayload(kRunBitsOffset)] = std::uint8_t(runBits);
    for (std::size_t i = 0; i < palette.size(); ++i)
        storeLE<std::uint16_t>(out.data() + inPayload(kPaletteOffset) + 2 * i, palette[i]);

    CodeWriter writer(out);
    for (const auto& [index, run] : codes)
        writer.write((index << runBits) | run, codeBits);
    // Without this call, the bits of a last partial word would never reach the payload.
    writer.finish();
    return piece;
}

namespace {

using namespace screen_bitmap;

// BgrColour lists blue first, so this value is full blue and the next one is white.
constexpr BgrColour kFrameBlue{255, 0, 0};
constexpr BgrColour kFrameWhite{255, 255, 255};

void putPixel(BitmapFileSpan file, int row, int column, BgrColour c) noexcept
{
    // pixelOffset counts rows from the bottom of the file, so row 0 is the lowest line of the
    // picture.
    std::uint8_t* p = file.data() + pixelOffset(row, column);
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

// Draws the rectangle lying `inset` pixels in from each edge; each corner is written twice with
// the same colour.
void drawRing(BitmapFileSpan file, int inset, BgrColour c) noexcept
{
    for (int column = inset; column < kWidth - inset; ++column) {
        putPixel(file, inset, column, c);
        putPixel(file, kHeight - 1 - inset, column, c);
    }
    for (int row = inset; row < kHeight - inset; ++row) {
        putPixel(file, row, inset, c);
        putPixel(file, row, kWidth - 1 - inset, c);
    }
}

} // namespace

void prepareBitmapFile(BitmapFileSpan file) noexcept
{
    std::uint8_t* h = file.data();
    // Header fields not set below, such as compression and the colour counts, must stay zero.
    std::fill_n(h, kHeaderBytes, std::uint8_t(0));
    h[0] = 'B';
    h[1] = 'M';
    storeLE<std::uint32_t>(h + 2, std::uint32_t(kFileSize));
    storeLE<std::uint32_t>(h + 10, std::uint32_t(kHeaderBytes));
    storeLE<std::uint32_t>(h + 14, 40); // information header size
    storeLE<std::int32_t>(h + 18, kWidth);
    storeLE<std::int32_t>(h + 22, kHeight); // positive: rows bottom-up
    storeLE<std::uint16_t>(h + 26, 1);      // planes
    storeLE<std::uint16_t>(h + 28, 24);     // bits per pixel; compression and image size stay 0
    storeLE<std::int32_t>(h + 38, 3780);    // pixels per metre, horizontal
    storeLE<std::int32_t>(h + 42, 3780);    // and vertical; colour counts stay 0
    // The outer ring at inset 0 and the inner ring at inset 1 make the two-pixel frame, leaving
    // columns 2..321 and rows 2..241 for the screen.
    drawRing(file, 0, kFrameBlue);
    drawRing(file, 1, kFrameWhite);
}

void clearScreenArea(BitmapFileSpan file) noexcept
{
    // Screen rows are not contiguous in the file, because frame pixels lie between them, so each
    // row's 960 bytes are filled separately.
    for (int y = 0; y < kScreenHeight; ++y)
        std::fill_n(file.data() + screenPixelOffset(0, y), std::size_t(kScreenWidth) * 3, std::uint8_t(0));
}

void renderScreenImage(ConstScreenPixelSpan pixels, BitmapFileSpan file) noexcept
{
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint16_t* source = pixels.data() + std::size_t(y) * kScreenWidth;
        // screenPixelOffset flips y, so the top screen row lands near the end of the file.
        std::uint8_t* target = file.data() + screenPixelOffset(0, y);
        for (int x = 0; x < kScreenWidth; ++x, target += 3) {
            const BgrColour c = expandRgb565(source[x]);
            target[0] = c.blue;
            target[1] = c.green;
            target[2] = c.red;
        }
    }
}

} // namespace ultrik2
