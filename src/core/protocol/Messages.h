#pragma once
// The fields of every request and answer of the link, each as an encode/decode pair beside the
// frame code: identify, clock, materials read and write, archive information, piece and end (the
// screen pieces are in ScreenImage.h). Requests are built by the frame::make...Request functions
// of Frame.h and read back here (the instrument's side); answers are built and read here.
//
// Decoders take a whole frame from byte 0 (the checksum may follow) and read only what lies both
// inside the span and in front of the checksum that the frame's own length field places: a field
// outside that gives no result. They do not test sync, sequence, command or checksum; that is
// validateResponse's job. Nothing throws, nothing is read or written outside the spans.

#include "core/common/Bytes.h"
#include "core/protocol/Frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ultrik2 {

// ---- Any frame -------------------------------------------------------------------------------

// The bytes in front of the checksum that both the length field and the span cover (empty when
// the span cannot hold a header and a checksum).
Bytes frameContent(Bytes frame) noexcept;

// The whole size a frame announces (its length field + 4) once bytes 0..3 are in.
std::optional<std::size_t> frameSizeAnnounced(Bytes head) noexcept;

// Bytes 4..6: the sequence, the command (0x80 + command in an answer) and the parameter of a
// request or the status of an answer.
struct FrameHeader {
    std::uint8_t sequence = 0;
    std::uint8_t command = 0;
    std::uint8_t parameter = 0; // the status of an answer
};
std::optional<FrameHeader> decodeFrameHeader(Bytes frame) noexcept;

// An answer that carries nothing but its status byte (clock, materials write, archive end).
std::vector<std::uint8_t> encodeStatusAnswer(std::uint8_t sequence, std::uint8_t command, std::uint8_t status);
std::optional<std::uint8_t> decodeAnswerStatus(Bytes answer) noexcept;

// ---- Identify --------------------------------------------------------------------------------

namespace identify_answer {
inline constexpr std::size_t kModel = 7;
inline constexpr std::size_t kSerial = 8; // 16 bits
inline constexpr std::size_t kEnd = 10;
} // namespace identify_answer

// Status 0 is the only one validateResponse lets through; model 0 is the 2.1, any other the 2.2.
struct IdentifyAnswer {
    std::uint8_t status = 0;
    std::uint8_t model = 0;
    std::uint16_t serial = 0;
    friend bool operator==(const IdentifyAnswer&, const IdentifyAnswer&) = default;
};
std::vector<std::uint8_t> encodeIdentifyAnswer(std::uint8_t sequence, const IdentifyAnswer& answer);
std::optional<IdentifyAnswer> decodeIdentifyAnswer(Bytes answer) noexcept;

// ---- Clock -----------------------------------------------------------------------------------

namespace clock_request {
inline constexpr std::size_t kYear = 6; // year - 2000, modulo 256
inline constexpr std::size_t kMonth = 7;
inline constexpr std::size_t kDay = 8;
inline constexpr std::size_t kHour = 9;
inline constexpr std::size_t kMinute = 10;
inline constexpr std::size_t kSecond = 11;
inline constexpr std::size_t kEnd = 16; // bytes 12..15 are zero
} // namespace clock_request

// Encoded by frame::makeClockRequest; the year comes back as 2000 + the year byte.
std::optional<frame::ClockFields> decodeClockRequest(Bytes request) noexcept;

// Of the answer's status only the low three bits count: 0, 2 and 3 mean the clock was set;
// 1 and 4..7 refuse, and the exchange ends without a further try.
inline constexpr std::uint8_t kClockStatusMask = 0x07;
inline constexpr std::uint8_t kClockRefused = 1;
inline constexpr std::uint8_t kClockLargestAccepted = 3;
constexpr bool clockStatusAccepted(std::uint8_t status) noexcept
{
    const std::uint8_t s = status & kClockStatusMask;
    return s != kClockRefused && s <= kClockLargestAccepted;
}
// The answer: encodeStatusAnswer(sequence, cmdSetClock, status) and decodeAnswerStatus.

// ---- Materials -------------------------------------------------------------------------------

// Of a materials answer's status only the low four bits are tested: above 4 refuses at once.
inline constexpr std::uint8_t kMaterialsStatusMask = 0x0F;
inline constexpr std::uint8_t kMaterialsLargestAccepted = 4;
constexpr bool materialsStatusAccepted(std::uint8_t status) noexcept
{
    return (status & kMaterialsStatusMask) <= kMaterialsLargestAccepted;
}

// The whole status byte of a write's answer: 1 stored, 3 refused, any other (0, 2, 4) not yet,
// so the write is sent again after a short pause.
enum class MaterialsWriteStatus : std::uint8_t { Written, Refused, TryAgain };
inline constexpr std::uint8_t kMaterialsWritten = 1;
inline constexpr std::uint8_t kMaterialsWriteRefused = 3;
constexpr MaterialsWriteStatus materialsWriteStatus(std::uint8_t status) noexcept
{
    return status == kMaterialsWritten        ? MaterialsWriteStatus::Written
           : status == kMaterialsWriteRefused ? MaterialsWriteStatus::Refused
                                              : MaterialsWriteStatus::TryAgain;
}

// A materials request as the instrument reads it: the read form, or the write form with its block
// (bytes 7..1439 of a whole 1444-byte frame; shorter or longer content gives a block of another size).
struct MaterialsRequest {
    bool write = false;
    Bytes block; // empty for a read
};
// Nothing for another sub-command than read (0) or write (1).
std::optional<MaterialsRequest> decodeMaterialsRequest(Bytes request) noexcept;

// The read answer: status, then the 3360-byte material-parameter block from byte 7.
inline constexpr std::size_t kMaterialsAnswerBlockOffset = 7;
struct MaterialsReadAnswer {
    std::uint8_t status = 0;
    Bytes block; // from byte 7 to the checksum
};
std::vector<std::uint8_t> encodeMaterialsReadAnswer(std::uint8_t sequence, std::uint8_t status, Bytes block);
std::optional<MaterialsReadAnswer> decodeMaterialsReadAnswer(Bytes answer) noexcept;
// The write answer: encodeStatusAnswer(sequence, cmdMaterials, status) and decodeAnswerStatus.

// ---- Archive ---------------------------------------------------------------------------------

inline constexpr std::size_t kUsedCellBitmapBytes = kArchiveCapacity / 8; // 250

// Fields of the information answer.
namespace archive_info {
inline constexpr std::size_t capacity = 8;
inline constexpr std::size_t archiveCount = 10;
inline constexpr std::size_t usedCount = 12;
inline constexpr std::size_t recordSize = 14;
inline constexpr std::size_t maxPiece = 16;
inline constexpr std::size_t bitmap = 18;
inline constexpr std::size_t end = bitmap + kUsedCellBitmapBytes; // 268, the checksum follows
} // namespace archive_info

// Fields of a piece request and of its answer, which echoes them.
namespace archive_piece {
inline constexpr std::size_t status = 6;
inline constexpr std::uint8_t statusPiece = 6;
inline constexpr std::size_t cellNumber = 7;
inline constexpr std::size_t offset = 9;
inline constexpr std::size_t count = 11;
inline constexpr std::size_t data = 13;
} // namespace archive_piece

// The largest piece whose answer (13 bytes, the data padded to whole words, the checksum) still
// fits the 4096 bytes a receiver takes.
inline constexpr std::uint16_t kLargestPieceInAnswer =
    std::uint16_t(frame::kMaxFrameSize - frame::kChecksumSize - archive_piece::data); // 4079

// An archive request as the instrument reads it (encoded by frame::makeArchive...Request).
struct ArchiveRequest {
    enum class Kind : std::uint8_t { Information, Piece, End };
    Kind kind = Kind::Information;
    std::uint16_t cell = 0; // a piece's cell number, 1-based
    std::uint16_t offset = 0;
    std::uint16_t count = 0;
};
// Nothing for another sub-command, or a piece request too short for its three fields.
std::optional<ArchiveRequest> decodeArchiveRequest(Bytes request) noexcept;

struct ArchiveInformation {
    std::uint8_t status = 0;   // byte 6
    std::uint8_t reserved = 0; // byte 7; both are 0 in an answer the read takes
    std::uint16_t capacity = 0;
    std::uint16_t archiveCount = 0;
    std::uint16_t usedCount = 0;
    std::uint16_t recordSize = 0;
    std::uint16_t maxPiece = 0;
    // Bit k % 8 of byte k / 8 (bit 0 the least significant) marks cell k (0-based) as used.
    std::array<std::uint8_t, kUsedCellBitmapBytes> usedBitmap{};

    bool cellUsed(std::size_t cell) const noexcept
    {
        return cell < kArchiveCapacity && (usedBitmap[cell / 8] >> (cell % 8)) & 1;
    }
    friend bool operator==(const ArchiveInformation&, const ArchiveInformation&) = default;
};
std::vector<std::uint8_t> encodeArchiveInformation(std::uint8_t sequence, const ArchiveInformation& information);
// Nothing when the answer ends before the last bitmap byte: cells would be marked from stale bytes.
std::optional<ArchiveInformation> decodeArchiveInformation(Bytes answer) noexcept;

// A piece answer: status 6 when it carries the record bytes, the echo of the request's cell,
// offset and count, then `count` record bytes.
struct ArchivePiece {
    std::uint8_t status = 0;
    std::uint16_t cell = 0; // 1-based
    std::uint16_t offset = 0;
    std::uint16_t count = 0;
    Bytes data; // the `count` bytes from byte 13, inside the answer
};
// `data` is sent as given (the instrument's refusal echoes the request and carries none).
std::vector<std::uint8_t> encodeArchivePiece(std::uint8_t sequence, const ArchivePiece& piece);
// Nothing when the echo or the `count` data bytes lie beyond the answer's content.
std::optional<ArchivePiece> decodeArchivePiece(Bytes answer) noexcept;

// The end answer: encodeStatusAnswer(sequence, cmdArchive, 0); nothing in it is looked at.

// ---- Screen ----------------------------------------------------------------------------------

// The piece request's start pixel (bytes 6..8); the answers are decodeScreenPiece/encodeScreenPiece.
inline constexpr std::size_t kScreenRequestStart = 6;
std::optional<std::uint32_t> decodeScreenImageRequest(Bytes request) noexcept;
// The answer around a piece's encoding, whose first byte takes the status byte's place.
std::vector<std::uint8_t> encodeScreenAnswer(std::uint8_t sequence, Bytes encoding);

} // namespace ultrik2
