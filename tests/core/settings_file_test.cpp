/*
 * Tests the 456-byte settings image. encodeSettingsFile writes a header and then one block per
 * result tab. The header holds magic text with its zero terminator, the saving time, language,
 * theme, length, a body checksum, window geometry and a header checksum. decodeSettingsFile
 * accepts an image only when every check passes, and loadSettingsFile returns the complete
 * defaults whenever reading fails. writeSettingsFile must report why a save failed and leave an
 * existing file as it was.
 */
#include "core/common/Checksum.h"

#include "FileTestSupport.h"
#include "core/app/SettingsFile.h"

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

// A fixed saving time keeps the encoded bytes identical between runs.
const QDateTime kSavedAt(QDate(2024, 3, 5), QTime(6, 7, 8));

void resealHeader(QByteArray& image)
{
    // Recomputes the checksum over the first 50 32-bit words (bytes 0 to 199) and stores it
    // little-endian at offset 200. A case that edits the header then fails only on the check it
    // targets.
    storeLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(image.data()) + 200, checksum32(view(image), 50));
}

// Every field a value of its own, negative ones included.
AppSettings distinctSettings()
{
    // No two fields share a value, so a misplaced offset cannot pass. The window coordinates test
    // sign handling, v numbers each width and height in turn, and a unit is set only on tabs that
    // have one.
    AppSettings s;
    s.language = 1;
    s.theme = 7;
    s.windowLeft = -8;
    s.windowTop = -70000;
    s.windowHeight = 1030;
    s.windowWidth = 0x12345678;
    s.windowMaximized = 1;
    std::int16_t v = 100;
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        TabLayout& tab = s.tabs[t];
        for (std::size_t c = 0; c < kTabBlocks[t].columns; ++c)
            tab.columnWidths[c] = v++;
        tab.seriesLastColumnWidth = std::int16_t(-1 - int(t));
        tab.noteHeight = v++;
        tab.leftPanelWidth = std::int16_t(30000 + t);
        tab.seriesGridHeight = v++;
        if (kTabBlocks[t].hasUnit)
            tab.unitIndex = std::uint8_t(2 + t);
    }
    return s;
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(SettingsFile, DefaultImageLiteralBytes)
{
    const QByteArray image = encodeSettingsFile(defaultSettings(), kSavedAt);
    // Tab blocks start at 204 and run to the end: strength to 248, elastic modulus from 292, speed
    // from 377 and crack depth from 417.
    ASSERT_EQ(image.size(), 456);

    EXPECT_EQ(image.left(17), QByteArray("Ultrik2 ini file", 17)); // with its zero terminator
    // Day, month, year - 2000, hour, minute, second, language, theme, length 456.
    EXPECT_EQ(slice(image, 17, 10), (std::vector<std::uint8_t>{5, 3, 24, 6, 7, 8, 0, 0, 0xC8, 0x01}));
    // Left 0, top 0, height 712, width 1216, not maximized.
    EXPECT_EQ(slice(image, 31, 17),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0, 0, 0xC0, 0x04, 0, 0, 0}));
    EXPECT_EQ(image.mid(48, 152), QByteArray(152, '\0'));

    // Strength: 13 widths, then 100, 87, 891, 117, unit 0 and ten zeros.
    EXPECT_EQ(slice(image, 204, 8), (std::vector<std::uint8_t>{0x23, 0, 0x37, 0, 0x37, 0, 0x2D, 0}));
    EXPECT_EQ(slice(image, 226, 23), (std::vector<std::uint8_t>{0x7D, 0, 0x5F, 0, 0x64, 0, 0x57, 0, 0x7B, 0x03, 0x75, 0,
                                                                0,    0, 0,    0, 0,    0, 0,    0, 0,    0,    0}));
    // Speed at 377: left panel 784 after 11 widths and 100, 87.
    EXPECT_EQ(slice(image, 377 + 22 + 4, 2), (std::vector<std::uint8_t>{0x10, 0x03}));
    // Crack depth at 417 ends the file: 9 widths, 70, 87, 822, 60 and thirteen zeros.
    EXPECT_EQ(slice(image, 417, 39),
              (std::vector<std::uint8_t>{0x23, 0,    0x37, 0,    0x37, 0,    0x2D, 0,    0xBE, 0,    0x82, 0,    0x7D,
                                         0,    0x50, 0,    0x5F, 0,    0x46, 0,    0x57, 0,    0x36, 0x03, 0x3C, 0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}));

    // Body checksum at 27 over the 63 words from 204; header checksum at 200 over 50 words.
    EXPECT_EQ(loadLE<std::uint32_t>(view(image).data() + 27), checksum32(view(image).subspan(204), 63));
    // With its checksum stored, the header makes checksum32 over the first 51 words return 0.
    EXPECT_EQ(loadLE<std::uint32_t>(view(image).data() + 200), checksum32(view(image), 50));
    EXPECT_EQ(checksum32(view(image), 51), 0u);
}

TEST(SettingsFile, EveryFieldRoundTrips)
{
    const AppSettings s = distinctSettings();
    const QByteArray image = encodeSettingsFile(s, kSavedAt);
    const auto back = decodeSettingsFile(view(image));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == s);

    // A few fields at their offsets: window left -8, top -70000, Speed's 11th column.
    EXPECT_EQ(slice(image, 23, 2), (std::vector<std::uint8_t>{1, 7}));
    // -8 and -70000 are stored as 32-bit little-endian two's complement.
    EXPECT_EQ(slice(image, 31, 8), (std::vector<std::uint8_t>{0xF8, 0xFF, 0xFF, 0xFF, 0x90, 0xEE, 0xFE, 0xFF}));
    EXPECT_EQ(std::uint8_t(image[47]), 1);
    EXPECT_EQ(loadLE<std::int16_t>(view(image).data() + 377 + 20), s.tabs[4].columnWidths[10]);
    // The elastic modulus unit byte follows 12 widths and four 16-bit fields.
    EXPECT_EQ(std::uint8_t(image[292 + 24 + 8]), 4); // Elastic modulus unit

    // Tabs without a unit selector store none.
    AppSettings withUnit = s;
    // Tab 3 has no unit selector, so a unit set there must not change a single byte.
    withUnit.tabs[3].unitIndex = 9;
    EXPECT_EQ(encodeSettingsFile(withUnit, kSavedAt), image);

    // The moment of saving is stored but not part of the settings.
    const QByteArray later = encodeSettingsFile(s, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(slice(later, 17, 6), (std::vector<std::uint8_t>{31, 12, 31, 23, 59, 59}));
    EXPECT_TRUE(decodeSettingsFile(view(later)) == s);
}

TEST(SettingsFile, AnyFailedTestRefusesTheWholeFile)
{
    struct Case {
        const char* what;
        void (*change)(QByteArray&);
    };
    // Each case changes one thing in a valid image. Cases that edit the header reseal it, so the
    // refusal comes from the edited field alone.
    const Case cases[] = {
        {"457 bytes", [](QByteArray& f) { f.append('\0'); }},
        {"455 bytes", [](QByteArray& f) { f.chop(1); }},
        {"empty", [](QByteArray& f) { f.clear(); }},
        {"body byte changed", [](QByteArray& f) { f[300] = char(f[300] ^ 1); }},
        {"last body byte changed", [](QByteArray& f) { f[455] = 1; }},
        {"header byte changed", [](QByteArray& f) { f[23] = char(f[23] ^ 2); }},
        {"header checksum changed", [](QByteArray& f) { f[200] = char(f[200] ^ 1); }},
        {"magic in lower case",
         [](QByteArray& f) {
             f[0] = 'u';
             resealHeader(f);
         }},
        {"magic in upper case",
         [](QByteArray& f) {
             f.replace(0, 16, QByteArray("ULTRIK2 INI FILE"));
             resealHeader(f);
         }},
        {"terminator not zero",
         [](QByteArray& f) {
             f[16] = ' ';
             resealHeader(f);
         }},
        {"length field 457",
         [](QByteArray& f) {
             // The length field now reads 457 while the image stays 456 bytes.
             f[25] = char(0xC9);
             resealHeader(f);
         }},
        {"body checksum of other data",
         [](QByteArray& f) {
             // The body itself is intact; after resealing, only the body checksum comparison
             // fails.
             f[27] = char(f[27] ^ 1);
             resealHeader(f);
         }},
    };
    const QByteArray sound = encodeSettingsFile(distinctSettings(), kSavedAt);
    // The untouched image decodes, so each refusal below comes from its change.
    ASSERT_TRUE(decodeSettingsFile(view(sound)).has_value());
    for (const Case& c : cases) {
        QByteArray file = sound;
        c.change(file);
        const std::vector<std::uint8_t> exact(file.begin(), file.end());
        EXPECT_FALSE(decodeSettingsFile(exact).has_value()) << c.what;
    }
}

TEST(SettingsFile, LoadFallsBackToTheCompleteDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(kSettingsFileName);
    const AppSettings saved = distinctSettings();

    EXPECT_TRUE(loadSettingsFile(path) == defaultSettings()); // missing

    ASSERT_EQ(writeSettingsFile(path, encodeSettingsFile(saved, kSavedAt)), SaveOutcome::done());
    EXPECT_TRUE(loadSettingsFile(path) == saved);

    QByteArray tooLong = encodeSettingsFile(saved, kSavedAt);
    tooLong.append('\0');
    // One extra byte makes readSettingsFile refuse the file, and load then gives the full
    // defaults.
    writeRaw(path, tooLong);
    EXPECT_FALSE(readSettingsFile(path).has_value());
    EXPECT_TRUE(loadSettingsFile(path) == defaultSettings());

    const AppSettings d = defaultSettings();
    EXPECT_EQ(d.windowHeight, 712);
    EXPECT_EQ(d.windowWidth, 1216);
    EXPECT_EQ(d.tabs[5].columnWidths[5], 130);
    EXPECT_EQ(d.tabs[5].columnWidths[8], 95);
    EXPECT_EQ(d.tabs[5].columnWidths[9], 0);
    EXPECT_EQ(d.tabs[0].columnWidths[8], 55);
    EXPECT_EQ(d.tabs[1].columnWidths[8], 35);
    EXPECT_EQ(d.tabs[3].leftPanelWidth, 835);
    EXPECT_EQ(d.tabs[4].seriesGridHeight, 117);
}

TEST(SettingsFile, FailedSaveLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(kSettingsFileName);
    const QByteArray old = encodeSettingsFile(defaultSettings(), kSavedAt);
    ASSERT_EQ(writeSettingsFile(path, old), SaveOutcome::done());

    const QByteArray replacement = encodeSettingsFile(distinctSettings(), kSavedAt);
    // With writes capped at 200 bytes, the 456-byte replacement cannot be written and the result
    // names SizeLimit. The old bytes survive, and the folder holds only the settings file, so no
    // partial or temporary file is left.
    EXPECT_EQ(withFileSizeLimit(200, [&] { return writeSettingsFile(path, replacement); }),
              SaveOutcome::failed(FileCause::SizeLimit));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString(kSettingsFileName)});

    // A path inside a folder that does not exist fails with FolderNotFound.
    EXPECT_EQ(writeSettingsFile(dir.filePath("missing/Ultrik2.ini"), old),
              SaveOutcome::failed(FileCause::FolderNotFound));
}
