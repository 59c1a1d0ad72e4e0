// ultrik2-cli screenshot and materials against an emulated instrument: the image files compared
// with the emulator's own picture, the material table read, shown, written and read back.

#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"
#include "core/protocol/ScreenImage.h"

#include "CliRunner.h"
#include "CoreApplication.h"
#include "EmulatorProcess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace ultrik2;
using namespace ultrik2::test;

// gtest picks up this overload when an assertion compares QString values, so a failure message
// shows the text in quotes instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Returns an empty array when the file cannot be opened, so a missing file shows up as a size or
// content mismatch in the caller's checks.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The emulator's first screen image, as it writes it for reference.
std::vector<std::uint16_t> emulatorPicture(const QString& seed, const QString& folder)
{
    // The dump goes into the caller's folder, so it is removed along with that temporary
    // directory.
    const QString path = folder + QStringLiteral("/picture.raw");
    QProcess p;
    // Callers pass the same seed they later give the running emulator, so the dumped picture and
    // the screen the tool fetches come from one seed.
    p.start(emulatorPath(), {QStringLiteral("--seed"), seed, QStringLiteral("--dump-screen"), path});
    // A timeout only records a failure and the function carries on, so an unfinished dump shows up
    // as a wrong pixel count in the caller.
    EXPECT_TRUE(p.waitForFinished(30000));
    const QByteArray raw = fileBytes(path);
    std::vector<std::uint16_t> pixels;
    // Each pair of bytes is joined low byte first into one 16-bit value. The i + 1 bound drops a
    // trailing odd byte, so 5 bytes give 2 values.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        pixels.push_back(std::uint16_t(std::uint8_t(raw[i]) | std::uint8_t(raw[i + 1]) << 8));
    return pixels;
}

TEST(CliScreenshot, WritesTheBitmapFileOfTheInstrumentsScreenOrAPng)
{
    QTemporaryDir dir;
    const auto picture = emulatorPicture(QStringLiteral("4"), dir.path());
    // This guards the picture index used in the pixel loop below.
    ASSERT_EQ(picture.size(), kScreenPixelCount);
    EmulatorProcess emulator({"--seed", "4", "--still-screen"});
    ASSERT_TRUE(emulator.started());

    const QString bmp = dir.filePath(QStringLiteral("screen.bmp"));
    CliRun r = cli({"--lang", "en", "screenshot", "-o", bmp}, {emulator.port()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The message expects only the file name, although -o was given the full path inside the
    // temporary folder.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Instrument screen image saved to file ''screen.bmp''\n"));
    const QByteArray file = fileBytes(bmp);
    // The exact size is checked before any pixel is read, so the offsets used below stay inside
    // the array.
    ASSERT_EQ(file.size(), 237222);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // screenPixelOffset turns screen coordinates into a byte offset in the file. The three
            // bytes found there are taken in blue, green, red order.
            const char* p = file.constData() + screen_bitmap::screenPixelOffset(x, y);
            const BgrColour shown{std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2])};
            // Each mismatching pixel adds one, so the final count says how many differ instead of
            // stopping at the first. expandRgb565 turns the emulator's 16-bit value into the
            // colour the file should hold.
            wrong += shown != expandRgb565(picture[std::size_t(y * kScreenWidth + x)]);
        }
    EXPECT_EQ(wrong, 0);
    // The frame: blue outside, white inside.
    EXPECT_EQ(file.mid(54, 3), QByteArray("\xFF\x00\x00", 3));
    EXPECT_EQ(file.mid(qsizetype(screen_bitmap::pixelOffset(1, 1)), 3), QByteArray("\xFF\xFF\xFF", 3));

    const QString png = dir.filePath(QStringLiteral("screen.png"));
    // The same emulator is asked a second time, now with its port named by --port and without
    // --lang. The output text is not checked on this run.
    r = cli({"screenshot", "--port", emulator.port(), "-o", png}, {emulator.port()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray image = fileBytes(png);
    // The size check keeps the signature and header reads below inside the data.
    ASSERT_GT(image.size(), 24);
    EXPECT_EQ(image.left(8), QByteArray("\x89PNG\r\n\x1A\n", 8));
    // The header chunk: width 324, height 244.
    EXPECT_EQ(image.mid(16, 8), QByteArray("\x00\x00\x01\x44\x00\x00\x00\xF4", 8));
}

TEST(CliScreenshot, RefusesWithoutAnInstrumentOrAnOutputFile)
{
    QTemporaryDir dir;
    // No port list is given, so no instrument is found. The run must fail with code 1 and leave no
    // file behind.
    CliRun r = cli({"--lang", "en", "screenshot", "-o", dir.filePath(QStringLiteral("a.bmp"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Device is not connected\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.bmp"))));
    // Without -o the command is a usage error with code 2, which is kept apart from the code 1 of
    // a runtime failure.
    r = cli({"screenshot"});
    EXPECT_EQ(r.code, 2);
}

TEST(CliMaterials, ReadShowWriteAndReadBack)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    // The record file is searched after the write for the names the instrument received.
    EmulatorProcess emulator({"--serial", "77", "--record", record});
    ASSERT_TRUE(emulator.started());
    const QStringList ports = {emulator.port()};

    // The instrument holds the default table.
    const QString read = dir.filePath(QStringLiteral("read.multrik2"));
    CliRun r = cli({"--lang", "en", "materials", "read", "-o", read}, ports);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).startsWith(QStringLiteral("Material parameters read from the device")));
    MaterialLoadResult loaded = readMaterialFile(read);
    ASSERT_TRUE(loaded.ok());
    MaterialTable defaults;
    loadMaterialDefaults(defaults);
    EXPECT_EQ(loaded.table.entries, defaults.entries);
    EXPECT_EQ(std::uint8_t(fileBytes(read)[36]), 77); // the instrument's serial number

    r = cli({"--lang", "en", "materials", "show", read});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // A header line is followed by rows numbered so that row n is lines[n]: lines[4] starts with 4
    // and lines[30] with 30.
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines[0],
              QStringLiteral("#\tMaterial name (ru)\tMaterial name (en)\tA0\tA1\tA2\tA3\tB0\tB1\tB2\tGamma\tPhi\tK"));
    EXPECT_EQ(lines[4], QStringLiteral("4\tБетон тяжелый (ис) Состав-2\tHeavy concrete (kc) Contents-2\t-31.4\t0.0447\t"
                                       "-1.99e-05\t3.2e-09\t0\t0\t0\t0\t1\t1"));
    EXPECT_EQ(lines[30], QStringLiteral("30\tБез имени-5\tNoname-5\t0\t0\t0\t0\t0\t0\t0\t0\t1\t1"));

    // An edited table goes to the instrument and comes back on the next read.
    MaterialTable edited = loaded.table;
    // Row n of show holds entries[n-1], so index 26 is row 27. In the record it sits between
    // Noname-1 and Noname-3, as the check below expects.
    edited.entries[26].nameRu = QStringLiteral("Раствор");
    edited.entries[26].nameEn = QStringLiteral("Mortar");
    edited.entries[26].coefficients[0] = -12.5f;
    const QString toWrite = dir.filePath(QStringLiteral("edited.multrik2"));
    // The serial 77 matches the emulator's --serial and the byte read back from the first file.
    const auto image = buildMaterialFile(edited, QString(), 77, QDateTime::currentDateTime());
    ASSERT_TRUE(image);
    ASSERT_EQ(writeMaterialFile(toWrite, *image), SaveOutcome::done());
    r = cli({"--lang", "en", "materials", "write", toWrite}, ports);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Material parameters are written to the device\n"));
    // In the record the names are joined by |. This substring covers only the edited entry and its
    // neighbours.
    EXPECT_TRUE(fileBytes(record).contains("names=Noname-1|Mortar|Noname-3|Noname-4|Noname-5"));

    const QString again = dir.filePath(QStringLiteral("again.multrik2"));
    ASSERT_EQ(cli({"materials", "read", "-o", again}, ports).code, 0);
    loaded = readMaterialFile(again);
    ASSERT_TRUE(loaded.ok());
    // Comparing every entry after a fresh read shows that the coefficient change also reached the
    // instrument, not only the names seen in the record.
    EXPECT_EQ(loaded.table.entries, edited.entries);
}

// A name holding a tab, a line feed, a carriage return or a backslash stays one field of one line.
TEST(CliMaterials, ShowEscapesWhatWouldBreakTheTabSeparatedLines)
{
    QTemporaryDir dir;
    MaterialTable table;
    loadMaterialDefaults(table);
    // The Russian name holds a tab and a line feed, and the English one below holds a backslash, a
    // carriage return and a line feed.
    table.entries[1].nameRu = QStringLiteral("Бетон\tM300\nлёгкий");
    table.entries[1].nameEn = QStringLiteral("C:\\mix\r\n2");
    const QString file = dir.filePath(QStringLiteral("names.multrik2"));
    const auto image = buildMaterialFile(table, QString(), 5, QDateTime::currentDateTime());
    ASSERT_TRUE(image);
    ASSERT_EQ(writeMaterialFile(file, *image), SaveOutcome::done());
    // This confirms the file keeps the raw characters, so any escaping seen in the output comes
    // from show.
    ASSERT_EQ(readMaterialFile(file).table.entries[1].nameRu, table.entries[1].nameRu);

    const CliRun r = cli({"--lang", "en", "materials", "show", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 31);
    for (const QString& line : lines)
        EXPECT_EQ(line.count(u'\t'), 12) << line.toStdString();
    // Following entries[1] to row 2: a tab appears as \t, a line feed as \n, a carriage return as
    // \r, and a backslash is doubled.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2\tБетон\\tM300\\nлёгкий\tC:\\\\mix\\r\\n2\t")))
        << lines[2].toStdString();
}

TEST(CliMaterials, RefusalsNameTheirCauseOnOneLine)
{
    QTemporaryDir dir;
    // The defaults file is made without an instrument. Only the write steps below use this
    // emulator's port.
    EmulatorProcess refusing({"--write-status", "3", "--record", dir.filePath(QStringLiteral("r.txt"))});
    ASSERT_TRUE(refusing.started());
    const QString defaults = dir.filePath(QStringLiteral("defaults.multrik2"));
    CliRun r = cli({"--lang", "en", "materials", "defaults", "-o", defaults});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(fileBytes(defaults).size(), 3564);

    // The instrument refuses the write.
    r = cli({"--lang", "en", "materials", "write", defaults}, {refusing.port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Error writing material parameters to the device\n"));

    // A file that does not load is refused before the instrument is asked.
    QByteArray damaged = fileBytes(defaults);
    // XOR with 1 flips the lowest bit of one byte, so the file keeps its size and differs from the
    // good one by a single bit.
    damaged[300] = char(damaged[300] ^ 1);
    const QString bad = dir.filePath(QStringLiteral("bad.multrik2"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    r = cli({"--lang", "en", "materials", "write", bad}, {refusing.port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Error reading material parameters from file ''%1'': file damaged\n").arg(bad));

    // Files that are no material file at all are refused at once, the pipe without waiting for a
    // writer, each with the file and the cause.
    const QString fifo = dir.filePath(QStringLiteral("pipe.multrik2"));
    // Opening a FIFO for reading blocks until a writer appears. The test provides none, so a tool
    // that opened it would hang instead of returning.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString file;
        const char* cause;
    } refused[] = {
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {dir.path(), "it is a folder"},
        {dir.filePath(QStringLiteral("none.multrik2")), "file not found"},
    };
    for (const auto& c : refused) {
        // Each failure inside the loop is tagged with the file being checked.
        SCOPED_TRACE(c.file.toStdString());
        r = cli({"--lang", "en", "materials", "show", c.file});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, QStringLiteral("Error reading material parameters from file ''%1'': %2\n")
                             .arg(c.file, QString::fromUtf8(c.cause)));
    }

    // A save that fails names the file and the cause.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x.multrik2"));
    // None of the folders in this path exist, so the save cannot create the file.
    r = cli({"--lang", "en", "materials", "defaults", "-o", nowhere});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              QStringLiteral("Error saving material parameters in file ''%1'': folder not found\n").arg(nowhere));

    // Under a file-size limit the write fails with its cause; the tool is not killed by the signal.
    QProcess limited;
    prepareCli(limited, {});
    // The modifier runs in the child before exec, so only the tool gets the limit. The soft limit
    // drops to 1000 bytes while the hard limit stays as read.
    limited.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    const QString big = dir.filePath(QStringLiteral("big.multrik2"));
    limited.start(cliPath(), {"--lang", "en", "materials", "defaults", "-o", big});
    ASSERT_TRUE(limited.waitForFinished(30000));
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. A normal exit
    // with code 1 shows the tool outlived the signal and reported the failure.
    EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(limited.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(limited.readAllStandardError()),
              QStringLiteral("Error saving material parameters in file ''%1'': file size limit exceeded\n").arg(big));
    // No partial file cut off at the limit may remain after the failed save.
    EXPECT_FALSE(QFileInfo::exists(big));

    // No instrument at all.
    r = cli({"--lang", "en", "materials", "read", "-o", dir.filePath(QStringLiteral("x.multrik2"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Device is not connected\n"));

    // An unknown subcommand and a read without -o are both usage errors with code 2.
    EXPECT_EQ(cli({"materials", "erase"}).code, 2);
    EXPECT_EQ(cli({"materials", "read"}).code, 2);
}

} // namespace
