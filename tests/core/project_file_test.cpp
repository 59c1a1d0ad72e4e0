/*
 * Checks the project file format by writing ProjectImage values with writeProject and
 * saveProjectImage, reading them back with readProjectBytes, readProject and loadProjectImage, and
 * comparing against a layout built apart from the writer by plainFile. plainFile uses header
 * offsets, body order and the reference checksums. The helpers build cells with RecordWriter,
 * patch little-endian fields in place and restamp checksums, so a damaged file is refused by the
 * check a case targets. Each refusal is also repeated through the reader that skips cells, and the
 * two must report the same fault. Further tests cover the long-note area behind the plain note
 * records, write capacities, failing devices, and a failed save that must leave the existing file
 * untouched.
 */
#include "core/project/ProjectFile.h"

#include "FileTestSupport.h"
#include "ReferenceChecksum.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace ultrik2;
using ultrik2::test::FileSizeLimit;

namespace {

// The fixed save moment given to every writer call; plainFile writes it as the six bytes day 20,
// month 4, two-digit year 23, hour 15, minute 30, second 5.
const QDateTime kSavedAt(QDate(2023, 4, 20), QTime(15, 30, 5));

// Builds an occupied cell (state 1, the only state the writer and plainFile keep). The seed varies
// the measurement number, minute, result value and signal, so cells of one series differ byte for
// byte.
MeasurementCell makeCell(std::uint32_t key, std::uint8_t position, std::uint8_t size, unsigned seed)
{
    MeasurementCell cell;
    cell.state = 1;
    RecordWriter w(cell.record);
    w.setSeriesKey(key).setSeriesPosition(position).setSeriesSize(size).setMeasurementNumber(std::uint16_t(seed));
    w.setDate(20, 4, 2023).setTime(15, std::uint8_t(seed % 60), 5).setMaterialNameEn("Concrete");
    w.setWorkMode(0).setQuantity(0).setResultValue(20.0f + float(seed)).setMeasuredSpeed(4000.0f);
    std::vector<std::uint16_t> samples(2000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint16_t((i * 37 + seed * 101) & 0xFFF);
    w.setSignal(samples);
    // Called after every field and the signal are set, so the record checksums are taken over the
    // finished bytes.
    w.stampChecksums();
    return cell;
}

ProjectNote note(std::uint32_t key, const QByteArray& text)
{
    return ProjectNote{key, text};
}

// The worked example: three cells of one series, its (empty) note and a five-character comment.
ProjectImage workedExample()
{
    ProjectImage image;
    image.deviceModel = 1;
    image.deviceSerial = 123;
    image.comment = "Brdge";
    for (std::uint8_t p = 1; p <= 3; ++p)
        image.cells.push_back(makeCell(70, p, 3, p));
    // The series note is present with empty text, so the body still carries its 5-byte head.
    image.notes.push_back(note(70, {}));
    return image;
}

// Writes the image into memory and checks the outcome against expected. When a failure is
// expected, the caller checks that nothing reached the buffer.
QByteArray toBytes(const ProjectImage& image, SaveOutcome expected = SaveOutcome::done())
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(writeProject(buffer, image, kSavedAt), expected);
    return data;
}

// Overwrites four bytes in place, lowest first. The array must already reach offset + 4, because
// it is not grown.
void putLE32(QByteArray& data, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[qsizetype(offset) + i] = char(v >> (8 * i));
}

void putLE16(QByteArray& data, std::size_t offset, std::uint16_t v)
{
    data[qsizetype(offset)] = char(v);
    data[qsizetype(offset) + 1] = char(v >> 8);
}

// Unsigned view of the bytes for checksum32 and loadLE.
const std::uint8_t* u8(const QByteArray& data)
{
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

// The header checksum covers the first 50 words, bytes 0 to 199. These include the file length at
// 37 and the body checksum at 41, so the header must be restamped after either of them changes.
void restampHeader(QByteArray& data)
{
    putLE32(data, 200, reference::checksum32(u8(data), 50));
}

// The body checksum at 41 is taken over whole words from byte 204, for example (96,276 - 204) / 4
// = 24,018 words. It is stamped first because the header checksum then covers it.
void restampBodyAndHeader(QByteArray& data)
{
    putLE32(data, 41, reference::checksum32(u8(data) + 204, std::size_t(data.size() - 204) / 4));
    restampHeader(data);
}

// The plain layout assembled independently of the writer: header fields by offset, the body
// in order, padding, then both checksums from the reference computation.
QByteArray plainFile(const ProjectImage& image, const QByteArray& afterNotes = {})
{
    // Body order: the comment bytes, each occupied cell's record, a 5-byte head (key, then one
    // length byte) and the text for each note, then afterNotes, then zero padding to a whole word.
    QByteArray body = image.comment;
    std::uint16_t cells = 0;
    for (const auto& cell : image.cells) {
        if (cell.state != 1)
            continue;
        body.append(reinterpret_cast<const char*>(cell.record.bytes.data()), qsizetype(kRecordSize));
        // The header cell count counts only occupied cells, not free slots.
        ++cells;
    }
    for (const auto& n : image.notes) {
        QByteArray head(5, 0);
        putLE32(head, 0, n.seriesKey);
        // Only the low byte of the length is kept, so callers truncate notes to 255 characters
        // before building the plain layout.
        head[4] = char(n.text.size());
        body += head + n.text;
    }
    body += afterNotes;
    while (body.size() % 4 != 0)
        body.append('\0');
    // The header starts as 204 zero bytes, so every reserved byte stays zero unless written below.
    QByteArray file(204, 0);
    file.replace(0, 20, "Ultrik2 file project");
    // The model byte is written exactly as given, unlike the writer, which stores 1 for any
    // non-zero model.
    file[22] = char(image.deviceModel);
    const char moment[] = {20, 4, 23, 15, 30, 5};
    file.replace(23, 6, moment, 6);
    putLE16(file, 29, image.deviceSerial);
    putLE16(file, 31, cells);
    putLE16(file, 33, std::uint16_t(image.notes.size()));
    putLE16(file, 35, std::uint16_t(image.comment.size()));
    // The stated length covers header, body and padding; for the worked example it is 204 + 96,072
    // = 96,276.
    putLE32(file, 37, std::uint32_t(204 + body.size()));
    file += body;
    restampBodyAndHeader(file);
    return file;
}

// Compares got only with the occupied cells of want, in their order, so free slots in want must be
// absent from what was read.
void expectSameImage(const ProjectImage& got, const ProjectImage& want)
{
    EXPECT_EQ(got.deviceModel, want.deviceModel);
    EXPECT_EQ(got.deviceSerial, want.deviceSerial);
    EXPECT_EQ(got.comment, want.comment);
    std::vector<const MeasurementCell*> occupied;
    for (const auto& c : want.cells)
        if (c.state == 1)
            occupied.push_back(&c);
    ASSERT_EQ(got.cells.size(), occupied.size());
    for (std::size_t i = 0; i < occupied.size(); ++i) {
        EXPECT_EQ(got.cells[i].state, 1);
        EXPECT_TRUE(got.cells[i].record.bytes == occupied[i]->record.bytes) << "cell " << i;
    }
    ASSERT_EQ(got.notes.size(), want.notes.size());
    for (std::size_t i = 0; i < want.notes.size(); ++i) {
        EXPECT_EQ(got.notes[i].seriesKey, want.notes[i].seriesKey) << "note " << i;
        EXPECT_EQ(got.notes[i].text, want.notes[i].text) << "note " << i;
    }
}

// A QBuffer that refuses any write that would end past limit. The whole call returns -1 and
// nothing is stored in part, like a device that runs out of room.
class LimitedBuffer : public QBuffer {
public:
    explicit LimitedBuffer(qint64 limit)
        : limit_(limit)
    {
    }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        // The check uses the write's end position, so a write that starts inside the limit but
        // runs past it is refused whole.
        if (pos() + len > limit_)
            return -1;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 limit_;
};

} // namespace

TEST(ProjectFile, WorkedExampleLayout)
{
    const ProjectImage image = workedExample();
    // The three records take 96,060 bytes, so each record is 32,020 bytes (kRecordSize).
    const QByteArray data = toBytes(image);

    // Body 5 + 96,060 + 5 bytes plus 2 padding bytes behind the 204-byte header.
    ASSERT_EQ(data.size(), 96276);
    // Bytes 0 to 44, field by field; the file length is the little-endian 0x00017814.
    const std::uint8_t expectedHead[] = {
        'U',  'l',  't',  'r',  'i', 'k', '2', ' ', 'f', 'i', 'l',
        'e',  ' ',  'p',  'r',  'o', 'j', 'e', 'c', 't', 0,   0, // reserved
        1,                                                       // second model
        20,   4,    23,   15,   30,  5,                          // saved 20 April 2023 at 15:30:05
        0x7B, 0x00,                                              // serial 123
        0x03, 0x00,                                              // cells
        0x01, 0x00,                                              // notes
        0x05, 0x00,                                              // comment length
        0x14, 0x78, 0x01, 0x00,                                  // file length 96,276
    };
    for (std::size_t i = 0; i < sizeof expectedHead; ++i)
        EXPECT_EQ(u8(data)[i], expectedHead[i]) << "header byte " << i;
    // Bytes 45 to 199 are reserved and must be zero; bytes 200 to 203 hold the header checksum.
    for (std::size_t i = 45; i < 200; ++i)
        ASSERT_EQ(data[qsizetype(i)], 0) << "reserved byte " << i;
    // Over all 51 words, stored checksum included, the result is zero, so the stored word cancels
    // the first 50.
    EXPECT_EQ(reference::checksum32(u8(data), 51), 0u);
    // The body checksum stored at 41 covers the 24,018 words from byte 204 to the end.
    EXPECT_EQ(loadLE<std::uint32_t>(u8(data) + 41), reference::checksum32(u8(data) + 204, (96276 - 204) / 4));

    // The comment opens the body at 204; the records follow from 209, each kRecordSize apart.
    EXPECT_EQ(data.mid(204, 5), QByteArray("Brdge"));
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_EQ(std::memcmp(data.constData() + 209 + c * kRecordSize, image.cells[c].record.bytes.data(),
                              kRecordSize),
                  0);
    // The empty note: key 70 and length 0 in five bytes, then the padding.
    const std::uint8_t tail[] = {70, 0, 0, 0, 0, 0, 0};
    // The note head starts where the third record ends: 204 + 5 + 96,060 = 96,269.
    EXPECT_EQ(std::memcmp(data.constData() + 96269, tail, sizeof tail), 0);

    // The writer's output equals the layout assembled by plainFile, byte for byte.
    EXPECT_EQ(data, plainFile(image));

    const ProjectLoadResult loaded = readProjectBytes(data);
    ASSERT_EQ(loaded.outcome, ProjectLoadOutcome::Loaded);
    // The year is read back as the two-digit value stored at byte 25.
    EXPECT_EQ(loaded.header.savedDay, 20);
    EXPECT_EQ(loaded.header.savedYear, 23);
    expectSameImage(loaded.image, image);
}

// Each case damages a copy of the worked example and names the fault the reader must report. A
// reserved byte changed without restamping shows as a header checksum fault, so the header
// checksum is checked before the magic and the reserved bytes.
TEST(ProjectFile, RefusesDamagedOrInconsistentFiles)
{
    const QByteArray good = toBytes(workedExample());
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        ProjectFault fault;
    };
    const std::vector<Case> cases = {
        {"changed body byte", [](QByteArray& d) { d[50000] = char(d[50000] ^ 0x01); }, ProjectFault::BodyChecksum},
        {"changed padding byte", [](QByteArray& d) { d[96275] = 1; }, ProjectFault::BodyChecksum},
        {"appended byte", [](QByteArray& d) { d.append('\0'); }, ProjectFault::Length},
        {"truncated by one word", [](QByteArray& d) { d.chop(4); }, ProjectFault::Length},
        {"truncated inside the header", [](QByteArray& d) { d.truncate(203); }, ProjectFault::TooShort},
        {"empty", [](QByteArray& d) { d.clear(); }, ProjectFault::TooShort},
        {"changed header byte", [](QByteArray& d) { d[100] = 1; }, ProjectFault::HeaderChecksum},
        {"magic in lower case",
         [](QByteArray& d) {
             // Restamped so the header checksum passes; the case-sensitive magic comparison is
             // then what refuses the file.
             d[0] = 'u';
             restampHeader(d);
         },
         ProjectFault::Magic},
        {"magic in upper case",
         [](QByteArray& d) {
             // The same letters in capitals are still refused.
             d.replace(0, 20, "ULTRIK2 FILE PROJECT");
             restampHeader(d);
         },
         ProjectFault::Magic},
        {"magic case changed, checksum kept", [](QByteArray& d) { d[8] = 'F'; }, ProjectFault::HeaderChecksum},
        {"reserved byte 21",
         [](QByteArray& d) {
             // Byte 21 lies between the magic and the model byte and must be zero.
             d[21] = 1;
             restampHeader(d);
         },
         ProjectFault::Reserved},
        {"model 2",
         [](QByteArray& d) {
             // The writer stores any non-zero model as 1, but the reader refuses a model byte of
             // 2.
             d[22] = 2;
             restampHeader(d);
         },
         ProjectFault::DeviceModel},
        {"5001 cells",
         [](QByteArray& d) {
             // One past the 5,000-cell capacity; this is refused as a count, not as a layout
             // fault.
             putLE16(d, 31, 5001);
             restampHeader(d);
         },
         ProjectFault::CellCount},
        {"5001 notes",
         [](QByteArray& d) {
             // One past the 5,000-note capacity, unlike the 5,000 notes further down that fit the
             // count but not the body.
             putLE16(d, 33, 5001);
             restampHeader(d);
         },
         ProjectFault::NoteCount},
        {"comment of 2001",
         [](QByteArray& d) {
             // One past the 2,000-byte comment capacity.
             putLE16(d, 35, 2001);
             restampHeader(d);
         },
         ProjectFault::CommentLength},
        {"padding cut, file length restamped",
         [](QByteArray& d) {
             // The stated length now matches the 96,274 bytes, but the body checksum was not
             // restamped, so that check refuses the file.
             d.chop(2);
             putLE32(d, 37, std::uint32_t(d.size()));
             restampHeader(d);
         },
         ProjectFault::BodyChecksum},
        {"note cut, file length restamped",
         [](QByteArray& d) {
             // Length and both checksums agree with the 96,268 bytes, but only 3 bytes follow the
             // cells where the 5-byte note head needs 5.
             d.chop(4);
             putLE32(d, 37, std::uint32_t(d.size()));
             restampBodyAndHeader(d);
         },
         ProjectFault::Layout},
        // Counts that place parts beyond the body, with both checksums made right again.
        {"one cell more than the body holds",
         [](QByteArray& d) {
             // The body is unchanged, so its checksum still holds, but a fourth 32,020-byte record
             // would end far past the body.
             putLE16(d, 31, 4);
             restampHeader(d);
         },
         ProjectFault::Layout},
        {"5000 notes",
         [](QByteArray& d) {
             // Within the note capacity, but 5,000 five-byte heads cannot fit in the few bytes
             // after the cells.
             putLE16(d, 33, 5000);
             restampHeader(d);
         },
         ProjectFault::Layout},
        {"comment of 2000",
         [](QByteArray& d) {
             // A 2,000-byte comment plus three records is longer than the 96,072-byte body.
             putLE16(d, 35, 2000);
             restampHeader(d);
         },
         ProjectFault::Layout},
        {"two notes where one fits",
         [](QByteArray& d) {
             // Restamping the unchanged body changes nothing; the second note head would have only
             // the 2 padding bytes.
             putLE16(d, 33, 2);
             restampBodyAndHeader(d);
         },
         ProjectFault::Layout},
        {"note length past the end",
         [](QByteArray& d) {
             // Byte 96,273 is the note's length byte, after the key at 96,269 to 96,272. A length
             // of 3 runs one byte past the 2 padding bytes.
             d[96273] = 3;
             restampBodyAndHeader(d);
         },
         ProjectFault::Layout},
    };
    for (const auto& c : cases) {
        QByteArray data = good;
        c.damage(data);
        const ProjectLoadResult r = readProjectBytes(data);
        EXPECT_EQ(r.outcome, ProjectLoadOutcome::NotAccepted) << c.what;
        EXPECT_EQ(r.fault, c.fault) << c.what;
        // A refused file yields no cells and no notes, not even those read before the fault.
        EXPECT_TRUE(r.image.cells.empty() && r.image.notes.empty()) << c.what;
        // Checking without keeping the cells refuses the same files for the same reasons.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // readProject reads from a device, and ProjectCells::Skip keeps no cells; it must still
        // refuse for the same fault as readProjectBytes.
        EXPECT_EQ(readProject(buffer, ProjectCells::Skip).fault, c.fault) << c.what;
    }
}

// Bytes appended to a sound file make its length disagree with the header: refused. The same bytes
// inside the stated length, after the note records and under the body checksum, are ignored
// however many there are, as a reader of the plain layout ignores them.
TEST(ProjectFile, BytesAfterTheNotesCountOnlyInsideTheStatedLength)
{
    const ProjectImage image = workedExample();
    const QByteArray good = toBytes(image);
    // Extra lengths run from one byte to more than three times the file.
    for (const qsizetype extra : {qsizetype(1), qsizetype(4), qsizetype(1100), qsizetype(300000)}) {
        const QByteArray bytes(extra, '\x5A');
        // Appended past the stated length, the file size no longer matches the header field.
        const ProjectLoadResult appended = readProjectBytes(good + bytes);
        EXPECT_EQ(appended.outcome, ProjectLoadOutcome::NotAccepted) << extra;
        EXPECT_EQ(appended.fault, ProjectFault::Length) << extra;

        // plainFile puts the same bytes before the padding and counts them in both the stated
        // length and the body checksum.
        const QByteArray inside = plainFile(image, bytes);
        ASSERT_EQ(inside.size() % 4, 0);
        const ProjectLoadResult r = readProjectBytes(inside);
        ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded) << extra;
        expectSameImage(r.image, image);
    }
}

TEST(ProjectFile, CheckingWithoutKeepingCells)
{
    const ProjectImage image = workedExample();
    QByteArray data = toBytes(image);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The header and notes are read, but the cells are not kept; header.cellCount still reports
    // all 3.
    const ProjectLoadResult r = readProject(buffer, ProjectCells::Skip);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    EXPECT_EQ(r.header.cellCount, 3);
    EXPECT_TRUE(r.image.cells.empty());
    ProjectImage withoutCells = image;
    withoutCells.cells.clear();
    expectSameImage(r.image, withoutCells);
}

TEST(ProjectFile, NeverReadsPastTheDevice)
{
    // The buffer is exactly as long as the file says; the sanitizer catches any read beyond it.
    const QByteArray good = toBytes(workedExample());
    // The cuts are the header alone, one body byte, mid-record, and one byte short. Each restamps
    // the length and header checksum, so the stated size matches the cut and the reader has to go
    // on into the short body.
    for (qsizetype cut : {qsizetype(204), qsizetype(205), qsizetype(96000), good.size() - 1}) {
        QByteArray data = good.left(cut);
        putLE32(data, 37, std::uint32_t(cut));
        restampHeader(data);
        // QByteArray keeps a terminating zero after its data. The vector copy has no such slack,
        // so a read past the end leaves the allocation.
        std::vector<char> exact(data.begin(), data.end());
        const ProjectLoadResult r = readProjectBytes(QByteArrayView(exact.data(), qsizetype(exact.size())));
        EXPECT_EQ(r.outcome, ProjectLoadOutcome::NotAccepted) << cut;
    }
}

TEST(ProjectFile, WritesOnlyOccupiedCellsAndNormalisesTheModel)
{
    ProjectImage image = workedExample();
    // A key-99 cell is inserted between the first and second occupied cells and then marked free.
    image.cells.insert(image.cells.begin() + 1, makeCell(99, 1, 1, 9));
    image.cells[1].state = 0; // a free slot between occupied ones
    image.deviceModel = 5;    // any non-zero model byte is the second model
    const QByteArray data = toBytes(image);
    // The size equals the worked example's, so the free slot added no bytes.
    EXPECT_EQ(data.size(), 96276);
    EXPECT_EQ(data[22], 1);
    const ProjectLoadResult r = readProjectBytes(data);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    // The expected image after the writer has stored the model as 1.
    image.deviceModel = 1;
    expectSameImage(r.image, image);
}

TEST(ProjectFile, CellsGivenAsPointersWriteTheSameFile)
{
    const ProjectImage image = workedExample();
    MeasurementCell freeSlot = makeCell(99, 1, 1, 9);
    freeSlot.state = 0;
    // The null pointers and the free slot are skipped, so the three occupied cells, in order, give
    // the plain layout.
    const std::vector<const MeasurementCell*> cells = {nullptr,         &image.cells[0], &freeSlot,
                                                       &image.cells[1], &image.cells[2], nullptr};
    // The header image supplies model, serial, comment and notes; its own cells are cleared, so
    // only the pointer list supplies records.
    ProjectImage header = image;
    header.cells.clear();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(writeProject(buffer, header, cells, kSavedAt), SaveOutcome::done());
    EXPECT_EQ(data, plainFile(image));

    QTemporaryDir dir;
    const QString path = dir.filePath("p.ultrik2");
    ASSERT_EQ(saveProjectImage(path, header, cells, kSavedAt), SaveOutcome::done());
    expectSameImage(loadProjectImage(path).image, image);
}

TEST(ProjectFile, LongNotes)
{
    ProjectImage image = workedExample();
    // One cell is enough and keeps the file small.
    image.cells.resize(1);
    QByteArray thousand(1000, 0);
    for (int i = 0; i < thousand.size(); ++i)
        thousand[i] = char(0xC0 + i % 64); // Cyrillic letters in Windows-1251
    // The lengths straddle the one-byte limit. 255 fits the plain record, while 256, 510 and 1,000
    // also need the long-note area, and an empty note sits among them.
    image.notes = {note(1, "short"),
                   note(2, thousand),
                   note(3, QByteArray(255, 'a')),
                   note(4, QByteArray(256, 'b')),
                   note(5, {}),
                   note(6, QByteArray(510, 'c'))};

    const QByteArray data = toBytes(image);
    const ProjectLoadResult r = readProjectBytes(data);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    expectSameImage(r.image, image);
    EXPECT_EQ(data.size() % 4, 0);

    // A reader of the plain layout sees every note in its place with its first 255 characters;
    // the rest follows behind the note records.
    ProjectImage plainView = image;
    // The body offset where the note records end: the comment, one record, then each note's 5-byte
    // head plus at most 255 characters.
    qsizetype notesEnd = 204 + image.comment.size() + qsizetype(kRecordSize);
    for (auto& n : plainView.notes) {
        n.text.truncate(255);
        notesEnd += 5 + n.text.size();
    }
    const QByteArray plain = plainFile(plainView);
    // The header matches up to the comment length; the file length and checksums differ because of
    // the long-note area.
    EXPECT_EQ(data.left(37), plain.left(37));
    EXPECT_EQ(data.mid(204, notesEnd - 204), plain.mid(204, notesEnd - 204));
    // The area starts directly behind the note records with this case-sensitive tag.
    EXPECT_EQ(data.mid(notesEnd, 16), QByteArray("ULTRIK2LONGNOTES"));
}

TEST(ProjectFile, NotesUpTo255CharactersGiveThePlainLayout)
{
    ProjectImage image = workedExample();
    // 255 characters above 0x7F still fit the plain record, and key 1u << 31 checks that the top
    // bit of the key is written.
    image.notes = {note(70, QByteArray(255, char(0xE9))), note(71, "x"), note(1u << 31, {})};
    const QByteArray data = toBytes(image);
    EXPECT_EQ(data, plainFile(image));

    // And a plain file whose last note is exactly 255 characters, followed only by padding.
    image.notes = {note(5, "ab"), note(6, QByteArray(255, 'z'))};
    const QByteArray handMade = plainFile(image);
    // A last note of exactly 255 characters followed only by padding must read back unchanged.
    const ProjectLoadResult r = readProjectBytes(handMade);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    expectSameImage(r.image, image);
}

TEST(ProjectFile, LongNoteAreaIsUsedOnlyWhenWellFormed)
{
    ProjectImage image = workedExample();
    image.cells.resize(1);
    image.notes = {note(1, QByteArray(255, 'a')), note(2, "b")};
    // Area format: the tag, a two-byte tail count, then for each tail the note index, the tail
    // length and its bytes, all little-endian.
    const QByteArray tag("ULTRIK2LONGNOTES");
    const QByteArray oneTail = tag
                               + QByteArray::fromHex("0100"
                                                     "0000"
                                                     "0300")
                               + "xyz"; // note 0 gets "xyz"
    struct Case {
        const char* what;
        QByteArray afterNotes;
        QByteArray note0;
    };
    // The first note as the plain records hold it; this is what is read whenever the area is
    // ill-formed.
    const QByteArray plain0(255, 'a');
    // A tail of 746 would make the note 1,001 characters, one past the limit. Note 1 is "b", too
    // short to take a tail. The last case leaves 4 bytes beyond the area.
    const std::vector<Case> cases = {
        {"well formed", oneTail, plain0 + "xyz"},
        {"tag in another case", QByteArray("ultrik2longnotes") + oneTail.mid(16), plain0},
        {"no tails", tag + QByteArray::fromHex("0000"), plain0},
        {"tail names a short note",
         tag
             + QByteArray::fromHex("0100"
                                   "0100"
                                   "0300")
             + "xyz",
         plain0},
        {"tail names no note",
         tag
             + QByteArray::fromHex("0100"
                                   "0200"
                                   "0300")
             + "xyz",
         plain0},
        {"tail longer than the area",
         tag
             + QByteArray::fromHex("0100"
                                   "0000"
                                   "0900")
             + "xyz",
         plain0},
        {"tail of 746",
         tag
             + QByteArray::fromHex("0100"
                                   "0000"
                                   "EA02")
             + QByteArray(746, 't'),
         plain0},
        {"more than padding follows", oneTail + "1234", plain0},
    };
    // Every case loads. An ill-formed area is ignored instead of refusing the file, and note 1 is
    // never changed.
    for (const auto& c : cases) {
        const ProjectLoadResult r = readProjectBytes(plainFile(image, c.afterNotes));
        ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded) << c.what;
        ASSERT_EQ(r.image.notes.size(), 2u) << c.what;
        EXPECT_EQ(r.image.notes[0].text, c.note0) << c.what;
        EXPECT_EQ(r.image.notes[1].text, QByteArray("b")) << c.what;
    }
    // The writer produces exactly the documented area.
    ProjectImage withTail = image;
    // 255 + 3 = 258 characters is past the one-byte length, so the writer emits the area.
    withTail.notes[0].text = plain0 + "xyz";
    EXPECT_EQ(toBytes(withTail), plainFile(image, oneTail));
}

TEST(ProjectFile, RefusesToWriteBeyondCapacities)
{
    struct Case {
        const char* what;
        std::function<void(ProjectImage&)> grow;
    };
    // Each case is one past a capacity: 2,000 comment bytes, 1,000 characters of a note, or 5,000
    // notes.
    const std::vector<Case> cases = {
        {"comment of 2001", [](ProjectImage& i) { i.comment = QByteArray(2001, 'k'); }},
        {"note of 1001", [](ProjectImage& i) { i.notes[0].text = QByteArray(1001, 'n'); }},
        {"5001 notes", [](ProjectImage& i) { i.notes.resize(5001); }},
    };
    for (const auto& c : cases) {
        ProjectImage image = workedExample();
        c.grow(image);
        // Refused before anything is written, so the buffer stays empty.
        EXPECT_TRUE(toBytes(image, SaveOutcome::failed(FileCause::WriteFailed)).isEmpty()) << c.what;
    }
    // Exactly at each capacity, the file is written and read back intact.
    ProjectImage limits = workedExample();
    limits.comment = QByteArray(2000, 'k');
    limits.notes.resize(5000);
    limits.notes[4999].text = QByteArray(1000, 'n');
    const ProjectLoadResult r = readProjectBytes(toBytes(limits));
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    expectSameImage(r.image, limits);
}

TEST(ProjectFile, FailingDeviceReportsFailure)
{
    const ProjectImage image = workedExample();
    // The limits are nothing, the header only, part-way through the cells, and one byte short of
    // the 96,276-byte file. Each must be reported as a failure.
    for (qint64 limit : {qint64(0), qint64(204), qint64(50000), qint64(96275)}) {
        LimitedBuffer device(limit);
        device.open(QIODevice::WriteOnly);
        EXPECT_TRUE(writeProject(device, image, kSavedAt).failed()) << limit;
    }
}

TEST(ProjectFile, SaveAndLoadThroughFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Bridge.ultrik2");
    const ProjectImage image = workedExample();
    ASSERT_EQ(saveProjectImage(path, image, kSavedAt), SaveOutcome::done());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving to a file gives the same bytes as writing to memory.
    EXPECT_EQ(file.readAll(), toBytes(image));
    file.close();

    const ProjectLoadResult r = loadProjectImage(path);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    expectSameImage(r.image, image);

    const ProjectLoadResult missing = loadProjectImage(dir.filePath("none.ultrik2"));
    // A missing file is a read error with its own fault, not a refusal of its contents.
    EXPECT_EQ(missing.outcome, ProjectLoadOutcome::ReadError);
    EXPECT_EQ(missing.fault, ProjectFault::NotFound);

    // A path whose folder does not exist is reported as FolderNotFound.
    EXPECT_EQ(saveProjectImage(dir.filePath("no/such/folder/x.ultrik2"), image, kSavedAt),
              SaveOutcome::failed(FileCause::FolderNotFound));
}

// Enough cells for several gathered writes and reads, each cut inside a record, with free slots
// among them and notes after them: the file is the plain layout byte for byte and reads back.
TEST(ProjectFile, ManyCellsThroughFilesKeepEveryByte)
{
    // The fixed seed makes the random record bytes the same on every run.
    std::mt19937 rng(13);
    ProjectImage image;
    image.deviceSerial = 321;
    image.comment = "odd length"; // the cells start off any word or page boundary
    image.cells.resize(150);
    for (std::size_t i = 0; i < image.cells.size(); ++i) {
        // Slots 5, 42, 79 and 116 are free, where i % 37 == 5, leaving 146 occupied.
        image.cells[i].state = i % 37 == 5 ? 0 : 1;
        for (auto& b : image.cells[i].record.bytes)
            b = std::uint8_t(rng());
    }
    // 300 notes of 0 to 199 characters, all under 255, so no long-note area appears and plainFile
    // applies unchanged.
    for (std::uint32_t k = 0; k < 300; ++k)
        image.notes.push_back(note(k, QByteArray(int(k % 200), char('a' + k % 26))));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("many.ultrik2");
    ASSERT_EQ(saveProjectImage(path, image, kSavedAt), SaveOutcome::done());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_TRUE(saved == plainFile(image)) << saved.size();

    const ProjectLoadResult r = loadProjectImage(path);
    ASSERT_EQ(r.outcome, ProjectLoadOutcome::Loaded);
    expectSameImage(r.image, image);
    std::size_t placed = 0;
    std::vector<MeasurementRecord> kept(146);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The callback is asked for a destination for each record, in file order. Returning nullptr
    // drops that record while the file is still checked in full.
    const ProjectLoadResult checked = readProject(file, ProjectCells::Skip, [&](std::size_t i) {
        ++placed;
        return i % 2 == 0 ? kept[i].bytes.data() : nullptr; // every other record dropped
    });
    ASSERT_EQ(checked.outcome, ProjectLoadOutcome::Loaded);
    // The callback runs once per occupied record.
    EXPECT_EQ(placed, 146u);
    // n counts only occupied cells, so it matches the index the callback received.
    std::size_t n = 0; // file order
    for (const MeasurementCell& cell : image.cells) {
        if (cell.state != 1)
            continue;
        if (n % 2 == 0) {
            EXPECT_TRUE(kept[n].bytes == cell.record.bytes) << "record " << n;
        }
        ++n;
    }
}

TEST(ProjectFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Bridge.ultrik2");
    ProjectImage old = workedExample();
    // The one-cell project, about 32 KB, fits under the 50,000-byte limit used below, while the
    // three-cell one, about 96 KB, does not.
    old.cells.resize(1);
    ASSERT_EQ(saveProjectImage(path, old, kSavedAt), SaveOutcome::done());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ProjectImage bigger = workedExample();
    bigger.comment = "a new comment";
    {
        // The new file stops growing half-way, as on a full disk.
        FileSizeLimit limit(50000);
        EXPECT_EQ(saveProjectImage(path, bigger, kSavedAt), SaveOutcome::failed(FileCause::SizeLimit));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    // Only the earlier file remains, hidden entries included, so the failed save left no partial
    // or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Bridge.ultrik2"});
    // The file still loads as the earlier project.
    expectSameImage(loadProjectImage(path).image, old);
}
