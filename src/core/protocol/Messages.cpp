/*
 * Encodes and decodes the fields of each request and answer at fixed byte offsets counted from the
 * frame's start. Every decoder first cuts the frame to frameContent, the bytes that both the span
 * and the length field cover ahead of the checksum. It then tests that content's size against the
 * farthest offset it reads, so an oversized length field or a short span gives no result rather
 * than a read past the end. Most encoders go through frame::makeResponse; the two archive answers,
 * whose fields sit at fixed offsets rather than forming one payload, go through buildResponse.
 * Decoded Bytes fields point into the caller's span and live only as long as it does.
 */
#include "core/protocol/Messages.h"

#include <algorithm>

namespace ultrik2 {

namespace {

// Reads two little-endian bytes with no bounds test of its own: each caller has already checked
// that offset + 2 lies inside the span.
std::uint16_t load16(Bytes content, std::size_t offset) noexcept
{
    return loadLE<std::uint16_t>(content.data() + offset);
}

// A response of the given command whose bytes from 6 on are written by `fill` into a frame sized
// for `fromByte6` bytes: one allocation, however large the answer.
template <typename Fill>
std::vector<std::uint8_t> buildResponse(std::uint8_t sequence, std::uint8_t command, std::size_t fromByte6, Fill fill)
{
    using namespace frame;
    // The content runs from byte 0 to the last field, so 6 + fromByte6 is rounded up to whole
    // words. For the information answer, 262 bytes give 268, so the length field is 268 and the
    // frame 272 bytes.
    const std::size_t length = lengthFieldFor(kOffsetStatus + fromByte6);
    // Zero-filled so that the word padding, and any byte that fill leaves unwritten, is 0 before
    // the checksum is stamped.
    std::vector<std::uint8_t> out(length + kChecksumSize, 0);
    out[kOffsetSync] = kResponseSync1;
    out[kOffsetSync + 1] = kResponseSync2;
    storeLE<std::uint16_t>(out.data() + kOffsetLength, static_cast<std::uint16_t>(length));
    out[kOffsetSequence] = sequence;
    out[kOffsetCommand] = static_cast<std::uint8_t>(kResponseCommandFlag + command);
    // fill receives the frame's start and writes at absolute offsets from byte 6 on.
    fill(out.data());
    // The size is length + 4, with length a whole number of words and at least 8, so
    // stampChecksum's conditions hold.
    stampChecksum(out, out.size());
    return out;
}

} // namespace

Bytes frameContent(Bytes frame) noexcept
{
    // Fewer than 8 bytes cannot hold both the length field and a checksum.
    if (frame.size() < frame::kHeaderSize + frame::kChecksumSize)
        return {};
    const std::size_t length = load16(frame, frame::kOffsetLength);
    // The shorter bound wins: a 16-byte span announcing 12 gives 12 bytes, while a 10-byte span
    // announcing 12 gives only 6. This keeps the checksum and any bytes beyond the announced frame
    // out of the content.
    return frame.first(std::min(length, frame.size() - frame::kChecksumSize));
}

std::optional<std::size_t> frameSizeAnnounced(Bytes head) noexcept
{
    if (head.size() < frame::kHeaderSize)
        return std::nullopt;
    // Only the announcement is returned; neither word alignment nor the 4096-byte limit is tested
    // here.
    return std::size_t(load16(head, frame::kOffsetLength)) + frame::kChecksumSize;
}

std::optional<FrameHeader> decodeFrameHeader(Bytes frame) noexcept
{
    const Bytes c = frameContent(frame);
    // Byte 6 must lie inside the content, so at least 7 bytes are needed.
    if (c.size() <= frame::kOffsetParameter)
        return std::nullopt;
    return FrameHeader{c[frame::kOffsetSequence], c[frame::kOffsetCommand], c[frame::kOffsetParameter]};
}

std::vector<std::uint8_t> encodeStatusAnswer(std::uint8_t sequence, std::uint8_t command, std::uint8_t status)
{
    // An empty payload gives 7 content bytes, padded to a length field of 8 and a 12-byte frame.
    return frame::makeResponse(sequence, command, status, {});
}

std::optional<std::uint8_t> decodeAnswerStatus(Bytes answer) noexcept
{
    const Bytes c = frameContent(answer);
    if (c.size() <= frame::kOffsetStatus)
        return std::nullopt;
    return c[frame::kOffsetStatus];
}

std::vector<std::uint8_t> encodeIdentifyAnswer(std::uint8_t sequence, const IdentifyAnswer& answer)
{
    // The three payload bytes start at byte 7: the model at index 0, then the serial little-endian
    // at index 1 (frame bytes 8 and 9). This makes content 10, a length field of 12 and a 16-byte
    // frame.
    std::array<std::uint8_t, identify_answer::kEnd - identify_answer::kModel> payload{answer.model};
    storeLE<std::uint16_t>(payload.data() + (identify_answer::kSerial - identify_answer::kModel), answer.serial);
    return frame::makeResponse(sequence, cmdIdentify, answer.status, payload);
}

std::optional<IdentifyAnswer> decodeIdentifyAnswer(Bytes answer) noexcept
{
    const Bytes c = frameContent(answer);
    if (c.size() < identify_answer::kEnd)
        return std::nullopt;
    return IdentifyAnswer{c[frame::kOffsetStatus], c[identify_answer::kModel], load16(c, identify_answer::kSerial)};
}

std::optional<frame::ClockFields> decodeClockRequest(Bytes request) noexcept
{
    using namespace clock_request;
    const Bytes c = frameContent(request);
    if (c.size() < kEnd)
        return std::nullopt;
    // The year byte is added to 2000, so the year lies in 2000..2255; the other fields are taken
    // as they stand, with no range check.
    return frame::ClockFields{2000 + c[kYear], c[kMonth], c[kDay], c[kHour], c[kMinute], c[kSecond]};
}

std::optional<MaterialsRequest> decodeMaterialsRequest(Bytes request) noexcept
{
    const Bytes c = frameContent(request);
    if (c.size() <= frame::kOffsetParameter)
        return std::nullopt;
    switch (c[frame::kOffsetParameter]) {
    // A read carries no block, so the default, empty block is returned.
    case frame::kMaterialsRead: return MaterialsRequest{};
    // The block is the rest of the content from byte 7: 1433 bytes for a 1444-byte frame, and
    // empty when the content stops at byte 7.
    case frame::kMaterialsWrite: return MaterialsRequest{true, c.subspan(frame::kMaterialsBlockOffset)};
    default: return std::nullopt;
    }
}

std::vector<std::uint8_t> encodeMaterialsReadAnswer(std::uint8_t sequence, std::uint8_t status, Bytes block)
{
    // The block follows the status from byte 7; a 3360-byte block makes content 3367, a length
    // field of 3368 and a 3372-byte frame.
    return frame::makeResponse(sequence, cmdMaterials, status, block);
}

std::optional<MaterialsReadAnswer> decodeMaterialsReadAnswer(Bytes answer) noexcept
{
    const Bytes c = frameContent(answer);
    if (c.size() <= frame::kOffsetStatus)
        return std::nullopt;
    // The block reaches up to the checksum, so word padding is included: a 3368-byte content
    // yields 3361 block bytes.
    return MaterialsReadAnswer{c[frame::kOffsetStatus], c.subspan(kMaterialsAnswerBlockOffset)};
}

std::optional<ArchiveRequest> decodeArchiveRequest(Bytes request) noexcept
{
    using Kind = ArchiveRequest::Kind;
    const Bytes c = frameContent(request);
    if (c.size() <= frame::kOffsetParameter)
        return std::nullopt;
    switch (c[frame::kOffsetParameter]) {
    case frame::kArchiveInformation: return ArchiveRequest{Kind::Information};
    case frame::kArchiveEnd: return ArchiveRequest{Kind::End};
    case frame::kArchivePiece:
        // The three 16-bit fields end at byte 13, so shorter content cannot carry them.
        if (c.size() < archive_piece::data)
            return std::nullopt;
        return ArchiveRequest{Kind::Piece, load16(c, archive_piece::cellNumber), load16(c, archive_piece::offset),
                              load16(c, archive_piece::count)};
    default: return std::nullopt;
    }
}

std::vector<std::uint8_t> encodeArchiveInformation(std::uint8_t sequence, const ArchiveInformation& info)
{
    using namespace archive_info;
    // The size passed is 262, the bytes from the status byte to the bitmap's end.
    return buildResponse(sequence, cmdArchive, end - frame::kOffsetStatus, [&info](std::uint8_t* f) {
        f[frame::kOffsetStatus] = info.status;
        f[frame::kOffsetStatus + 1] = info.reserved;
        storeLE<std::uint16_t>(f + capacity, info.capacity);
        storeLE<std::uint16_t>(f + archiveCount, info.archiveCount);
        storeLE<std::uint16_t>(f + usedCount, info.usedCount);
        storeLE<std::uint16_t>(f + recordSize, info.recordSize);
        storeLE<std::uint16_t>(f + maxPiece, info.maxPiece);
        std::copy(info.usedBitmap.begin(), info.usedBitmap.end(), f + bitmap);
    });
}

std::optional<ArchiveInformation> decodeArchiveInformation(Bytes answer) noexcept
{
    using namespace archive_info;
    const Bytes c = frameContent(answer);
    if (c.size() < end)
        return std::nullopt;
    ArchiveInformation info;
    info.status = c[frame::kOffsetStatus];
    info.reserved = c[frame::kOffsetStatus + 1];
    info.capacity = load16(c, capacity);
    info.archiveCount = load16(c, archiveCount);
    info.usedCount = load16(c, usedCount);
    info.recordSize = load16(c, recordSize);
    info.maxPiece = load16(c, maxPiece);
    // The size test above ensures that all 250 bitmap bytes, 18..267, lie inside the content.
    std::copy_n(c.begin() + std::ptrdiff_t(bitmap), kUsedCellBitmapBytes, info.usedBitmap.begin());
    return info;
}

std::vector<std::uint8_t> encodeArchivePiece(std::uint8_t sequence, const ArchivePiece& piece)
{
    using namespace archive_piece;
    // The frame is sized by data.size(), not by count, so the two may disagree. For example, 100
    // data bytes give 113 content bytes, a length field of 116 and a 120-byte frame.
    return buildResponse(sequence, cmdArchive, data - status + piece.data.size(), [&piece](std::uint8_t* f) {
        f[status] = piece.status;
        storeLE<std::uint16_t>(f + cellNumber, piece.cell);
        storeLE<std::uint16_t>(f + offset, piece.offset);
        storeLE<std::uint16_t>(f + count, piece.count);
        std::copy(piece.data.begin(), piece.data.end(), f + data);
    });
}

std::optional<ArchivePiece> decodeArchivePiece(Bytes answer) noexcept
{
    using namespace archive_piece;
    const Bytes c = frameContent(answer);
    if (c.size() < data)
        return std::nullopt;
    ArchivePiece piece{c[status], load16(c, cellNumber), load16(c, offset), load16(c, count), {}};
    // The first test keeps this difference from wrapping. Padding beyond count is left out of
    // data: content of 116 with count 100 keeps bytes 13..112.
    if (c.size() - data < piece.count)
        return std::nullopt;
    piece.data = c.subspan(data, piece.count);
    return piece;
}

std::vector<std::uint8_t> encodeScreenAnswer(std::uint8_t sequence, Bytes encoding)
{
    // With no encoding, the status byte is 0 and nothing follows it.
    if (encoding.empty())
        return frame::makeResponse(sequence, cmdScreenImage, 0, {});
    // The encoding's first byte goes into byte 6, and the rest follows from byte 7.
    return frame::makeResponse(sequence, cmdScreenImage, encoding.front(), encoding.subspan(1));
}

std::optional<std::uint32_t> decodeScreenImageRequest(Bytes request) noexcept
{
    const Bytes c = frameContent(request);
    // The start pixel fills bytes 6..8, so the content needs at least 9 bytes.
    if (c.size() < kScreenRequestStart + 3)
        return std::nullopt;
    return loadLE24(c.data() + kScreenRequestStart);
}

} // namespace ultrik2
