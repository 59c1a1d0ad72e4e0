#pragma once
// The project file (".ultrik2"): a 204-byte header with magic, identity, counts, length and two
// checksums, then the comment, the occupied cells' records and the series notes. One writer and
// one reader work on any random-access QIODevice: a QSaveFile/QFile for files, a QBuffer in memory.

#include "core/common/CheckedHeader.h"
#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"
#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QIODevice;

namespace ultrik2 {

inline constexpr std::size_t kProjectReservedTailSize = 155;
// The file holds at most what the store does: its cells, notes, comment and note lengths.
inline constexpr std::size_t kNoteRecordHeadSize = 5; // key, length byte
inline constexpr std::size_t kPlainNoteBytes = 255;   // what one length byte can state
inline constexpr std::size_t kProjectReadPiece = 100000;

// Header offsets.
namespace project_offset {
inline constexpr std::size_t magic = 0;
inline constexpr std::size_t reserved1 = 20;
inline constexpr std::size_t reserved2 = 21;
inline constexpr std::size_t deviceModel = 22;
inline constexpr std::size_t savedDay = 23;
inline constexpr std::size_t savedMonth = 24;
inline constexpr std::size_t savedYear = 25;
inline constexpr std::size_t savedHour = 26;
inline constexpr std::size_t savedMinute = 27;
inline constexpr std::size_t savedSecond = 28;
inline constexpr std::size_t deviceSerial = 29;
inline constexpr std::size_t cellCount = 31;
inline constexpr std::size_t noteCount = 33;
inline constexpr std::size_t commentLength = 35;
inline constexpr std::size_t fileLength = 37;
inline constexpr std::size_t bodyChecksum = 41;
inline constexpr std::size_t reservedTail = 45;
inline constexpr std::size_t headerChecksum = kHeaderChecksumOffset;
} // namespace project_offset

inline constexpr CheckedHeaderFormat kProjectFileFormat{"Ultrik2 file project", project_offset::bodyChecksum};

// Notes longer than one length byte can state keep their first 255 bytes in the plain note record
// and the rest in a tail area after the note records (see docs/file-formats.md). The area starts
// with this tag; files without long notes have no such area.
inline constexpr std::string_view kLongNoteTag = "ULTRIK2LONGNOTES";
inline constexpr std::size_t kLongNoteAreaHeadSize = kLongNoteTag.size() + 2; // tag, tail count
inline constexpr std::size_t kLongNoteTailHeadSize = 4;                       // note index, length

struct ProjectNote {
    std::uint32_t seriesKey = 0;
    QByteArray text; // Windows-1251, at most 1000 bytes
};

// Everything a project file holds. Texts are Windows-1251 bytes, so a file reads back byte for byte.
struct ProjectImage {
    std::uint8_t deviceModel = 0; // 0 first model, any other value the second (written as 1)
    std::uint16_t deviceSerial = 0;
    QByteArray comment; // at most 2000 bytes
    // Cells in store order; only occupied ones (state 1) are written. Loading fills cells
    // 0..count-1, all occupied.
    std::vector<MeasurementCell> cells;
    std::vector<ProjectNote> notes; // at most 5000
};

struct ProjectHeader {
    std::uint8_t deviceModel = 0;
    std::uint8_t savedDay = 0;
    std::uint8_t savedMonth = 0;
    std::uint8_t savedYear = 0; // year minus 2000
    std::uint8_t savedHour = 0;
    std::uint8_t savedMinute = 0;
    std::uint8_t savedSecond = 0;
    std::uint16_t deviceSerial = 0;
    std::uint16_t cellCount = 0;
    std::uint16_t noteCount = 0;
    std::uint16_t commentLength = 0;
    std::uint32_t fileLength = 0;
    std::uint32_t bodyChecksum = 0;
};

enum class ProjectLoadOutcome : std::uint8_t {
    Loaded,
    NotAccepted, // the header or the body failed a check
    ReadError,   // the file could not be opened or reading raised an error
};

// Which check refused a file.
enum class ProjectFault : std::uint8_t {
    None,
    TooShort,       // fewer than 204 bytes
    HeaderChecksum, // the 51 header words do not check to 0
    Length,         // 4 GiB or more, or not the stated length
    Magic,
    Reserved,      // byte 20 or 21 not 0
    DeviceModel,   // 2 or above
    CellCount,     // above 5000
    NoteCount,     // above 5000
    CommentLength, // above 2000
    Layout,        // the counts place comment, cells or notes outside the body
    ShortRead,     // the device delivered fewer bytes than its size promised
    BodyChecksum,
    OpenFailed,
    DeviceError,
    NotFound,     // no such file (or a folder on its path is missing)
    Folder,       // a folder, not a file
    NoPermission, // the file may not be read
    NotRegular,   // a pipe, a device or anything else that is no plain file
    NameTooLong,  // the path or one of its names is longer than the system allows
};

// The cause of a refusal as the user reads it: not found, a folder, no permission, not a regular
// file, too short, damaged, or an input/output error.
Text projectFaultCause(ProjectFault fault) noexcept;
// The refusal of a file the safe opener would not open.
ProjectFault projectFaultOf(FileCause cause) noexcept;

struct ProjectLoadResult {
    ProjectLoadOutcome outcome = ProjectLoadOutcome::ReadError;
    ProjectFault fault = ProjectFault::None;
    ProjectHeader header;
    ProjectImage image; // filled only when loaded
};

// Header fields from the first 204 bytes; no checks.
std::optional<ProjectHeader> decodeProjectHeader(Bytes data) noexcept;

// The header checks, in file order, for a file of `fileSize` bytes whose first 204 bytes are
// `header`; ProjectFault::None when the header is acceptable. A stated length beyond what its
// counts can describe is refused here, before any byte of the body is read.
ProjectFault checkProjectHeader(Bytes header, qint64 fileSize) noexcept;

// Writes the image from the device's current position 0: a placeholder header, the body in pieces
// through the checksum stream, then the real header. The device must be open for writing and
// allow seeking. Fails without writing when the image exceeds a capacity.
SaveOutcome writeProject(QIODevice& device, const ProjectImage& image, const QDateTime& savedAt);

// Writes through saveAtomically: the file at `path` is replaced only by a complete new file; a
// failure tells its cause.
SaveOutcome saveProjectImage(const QString& path, const ProjectImage& image, const QDateTime& savedAt);

// The same with the cells taken from `cells` in order instead of image.cells (null entries and
// cells not occupied are skipped), so that a store holding its cells elsewhere saves without
// copying 160 MB into an image first.
SaveOutcome writeProject(QIODevice& device, const ProjectImage& image, std::span<const MeasurementCell* const> cells,
                         const QDateTime& savedAt);
SaveOutcome saveProjectImage(const QString& path, const ProjectImage& image,
                             std::span<const MeasurementCell* const> cells, const QDateTime& savedAt);

// What readProject keeps of the cell records. Skipped records are still read and checked, so a
// caller can accept a file first and then take its records one at a time.
enum class ProjectCells : std::uint8_t { Keep, Skip };

// With ProjectCells::Skip: where record `index` (0-based, file order) is to be read, 32,020 bytes
// the caller holds; nullptr drops it. The records arrive before the body checksum is known, so
// the caller keeps them aside until the file is accepted.
using ProjectCellPlace = std::function<std::uint8_t*(std::size_t index)>;

// The length of the file of an image with these counts and lengths when its notes are at most
// 255 bytes; the longer ones add their tails.
std::uint64_t projectFileLength(std::size_t commentBytes, std::size_t cells, std::size_t noteBytes,
                                std::size_t notes) noexcept;

// Reads and checks a whole project from an open, random-access device positioned anywhere; the
// device's size is the file length. Nothing past that size is read.
ProjectLoadResult readProject(QIODevice& device, ProjectCells cells = ProjectCells::Keep,
                              const ProjectCellPlace& place = {});
ProjectLoadResult readProjectBytes(QByteArrayView bytes);

// Opens `path` through the safe opener: a pipe or a device is refused at once.
ProjectLoadResult loadProjectImage(const QString& path);

} // namespace ultrik2
