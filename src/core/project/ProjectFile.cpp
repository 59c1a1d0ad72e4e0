/*
 * Reads and writes the project file: a checked header, then a body of comment bytes, fixed-size
 * cell records, note records (a 32-bit key, a length byte and at most kPlainNoteBytes of text), an
 * optional tagged area holding the rest of longer notes, and zero padding to a multiple of four.
 * writeProject writes a zeroed header as a placeholder, streams the body while summing it, then
 * seeks back and writes the sealed header with the counts, length and checksum. readProject checks
 * the header before reading the body, sends each cell record to the image, to a caller slot or to
 * scratch, and uses the long-note area only once the body checksum matches.
 */
#include "core/project/ProjectFile.h"

#include "core/common/AtomicSave.h"
#include "core/common/Checksum.h"
#include "core/common/SafeFile.h"
#include "core/project/ProjectFileBody.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace ultrik2 {
namespace {

using project_file::BodyReader;
using project_file::BodyWriter;

// Per note, the most bytes a tail can hold beyond the part that fits in the plain record.
constexpr std::size_t kLongNoteTailMax = kNoteMaxChars - kPlainNoteBytes;
// Size of the tail area when every note is long; readProject uses it to cap how much it drains
// after the note records.
constexpr std::size_t kLongNoteAreaMax = kLongNoteAreaHeadSize
                                         + kStoreNoteCapacity * (kLongNoteTailHeadSize + kLongNoteTailMax);
// The header stores the file length in 32 bits, so no file of this size or larger can match it.
constexpr qint64 kFileLengthLimit = qint64(1) << 32;
// A read fills this many cells at once (256 kB): few system calls, and the run is still in the
// cache when it is summed.
constexpr std::size_t kReadGatherCells = 8;

bool isOccupied(const MeasurementCell* cell) noexcept
{
    // The writer skips a null cell or one whose state is not 1, and leaves it out of the cell
    // count.
    return cell != nullptr && cell->state == 1;
}

// These pointers point into `cells`, so they are valid only while that vector is unchanged; the
// overloads that take only an image use them.
std::vector<const MeasurementCell*> pointersTo(const std::vector<MeasurementCell>& cells)
{
    std::vector<const MeasurementCell*> pointers;
    pointers.reserve(cells.size());
    for (const MeasurementCell& cell : cells)
        pointers.push_back(&cell);
    return pointers;
}

// This runs before anything is written. The comment and note limits are checked on their byte
// lengths, since the image holds them as bytes.
bool fitsCapacities(const ProjectImage& image, std::span<const MeasurementCell* const> cells) noexcept
{
    const auto occupied = std::size_t(std::count_if(cells.begin(), cells.end(), isOccupied));
    if (occupied > kStoreCellCapacity || image.notes.size() > kStoreNoteCapacity)
        return false;
    if (std::size_t(image.comment.size()) > kCommentMaxChars)
        return false;
    return std::all_of(image.notes.begin(), image.notes.end(),
                       [](const ProjectNote& n) { return std::size_t(n.text.size()) <= kNoteMaxChars; });
}

// The same bytes are viewed as unsigned, without copying, so the view lives only as long as its
// source.
Bytes bytesOf(QByteArrayView view) noexcept
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(view.data()), std::size_t(view.size()));
}

// Tails of long notes: index of the note record and the bytes that follow its first 255.
struct LongNoteTail {
    // Index into the image's note list; the parser requires these indexes to strictly ascend.
    std::uint16_t noteIndex = 0;
    // Points into the drained area, so it must be used before that buffer is released.
    Bytes bytes;
};

// Parses the tail area after the note records. Anything that is not exactly a well-formed area
// for these notes is taken for padding or foreign bytes and ignored, as a plain reader would.
std::vector<LongNoteTail> parseLongNoteArea(Bytes area, const std::vector<ProjectNote>& notes)
{
    // The area is the tag, a 16-bit tail count, then for each tail a 16-bit note index, a 16-bit
    // length and that many bytes.
    if (area.size() < kLongNoteAreaHeadSize || std::memcmp(area.data(), kLongNoteTag.data(), kLongNoteTag.size()) != 0)
        return {};
    const std::uint16_t count = loadLE<std::uint16_t>(area.data() + kLongNoteTag.size());
    // A zero count, or more tails than notes, means the bytes are not a tail area.
    if (count == 0 || count > notes.size())
        return {};
    std::vector<LongNoteTail> tails;
    tails.reserve(count);
    std::size_t at = kLongNoteAreaHeadSize;
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = readLE<std::uint16_t>(area, at);
        const auto length = readLE<std::uint16_t>(area, at + 2);
        // readLE yields nothing when the four head bytes are not all present.
        if (!index || !length)
            return {};
        at += kLongNoteTailHeadSize;
        // Indexes must strictly ascend. This rules out duplicates and matches the order in which
        // the writer emits the tails.
        if (*index >= notes.size() || (!tails.empty() && *index <= tails.back().noteIndex))
            return {};
        // A tail can only continue a note whose plain part is full, since the writer writes tails
        // only for those.
        if (std::size_t(notes[*index].text.size()) != kPlainNoteBytes)
            return {};
        // fits ensures all `length` bytes are present before the subspan is taken.
        if (*length == 0 || *length > kLongNoteTailMax || !fits(area, at, *length))
            return {};
        tails.push_back({*index, area.subspan(at, *length)});
        at += *length;
    }
    // Only padding may follow.
    if (area.size() - at > 3)
        return {};
    return tails;
}

} // namespace

// File-system causes get their own texts and both read failures share one; every format or content
// fault falls through to the damaged text.
Text projectFaultCause(ProjectFault fault) noexcept
{
    switch (fault) {
    case ProjectFault::NotFound: return Text::FileCauseNotFound;
    case ProjectFault::Folder: return Text::FileCauseFolder;
    case ProjectFault::NoPermission: return Text::FileCauseNoPermission;
    case ProjectFault::NotRegular: return Text::FileCauseNotRegular;
    case ProjectFault::NameTooLong: return Text::FileCauseNameTooLong;
    case ProjectFault::TooShort: return Text::FileCauseTooShort;
    case ProjectFault::OpenFailed:
    case ProjectFault::DeviceError: return Text::FileCauseReadFailed;
    case ProjectFault::None:
    case ProjectFault::HeaderChecksum:
    case ProjectFault::Length:
    case ProjectFault::Magic:
    case ProjectFault::Reserved:
    case ProjectFault::DeviceModel:
    case ProjectFault::CellCount:
    case ProjectFault::NoteCount:
    case ProjectFault::CommentLength:
    case ProjectFault::Layout:
    case ProjectFault::ShortRead:
    case ProjectFault::BodyChecksum: break;
    }
    return Text::FileCauseDamaged;
}

// Every other cause becomes OpenFailed, which readProject reports as a read error rather than a
// refusal.
ProjectFault projectFaultOf(FileCause cause) noexcept
{
    switch (cause) {
    case FileCause::None: return ProjectFault::None;
    case FileCause::NotFound: return ProjectFault::NotFound;
    case FileCause::Folder: return ProjectFault::Folder;
    case FileCause::NoPermission: return ProjectFault::NoPermission;
    case FileCause::NotRegular: return ProjectFault::NotRegular;
    case FileCause::NameTooLong: return ProjectFault::NameTooLong;
    default: return ProjectFault::OpenFailed;
    }
}

// The body length is rounded up to a multiple of four: a body of 10 bytes gets 2 bytes of padding
// and one of 12 gets none.
std::uint64_t projectFileLength(std::size_t commentBytes, std::size_t cells, std::size_t noteBytes,
                                std::size_t notes) noexcept
{
    const std::uint64_t body = std::uint64_t(commentBytes) + std::uint64_t(cells) * kRecordSize
                               + std::uint64_t(notes) * kNoteRecordHeadSize + noteBytes;
    return kCheckedHeaderSize + body + (4 - body % 4) % 4;
}

// Decoding only reads the fields and does not check them; checkProjectHeader decides whether they
// can be trusted.
std::optional<ProjectHeader> decodeProjectHeader(Bytes data) noexcept
{
    if (data.size() < kCheckedHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = data.data();
    ProjectHeader h;
    h.deviceModel = p[project_offset::deviceModel];
    h.savedDay = p[project_offset::savedDay];
    h.savedMonth = p[project_offset::savedMonth];
    h.savedYear = p[project_offset::savedYear];
    h.savedHour = p[project_offset::savedHour];
    h.savedMinute = p[project_offset::savedMinute];
    h.savedSecond = p[project_offset::savedSecond];
    h.deviceSerial = loadLE<std::uint16_t>(p + project_offset::deviceSerial);
    h.cellCount = loadLE<std::uint16_t>(p + project_offset::cellCount);
    h.noteCount = loadLE<std::uint16_t>(p + project_offset::noteCount);
    h.commentLength = loadLE<std::uint16_t>(p + project_offset::commentLength);
    h.fileLength = loadLE<std::uint32_t>(p + project_offset::fileLength);
    h.bodyChecksum = loadLE<std::uint32_t>(p + project_offset::bodyChecksum);
    return h;
}

// The checks run in order and the first one that fails is reported. The header checksum is checked
// before any field is used, and the length before the format fields.
ProjectFault checkProjectHeader(Bytes header, qint64 fileSize) noexcept
{
    const auto h = decodeProjectHeader(header);
    if (!h || fileSize < qint64(kCheckedHeaderSize))
        return ProjectFault::TooShort;
    if (!headerIntact(header))
        return ProjectFault::HeaderChecksum;
    // The size must equal the stated length exactly, so both a truncated file and an extended one
    // are refused.
    if (fileSize >= kFileLengthLimit || fileSize != qint64(h->fileLength))
        return ProjectFault::Length;
    if (!hasMagic(kProjectFileFormat, header))
        return ProjectFault::Magic;
    if (header[project_offset::reserved1] != 0 || header[project_offset::reserved2] != 0)
        return ProjectFault::Reserved;
    // Only model bytes 0 and 1 are valid.
    if (h->deviceModel >= 2)
        return ProjectFault::DeviceModel;
    if (h->cellCount > kStoreCellCapacity)
        return ProjectFault::CellCount;
    if (h->noteCount > kStoreNoteCapacity)
        return ProjectFault::NoteCount;
    if (h->commentLength > kCommentMaxChars)
        return ProjectFault::CommentLength;
    // Bytes after the note records, inside the stated length, are ignored however many there are:
    // the body checksum still covers them.
    return ProjectFault::None;
}

SaveOutcome writeProject(QIODevice& device, const ProjectImage& image, const QDateTime& savedAt)
{
    return writeProject(device, image, pointersTo(image.cells), savedAt);
}

SaveOutcome writeProject(QIODevice& device, const ProjectImage& image, std::span<const MeasurementCell* const> cells,
                         const QDateTime& savedAt)
{
    // The device must be writable and seekable, because the header is written again at offset 0
    // once the body is complete.
    if (!fitsCapacities(image, cells) || !device.isWritable() || device.isSequential() || !device.seek(0))
        return SaveOutcome::failed(FileCause::WriteFailed);

    // The header goes last, once the body's length and checksum are known.
    std::array<std::uint8_t, kCheckedHeaderSize> header{};
    // These zeros reserve the header's space so the body starts at its final offset.
    if (device.write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) != qint64(header.size()))
        return SaveOutcome::failed(FileCause::WriteFailed);

    ChecksumStream sum;
    BodyWriter body(device, sum, kCheckedHeaderSize);
    // The comment is written as raw bytes with no terminator; its length goes in the header.
    body.put(bytesOf(image.comment));

    std::uint16_t cellCount = 0;
    // Cells are written in span order, skipping any that are not occupied. cellCount therefore
    // counts what was written, which can be less than the span's length.
    for (const MeasurementCell* cell : cells) {
        if (!isOccupied(cell))
            continue;
        body.putInPlace(cell->record.bytes);
        ++cellCount;
    }

    bool anyLong = false;
    for (const ProjectNote& note : image.notes) {
        // The plain part is cut at kPlainNoteBytes, so its length fits the single length byte.
        const auto plain = std::min<qsizetype>(note.text.size(), kPlainNoteBytes);
        anyLong = anyLong || note.text.size() > qsizetype(kPlainNoteBytes);
        body.putLE<std::uint32_t>(note.seriesKey);
        body.putByte(std::uint8_t(plain));
        body.put(bytesOf(QByteArrayView(note.text).first(plain)));
    }

    // The tail area is written only when a note is longer than its plain part, so files whose
    // notes are all short keep the plain layout.
    if (anyLong) {
        std::uint16_t tails = 0;
        for (const ProjectNote& note : image.notes)
            tails += note.text.size() > qsizetype(kPlainNoteBytes) ? 1 : 0;
        body.put(bytesOf(QByteArrayView(kLongNoteTag.data(), qsizetype(kLongNoteTag.size()))));
        body.putLE<std::uint16_t>(tails);
        for (std::size_t i = 0; i < image.notes.size(); ++i) {
            const QByteArray& text = image.notes[i].text;
            if (text.size() <= qsizetype(kPlainNoteBytes))
                continue;
            const QByteArrayView rest = QByteArrayView(text).sliced(kPlainNoteBytes);
            // The index is the note's position in image.notes, written in ascending order as the
            // parser requires.
            body.putLE<std::uint16_t>(std::uint16_t(i));
            body.putLE<std::uint16_t>(std::uint16_t(rest.size()));
            body.put(bytesOf(rest));
        }
    }

    // Example: a body of 13 bytes gets 3 zero bytes; these are counted in the checksum like the
    // rest of the body.
    const std::size_t padding = (4 - body.length() % 4) % 4;
    for (std::size_t i = 0; i < padding; ++i)
        body.putByte(0);
    // The flush comes before the ok() check, so a failure in buffered writes is also caught.
    body.flush();
    if (!body.ok())
        return SaveOutcome::failed(FileCause::WriteFailed);

    // Because it includes the padding, this length matches what projectFileLength computes and
    // what the reader compares with the file size.
    const std::uint64_t fileLength = kCheckedHeaderSize + body.length();
    // Any model byte other than 0 names the second model; a reader accepts only 0 and 1.
    header[project_offset::deviceModel] = image.deviceModel == 0 ? 0 : 1;
    const QDate date = savedAt.date();
    const QTime time = savedAt.time();
    header[project_offset::savedDay] = std::uint8_t(date.day());
    header[project_offset::savedMonth] = std::uint8_t(date.month());
    // The year is stored as its offset from 2000 in one byte.
    header[project_offset::savedYear] = std::uint8_t(date.year() - 2000);
    header[project_offset::savedHour] = std::uint8_t(time.hour());
    header[project_offset::savedMinute] = std::uint8_t(time.minute());
    header[project_offset::savedSecond] = std::uint8_t(time.second());
    storeLE<std::uint16_t>(header.data() + project_offset::deviceSerial, image.deviceSerial);
    storeLE<std::uint16_t>(header.data() + project_offset::cellCount, cellCount);
    storeLE<std::uint16_t>(header.data() + project_offset::noteCount, std::uint16_t(image.notes.size()));
    storeLE<std::uint16_t>(header.data() + project_offset::commentLength, std::uint16_t(image.comment.size()));
    storeLE<std::uint32_t>(header.data() + project_offset::fileLength, std::uint32_t(fileLength));
    // sealHeader gets the body checksum, so it is called only after every field is set and the
    // whole body has been summed.
    sealHeader(kProjectFileFormat, header, sum.value());

    // The writer seeks back and overwrites the zero placeholder with the finished header.
    if (!device.seek(0)
        || device.write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) != qint64(header.size()))
        return SaveOutcome::failed(FileCause::WriteFailed);
    return SaveOutcome::done();
}

SaveOutcome saveProjectImage(const QString& path, const ProjectImage& image, const QDateTime& savedAt)
{
    return saveProjectImage(path, image, pointersTo(image.cells), savedAt);
}

SaveOutcome saveProjectImage(const QString& path, const ProjectImage& image,
                             std::span<const MeasurementCell* const> cells, const QDateTime& savedAt)
{
    // An image that does not fit is refused before the target path is touched.
    if (!fitsCapacities(image, cells))
        return SaveOutcome::failed(FileCause::WriteFailed);
    // The writer stages its own pieces; the file is written unbuffered, so a failing write shows
    // in its count.
    return saveAtomically(path, [&](QIODevice& file) { return writeProject(file, image, cells, savedAt).saved(); });
}

// With ProjectCells::Keep the cells go into the image. Otherwise `place` gives a destination for
// each index, and a cell with no destination is read into scratch so the checksum still covers it.
ProjectLoadResult readProject(QIODevice& device, ProjectCells cells, const ProjectCellPlace& place)
{
    ProjectLoadResult result;
    // On refusal the partly read image is discarded. DeviceError and OpenFailed are reported as
    // read errors; every other fault means the file was not accepted.
    auto refuse = [&result](ProjectFault fault) {
        result.outcome = fault == ProjectFault::DeviceError || fault == ProjectFault::OpenFailed
                             ? ProjectLoadOutcome::ReadError
                             : ProjectLoadOutcome::NotAccepted;
        result.fault = fault;
        result.image = {};
        return std::move(result);
    };

    if (!device.isReadable() || device.isSequential() || !device.seek(0))
        return refuse(ProjectFault::DeviceError);
    const qint64 size = device.size();
    if (size < qint64(kCheckedHeaderSize))
        return refuse(ProjectFault::TooShort);

    std::array<std::uint8_t, kCheckedHeaderSize> header{};
    // The header has its own checksum, so the reader's running sum is discarded.
    ChecksumStream unused;
    {
        BodyReader headerReader(device, unused, kCheckedHeaderSize);
        if (!headerReader.take(header.data(), header.size()))
            return refuse(headerReader.fault());
    }
    if (const ProjectFault fault = checkProjectHeader(header, size); fault != ProjectFault::None)
        return refuse(fault);
    // This decode cannot fail, because the check above has already accepted a header of full
    // length.
    result.header = *decodeProjectHeader(header);
    const ProjectHeader& h = result.header;

    // No underflow is possible here: fileLength equals the file size, which is at least the header
    // size.
    const std::uint64_t bodyLength = h.fileLength - kCheckedHeaderSize;
    // The smallest body the counts allow, excluding the note texts; a stated length below it
    // cannot hold the records.
    const std::uint64_t leastBody = std::uint64_t(h.commentLength) + std::uint64_t(h.cellCount) * kRecordSize
                                    + std::uint64_t(h.noteCount) * kNoteRecordHeadSize;
    if (leastBody > bodyLength)
        return refuse(ProjectFault::Layout);

    ChecksumStream sum;
    BodyReader body(device, sum, bodyLength);
    ProjectImage& image = result.image;
    image.deviceModel = h.deviceModel;
    image.deviceSerial = h.deviceSerial;

    image.comment.resize(h.commentLength);
    if (!body.take(reinterpret_cast<std::uint8_t*>(image.comment.data()), std::size_t(h.commentLength)))
        return refuse(body.fault());

    // Cells in runs, straight from the device into their places; each run is summed while it is
    // still in the cache. Dropped cells still count in the checksum: they go to a scratch run.
    std::vector<std::uint8_t> dropped;
    if (cells == ProjectCells::Keep)
        image.cells.reserve(h.cellCount);
    std::vector<MutableBytes> run;
    run.reserve(kReadGatherCells);
    // Each step advances by the number of records just read: with 20 cells and runs of 8, the runs
    // cover 0 to 7, 8 to 15 and 16 to 19.
    for (std::size_t first = 0; first < h.cellCount; first += run.size()) {
        run.clear();
        for (std::size_t i = first; i < h.cellCount && run.size() < kReadGatherCells; ++i) {
            std::uint8_t* into = nullptr;
            if (cells == ProjectCells::Keep) {
                MeasurementCell& cell = image.cells.emplace_back(kForOverwrite);
                cell.state = 1;
                into = cell.record.bytes.data();
            } else if (place) {
                into = place(i);
            }
            if (!into) {
                // The scratch buffer is allocated only at the first dropped cell. Offsetting by i
                // - first gives each dropped record in the run its own slot.
                if (dropped.empty())
                    dropped.resize(kReadGatherCells * kRecordSize);
                into = dropped.data() + (i - first) * kRecordSize;
            }
            run.emplace_back(into, kRecordSize);
        }
        // The whole run is read in one call, and its records are then fed to the checksum in file
        // order.
        if (!body.takeRecords(run))
            return refuse(body.fault());
        for (const MutableBytes record : run)
            sum.feed(record);
    }

    image.notes.reserve(h.noteCount);
    for (std::size_t i = 0; i < h.noteCount; ++i) {
        std::array<std::uint8_t, kNoteRecordHeadSize> head;
        if (!body.take(head.data(), head.size()))
            return refuse(body.fault());
        ProjectNote& note = image.notes.emplace_back();
        note.seriesKey = loadLE<std::uint32_t>(head.data());
        // The single length byte bounds the plain text read for each note.
        note.text.resize(head[4]);
        if (!body.take(reinterpret_cast<std::uint8_t*>(note.text.data()), head[4]))
            return refuse(body.fault());
    }

    std::vector<std::uint8_t> rest;
    // Everything left in the body, tail area and padding alike, is read up to the area's largest
    // possible size plus 3 bytes of padding.
    if (!body.drain(rest, kLongNoteAreaMax + 3))
        return refuse(body.fault());
    // The checksum is checked before the tail area is interpreted, so damaged bytes are never
    // appended to notes.
    if (sum.value() != h.bodyChecksum)
        return refuse(ProjectFault::BodyChecksum);

    // Each tail is appended to its note's plain text, which restores the full text.
    for (const LongNoteTail& tail : parseLongNoteArea(rest, image.notes))
        image.notes[tail.noteIndex].text.append(reinterpret_cast<const char*>(tail.bytes.data()),
                                                qsizetype(tail.bytes.size()));

    result.outcome = ProjectLoadOutcome::Loaded;
    result.fault = ProjectFault::None;
    return result;
}

ProjectLoadResult readProjectBytes(QByteArrayView bytes)
{
    // fromRawData wraps the caller's memory without copying, so `bytes` must stay valid until the
    // read returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return readProject(buffer);
}

// An open failure is reported as a read error with the mapped fault, and the header and image are
// left empty.
ProjectLoadResult loadProjectImage(const QString& path)
{
    QFile file;
    if (const FileCause cause = openRegularFile(file, path); cause != FileCause::None) {
        ProjectLoadResult result;
        result.outcome = ProjectLoadOutcome::ReadError;
        result.fault = projectFaultOf(cause);
        return result;
    }
    return readProject(file);
}

} // namespace ultrik2
