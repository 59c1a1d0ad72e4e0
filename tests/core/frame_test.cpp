/*
 * Tests the framing layer: the bytes each request builder writes, responses built by makeResponse
 * against hand-made ones, the order in which validateResponse reports a bad answer, and how
 * FrameAssembler gathers frames from chunks and splits a stream. Requests begin 0x55 0xAA and
 * responses 0xAA 0x55. The little-endian length at bytes 2–3 counts every byte before the four
 * trailing checksum bytes. The validation cases start from one good identify answer, and helpers
 * change one property of it per case.
 */
#include "core/protocol/Frame.h"

#include "ReferenceChecksum.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ultrik2;
using Frame = std::vector<std::uint8_t>;

namespace {

// A response put together byte by byte, checksum from the reference computation.
Frame handResponse(std::uint8_t sequence, std::uint8_t commandEcho, std::vector<std::uint8_t> fromByte6)
{
    // Bytes 2–3 stay zero until the padded size is known, because the length field must count the
    // padding.
    Frame f{0xAA, 0x55, 0, 0, sequence, commandEcho};
    f.insert(f.end(), fromByte6.begin(), fromByte6.end());
    // Pads to whole 32-bit words, at least two of them. Payload {0,1,123,0} gives 10 bytes, padded
    // to 12. Payload {0} gives 7 bytes, padded to 8.
    while (f.size() % 4 != 0 || f.size() < 8)
        f.push_back(0);
    f[2] = static_cast<std::uint8_t>(f.size());
    f[3] = static_cast<std::uint8_t>(f.size() >> 8);
    // The checksum covers only the words before it and is appended little-endian, so the 12-byte
    // example ends as a 16-byte frame.
    const std::uint32_t c = reference::checksum32(f.data(), f.size() / 4);
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    return f;
}

// Wraps the vector's data pointer and size, so the vector must stay alive while the result is
// used.
Bytes view(const Frame& f)
{
    return {f.data(), f.size()};
}

} // namespace

TEST(FrameRequest, IdentifyRequestBytesForSequenceZeroAndOne)
{
    // Length 8, sequence 0, command 0x01, two zero bytes, then the four checksum bytes.
    const Frame seq0{0x55, 0xAA, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x2A, 0x5C, 0x06};
    EXPECT_EQ(frame::makeIdentifyRequest(0), seq0);

    Frame seq1 = seq0;
    seq1[4] = 1;
    // Only the sequence byte and the checksum change between sequence 0 and sequence 1.
    seq1[8] = 0xB2, seq1[9] = 0x37, seq1[10] = 0x9D, seq1[11] = 0x02;
    EXPECT_EQ(frame::makeIdentifyRequest(1), seq1);

    // Stamping a prepared frame in place gives the same bytes.
    Frame prepared = seq0;
    // Rewriting the sequence and checksum of an existing buffer must give the same bytes as
    // building a new request.
    ASSERT_TRUE(frame::stampRequest(prepared, prepared.size(), 1));
    EXPECT_EQ(prepared, seq1);
}

TEST(FrameRequest, StampRefusesSizesOutsideTheFrame)
{
    Frame f = frame::makeIdentifyRequest(0);
    const Frame before = f;
    // Cases: 0 and 8 are too small, 10 is not a multiple of 4, 16 is larger than the 12-byte
    // buffer, and 4100 is above the limit. Each refusal must leave the buffer untouched.
    for (const std::size_t total :
         {std::size_t{0}, std::size_t{8}, std::size_t{10}, std::size_t{16}, std::size_t{4100}}) {
        EXPECT_FALSE(frame::stampRequest(f, total, 7)) << total;
        EXPECT_EQ(f, before) << total;
    }
    Frame big(4100, 0);
    EXPECT_FALSE(frame::stampRequest(big, 4100, 0));
    // The same 4100-byte buffer is accepted with a total of 4096, which shows the limit comes from
    // the total, not from the buffer size.
    EXPECT_TRUE(frame::stampRequest(big, 4096, 0));
}

TEST(FrameRequest, CommandTableLayouts)
{
    const Frame clock = frame::makeClockRequest({2099, 12, 31, 23, 59, 59}, 9);
    ASSERT_EQ(clock.size(), 20u);
    EXPECT_EQ(clock[2], 16);
    EXPECT_EQ(clock[4], 9);
    EXPECT_EQ(clock[5], 3);
    // The year is stored as its last two digits (2099 becomes 99). The padding fills the frame to
    // 16 bytes before the checksum.
    EXPECT_EQ(Frame(clock.begin() + 6, clock.begin() + 16), (Frame{99, 12, 31, 23, 59, 59, 0, 0, 0, 0}));
    // Running the reference checksum over all five words, the appended checksum included, must
    // give zero.
    EXPECT_EQ(reference::checksum32(clock.data(), 5), 0u);

    Frame block(frame::kMaterialsBlockSize, 0x5A);
    const Frame write = frame::makeMaterialsWriteRequest(block);
    // The length field 0x05A0 = 1440 plus four checksum bytes gives 1444. Byte 6 holds 1, and the
    // block fills bytes 7 through 1439.
    ASSERT_EQ(write.size(), 1444u);
    EXPECT_EQ(write[2], 0xA0);
    EXPECT_EQ(write[3], 0x05);
    EXPECT_EQ(write[5], 4);
    EXPECT_EQ(write[6], 1);
    EXPECT_EQ(write[7], 0x5A);
    EXPECT_EQ(write[1439], 0x5A);
    EXPECT_EQ(reference::checksum32(write.data(), write.size() / 4), 0u);

    // Each 16-bit argument is written little-endian at bytes 6, 8 and 10. The checksum bytes are
    // copied from the built frame and then checked separately.
    const Frame piece = frame::makeArchivePieceRequest(0x0102, 0x0304, 0x0506);
    EXPECT_EQ(piece, (Frame{0x55, 0xAA, 16, 0, 0, 5, 1,         2,         1,         4,
                            3,    6,    5,  0, 0, 0, piece[16], piece[17], piece[18], piece[19]}));
    EXPECT_EQ(reference::checksum32(piece.data(), 5), 0u);

    const Frame screen = frame::makeScreenImageRequest(0x123456);
    // The pixel start goes into three little-endian bytes: 0x123456 becomes 56 34 12.
    EXPECT_EQ(Frame(screen.begin(), screen.begin() + 12), (Frame{0x55, 0xAA, 12, 0, 0, 2, 0x56, 0x34, 0x12, 0, 0, 0}));
}

TEST(FrameResponse, BuiltResponseMatchesHandMadeBytes)
{
    // Identify answer: status 0, model 1, serial 123.
    EXPECT_EQ(frame::makeResponse(7, cmdIdentify, 0, Frame{1, 123, 0}), handResponse(7, 0x81, {0, 1, 123, 0}));
    // Archive end answer: nothing but the command echo, padded to the smallest frame.
    EXPECT_EQ(frame::makeResponse(0, cmdArchive, 0, {}), handResponse(0, 0x85, {0}));
    // An empty payload still gets the status byte, giving 7 bytes. These are padded to 8, and the
    // checksum makes 12.
    EXPECT_EQ(frame::makeResponse(0, cmdArchive, 0, {}).size(), 12u);
}

// One delivery with the sequence and command it is checked against, and the first failure
// expected.
struct ValidationCase {
    const char* name;
    Frame delivery;
    std::uint8_t sequence;
    std::uint8_t command;
    ResponseCheck expected;
};

class ValidateResponse : public ::testing::TestWithParam<ValidationCase> {};

// Each case breaks one property; the expected result shows which check is applied first.
TEST_P(ValidateResponse, ReportsTheFirstFailingTest)
{
    const ValidationCase& c = GetParam();
    EXPECT_EQ(validateResponse(view(c.delivery), c.sequence, c.command), c.expected) << c.name;
}

namespace {

Frame withLength(Frame f, std::uint16_t length)
{
    f[2] = static_cast<std::uint8_t>(length);
    f[3] = static_cast<std::uint8_t>(length >> 8);
    return f;
}

Frame flipped(Frame f, std::size_t index)
{
    f[index] ^= 0x01;
    return f;
}

Frame truncated(Frame f, std::size_t size)
{
    f.resize(size);
    return f;
}

// A frame of length field 6 whose checksum over its two words (bytes 0..7) is right.
Frame lengthSixWithGoodChecksum()
{
    // Announces 6 bytes but carries 8 with a valid checksum. This proves the length is checked
    // before the checksum.
    Frame f{0xAA, 0x55, 0x06, 0x00, 5, 0x81, 0, 1};
    const std::uint32_t c = reference::checksum32(f.data(), 2);
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
    return f;
}

// A 16-byte identify answer with sequence 5; each case below is built from it.
const Frame kIdentifyOk = handResponse(5, 0x81, {0, 1, 123, 0});

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateResponse,
    ::testing::Values(
        ValidationCase{"valid", kIdentifyOk, 5, cmdIdentify, ResponseCheck::Valid},
        ValidationCase{"nothing arrived", {}, 5, cmdIdentify, ResponseCheck::NoDelivery},
        ValidationCase{"request sync",
                       [] {
                           // Request sync on a response, with everything else valid.
                           Frame f = kIdentifyOk;
                           f[0] = 0x55, f[1] = 0xAA;
                           return f;
                       }(),
                       5, cmdIdentify, ResponseCheck::BadSync},
        ValidationCase{"one byte", {0xAA}, 5, cmdIdentify, ResponseCheck::BadSync},
        ValidationCase{"length 6 with right checksum", lengthSixWithGoodChecksum(), 5, cmdIdentify,
                       ResponseCheck::BadLength},
        ValidationCase{"short delivery", truncated(kIdentifyOk, 12), 5, cmdIdentify, ResponseCheck::BadLength},
        ValidationCase{"length beyond 4096", withLength(kIdentifyOk, 4096), 5, cmdIdentify, ResponseCheck::BadLength},
        ValidationCase{
            "header cut after length", {0xAA, 0x55, 0x00, 0x00}, 5, cmdIdentify, ResponseCheck::WrongSequence},
        ValidationCase{"repeated sequence", kIdentifyOk, 6, cmdIdentify, ResponseCheck::WrongSequence},
        ValidationCase{"wrong command echo", kIdentifyOk, 5, cmdSetClock, ResponseCheck::WrongCommand},
        ValidationCase{"request command not echoed with 0x80", handResponse(5, 0x01, {0, 1, 123, 0}), 5, cmdIdentify,
                       ResponseCheck::WrongCommand},
        ValidationCase{"identify status 1 with right checksum", handResponse(5, 0x81, {1, 1, 123, 0}), 5, cmdIdentify,
                       ResponseCheck::IdentifyStatus},
        ValidationCase{"clock status 1 passes the tests", handResponse(5, 0x83, {1}), 5, cmdSetClock,
                       ResponseCheck::Valid},
        ValidationCase{"bad checksum", flipped(kIdentifyOk, 9), 5, cmdIdentify, ResponseCheck::BadChecksum},
        ValidationCase{"trailing bytes beyond the frame",
                       [] {
                           // Bytes after the announced frame are ignored, so the delivery is still
                           // valid.
                           Frame f = kIdentifyOk;
                           f.push_back(0xEE);
                           return f;
                       }(),
                       5, cmdIdentify, ResponseCheck::Valid}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character is replaced.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(FrameAssembler, CollectsAFrameFromChunksOfAnySize)
{
    // Header 6, status 1 and payload 3989 make 3996 bytes; with the checksum that is 4000.
    const Frame response = frame::makeResponse(3, cmdArchive, 6, Frame(3989, 0x11));
    ASSERT_EQ(response.size(), 4000u);
    // Chunks of 3 leave a final chunk of 1. Every feed before the last must report NeedMore.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{4000}}) {
        FrameAssembler a(frame::Direction::Response);
        FrameAssembler::State s = FrameAssembler::State::NeedMore;
        std::size_t fed = 0;
        while (fed < response.size()) {
            EXPECT_EQ(s, FrameAssembler::State::NeedMore) << chunk;
            const std::size_t n = std::min(chunk, response.size() - fed);
            s = a.feed(Bytes(response.data() + fed, n));
            fed += n;
        }
        ASSERT_EQ(s, FrameAssembler::State::Complete) << chunk;
        EXPECT_EQ(a.expectedSize(), 4000u);
        EXPECT_TRUE(std::equal(a.frame().begin(), a.frame().end(), response.begin(), response.end()));
    }
}

TEST(FrameAssembler, RefusesWrongSyncAndOversizeAndSplitsAStream)
{
    using State = FrameAssembler::State;
    const Frame request = frame::makeIdentifyRequest(0);

    FrameAssembler responses(frame::Direction::Response);
    // A response assembler rejects the request sync at the first byte, and keeps the refusal for
    // later bytes.
    EXPECT_EQ(responses.feed(Bytes(request.data(), 1)), State::BadSync);
    EXPECT_EQ(responses.feed(Bytes(request.data() + 1, 1)), State::BadSync); // stays refused

    FrameAssembler second(frame::Direction::Response);
    EXPECT_EQ(second.feed(Frame{0xAA, 0x00}), State::BadSync);

    FrameAssembler big(frame::Direction::Response);
    // A length of 0x1000 (4096) plus the checksum makes 4100 bytes, so it is refused before any
    // payload arrives.
    EXPECT_EQ(big.feed(Frame{0xAA, 0x55, 0x00, 0x10}), State::Oversize); // 4096 + 4 bytes announced
    FrameAssembler largest(frame::Direction::Response);
    // A length of 0x0FFC (4092) plus 4 gives the largest accepted total, 4096.
    EXPECT_EQ(largest.feed(Frame{0xAA, 0x55, 0xFC, 0x0F}), State::NeedMore); // 4092 + 4 is allowed
    EXPECT_EQ(largest.expectedSize(), 4096u);

    // Two requests and half of a third in one read, as the emulator sees them.
    Frame stream = request;
    const Frame clock = frame::makeClockRequest({2024, 1, 2, 3, 4, 5}, 1);
    stream.insert(stream.end(), clock.begin(), clock.end());
    // Identify (12 bytes), clock (20 bytes), and the first 6 bytes of another identify.
    stream.insert(stream.end(), request.begin(), request.begin() + 6);
    FrameAssembler requests(frame::Direction::Request);
    // One feed can hold several frames. It reports the first one, and the rest stay buffered.
    ASSERT_EQ(requests.feed(stream), State::Complete);
    EXPECT_EQ(Frame(requests.frame().begin(), requests.frame().end()), request);
    // takeFrame drops the current frame and moves to the next buffered one if it is complete.
    ASSERT_EQ(requests.takeFrame(), State::Complete);
    EXPECT_EQ(Frame(requests.frame().begin(), requests.frame().end()), clock);
    EXPECT_EQ(requests.takeFrame(), State::NeedMore);
    // The 6 buffered bytes and these 6 together complete the third frame.
    EXPECT_EQ(requests.feed(Bytes(request.data() + 6, 6)), State::Complete);
    EXPECT_EQ(Frame(requests.frame().begin(), requests.frame().end()), request);
}
