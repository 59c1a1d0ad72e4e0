#pragma once
// Byte layout of the instrument's request and response frames. Pure functions over spans:
// every length is checked before a byte is read, nothing throws, nothing is written outside
// the caller's buffer. Shared by the device link and the emulator.

#include "core/common/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ultrik2 {

// Commands of the request frame (byte 5); the answer echoes 0x80 + command.
inline constexpr std::uint8_t cmdIdentify = 1;
inline constexpr std::uint8_t cmdScreenImage = 2;
inline constexpr std::uint8_t cmdSetClock = 3;
inline constexpr std::uint8_t cmdMaterials = 4;
inline constexpr std::uint8_t cmdArchive = 5;
inline constexpr std::uint8_t kResponseCommandFlag = 0x80;

// Cells of the instrument's archive, as its information answer states them.
inline constexpr std::uint16_t kArchiveCapacity = 2000;

namespace frame {

inline constexpr std::uint8_t kRequestSync1 = 0x55;
inline constexpr std::uint8_t kRequestSync2 = 0xAA;
inline constexpr std::uint8_t kResponseSync1 = 0xAA;
inline constexpr std::uint8_t kResponseSync2 = 0x55;

// Field offsets shared by both frame kinds.
inline constexpr std::size_t kOffsetSync = 0;
inline constexpr std::size_t kOffsetLength = 2;
inline constexpr std::size_t kOffsetSequence = 4;
inline constexpr std::size_t kOffsetCommand = 5;
inline constexpr std::size_t kOffsetStatus = 6; // response status, request parameter
inline constexpr std::size_t kOffsetParameter = 6;
inline constexpr std::size_t kOffsetPayload = 7; // response payload, request arguments after the parameter

inline constexpr std::size_t kChecksumSize = 4;
inline constexpr std::size_t kHeaderSize = 4;      // sync pair and length field: enough to know the frame size
inline constexpr std::size_t kMinLengthField = 8;  // smallest length field of any frame
inline constexpr std::size_t kMaxFrameSize = 4096; // whole frame, checksum included

// Length fields and whole sizes of the requests.
inline constexpr std::size_t kIdentifyRequestSize = 12;
inline constexpr std::size_t kClockRequestSize = 20;
inline constexpr std::size_t kMaterialsReadRequestSize = 12;
inline constexpr std::size_t kMaterialsWriteLengthField = 0x05A0;
inline constexpr std::size_t kMaterialsWriteRequestSize = kMaterialsWriteLengthField + kChecksumSize; // 1444
inline constexpr std::size_t kMaterialsBlockOffset = 7;
inline constexpr std::size_t kMaterialsBlockSize = kMaterialsWriteLengthField - kMaterialsBlockOffset; // 1433
inline constexpr std::size_t kArchiveInformationRequestSize = 12;
inline constexpr std::size_t kArchivePieceRequestSize = 20;
inline constexpr std::size_t kArchiveEndRequestSize = 12;
inline constexpr std::size_t kScreenImageRequestSize = 16;

// Sub-commands of cmdMaterials and cmdArchive (request byte 6).
inline constexpr std::uint8_t kMaterialsRead = 0;
inline constexpr std::uint8_t kMaterialsWrite = 1;
inline constexpr std::uint8_t kArchiveInformation = 0;
inline constexpr std::uint8_t kArchivePiece = 1;
inline constexpr std::uint8_t kArchiveEnd = 2;

enum class Direction : std::uint8_t { Request, Response };

constexpr std::uint8_t sync1(Direction d)
{
    return d == Direction::Request ? kRequestSync1 : kResponseSync1;
}
constexpr std::uint8_t sync2(Direction d)
{
    return d == Direction::Request ? kRequestSync2 : kResponseSync2;
}

// Frame size for a content of `bytes` bytes in front of the checksum: whole words, at least 8.
constexpr std::size_t lengthFieldFor(std::size_t bytes)
{
    const std::size_t rounded = (bytes + 3) / 4 * 4;
    return rounded < kMinLengthField ? kMinLengthField : rounded;
}

// Writes checksum32 over the totalSize / 4 - 1 words in front of the last four bytes into them.
// Refuses (false, nothing written) unless totalSize is a whole number of words, at least 8,
// and lies inside `frame`.
bool stampChecksum(MutableBytes frame, std::size_t totalSize) noexcept;

// Prepares a request for sending: the sequence byte goes to byte 4, then the checksum is stamped.
// totalSize is the whole request, checksum included; refused like stampChecksum and when it
// exceeds 4096 bytes.
bool stampRequest(MutableBytes frame, std::size_t totalSize, std::uint8_t sequence) noexcept;

// True when the checksum32 over all words of the frame is 0 (a frame with its checksum appended).
bool checksumHolds(Bytes frame) noexcept;

// A request: sync 55 AA, length, sequence, command, then `arguments` from byte 6 (the parameter
// byte first), zero-padded to whole words (length field at least 8), checksum stamped.
std::vector<std::uint8_t> makeRequest(std::uint8_t command, Bytes arguments, std::uint8_t sequence = 0);

// A response: sync AA 55, length, sequence echo, 0x80 + command, status, `payload` from byte 7,
// zero-padded to whole words (length field at least 8), checksum stamped.
std::vector<std::uint8_t> makeResponse(std::uint8_t sequence, std::uint8_t command, std::uint8_t status, Bytes payload);

// The frame cut to its first `contentBytes` bytes in front of the checksum (at least 8, a whole
// number of words), with its length field and checksum made again: a well-formed frame too short
// for the fields it should carry. Empty when `frame` holds fewer bytes.
std::vector<std::uint8_t> resealed(Bytes frame, std::size_t contentBytes);

// The requests of the command table, sequence byte 0 unless given.
std::vector<std::uint8_t> makeIdentifyRequest(std::uint8_t sequence = 0);
struct ClockFields {
    int year = 2000; // full year; the frame carries year - 2000 modulo 256
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::vector<std::uint8_t> makeClockRequest(const ClockFields& time, std::uint8_t sequence = 0);
std::vector<std::uint8_t> makeMaterialsReadRequest(std::uint8_t sequence = 0);
// `block` is the material-parameter block; a shorter block is zero-padded, a longer one cut.
std::vector<std::uint8_t> makeMaterialsWriteRequest(Bytes block, std::uint8_t sequence = 0);
std::vector<std::uint8_t> makeArchiveInformationRequest(std::uint8_t sequence = 0);
std::vector<std::uint8_t> makeArchivePieceRequest(std::uint16_t cell, std::uint16_t offset, std::uint16_t count,
                                                  std::uint8_t sequence = 0);
std::vector<std::uint8_t> makeArchiveEndRequest(std::uint8_t sequence = 0);
std::vector<std::uint8_t> makeScreenImageRequest(std::uint32_t startPixel, std::uint8_t sequence = 0);

} // namespace frame

// Which test a response failed, in the order they are made.
enum class ResponseCheck : std::uint8_t {
    Valid,
    NoDelivery,     // 1: nothing arrived during the wait
    BadSync,        // 2: bytes 0-1 are not AA 55
    BadLength,      // 3: length not a multiple of 4, above 4096 with its checksum, or beyond the delivery
    WrongSequence,  // 4: byte 4 differs from the request's sequence byte
    WrongCommand,   // 5: byte 5 differs from 0x80 + the request's command
    IdentifyStatus, // 6: identify answer with a status other than 0
    BadChecksum,    // 7: checksum32 over the frame and its checksum is not 0
};

// The seven tests of a response delivery. An empty delivery means nothing arrived. A header
// byte that lies outside the delivery fails the test that reads it.
ResponseCheck validateResponse(Bytes delivery, std::uint8_t sequence, std::uint8_t command) noexcept;

const char* toString(ResponseCheck check) noexcept;

// Collects bytes read in pieces into one frame. The size is known once the sync pair and the
// length field are in: L + 4 bytes. Works for requests (55 AA) and responses (AA 55).
class FrameAssembler {
public:
    enum class State : std::uint8_t {
        NeedMore, // no complete frame yet
        Complete, // frame() holds the L + 4 bytes of one frame (extra bytes stay in buffered())
        BadSync,  // bytes 0-1 are not the sync pair of this direction: the size cannot be known
        Oversize, // the length field announces more than 4096 bytes: such a delivery is dropped
    };

    explicit FrameAssembler(frame::Direction direction)
        : direction_(direction)
    {
    }

    void reset() noexcept;
    // Appends a chunk and reports the state. After Complete, BadSync or Oversize further bytes
    // are not taken until reset() or takeFrame().
    State feed(Bytes chunk);
    State state() const noexcept { return state_; }
    // The complete frame (empty unless Complete).
    Bytes frame() const noexcept;
    // Everything collected so far.
    Bytes buffered() const noexcept { return {buffer_.data(), buffer_.size()}; }
    // L + 4 once the header is in, else 0.
    std::size_t expectedSize() const noexcept { return expected_; }
    // Removes the complete frame and goes on with the bytes that followed it (a stream of frames).
    State takeFrame();
    // After BadSync: drops the bytes before the next sync 1 byte of this direction (the rest of a
    // frame whose start was missed) and goes on with what follows.
    State skipToSync();

private:
    State evaluate();

    frame::Direction direction_;
    std::vector<std::uint8_t> buffer_;
    std::size_t expected_ = 0;
    State state_ = State::NeedMore;
};

} // namespace ultrik2
