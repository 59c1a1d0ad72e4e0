#include "core/common/Checksum.h"
#include "core/protocol/ScreenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ultrik2;

namespace {

constexpr std::uint16_t kUntouched = 0xBEEF;

// A complete response frame around a screen answer payload: sync, length, sequence, command 0x82,
// the payload from byte 6, filler to a whole word and the checksum.
std::vector<std::uint8_t> answerFrame(const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> frame = {0xAA, 0x55, 0, 0, 0x00, 0x82};
    frame.insert(frame.end(), payload.begin(), payload.end());
    while (frame.size() % 4)
        frame.push_back(0);
    const auto length = std::uint16_t(frame.size());
    frame[2] = std::uint8_t(length);
    frame[3] = std::uint8_t(length >> 8);
    const std::uint32_t sum = checksum32(frame, frame.size() / 4);
    for (int i = 0; i < 4; ++i)
        frame.push_back(std::uint8_t(sum >> (8 * i)));
    return frame;
}

// Answer bytes 0..15 with the given S, N, P, R, then whatever follows (palette and codes).
std::vector<std::uint8_t> answer(std::uint32_t start, std::uint32_t count, unsigned paletteSize, unsigned runBits,
                                 std::vector<std::uint8_t> rest)
{
    std::vector<std::uint8_t> a = {0xAA,
                                   0x55,
                                   0x00,
                                   0x00,
                                   0x00,
                                   0x82,
                                   std::uint8_t(start),
                                   std::uint8_t(start >> 8),
                                   std::uint8_t(start >> 16),
                                   0x00,
                                   0x00,
                                   std::uint8_t(count),
                                   std::uint8_t(count >> 8),
                                   std::uint8_t(count >> 16),
                                   std::uint8_t(paletteSize),
                                   std::uint8_t(runBits)};
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

std::unique_ptr<ScreenPixels> untouchedPixels()
{
    auto pixels = std::make_unique<ScreenPixels>();
    pixels->fill(kUntouched);
    return pixels;
}

// Checks that exactly [from, to) holds `expected` (one value per pixel) and every other pixel is untouched.
void expectWritten(const ScreenPixels& pixels, std::uint32_t from, const std::vector<std::uint16_t>& expected)
{
    for (std::uint32_t i = 0; i < kScreenPixelCount; ++i) {
        const bool inside = i >= from && i - from < expected.size();
        ASSERT_EQ(pixels[i], inside ? expected[i - from] : kUntouched) << "pixel " << i;
    }
}

std::vector<std::uint16_t> repeated(std::initializer_list<std::pair<std::uint16_t, int>> runs)
{
    std::vector<std::uint16_t> v;
    for (auto [colour, n] : runs)
        v.insert(v.end(), std::size_t(n), colour);
    return v;
}

} // namespace

TEST(ScreenPiece, IndexWidthIsTheBitLengthOfThePaletteSize)
{
    constexpr std::pair<unsigned, unsigned> cases[] = {{0, 1},  {1, 1},   {2, 2},   {3, 2},  {4, 3},  {7, 3},
                                                       {8, 4},  {15, 4},  {16, 5},  {31, 5}, {32, 6}, {63, 6},
                                                       {64, 7}, {127, 7}, {128, 8}, {255, 8}};
    for (auto [palette, bits] : cases)
        EXPECT_EQ(screenIndexBits(palette), bits) << palette;
}

// P = 1, R = 7: eight-bit codes; 0x05 writes five pixels, 0x7F all 127. The two codes share one
// little-endian word, the first code in its high byte: stream bytes 7F 05.
TEST(ScreenPiece, SinglePaletteColourWithSevenRunBits)
{
    struct Case {
        std::uint32_t count;
        std::uint32_t written;
    } cases[] = {{132, 132}, {5, 5}, {50, 50}, {1, 1}};
    for (auto c : cases) {
        auto pixels = untouchedPixels();
        const auto a = answer(1000, c.count, 1, 7, {0x00, 0xF8, 0x7F, 0x05});
        const auto r = decodeScreenPiece(a, *pixels);
        EXPECT_EQ(r.status, ScreenPieceStatus::Decoded) << c.count;
        EXPECT_EQ(r.next, 1000 + c.written);
        EXPECT_FALSE(r.imageComplete());
        expectWritten(*pixels, 1000, std::vector<std::uint16_t>(c.written, 0xF800));
    }
}

// P = 2 takes two index bits (one more than needed), R = 3: five-bit codes, the fourth one
// straddling the two stream words C2 1B and 00 A0.
TEST(ScreenPiece, TwoColourPaletteUsesTwoIndexBitsAcrossWords)
{
    const std::vector<std::uint8_t> payload = {0x70, 0x11, 0x01, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x02,
                                               0x03, 0xE0, 0x07, 0x1F, 0x00, 0xC2, 0x1B, 0x00, 0xA0};
    const auto expected = repeated({{0x07E0, 3}, {0x001F, 7}, {0x07E0, 1}, {0x001F, 2}});

    auto pixels = untouchedPixels();
    const auto frame = answerFrame(payload);
    const auto r = decodeScreenPiece(frame, *pixels);
    EXPECT_EQ(r.status, ScreenPieceStatus::Decoded);
    EXPECT_EQ(r.next, 70000u + 13);
    expectWritten(*pixels, 70000, expected);

    // The encoder produces exactly these bytes for these pixels.
    ScreenPixels source{};
    std::copy(expected.begin(), expected.end(), source.begin() + 70000);
    const auto piece = encodeScreenPiece(source, 70000, 2, 3, 13);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->count, 13u);
    EXPECT_EQ(piece->payload, payload);
}

TEST(ScreenPiece, PieceEndingAtTheLastPixelCompletesTheImage)
{
    auto pixels = untouchedPixels();
    const auto r = decodeScreenPiece(answer(kScreenPixelCount - 127, 127, 1, 7, {0x1F, 0x00, 0x00, 0x7F}), *pixels);
    EXPECT_EQ(r.status, ScreenPieceStatus::Decoded);
    EXPECT_TRUE(r.imageComplete());
    expectWritten(*pixels, kScreenPixelCount - 127, std::vector<std::uint16_t>(127, 0x001F));
}

TEST(ScreenPiece, ZeroRunCodesWriteNothing)
{
    auto pixels = untouchedPixels();
    // Codes 0x00, 0x03, 0x00, 0x02 in two words.
    const auto r = decodeScreenPiece(answer(7, 5, 1, 7, {0x34, 0x12, 0x03, 0x00, 0x02, 0x00}), *pixels);
    EXPECT_EQ(r.status, ScreenPieceStatus::Decoded);
    EXPECT_EQ(r.next, 12u);
    expectWritten(*pixels, 7, std::vector<std::uint16_t>(5, 0x1234));
}

// Header faults reject the piece before any write; stream faults keep the pixels of the codes
// before the fault and write nothing after it. No case reads past the answer bytes.
TEST(ScreenPiece, MalformedPiecesStayInsideBothBuffers)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ScreenPieceStatus status;
        std::uint32_t next;
        std::vector<std::uint16_t> written; // from the piece's start S = 100
    };
    const std::vector<std::uint8_t> redPalette = {0x00, 0xF8};
    auto with = [](std::vector<std::uint8_t> a, std::vector<std::uint8_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto withoutLast = [](std::vector<std::uint8_t> a) {
        a.pop_back();
        return a;
    };
    const std::vector<Case> cases = {
        {"empty", {}, ScreenPieceStatus::ShortAnswer, 0, {}},
        {"header cut", withoutLast(answer(100, 5, 1, 7, {})), ScreenPieceStatus::ShortAnswer, 0, {}},
        {"palette cut", answer(100, 5, 3, 7, {0, 0, 0, 0, 0}), ScreenPieceStatus::ShortAnswer, 100, {}},
        {"run bits 0", answer(100, 5, 1, 0, with(redPalette, {0x05, 0x05})), ScreenPieceStatus::BadRunBits, 100, {}},
        {"run bits 8", answer(100, 5, 1, 8, with(redPalette, {0x05, 0x05})), ScreenPieceStatus::BadRunBits, 100, {}},
        {"run bits 255",
         answer(100, 5, 1, 255, with(redPalette, {0x05, 0x05})),
         ScreenPieceStatus::BadRunBits,
         100,
         {}},
        {"count 0", answer(100, 0, 1, 7, with(redPalette, {0x05, 0x05})), ScreenPieceStatus::BadRange, 100, {}},
        {"past the screen",
         answer(kScreenPixelCount - 4, 5, 1, 7, with(redPalette, {0x05, 0x05})),
         ScreenPieceStatus::BadRange,
         kScreenPixelCount - 4,
         {}},
        {"start at the end",
         answer(kScreenPixelCount, 1, 1, 7, with(redPalette, {0x05, 0x05})),
         ScreenPieceStatus::BadRange,
         0,
         {}},
        {"largest start and count",
         answer(0xFFFFFF, 0xFFFFFF, 1, 7, with(redPalette, {0x05, 0x05})),
         ScreenPieceStatus::BadRange,
         0,
         {}},
        // 0x05 writes five pixels, then 0x85 names index 1 of a one-colour palette.
        {"index P after a good code", answer(100, 20, 1, 7, with(redPalette, {0x85, 0x05})),
         ScreenPieceStatus::BadPaletteIndex, 105, std::vector<std::uint16_t>(5, 0xF800)},
        // P = 3 has two index bits: index 3 is outside, and R = 2 gives four-bit codes 0x9 (2,1), 0xD (3,1).
        {"index 3 of 3",
         answer(100, 4, 3, 2, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x9D}),
         ScreenPieceStatus::BadPaletteIndex,
         101,
         {0x0003}},
        {"empty palette", answer(100, 4, 0, 7, {0x05, 0x05}), ScreenPieceStatus::BadPaletteIndex, 100, {}},
        {"codes run out", answer(100, 200, 1, 7, with(redPalette, {0x7F, 0x05})), ScreenPieceStatus::CodesCutShort, 232,
         std::vector<std::uint16_t>(132, 0xF800)},
        {"lone byte is no word", answer(100, 137, 1, 7, with(redPalette, {0x7F, 0x05, 0x05})),
         ScreenPieceStatus::CodesCutShort, 232, std::vector<std::uint16_t>(132, 0xF800)},
        {"no codes", answer(100, 1, 1, 7, redPalette), ScreenPieceStatus::CodesCutShort, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pixels = untouchedPixels();
        // Exactly sized heap copy, so a read past the answer is caught by the address sanitizer.
        const auto bytes = std::make_unique<std::uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        const auto r = decodeScreenPiece(Bytes(bytes.get(), c.bytes.size()), *pixels);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.next, c.next);
        EXPECT_FALSE(r.decoded());
        expectWritten(*pixels, 100, c.written);
    }
}

TEST(ScreenPiece, EncoderRefusesWhatCannotBeCoded)
{
    const ScreenPixels pixels{};
    EXPECT_FALSE(encodeScreenPiece(pixels, kScreenPixelCount, 1, 7));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 0, 7));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 256, 7));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 1, 0));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 1, 8));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 1, 7, 0));
    EXPECT_FALSE(encodeScreenPiece(pixels, 0, 1, 7, 100, 11)); // header and palette alone take 12 bytes
    const auto smallest = encodeScreenPiece(pixels, 0, 1, 7, 1000, 14);
    ASSERT_TRUE(smallest);
    EXPECT_EQ(smallest->payload.size(), 14u);
    EXPECT_EQ(smallest->count, 254u); // two codes of 127 fill the one code word
}

// The session's chain of pieces over a deterministic image: each piece continues where the last
// one ended, until the image is complete, for several palette limits and run-length widths.
TEST(ScreenPiece, RoundTripOverWholeImage)
{
    auto image = std::make_unique<ScreenPixels>();
    std::uint32_t lcg = 12345;
    auto random = [&] { return (lcg = lcg * 1103515245u + 12345u) >> 16; };
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            std::uint16_t c;
            if (y < 60)
                c = std::uint16_t((y / 12) * 0x0841); // wide bands: runs far beyond 127
            else if (y < 180)
                c = std::uint16_t((x / 10) << 11 | ((y - 60) / 2) << 5 | (x % 32)); // gradients, many colours
            else
                c = std::uint16_t(random() % 20 * 0x1111); // noise from 20 colours
            (*image)[std::size_t(y) * kScreenWidth + x] = c;
        }
    // Short random runs in the noise area.
    for (std::uint32_t i = 180 * kScreenWidth; i + 1 < kScreenPixelCount; ++i)
        if (random() % 3)
            (*image)[i + 1] = (*image)[i];

    for (unsigned paletteLimit : {1u, 2u, 3u, 4u, 16u, 255u})
        for (unsigned runBits : {1u, 3u, 7u}) {
            SCOPED_TRACE(testing::Message() << "palette " << paletteLimit << " run bits " << runBits);
            auto decoded = std::make_unique<ScreenPixels>();
            decoded->fill(kUntouched);
            std::uint32_t position = 0;
            int pieces = 0;
            ScreenPieceResult r;
            do {
                const auto piece = encodeScreenPiece(*image, position, paletteLimit, runBits);
                ASSERT_TRUE(piece) << position;
                ASSERT_LE(piece->payload.size(), screen_answer::kMaxPayloadBytes);
                const auto frame = answerFrame(piece->payload);
                ASSERT_LE(frame.size(), 4096u);
                r = decodeScreenPiece(frame, *decoded);
                ASSERT_EQ(r.status, ScreenPieceStatus::Decoded) << position;
                ASSERT_EQ(r.next, position + piece->count);
                position = r.next;
                ++pieces;
            } while (!r.imageComplete());
            EXPECT_GT(pieces, 1);
            EXPECT_TRUE(*decoded == *image);
        }
}

TEST(ScreenBitmap, ColourExpansionSetsTheThreeLowestBits)
{
    struct Case {
        std::uint16_t rgb565;
        BgrColour bgr;
    } cases[] = {
        {0xF800, {7, 7, 255}}, {0x0000, {7, 7, 7}},       {0x07E0, {7, 255, 7}},
        {0x001F, {255, 7, 7}}, {0xFFFF, {255, 255, 255}}, {0x8410, {0x87, 0x87, 0x87}},
    };
    for (auto c : cases)
        EXPECT_EQ(expandRgb565(c.rgb565), c.bgr) << std::hex << c.rgb565;
}

TEST(ScreenBitmap, HeadersAndFrameRings)
{
    auto file = std::make_unique<BitmapFileImage>();
    file->fill(0xAA);
    prepareBitmapFile(*file);

    const std::uint8_t header[54] = {
        'B',  'M',  0xA6, 0x9E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, // file header
        0x28, 0x00, 0x00, 0x00, 0x44, 0x01, 0x00, 0x00, 0xF4, 0x00, 0x00, 0x00,             // size, 324, 244
        0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // planes, 24 bits
        0xC4, 0x0E, 0x00, 0x00, 0xC4, 0x0E, 0x00, 0x00,                                     // 3780 per metre
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), file->begin()));
    EXPECT_EQ(file->size(), 237222u);

    // Corners by literal offset: bottom-left (file start), top-left, and the first white pixel.
    auto at = [&](std::size_t offset) { return BgrColour{(*file)[offset], (*file)[offset + 1], (*file)[offset + 2]}; };
    const BgrColour blue{255, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(at(54), blue);
    EXPECT_EQ(at(236250), blue);        // row 243, column 0
    EXPECT_EQ(at(237219), blue);        // row 243, column 323: the last three bytes of the file
    EXPECT_EQ(at(54 + 972 + 3), white); // row 1, column 1

    for (int row = 0; row < screen_bitmap::kHeight; ++row)
        for (int column = 0; column < screen_bitmap::kWidth; ++column) {
            const int ring =
                std::min({row, column, screen_bitmap::kHeight - 1 - row, screen_bitmap::kWidth - 1 - column});
            const BgrColour expected = ring == 0 ? blue : ring == 1 ? white : BgrColour{0xAA, 0xAA, 0xAA};
            ASSERT_EQ(at(screen_bitmap::pixelOffset(row, column)), expected) << row << "," << column;
        }

    clearScreenArea(*file);
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), file->begin()));
    for (int row = 0; row < screen_bitmap::kHeight; ++row)
        for (int column = 0; column < screen_bitmap::kWidth; ++column) {
            const int ring =
                std::min({row, column, screen_bitmap::kHeight - 1 - row, screen_bitmap::kWidth - 1 - column});
            const BgrColour expected = ring == 0 ? blue : ring == 1 ? white : BgrColour{0, 0, 0};
            ASSERT_EQ(at(screen_bitmap::pixelOffset(row, column)), expected) << row << "," << column;
        }
}

TEST(ScreenBitmap, RenderPlacesScreenRowsBottomUpInsideTheFrame)
{
    auto pixels = std::make_unique<ScreenPixels>();
    for (std::uint32_t i = 0; i < kScreenPixelCount; ++i)
        (*pixels)[i] = std::uint16_t(i * 2654435761u >> 16);
    (*pixels)[0] = 0xF800;                     // top-left screen pixel
    (*pixels)[319] = 0x07E0;                   // top-right
    (*pixels)[239 * 320] = 0x001F;             // bottom-left
    (*pixels)[kScreenPixelCount - 1] = 0x0000; // bottom-right

    auto file = std::make_unique<BitmapFileImage>();
    prepareBitmapFile(*file);
    const BitmapFileImage before = *file;
    renderScreenImage(*pixels, *file);

    auto at = [&](std::size_t offset) { return BgrColour{(*file)[offset], (*file)[offset + 1], (*file)[offset + 2]}; };
    EXPECT_EQ(at(234312), (BgrColour{7, 7, 255})); // file row 241, column 2
    EXPECT_EQ(at(235269), (BgrColour{7, 255, 7})); // file row 241, column 321
    EXPECT_EQ(at(2004), (BgrColour{255, 7, 7}));   // file row 2, column 2
    EXPECT_EQ(at(2961), (BgrColour{7, 7, 7}));     // file row 2, column 321

    for (int row = 0; row < screen_bitmap::kHeight; ++row)
        for (int column = 0; column < screen_bitmap::kWidth; ++column) {
            const std::size_t offset = screen_bitmap::pixelOffset(row, column);
            const int x = column - 2, y = 241 - row;
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
                ASSERT_EQ(at(offset), expandRgb565((*pixels)[std::size_t(y) * 320 + x])) << x << "," << y;
            else
                ASSERT_TRUE(std::equal(file->begin() + offset, file->begin() + offset + 3, before.begin() + offset));
        }
    EXPECT_TRUE(std::equal(file->begin(), file->begin() + 54, before.begin()));
}
