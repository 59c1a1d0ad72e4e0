/*
 * Exercises the material file format: a 204-byte header, then the description at one byte per
 * character with CR LF line breaks, then the 3360-byte read-form table, then zero padding up to a
 * multiple of four. The header holds a fixed text, the save time, the total length at 38, the body
 * checksum at 40, the lengths and offsets of the description and the table at 44 to 51, reserved
 * zeros, and a header checksum at 200. The tests build images in memory and alter single bytes to
 * trigger each refusal of decodeMaterialFile. They also go through the disk with writeMaterialFile
 * and readMaterialFile.
 */
#include "core/common/Checksum.h"
#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <vector>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

// A fixed save time makes the date bytes of the header known in advance.
const QDateTime kSavedAt(QDate(2023, 4, 20), QTime(15, 30, 7));

MaterialTable defaults()
{
    MaterialTable t;
    loadMaterialDefaults(t);
    return t;
}

QByteArray build(QStringView description)
{
    // The number 5 also appears in the header; a refused build gives an empty array, which the
    // size assertions then catch.
    const auto image = buildMaterialFile(defaults(), description, 5, kSavedAt);
    return image ? *image : QByteArray();
}

// After changing header bytes on purpose, store a header checksum that fits them again.
void resealHeader(QByteArray& image)
{
    // 50 words are the 200 bytes before the checksum field; storing their checksum at 200 makes
    // the header pass its check again, so only the intended change is caught.
    const std::uint32_t c = checksum32(view(image), 50);
    storeLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(image.data()) + 200, c);
}

void setU16(QByteArray& image, std::size_t offset, std::uint16_t v)
{
    // Writes a little-endian 16-bit header field in place; the callers reseal the header
    // afterwards.
    storeLE<std::uint16_t>(reinterpret_cast<std::uint8_t*>(image.data()) + offset, v);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected image.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(MaterialFile, EmptyDescriptionGives3564Bytes)
{
    const QByteArray image = build(u"");
    // 204 header bytes plus the 3360-byte table; an empty description needs no padding.
    ASSERT_EQ(image.size(), 3564);

    EXPECT_EQ(image.left(27), QByteArray("Ultrik2 material parameters"));
    // After the 27-byte text come three zeros; 20, 4, 23, 15, 30 and 7 are the day, month, year
    // minus 2000, hour, minute and second of kSavedAt. Then come the 5 passed to the build and the
    // total length 3564 as a little-endian 16-bit value.
    EXPECT_EQ(slice(image, 27, 13), (std::vector<std::uint8_t>{0, 0, 0, 20, 4, 23, 15, 30, 7, 5, 0, 0xEC, 0x0D}));
    // Description length and offset 0, table length 3360 (20 0D), table offset 204 (CC 00).
    EXPECT_EQ(slice(image, 44, 8), (std::vector<std::uint8_t>{0, 0, 0, 0, 0x20, 0x0D, 0xCC, 0x00}));
    // Bytes 52 to 199 are reserved and stay zero.
    EXPECT_EQ(image.mid(52, 148), QByteArray(148, '\0'));
    // With the stored checksum at 200 included, the 51 words of the whole header check to zero.
    EXPECT_EQ(checksum32(view(image), 51), 0u);
    // 840 words cover the 3360 table bytes from offset 204.
    EXPECT_EQ(checksum32(view(image).subspan(204), 840), loadLE<std::uint32_t>(view(image).data() + 40));
    // With no description the table starts at 204 and is the read form unchanged.
    EXPECT_EQ(image.mid(204), encodeMaterialBlock(defaults()));
    // Material 4's A2 and A3 inside the table.
    EXPECT_EQ(slice(image, 204 + 2160 + 3 * 40 + 8, 8),
              (std::vector<std::uint8_t>{0xED, 0xEE, 0xA6, 0xB7, 0xFF, 0xE6, 0x5B, 0x31}));
}

TEST(MaterialFile, FiveByteDescriptionGives3572BytesWithPadding)
{
    const QByteArray image = build(u"Проба");
    // 204 + 5 + 3360 = 3569 bytes, padded with three zero bytes to 3572.
    ASSERT_EQ(image.size(), 3572);

    EXPECT_EQ(slice(image, 38, 2), (std::vector<std::uint8_t>{0xF4, 0x0D}));
    // The description has length 5 at offset 204 (CC), and the table follows at 209 (D1).
    EXPECT_EQ(slice(image, 44, 8), (std::vector<std::uint8_t>{5, 0, 0xCC, 0, 0x20, 0x0D, 0xD1, 0}));
    // One byte per description character.
    EXPECT_EQ(slice(image, 204, 5), (std::vector<std::uint8_t>{0xCF, 0xF0, 0xEE, 0xE1, 0xE0}));
    EXPECT_EQ(image.mid(209, 3360), encodeMaterialBlock(defaults()));
    // The three padding bytes are zero.
    EXPECT_EQ(image.right(3), QByteArray(3, '\0'));
    // The body checksum covers 3368 bytes, 842 words.
    EXPECT_EQ(checksum32(view(image).subspan(204), 842), loadLE<std::uint32_t>(view(image).data() + 40));
    EXPECT_EQ(checksum32(view(image), 51), 0u);
}

TEST(MaterialFile, YearByteAndProposedName)
{
    struct Case {
        int year;
        std::uint8_t byte;
    };
    // The year byte is the year minus 2000 kept to 8 bits: 2023 gives 23, 2256 wraps to 0 and 1999
    // to 255.
    for (const Case c : {Case{2023, 23}, Case{2000, 0}, Case{2255, 255}, Case{2256, 0}, Case{1999, 255}}) {
        const auto image = buildMaterialFile(defaults(), u"", 1, QDateTime(QDate(c.year, 1, 2), QTime(3, 4, 5)));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(std::uint8_t(image->at(32)), c.byte) << c.year;
    }
    // The name is yyMMdd.hhmm, then an underscore and the number in three digits; seconds are
    // dropped, so 15:30:59 still gives 1530.
    EXPECT_EQ(proposedMaterialFileName(QDateTime(QDate(2023, 4, 20), QTime(15, 30, 59)), 5), "230420.1530_005");
    // A number of four digits takes another form, which this case pins down.
    EXPECT_EQ(proposedMaterialFileName(QDateTime(QDate(2009, 11, 3), QTime(7, 5)), 2055), "091103.0705_A007");

    // The extension is matched case-sensitively: an upper-case one is not recognised, so
    // ".multrik2" is appended after it.
    EXPECT_EQ(withMaterialFileExtension("a.txt"), "a.txt.multrik2");
    EXPECT_EQ(withMaterialFileExtension("a.multrik2"), "a.multrik2");
    EXPECT_EQ(withMaterialFileExtension("a.MULTRIK2"), "a.MULTRIK2.multrik2");
    EXPECT_EQ(withMaterialFileExtension("dir/a"), "dir/a.multrik2");
}

TEST(MaterialFile, DecodeGivesTableAndDescriptionBack)
{
    MaterialTable t = defaults();
    t.entries[26].nameRu = QString::fromUtf8("Мой бетон");
    t.entries[9].coefficients[7] = 2.5f;
    const QString description = QString::fromUtf8("Объект №1\nвторая строка");
    const auto image = buildMaterialFile(t, description, 77, kSavedAt);
    ASSERT_TRUE(image.has_value());
    // Lines are CR LF in the file.
    EXPECT_TRUE(image->mid(204, 30).contains("\r\n"));

    const MaterialLoadResult r = decodeMaterialFile(view(*image));
    ASSERT_EQ(r.outcome, MaterialLoadOutcome::Loaded);
    EXPECT_EQ(r.description, description);
    EXPECT_EQ(r.table.loaded, 1);
    // The edited name and coefficient come back exactly, compared through the entries' own
    // equality.
    EXPECT_TRUE(r.table.entries == t.entries);

    // An image with an empty description decodes to an empty description.
    const MaterialLoadResult empty = decodeMaterialFile(view(build(u"")));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.description.isEmpty());
}

TEST(MaterialFile, DescriptionThatWouldMakeAnUnreadableFileIsNotBuilt)
{
    // 2004 bytes is the most that fits into 5568; one more line break makes 2005.
    EXPECT_TRUE(buildMaterialFile(defaults(), QString(2004, QChar('x')), 1, kSavedAt).has_value());
    // A line feed is written as two bytes, so 2003 characters plus one break make 2005 bytes, and
    // the build is refused.
    EXPECT_FALSE(buildMaterialFile(defaults(), QString(2003, QChar('x')) + "\n", 1, kSavedAt).has_value());
    const auto largest = buildMaterialFile(defaults(), QString(2004, QChar('x')), 1, kSavedAt);
    // 204 + 2004 + 3360 = 5568 is already a multiple of four, so no padding is added.
    EXPECT_EQ(largest->size(), 5568);
    EXPECT_TRUE(decodeMaterialFile(view(*largest)).ok());
}

TEST(MaterialFile, EveryCheckRefuses)
{
    using O = MaterialLoadOutcome;
    struct Case {
        const char* what;
        void (*change)(QByteArray&);
        O expected;
    };
    // Each case changes a copy of the sound 3572-byte image. Header changes without a reseal fail
    // the header checksum; resealed ones reach the checks on the magic text and on the parts'
    // bounds. Changes after the header (table, padding, description) leave the header sound, so
    // only the body checksum sees them. An image cut to 204 bytes still holds a whole header and
    // fails on length, while one cut to 203 is too short.
    const Case cases[] = {
        {"sound file", [](QByteArray&) {}, O::Loaded},
        {"header byte 0 changed", [](QByteArray& f) { f[0] = 'u'; }, O::HeaderChecksum},
        {"day changed", [](QByteArray& f) { f[30] = char(f[30] + 1); }, O::HeaderChecksum},
        {"body checksum changed", [](QByteArray& f) { f[41] = char(f[41] ^ 1); }, O::HeaderChecksum},
        {"header checksum changed", [](QByteArray& f) { f[203] = char(f[203] ^ 0x80); }, O::HeaderChecksum},
        {"reserved byte 150 changed", [](QByteArray& f) { f[150] = 1; }, O::HeaderChecksum},
        {"byte appended", [](QByteArray& f) { f.append('\0'); }, O::LengthMismatch},
        {"truncated", [](QByteArray& f) { f.truncate(3000); }, O::LengthMismatch},
        {"truncated to the header", [](QByteArray& f) { f.truncate(204); }, O::LengthMismatch},
        {"truncated inside the header", [](QByteArray& f) { f.truncate(203); }, O::TooShort},
        {"empty", [](QByteArray& f) { f.clear(); }, O::TooShort},
        {"magic in lower case",
         [](QByteArray& f) {
             // Only the first letter's case changes, and the reseal keeps the header checksum
             // valid, so the magic check itself refuses it.
             f[0] = 'u';
             resealHeader(f);
         },
         O::BadMagic},
        {"magic in upper case",
         [](QByteArray& f) {
             f.replace(0, 27, QByteArray("ULTRIK2 MATERIAL PARAMETERS"));
             resealHeader(f);
         },
         O::BadMagic},
        {"byte 27 not zero",
         [](QByteArray& f) {
             // Bytes 27 and 28 belong to the magic check, while byte 29 is not looked at.
             f[27] = 1;
             resealHeader(f);
         },
         O::BadMagic},
        {"byte 28 not zero",
         [](QByteArray& f) {
             f[28] = 1;
             resealHeader(f);
         },
         O::BadMagic},
        {"byte 29 is not looked at",
         [](QByteArray& f) {
             f[29] = 1;
             resealHeader(f);
         },
         O::Loaded},
        {"total length of a shorter file",
         [](QByteArray& f) {
             // The header and the file agree on 3560 bytes, so the length check passes, but 204 +
             // 5 + 3360 = 3569 no longer fits inside.
             f.truncate(3560);
             setU16(f, 38, 3560);
             resealHeader(f);
         },
         O::PartOutside},
        {"description past the end",
         [](QByteArray& f) {
             // A description of 4000 bytes from offset 204 runs past the 3572-byte file.
             setU16(f, 44, 4000);
             resealHeader(f);
         },
         O::PartOutside},
        {"description offset past the end",
         [](QByteArray& f) {
             // An offset of 0xFFFF lies past any file this format allows.
             setU16(f, 46, 0xFFFF);
             resealHeader(f);
         },
         O::PartOutside},
        {"table offset past the end",
         [](QByteArray& f) {
             // 300 + 3360 = 3660 runs past the 3572-byte file.
             setU16(f, 50, 300);
             resealHeader(f);
         },
         O::PartOutside},
        {"table byte changed", [](QByteArray& f) { f[204 + 5 + 2200] = char(f[204 + 5 + 2200] ^ 4); }, O::BodyChecksum},
        {"padding byte changed", [](QByteArray& f) { f[f.size() - 1] = 1; }, O::BodyChecksum},
        {"description byte changed", [](QByteArray& f) { f[205] = 'x'; }, O::BodyChecksum},
    };
    // This description gives three bytes of padding, which one of the cases changes.
    const QByteArray sound = build(u"Проба");
    ASSERT_EQ(sound.size(), 3572);
    for (const Case& c : cases) {
        QByteArray file = sound;
        c.change(file);
        // A buffer of exactly the file's size, so a read past its end is caught.
        const std::vector<std::uint8_t> exact(file.begin(), file.end());
        const MaterialLoadResult r = decodeMaterialFile(exact);
        EXPECT_EQ(r.outcome, c.expected) << c.what;
        if (c.expected != O::Loaded)
            EXPECT_EQ(r.table.loaded, 0) << c.what;
    }
}

TEST(MaterialFile, WriteAndReadThroughTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("230420.1530_005.multrik2");
    const QByteArray image = build(u"Проба");

    // writeMaterialFile stores exactly the given bytes, as the read-back comparison shows.
    ASSERT_EQ(writeMaterialFile(path, image), SaveOutcome::done());
    EXPECT_EQ(readAll(path), image);
    const MaterialLoadResult r = readMaterialFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.description, QString::fromUtf8("Проба"));

    // A file that does not exist is Unreadable, not TooShort.
    EXPECT_EQ(readMaterialFile(dir.filePath("missing.multrik2")).outcome, MaterialLoadOutcome::Unreadable);
    EXPECT_EQ(writeMaterialFile(dir.filePath("no/such/folder/x.multrik2"), image),
              SaveOutcome::failed(FileCause::FolderNotFound));
}

TEST(MaterialFile, FileOf5569BytesIsRefusedBeforeReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("big.multrik2");
    // A sound 5568-byte file with one byte more: refused for its size alone.
    const auto largest = buildMaterialFile(defaults(), QString(2004, QChar('x')), 1, kSavedAt);
    ASSERT_TRUE(largest.has_value());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5568 + 1 = 5569, one byte more than the largest image buildMaterialFile produces.
    f.write(*largest + QByteArray(1, '\0'));
    f.close();
    // Refused for its size alone, since the content is otherwise the sound largest image.
    EXPECT_EQ(readMaterialFile(path).outcome, MaterialLoadOutcome::TooLarge);
}

TEST(MaterialFile, FailedSaveLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("table.multrik2");
    const QByteArray old = build(u"old");
    ASSERT_EQ(writeMaterialFile(path, old), SaveOutcome::done());

    const QByteArray replacement = build(u"a new and longer description");
    // The replacement is 204 + 28 + 3360 = 3592 bytes and cannot be written in full under a
    // 2048-byte file size limit.
    const SaveOutcome outcome = withFileSizeLimit(2048, [&] { return writeMaterialFile(path, replacement); });
    EXPECT_EQ(outcome, SaveOutcome::failed(FileCause::SizeLimit));
    // The old 3568-byte file (204 + 3 + 3360, padded by one) is still there unchanged.
    EXPECT_EQ(readAll(path), old);
    // No partly written file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"table.multrik2"});
}
