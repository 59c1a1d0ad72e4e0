/*
 * Builds, stamps and checks instrument frames, and reassembles answers from the byte stream. A
 * frame is two direction-specific sync bytes, a little-endian length field counting the bytes
 * before the checksum, a sequence byte, a command byte and arguments, closed by a 32-bit checksum;
 * makeFrame lays this out for every builder. stampRequest restamps a prepared frame with the
 * current sequence before sending, and on receipt FrameAssembler cuts frames from read chunks for
 * validateResponse to test.
 */
#include "core/protocol/Frame.h"

#include "core/common/Checksum.h"

#include <algorithm>
#include <array>

namespace ultrik2 {
namespace frame {

// Writes the checksum of every 4-byte word before the checksum field; sizes that are not whole
// words, leave no room for content or overrun the buffer are refused.
bool stampChecksum(MutableBytes frame, std::size_t totalSize) noexcept
{
    if (totalSize % 4 != 0 || totalSize < 2 * kChecksumSize || totalSize > frame.size())
        return false;
    const std::size_t words = totalSize / 4 - 1;
    storeLE<std::uint32_t>(frame.data() + totalSize - kChecksumSize, checksum32(frame, words));
    return true;
}

bool stampRequest(MutableBytes frame, std::size_t totalSize, std::uint8_t sequence) noexcept
{
    // The sequence byte is written before the checksum so that the checksum covers it.
    if (totalSize > kMaxFrameSize || totalSize < kMinLengthField + kChecksumSize || totalSize > frame.size())
        return false;
    frame[kOffsetSequence] = sequence;
    return stampChecksum(frame, totalSize);
}

bool checksumHolds(Bytes frame) noexcept
{
    // Intact means the checksum over all words, stored checksum included, is zero; an empty frame
    // or one that is not whole words never holds.
    return frame.size() % 4 == 0 && !frame.empty() && checksum32(frame, frame.size() / 4) == 0;
}

namespace {

std::vector<std::uint8_t> makeFrame(Direction direction, std::uint8_t sequence, std::uint8_t command, Bytes fromByte6)
{
    // The vector starts zeroed, so bytes between the arguments and the length lengthFieldFor gives
    // stay zero.
    const std::size_t length = lengthFieldFor(kOffsetParameter + fromByte6.size());
    std::vector<std::uint8_t> out(length + kChecksumSize, 0);
    out[0] = sync1(direction);
    out[1] = sync2(direction);
    storeLE<std::uint16_t>(out.data() + kOffsetLength, static_cast<std::uint16_t>(length));
    out[kOffsetSequence] = sequence;
    out[kOffsetCommand] = command;
    std::copy(fromByte6.begin(), fromByte6.end(), out.begin() + kOffsetParameter);
    stampChecksum(out, out.size());
    return out;
}

template <std::size_t N>
std::vector<std::uint8_t> requestOf(std::uint8_t command, const std::array<std::uint8_t, N>& args,
                                    std::uint8_t sequence)
{
    return makeRequest(command, Bytes(args.data(), args.size()), sequence);
}

} // namespace

std::vector<std::uint8_t> makeRequest(std::uint8_t command, Bytes arguments, std::uint8_t sequence)
{
    return makeFrame(Direction::Request, sequence, command, arguments);
}

std::vector<std::uint8_t> makeResponse(std::uint8_t sequence, std::uint8_t command, std::uint8_t status, Bytes payload)
{
    std::vector<std::uint8_t> fromByte6;
    fromByte6.reserve(1 + payload.size());
    fromByte6.push_back(status);
    fromByte6.insert(fromByte6.end(), payload.begin(), payload.end());
    // The command echo is the request command plus kResponseCommandFlag in byte arithmetic, as
    // validateResponse expects; the status byte leads the content.
    return makeFrame(Direction::Response, sequence, static_cast<std::uint8_t>(kResponseCommandFlag + command),
                     fromByte6);
}

std::vector<std::uint8_t> resealed(Bytes frame, std::size_t contentBytes)
{
    // An empty vector when the frame is shorter than the new length; otherwise the frame is cut to
    // it and gets a new length field and checksum.
    const std::size_t length = lengthFieldFor(contentBytes);
    if (frame.size() < length)
        return {};
    std::vector<std::uint8_t> out(frame.begin(), frame.begin() + std::ptrdiff_t(length));
    out.resize(length + kChecksumSize, 0);
    storeLE<std::uint16_t>(out.data() + kOffsetLength, static_cast<std::uint16_t>(length));
    stampChecksum(out, out.size());
    return out;
}

std::vector<std::uint8_t> makeIdentifyRequest(std::uint8_t sequence)
{
    return requestOf(cmdIdentify, std::array<std::uint8_t, 2>{0, 0}, sequence);
}

std::vector<std::uint8_t> makeClockRequest(const ClockFields& t, std::uint8_t sequence)
{
    // The year goes as its offset from 2000 in one byte; the last four argument bytes stay zero.
    const std::array<std::uint8_t, 10> args{static_cast<std::uint8_t>((t.year - 2000) & 0xFF),
                                            static_cast<std::uint8_t>(t.month),
                                            static_cast<std::uint8_t>(t.day),
                                            static_cast<std::uint8_t>(t.hour),
                                            static_cast<std::uint8_t>(t.minute),
                                            static_cast<std::uint8_t>(t.second),
                                            0,
                                            0,
                                            0,
                                            0};
    return requestOf(cmdSetClock, args, sequence);
}

std::vector<std::uint8_t> makeMaterialsReadRequest(std::uint8_t sequence)
{
    return requestOf(cmdMaterials, std::array<std::uint8_t, 2>{kMaterialsRead, 0}, sequence);
}

std::vector<std::uint8_t> makeMaterialsWriteRequest(Bytes block, std::uint8_t sequence)
{
    std::vector<std::uint8_t> args(1 + kMaterialsBlockSize, 0);
    args[0] = kMaterialsWrite;
    // A shorter block leaves the rest zero; bytes beyond kMaterialsBlockSize are not sent.
    std::copy_n(block.begin(), std::min(block.size(), kMaterialsBlockSize), args.begin() + 1);
    return makeRequest(cmdMaterials, args, sequence);
}

std::vector<std::uint8_t> makeArchiveInformationRequest(std::uint8_t sequence)
{
    return requestOf(cmdArchive, std::array<std::uint8_t, 2>{kArchiveInformation, 0}, sequence);
}

std::vector<std::uint8_t> makeArchivePieceRequest(std::uint16_t cell, std::uint16_t offset, std::uint16_t count,
                                                  std::uint8_t sequence)
{
    std::array<std::uint8_t, 10> args{};
    args[0] = kArchivePiece;
    // Cell, offset and count go little-endian at argument bytes 1, 3 and 5; the rest stay zero.
    storeLE<std::uint16_t>(args.data() + 1, cell);
    storeLE<std::uint16_t>(args.data() + 3, offset);
    storeLE<std::uint16_t>(args.data() + 5, count);
    return requestOf(cmdArchive, args, sequence);
}

std::vector<std::uint8_t> makeArchiveEndRequest(std::uint8_t sequence)
{
    return requestOf(cmdArchive, std::array<std::uint8_t, 2>{kArchiveEnd, 0}, sequence);
}

std::vector<std::uint8_t> makeScreenImageRequest(std::uint32_t startPixel, std::uint8_t sequence)
{
    std::array<std::uint8_t, 6> args{};
    storeLE24(args.data(), startPixel);
    return requestOf(cmdScreenImage, args, sequence);
}

} // namespace frame

// The first failing test is returned, so WrongSequence and WrongCommand come before the checksum
// is looked at; DeviceLink's stale-answer check tests the checksum itself.
ResponseCheck validateResponse(Bytes delivery, std::uint8_t sequence, std::uint8_t command) noexcept
{
    using namespace frame;
    if (delivery.empty())
        return ResponseCheck::NoDelivery;
    if (delivery.size() < 2 || delivery[0] != kResponseSync1 || delivery[1] != kResponseSync2)
        return ResponseCheck::BadSync;
    const auto length = readLE<std::uint16_t>(delivery, kOffsetLength);
    // The declared frame must be whole words, fit kMaxFrameSize and lie within the delivery; later
    // tests ignore bytes after it.
    if (!length || *length % 4 != 0 || *length + kChecksumSize > kMaxFrameSize
        || *length + kChecksumSize > delivery.size())
        return ResponseCheck::BadLength;
    if (delivery.size() <= kOffsetSequence || delivery[kOffsetSequence] != sequence)
        return ResponseCheck::WrongSequence;
    if (delivery.size() <= kOffsetCommand
        || delivery[kOffsetCommand] != static_cast<std::uint8_t>(kResponseCommandFlag + command))
        return ResponseCheck::WrongCommand;
    // Only identify answers have their status tested here; other statuses are decoded by the
    // exchanges.
    if (command == cmdIdentify && (delivery.size() <= kOffsetStatus || delivery[kOffsetStatus] != 0))
        return ResponseCheck::IdentifyStatus;
    if (checksum32(delivery, (*length + kChecksumSize) / 4) != 0)
        return ResponseCheck::BadChecksum;
    return ResponseCheck::Valid;
}

const char* toString(ResponseCheck check) noexcept
{
    switch (check) {
    case ResponseCheck::Valid: return "valid";
    case ResponseCheck::NoDelivery: return "no delivery";
    case ResponseCheck::BadSync: return "bad sync bytes";
    case ResponseCheck::BadLength: return "bad length";
    case ResponseCheck::WrongSequence: return "wrong sequence echo";
    case ResponseCheck::WrongCommand: return "wrong command echo";
    case ResponseCheck::IdentifyStatus: return "identify status not 0";
    case ResponseCheck::BadChecksum: return "bad checksum";
    }
    return "?";
}

void FrameAssembler::reset() noexcept
{
    buffer_.clear();
    expected_ = 0;
    state_ = State::NeedMore;
}

FrameAssembler::State FrameAssembler::feed(Bytes chunk)
{
    // Once complete, oversize or out of sync, no chunk is taken until takeFrame, skipToSync or
    // reset moves the state on.
    if (state_ != State::NeedMore)
        return state_;
    buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
    return evaluate();
}

FrameAssembler::State FrameAssembler::evaluate()
{
    using namespace frame;
    // Each sync byte is tested as soon as it arrives, so a wrong first byte is caught after one
    // byte.
    if (buffer_.size() >= 1 && buffer_[0] != sync1(direction_))
        return state_ = State::BadSync;
    if (buffer_.size() >= 2 && buffer_[1] != sync2(direction_))
        return state_ = State::BadSync;
    if (buffer_.size() < kHeaderSize)
        return state_ = State::NeedMore;
    // Example: a length field of 24 means the frame ends 24 bytes plus the checksum in; extra
    // buffered bytes stay for takeFrame.
    expected_ = std::size_t(loadLE<std::uint16_t>(buffer_.data() + kOffsetLength)) + kChecksumSize;
    if (expected_ > kMaxFrameSize)
        return state_ = State::Oversize;
    return state_ = buffer_.size() >= expected_ ? State::Complete : State::NeedMore;
}

Bytes FrameAssembler::frame() const noexcept
{
    if (state_ != State::Complete)
        return {};
    return {buffer_.data(), expected_};
}

FrameAssembler::State FrameAssembler::takeFrame()
{
    if (state_ != State::Complete)
        return state_;
    // What followed the frame is evaluated at once and may already be another complete frame or a
    // bad sync.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(expected_));
    expected_ = 0;
    state_ = State::NeedMore;
    if (buffer_.empty())
        return state_;
    return evaluate();
}

FrameAssembler::State FrameAssembler::skipToSync()
{
    if (state_ != State::BadSync)
        return state_;
    // The search starts after the first byte, so each call drops at least one byte even when byte
    // 0 is sync1; with no later sync1 the buffer empties.
    const auto next = std::find(buffer_.begin() + 1, buffer_.end(), frame::sync1(direction_));
    buffer_.erase(buffer_.begin(), next);
    expected_ = 0;
    state_ = State::NeedMore;
    return buffer_.empty() ? state_ : evaluate();
}

} // namespace ultrik2
