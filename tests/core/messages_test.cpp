// The request and answer layouts, checked against bytes written out by hand from the command
// table and its worked examples, each checksum from the reference computation.
#include "core/protocol/Messages.h"

#include "ReferenceChecksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ultrik2;
using Frame = std::vector<std::uint8_t>;

namespace {

// Bytes 0.. of a frame in front of its checksum; the length field is filled in, the content
// padded to whole words and the checksum appended.
Frame sealed(Frame f)
{
    while (f.size() % 4 != 0 || f.size() < 8)
        f.push_back(0);
    f[2] = std::uint8_t(f.size());
    f[3] = std::uint8_t(f.size() >> 8);
    const std::uint32_t c = reference::checksum32(f.data(), f.size() / 4);
    for (int i = 0; i < 4; ++i)
        f.push_back(std::uint8_t(c >> (8 * i)));
    return f;
}

Frame answerBytes(std::uint8_t sequence, std::uint8_t echo, Frame fromByte6)
{
    Frame f{0xAA, 0x55, 0, 0, sequence, echo};
    f.insert(f.end(), fromByte6.begin(), fromByte6.end());
    return sealed(std::move(f));
}

// The information answer of an archive whose only used cell is number 2000 (bit 7 of the last
// bitmap byte): capacity 2000 (D0 07), 12 counted, 1 used, record 32020 (14 7D), pieces of 4000 (A0 0F).
Frame informationBytes()
{
    Frame fromByte6{0, 0, 0xD0, 0x07, 12, 0, 1, 0, 0x14, 0x7D, 0xA0, 0x0F};
    fromByte6.resize(6 + 12 + 250 - 6, 0);
    fromByte6.back() = 0x80; // frame byte 267, bitmap byte 249
    return answerBytes(3, 0x85, fromByte6);
}

// A piece answer: cell 2, offset 4000, 4 bytes.
Frame pieceBytes()
{
    return answerBytes(9, 0x85, {6, 0x02, 0x00, 0xA0, 0x0F, 0x04, 0x00, 0xDE, 0xAD, 0xBE, 0xEF});
}

std::string caseName(std::string n)
{
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

} // namespace

TEST(AnswerLayout, IdentifyCarriesModelAndSerialAfterTheStatus)
{
    const Frame bytes = answerBytes(5, 0x81, {0, 1, 0x7B, 0x00}); // model 1, serial 123
    EXPECT_EQ(decodeIdentifyAnswer(bytes), (IdentifyAnswer{0, 1, 123}));
    EXPECT_EQ(encodeIdentifyAnswer(5, {0, 1, 123}), bytes);
    EXPECT_EQ(decodeIdentifyAnswer(answerBytes(5, 0x81, {0, 0, 0x34, 0x12})), (IdentifyAnswer{0, 0, 0x1234}));
}

TEST(AnswerLayout, ArchiveInformationFieldsAndBitmap)
{
    const Frame bytes = informationBytes();
    ASSERT_EQ(bytes.size(), 272u);
    const std::optional<ArchiveInformation> info = decodeArchiveInformation(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->capacity, 2000);
    EXPECT_EQ(info->archiveCount, 12);
    EXPECT_EQ(info->usedCount, 1);
    EXPECT_EQ(info->recordSize, 32020);
    EXPECT_EQ(info->maxPiece, 4000);
    EXPECT_EQ(info->status, 0);
    EXPECT_EQ(info->reserved, 0);
    for (std::size_t k = 0; k < 2000; ++k)
        ASSERT_EQ(info->cellUsed(k), k == 1999) << k;
    EXPECT_EQ(encodeArchiveInformation(3, *info), bytes);

    // Bitmap byte 0 is frame byte 18, and its bit 0 is cell 0; bytes 6 and 7 are read as they are.
    Frame other = informationBytes();
    other.resize(268);
    other[6] = 2, other[7] = 1;
    other[18] = 0x01, other[19] = 0x80, other[267] = 0;
    const auto marked = decodeArchiveInformation(sealed(other));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->status, 2);
    EXPECT_EQ(marked->reserved, 1);
    std::vector<std::size_t> used;
    for (std::size_t k = 0; k < 2000; ++k)
        if (marked->cellUsed(k))
            used.push_back(k);
    EXPECT_EQ(used, (std::vector<std::size_t>{0, 15}));
}

TEST(AnswerLayout, ArchivePieceEchoesTheRequestBeforeItsData)
{
    const Frame bytes = pieceBytes();
    const std::optional<ArchivePiece> piece = decodeArchivePiece(bytes);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->status, 6);
    EXPECT_EQ(piece->cell, 2);
    EXPECT_EQ(piece->offset, 4000);
    EXPECT_EQ(piece->count, 4);
    EXPECT_EQ(Frame(piece->data.begin(), piece->data.end()), (Frame{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(encodeArchivePiece(9, *piece), bytes);

    // The largest piece fills a whole 4096-byte answer.
    const Frame record(kLargestPieceInAnswer, 0x5A);
    const Frame largest = encodeArchivePiece(0, {6, 1, 0, kLargestPieceInAnswer, record});
    EXPECT_EQ(largest.size(), 4096u);
    const auto back = decodeArchivePiece(largest);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data.size(), 4079u);
    EXPECT_EQ(back->data.data(), largest.data() + 13);
}

TEST(AnswerLayout, StatusAndMaterialsBlockSitAtBytesSixAndSeven)
{
    EXPECT_EQ(decodeAnswerStatus(answerBytes(0, 0x83, {2})), 2);
    EXPECT_EQ(encodeStatusAnswer(0, cmdSetClock, 2), answerBytes(0, 0x83, {2}));
    EXPECT_EQ(encodeStatusAnswer(4, cmdArchive, 0), answerBytes(4, 0x85, {0}));
    EXPECT_EQ(encodeStatusAnswer(4, cmdArchive, 0).size(), 12u);

    Frame block(3360);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 7);
    Frame fromByte6{0x14};
    fromByte6.insert(fromByte6.end(), block.begin(), block.end());
    const Frame bytes = answerBytes(1, 0x84, fromByte6);
    ASSERT_EQ(bytes.size(), 3372u); // 7 + 3360 bytes, one filler byte, the checksum
    const auto read = decodeMaterialsReadAnswer(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 0x14);
    // The filler comes with the block; the checksum does not.
    ASSERT_EQ(read->block.size(), 3361u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), read->block.begin()));
    EXPECT_EQ(encodeMaterialsReadAnswer(1, 0x14, block), bytes);
}

TEST(RequestLayout, TheInstrumentReadsWhatTheCommandTableGives)
{
    using Kind = ArchiveRequest::Kind;
    // 55 AA 08 00, sequence, 05, 00, 00 / 02, 00 and the piece request for cell 2000, offset 32000, 20 bytes.
    const auto info = decodeArchiveRequest(sealed({0x55, 0xAA, 0, 0, 7, 5, 0, 0}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, Kind::Information);
    const auto end = decodeArchiveRequest(sealed({0x55, 0xAA, 0, 0, 7, 5, 2, 0}));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, Kind::End);
    const Frame pieceRequest = sealed({0x55, 0xAA, 0, 0, 7, 5, 1, 0xD0, 0x07, 0x00, 0x7D, 0x14, 0x00, 0, 0, 0});
    ASSERT_EQ(pieceRequest.size(), 20u);
    EXPECT_EQ(frame::makeArchivePieceRequest(2000, 32000, 20, 7), pieceRequest);
    const auto piece = decodeArchiveRequest(pieceRequest);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->kind, Kind::Piece);
    EXPECT_EQ(piece->cell, 2000);
    EXPECT_EQ(piece->offset, 32000);
    EXPECT_EQ(piece->count, 20);
    EXPECT_FALSE(decodeArchiveRequest(sealed({0x55, 0xAA, 0, 0, 7, 5, 3, 0})));

    // 31 December 2099, 23:59:59: the date bytes are 99, 12, 31.
    const auto clock = decodeClockRequest(sealed({0x55, 0xAA, 0, 0, 0, 3, 99, 12, 31, 23, 59, 59, 0, 0, 0, 0}));
    ASSERT_TRUE(clock);
    EXPECT_EQ((std::vector<int>{clock->year, clock->month, clock->day, clock->hour, clock->minute, clock->second}),
              (std::vector<int>{2099, 12, 31, 23, 59, 59}));

    const auto read = decodeMaterialsRequest(sealed({0x55, 0xAA, 0, 0, 0, 4, 0, 0}));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->write);
    // Length field 0x05A0, whole frame 1444 bytes, the block in bytes 7..1439.
    Frame write{0x55, 0xAA, 0, 0, 0, 4, 1};
    write.resize(1440, 0x33);
    write[7] = 0x11, write[1439] = 0x22;
    const Frame sealedWrite = sealed(write);
    ASSERT_EQ(sealedWrite.size(), 1444u);
    ASSERT_EQ((Frame{sealedWrite[2], sealedWrite[3]}), (Frame{0xA0, 0x05}));
    const auto written = decodeMaterialsRequest(sealedWrite);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->write);
    ASSERT_EQ(written->block.size(), 1433u);
    EXPECT_EQ(written->block.front(), 0x11);
    EXPECT_EQ(written->block.back(), 0x22);
    EXPECT_FALSE(decodeMaterialsRequest(sealed({0x55, 0xAA, 0, 0, 0, 4, 2, 0})));

    // 55 AA 0C 00, sequence, 02, start pixel in three bytes, 00 00 00.
    EXPECT_EQ(decodeScreenImageRequest(sealed({0x55, 0xAA, 0, 0, 0, 2, 0x56, 0x34, 0x12, 0, 0, 0})), 0x123456u);

    const auto header = decodeFrameHeader(frame::makeIdentifyRequest(0x42));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sequence, 0x42);
    EXPECT_EQ(header->command, cmdIdentify);
    EXPECT_EQ(header->parameter, 0);
}

// Every decoder refuses a frame whose fields reach past its content, whether the span ends early
// or the length field stops in front of them (the bytes behind it being the checksum).
struct ShortCase {
    const char* name;
    Frame frame;
    std::function<bool(Bytes)> decodes;
};

void PrintTo(const ShortCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShortFrames : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortFrames, GiveNoResult)
{
    const ShortCase& c = GetParam();
    EXPECT_FALSE(c.decodes(c.frame)) << c.name;
}

namespace {

template <auto Decoder>
std::function<bool(Bytes)> decodes()
{
    return [](Bytes f) { return Decoder(f).has_value(); };
}

// The frame with its length field lowered by one word, the checksum stamped again over what is left.
Frame shortened(const Frame& f)
{
    Frame content(f.begin(), f.end() - 8);
    return sealed(content);
}

Frame cut(Frame f, std::size_t size)
{
    f.resize(size);
    return f;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortFrames,
    ::testing::Values(
        ShortCase{"empty", {}, decodes<decodeFrameHeader>()},
        ShortCase{"header without a checksum", {0xAA, 0x55, 8, 0, 1, 0x81, 0}, decodes<decodeFrameHeader>()},
        ShortCase{"identify of length 8", answerBytes(0, 0x81, {0, 1}), decodes<decodeIdentifyAnswer>()},
        ShortCase{"identify cut in its checksum", cut(answerBytes(0, 0x81, {0, 1, 2, 3}), 13),
                  decodes<decodeIdentifyAnswer>()},
        ShortCase{"information one word short", shortened(informationBytes()), decodes<decodeArchiveInformation>()},
        ShortCase{"information cut before its checksum", cut(informationBytes(), 268),
                  decodes<decodeArchiveInformation>()},
        ShortCase{"piece data past the length field", shortened(pieceBytes()), decodes<decodeArchivePiece>()},
        ShortCase{"piece count above the data", answerBytes(0, 0x85, {6, 1, 0, 0, 0, 8, 0, 1, 2, 3, 4}),
                  decodes<decodeArchivePiece>()},
        ShortCase{"piece without its echo", answerBytes(0, 0x85, {6, 1, 0, 0, 0}), decodes<decodeArchivePiece>()},
        ShortCase{"piece request without its count", sealed({0x55, 0xAA, 0, 0, 0, 5, 1, 1, 0, 0, 0, 4}),
                  decodes<decodeArchiveRequest>()},
        ShortCase{"clock request of length 12", sealed({0x55, 0xAA, 0, 0, 0, 3, 99, 12, 31, 23, 59, 59}),
                  decodes<decodeClockRequest>()},
        ShortCase{"screen request cut", cut(frame::makeScreenImageRequest(5), 8), decodes<decodeScreenImageRequest>()},
        ShortCase{"status of a length field of 4",
                  {0xAA, 0x55, 4, 0, 0, 0x83, 0, 0, 1, 2, 3, 4},
                  decodes<decodeAnswerStatus>()}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(StatusCodes, ClockAcceptsLowBitsZeroTwoAndThree)
{
    for (unsigned s = 0; s < 256; ++s) {
        const unsigned low = s & 7;
        EXPECT_EQ(clockStatusAccepted(std::uint8_t(s)), low == 0 || low == 2 || low == 3) << s;
    }
}

TEST(StatusCodes, MaterialsReadTestsTheLowNibbleAndWriteTheWholeByte)
{
    for (unsigned s = 0; s < 256; ++s)
        EXPECT_EQ(materialsStatusAccepted(std::uint8_t(s)), (s & 0x0F) <= 4) << s;

    struct Case {
        std::uint8_t status;
        MaterialsWriteStatus expected;
    };
    using W = MaterialsWriteStatus;
    for (const Case c : {Case{1, W::Written}, Case{3, W::Refused}, Case{0, W::TryAgain}, Case{2, W::TryAgain},
                         Case{4, W::TryAgain}, Case{0x11, W::TryAgain}, Case{0x13, W::TryAgain}})
        EXPECT_EQ(materialsWriteStatus(c.status), c.expected) << int(c.status);
}
