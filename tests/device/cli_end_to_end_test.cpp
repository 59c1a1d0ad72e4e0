// ultrik2-cli reading an emulated instrument's archive into a project file and showing it. The
// archive is also fetched here directly over the link, piece by piece, as the reference the
// project must hold.
#include "core/common/Checksum.h"
#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"
#include "core/protocol/DeviceLink.h"
#include "core/protocol/Messages.h"
#include "device/InstrumentService.h"
#include "device/SerialTransport.h"

#include "CliRunner.h"
#include "CoreApplication.h"
#include "EmulatorProcess.h"
#include "QtPrinters.h"
#include "core/instrument/ArchiveImport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Records = std::map<int, MeasurementRecord>; // by 1-based cell number

// The whole archive fetched with plain exchanges: information, pieces of 4000 bytes, end.
Records fetchArchive(const QString& port)
{
    Records out;
    SerialTransport transport;
    DeviceLink link(transport);
    if (!link.openDevicePort(port)) {
        ADD_FAILURE() << "cannot open " << port.toStdString();
        return out;
    }
    auto exchange = [&link](std::vector<std::uint8_t> request) {
        const bool ok = link.exchangeSessionFrame(request, request.size(), nullptr) == SessionOutcome::Success;
        EXPECT_TRUE(ok);
        return ok ? std::vector<std::uint8_t>(link.response().begin(), link.response().end())
                  : std::vector<std::uint8_t>();
    };
    const auto info = decodeArchiveInformation(exchange(frame::makeArchiveInformationRequest()));
    if (!info)
        return out;
    for (int k = 0; k < 2000; ++k) {
        if (!info->cellUsed(std::size_t(k)))
            continue;
        MeasurementRecord& r = out[k + 1];
        for (std::uint16_t offset = 0; offset < kRecordSize; offset = std::uint16_t(offset + 4000)) {
            const auto count = std::uint16_t(std::min<std::size_t>(4000, kRecordSize - offset));
            const auto answer = exchange(frame::makeArchivePieceRequest(std::uint16_t(k + 1), offset, count));
            const auto piece = decodeArchivePiece(answer);
            if (!piece || piece->count != count)
                return {};
            std::copy(piece->data.begin(), piece->data.end(), r.bytes.begin() + offset);
        }
    }
    exchange(frame::makeArchiveEndRequest());
    link.closeDevicePort();
    return out;
}

// The records of a project file, sorted, so that two projects holding the same cells compare equal.
std::vector<QByteArray> sortedCells(const QString& path)
{
    const ProjectLoadResult r = loadProjectImage(path);
    EXPECT_EQ(r.outcome, ProjectLoadOutcome::Loaded) << path.toStdString();
    std::vector<QByteArray> cells;
    for (const MeasurementCell& c : r.image.cells)
        cells.emplace_back(reinterpret_cast<const char*>(c.record.bytes.data()), qsizetype(kRecordSize));
    std::sort(cells.begin(), cells.end());
    return cells;
}

std::vector<QByteArray> sortedCells(const Records& records)
{
    std::vector<QByteArray> cells;
    for (const auto& [cell, r] : records)
        cells.emplace_back(reinterpret_cast<const char*>(r.bytes.data()), qsizetype(kRecordSize));
    std::sort(cells.begin(), cells.end());
    return cells;
}

const QStringList kTabNames = {QStringLiteral("strength"), QStringLiteral("density"), QStringLiteral("elastic"),
                               QStringLiteral("sound"),    QStringLiteral("speed"),   QStringLiteral("crack")};

class CliEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One archive for the suite: 30 cells of instrument 123, read once here as the reference.
        emulator_ = new EmulatorProcess(
            {QStringLiteral("--cells"), QStringLiteral("30"), QStringLiteral("--seed"), QStringLiteral("3")});
        ASSERT_TRUE(emulator_->started());
        reference_ = new Records(fetchArchive(emulator_->port()));
        ASSERT_EQ(reference_->size(), 30u);
        store_ = new ProjectStore;
        std::vector<RecordView> views;
        for (const auto& [cell, r] : *reference_)
            views.emplace_back(r);
        store_->importCells(views, InstrumentId::fromModelByte(1, 123));
    }
    static void TearDownTestSuite()
    {
        delete store_;
        delete reference_;
        delete emulator_;
    }

    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    static QString port() { return emulator_->port(); }

    static EmulatorProcess* emulator_;
    static Records* reference_;
    static ProjectStore* store_; // the reference records imported as a read would
};

EmulatorProcess* CliEndToEnd::emulator_ = nullptr;
Records* CliEndToEnd::reference_ = nullptr;
ProjectStore* CliEndToEnd::store_ = nullptr;

TEST_F(CliEndToEnd, ReadWritesTheArchiveAndShowPrintsItsTables)
{
    const QString file = path("bridge.ultrik2");
    CliRun r = cli({"read", "-o", file}, {port()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("Считано: 30 ячеек\n"));
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("100%\n"))) << r.err.toStdString();
    EXPECT_EQ(sortedCells(file), sortedCells(*reference_));

    r = cli({"--lang", "en", "info", file});
    ASSERT_EQ(r.code, 0);
    QString expected = QStringLiteral("Device: ULTRIK-2.2 №123\nCells: 30\nSeries: %1\n").arg(store_->seriesCount());
    for (ResultTab tab : kResultTabs)
        expected += resultTabTitle(tab, Language::English) + QStringLiteral(": %1\n").arg(store_->tabList(tab).count());
    expected += QStringLiteral("Description: \n");
    EXPECT_EQ(QString::fromUtf8(r.out), expected);

    for (ResultTab tab : kResultTabs) {
        const QString name = kTabNames[int(tab)];
        SCOPED_TRACE(name.toStdString());
        ASSERT_GT(store_->tabList(tab).count(), 0); // the archive has series on every tab
        r = cli({"show", file, "--tab", name});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QString text = QString::fromUtf8(r.out);
        EXPECT_EQ(text, tableCopyText(*store_, tab, SeriesData::Without, Language::Russian, u'.'));
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), store_->tabList(tab).count() + 1);

        r = cli({"--lang", "en", "show", file, "--tab", name, "--series-data", "--rows", "1-1"});
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(QString::fromUtf8(r.out),
                  tableCopyText(*store_, tab, RowRange{1, 1}, SeriesData::With, Language::English, u'.'));
    }
}

TEST_F(CliEndToEnd, SeparatorEncodingUnitAndSignal)
{
    const QString file = path("p.ultrik2");
    ASSERT_EQ(cli({"read", "-o", file}, {port()}).code, 0);

    // The separator of LC_NUMERIC, unless one is given.
    const CliRun russianLocale = cli({"show", file, "--tab", "strength"}, {}, QStringLiteral("ru_RU.UTF-8"));
    const CliRun comma = cli({"show", file, "--tab", "strength", "--decimal-separator", ","});
    const CliRun point =
        cli({"show", file, "--tab", "strength", "--decimal-separator", "."}, {}, QStringLiteral("ru_RU.UTF-8"));
    EXPECT_EQ(russianLocale.out, comma.out);
    EXPECT_EQ(QString::fromUtf8(comma.out),
              tableCopyText(*store_, ResultTab::Strength, SeriesData::Without, Language::Russian, u','));
    EXPECT_EQ(QString::fromUtf8(point.out),
              tableCopyText(*store_, ResultTab::Strength, SeriesData::Without, Language::Russian, u'.'));
    EXPECT_NE(comma.out, point.out);

    // Windows-1251 bytes of the same text.
    const CliRun cp = cli({"show", file, "--tab", "density", "--cp1251"});
    const CliRun utf = cli({"show", file, "--tab", "density"});
    ASSERT_EQ(cp.code, 0);
    EXPECT_EQ(cp.out, toWindows1251(QString::fromUtf8(utf.out)).bytes);
    EXPECT_NE(cp.out, utf.out);

    // Another unit converts the values.
    ProjectStore kgcm2;
    {
        std::vector<RecordView> views;
        for (const auto& [cell, r] : *reference_)
            views.emplace_back(r);
        kgcm2.importCells(views, InstrumentId::fromModelByte(1, 123));
        kgcm2.setSeriesUnits(UnitSelection{{2, 0, 0}});
    }
    const CliRun unit = cli({"show", file, "--tab", "strength", "--unit", "2"});
    EXPECT_EQ(QString::fromUtf8(unit.out),
              tableCopyText(kgcm2, ResultTab::Strength, SeriesData::Without, Language::Russian, u'.'));

    // The signal of row 1, position 2 of the density tab.
    ProjectStore shown;
    {
        std::vector<RecordView> views;
        for (const auto& [cell, r] : *reference_)
            views.emplace_back(r);
        shown.importCells(views, InstrumentId::fromModelByte(1, 123));
    }
    ProjectView onShow(shown);
    ASSERT_TRUE(onShow.selectSignal(ResultTab::Density, 1, 2));
    const CliRun signal = cli({"signal", file, "--tab", "density", "--row", "1", "--position", "2"});
    ASSERT_EQ(signal.code, 0) << signal.err.toStdString();
    const QString signalText = QString::fromUtf8(signal.out);
    EXPECT_EQ(signalText, signalCopyText(onShow, ResultTab::Density, 1, Language::Russian, u'.'));
    EXPECT_GE(signalText.count(u'\n'), 21090);

    const CliRun none = cli({"signal", file, "--tab", "density", "--row", "99"});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.isEmpty());
}

TEST_F(CliEndToEnd, ReadingAgainAddsNothingAndAnotherInstrumentIsRefused)
{
    const QString file = path("again.ultrik2");
    ASSERT_EQ(cli({"read", "-o", file}, {port()}).code, 0);
    const QByteArray first = fileBytes(file);

    CliRun r = cli({"--lang", "en", "read", "--port", port(), "-o", file}, {port()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("Read: 0 cells\n"));
    EXPECT_EQ(fileBytes(file), first); // not even rewritten

    EmulatorProcess other(
        {QStringLiteral("--serial"), QStringLiteral("124"), QStringLiteral("--cells"), QStringLiteral("3")});
    ASSERT_TRUE(other.started());
    r = cli({"--lang", "en", "read", "--port", other.port(), "-o", file}, {port(), other.port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Project again.ultrik2 belongs to ULTRIK-2.2 №123, not to ULTRIK-2.2 №124; "
                                    "nothing was read\n"));
    EXPECT_EQ(fileBytes(file), first);

    // A file that is no project is never overwritten either.
    const QString junk = path("junk.ultrik2");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a project");
    f.close();
    r = cli({"read", "-o", junk}, {port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Ошибка чтения файла проекта ''%1'': файл слишком короткий\n").arg(junk));
    EXPECT_EQ(fileBytes(junk), QByteArray("not a project"));

    r = cli({"read", "-o", path("none.ultrik2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Прибор не подключен\n"));
    EXPECT_FALSE(QFile::exists(path("none.ultrik2")));
}

// An existing project of the same instrument that lacks two series, then read under faults: the
// read either completes with exactly the archive's cells, or fails and leaves the file as it was.
TEST_F(CliEndToEnd, FaultInjectedReadCompletesOrLeavesTheProjectUnchanged)
{
    const QString clean = path("clean.ultrik2");
    ASSERT_EQ(cli({"read", "-o", clean}, {port()}).code, 0);
    ProjectStore partial;
    {
        const ProjectLoadResult loaded = loadProjectImage(clean);
        ASSERT_EQ(loaded.outcome, ProjectLoadOutcome::Loaded);
        std::vector<RecordView> views;
        for (const MeasurementCell& c : loaded.image.cells)
            views.emplace_back(c.record);
        partial.importCells(views, InstrumentId::fromModelByte(1, 123));
    }
    const std::uint32_t firstKey = partial.series()[0].seriesKey;
    const std::uint32_t lastKey = partial.series()[partial.seriesCount() - 1].seriesKey;
    ProjectImage image;
    image.deviceModel = 1;
    image.deviceSerial = 123;
    // The project without its first and last series.
    for (std::size_t i = 0; i < partial.cellSlotCount(); ++i)
        if (const MeasurementCell* c = partial.cell(i))
            if (const std::uint32_t key = RecordView(c->record).seriesKey(); key != firstKey && key != lastKey)
                image.cells.push_back(*c);
    const QString before = path("partial.ultrik2");
    ASSERT_EQ(saveProjectImage(before, image, QDateTime::currentDateTime()), SaveOutcome::done());
    const QByteArray beforeBytes = fileBytes(before);
    ASSERT_LT(image.cells.size(), 30u);

    struct Case {
        const char* what;
        QStringList faults;
        bool mustFail;
    };
    const Case cases[] = {
        {"lossy",
         {"--drop", "0.05", "--corrupt", "0.04", "--wrong-seq", "0.02", "--split", "700", "--seed", "3"},
         false},
        {"disconnect", {"--disconnect-after", "60", "--seed", "3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = path(c.what) + QStringLiteral(".ultrik2");
        ASSERT_TRUE(QFile::copy(before, target));
        EmulatorProcess faulty(QStringList{QStringLiteral("--cells"), QStringLiteral("30")} + c.faults);
        ASSERT_TRUE(faulty.started());
        const CliRun r = cli({"read", "-o", target}, {faulty.port()});
        if (r.code == 0) {
            EXPECT_FALSE(c.mustFail);
            EXPECT_EQ(QString::fromUtf8(r.out),
                      archiveResultText(30 - int(image.cells.size()), Language::Russian) + u'\n');
            EXPECT_EQ(sortedCells(target), sortedCells(*reference_));
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err.section(u'\n', -2), QStringLiteral("Ошибка чтения данных из прибора\n"));
            EXPECT_EQ(fileBytes(target), beforeBytes);
        }
    }
}

// --- Reads that survive a bad link --------------------------------------------------------------

constexpr int kRecoveryCells = 200;
const QStringList kRecoveryArchive = {QStringLiteral("--cells"), QStringLiteral("200"), QStringLiteral("--seed"),
                                      QStringLiteral("5")};

// Collects the tool's standard error until `mark` shows in it; false if it ended first.
bool waitForProgress(QProcess& p, QByteArray& err, const char* mark)
{
    p.setReadChannel(QProcess::StandardError);
    if (!p.waitForStarted(10000))
        return false;
    while (!err.contains(mark) && p.state() == QProcess::Running && p.waitForReadyRead(10000))
        err += p.readAllStandardError();
    return err.contains(mark);
}

// The count of repeated exchanges on the last progress line, 0 when none was shown.
int repeatsShown(const QString& err, Language language = Language::English)
{
    const QString last = err.section(u'\r', -1).section(u'\n', 0, 0);
    const QString label = textFor(Text::ReadRepeatedExchanges, language).section(QStringLiteral("%1"), 0, 0);
    const qsizetype at = last.indexOf(label);
    return at < 0 ? 0 : last.mid(at + label.size()).trimmed().toInt();
}

class CliReadRecovery : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EmulatorProcess clean(kRecoveryArchive);
        ASSERT_TRUE(clean.started());
        reference_ = new Records(fetchArchive(clean.port()));
        ASSERT_EQ(reference_->size(), std::size_t(kRecoveryCells));
    }
    static void TearDownTestSuite() { delete reference_; }

    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    static Records* reference_;
};

Records* CliReadRecovery::reference_ = nullptr;

struct FaultPattern {
    const char* name;
    QStringList options;
};

void PrintTo(const FaultPattern& p, std::ostream* os)
{
    *os << p.name;
}

class CliReadUnderFaults : public CliReadRecovery, public ::testing::WithParamInterface<FaultPattern> {};

// Each pattern, with a fixed seed, completes with every cell as a fault-free read has it.
TEST_P(CliReadUnderFaults, CompletesWithEveryCellIntact)
{
    const QString log = path("emulator.log");
    EmulatorProcess faulty(kRecoveryArchive + GetParam().options + QStringList{QStringLiteral("--log")}, log);
    ASSERT_TRUE(faulty.started());
    const QString file = path("p.ultrik2");
    const CliRun r = cli({"--lang", "en", "read", "-o", file}, {faulty.port()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("Read: 200 cells\n"));
    EXPECT_EQ(sortedCells(file), sortedCells(*reference_));
    faulty.stop();

    // What no load of the machine can shift: every try the tool counts as repeated is a request
    // the emulator read again, whichever side was slow. When the tool asks again is a rule of the
    // link's clock, tested in-process.
    const QString faults = QString::fromUtf8(fileBytes(log));
    const int repeats = repeatsShown(r.err);
    const int reasked = int(faults.count(QStringLiteral("re-asked ")));
    // A stalled instrument reads the tries asked in the stall without a word.
    if (GetParam().options.contains(QStringLiteral("--stall")))
        EXPECT_GE(repeats, reasked);
    else
        EXPECT_EQ(repeats, reasked);
    if (GetParam().options.contains(QStringLiteral("--late"))) {
        EXPECT_GT(faults.count(QStringLiteral("fault: answer 400 ms late")), 0);
        EXPECT_GT(repeats, 0);
    }
    if (GetParam().options.contains(QStringLiteral("--stall"))) {
        // However slow the machine, 3 s of silence span more tries of one request than an exchange has.
        EXPECT_GE(repeats, kExchangeTries) << "3 s without answers is more than one exchange's three tries";
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, CliReadUnderFaults,
                         ::testing::Values(FaultPattern{"drop_and_corrupt", {"--drop", "0.1", "--corrupt", "0.1"}},
                                           FaultPattern{"late", {"--late", "0.05"}},
                                           FaultPattern{"wrong_sequence", {"--wrong-seq", "0.05"}},
                                           FaultPattern{"split", {"--split", "700"}},
                                           FaultPattern{"stall", {"--stall", "3000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every fault at once, and answers that carry another piece than the one asked, as a late answer
// overtaken by its re-ask may: intact, so the link takes them, and the read asks again instead of
// failing. The pieces of an answer still on its way when a try is refused are skipped, not
// refused one try after another. Each seed draws another pattern over another archive.
TEST_F(CliReadRecovery, CombinedFaultsCompleteWithEveryCellIntact)
{
    for (const char* seed : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(seed);
        const QStringList archive{QStringLiteral("--cells"), QStringLiteral("30"), QStringLiteral("--seed"),
                                  QString::fromLatin1(seed)};
        Records reference;
        {
            EmulatorProcess clean(archive);
            ASSERT_TRUE(clean.started());
            reference = fetchArchive(clean.port());
        }
        EmulatorProcess faulty(archive
                               + QStringList{"--drop", "0.02", "--corrupt", "0.02", "--late", "0.04", "--wrong-seq",
                                             "0.04", "--misplace", "0.02", "--split", "700"});
        ASSERT_TRUE(faulty.started());
        const QString file = path(seed) + QStringLiteral(".ultrik2");
        const CliRun r = cli({"--lang", "en", "read", "-o", file}, {faulty.port()});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray("Read: 30 cells\n"));
        EXPECT_EQ(sortedCells(file), sortedCells(reference));
    }
}

// The instrument goes away in the middle of a read: the usual failure at once, the old file kept.
TEST_F(CliReadRecovery, InstrumentGoneFailsAtOnceAndKeepsTheOldFile)
{
    const QString file = path("old.ultrik2");
    {
        EmulatorProcess small(
            {QStringLiteral("--cells"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("5")});
        ASSERT_TRUE(small.started());
        ASSERT_EQ(cli({"read", "-o", file}, {small.port()}).code, 0);
    }
    const QByteArray before = fileBytes(file);
    const QString log = path("emulator.log");
    EmulatorProcess instrument(kRecoveryArchive + QStringList{QStringLiteral("--log")}, log);
    ASSERT_TRUE(instrument.started());
    QProcess read;
    prepareCli(read, {instrument.port()});
    read.start(cliPath(), {"read", "-o", file});
    QByteArray err;
    ASSERT_TRUE(waitForProgress(read, err, " 30%")) << err.constData();
    instrument.stop();
    ASSERT_TRUE(read.waitForFinished(10000));
    err += read.readAllStandardError();
    EXPECT_EQ(read.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(err).endsWith(QStringLiteral("Ошибка чтения данных из прибора\n")))
        << err.constData();
    EXPECT_TRUE(read.readAllStandardOutput().isEmpty());
    EXPECT_EQ(fileBytes(file), before);
    // The exchange that met the closed port ended the read. Every repeated try the instrument read
    // is in its log; one more may have been on its way when it went, but a further try or round
    // on the vanished port would show on the progress line beyond that.
    const int reasked = int(QString::fromUtf8(fileBytes(log)).count(QStringLiteral("re-asked ")));
    EXPECT_LE(repeatsShown(QString::fromUtf8(err), Language::Russian), reasked + 1)
        << "the read went on after the instrument was gone";
}

// Ctrl-C with --keep-partial: the cells fetched so far, exactly, and nothing else.
TEST_F(CliReadRecovery, AbortWithKeepPartialAddsExactlyTheCellsFetched)
{
    EmulatorProcess instrument(kRecoveryArchive);
    ASSERT_TRUE(instrument.started());
    const QString file = path("partial.ultrik2");
    QProcess read;
    prepareCli(read, {instrument.port()});
    read.start(cliPath(), {"--lang", "en", "read", "--keep-partial", "-o", file});
    QByteArray err;
    ASSERT_TRUE(waitForProgress(read, err, " 20%")) << err.constData();
    ASSERT_EQ(::kill(pid_t(read.processId()), SIGINT), 0);
    ASSERT_TRUE(read.waitForFinished(10000));
    err += read.readAllStandardError();
    EXPECT_EQ(read.exitCode(), 1);
    EXPECT_TRUE(err.contains("Interrupted reading data from device\n")) << err.constData();
    const QString out = QString::fromUtf8(read.readAllStandardOutput());
    ASSERT_TRUE(out.startsWith(QStringLiteral("Read: "))) << out.toStdString();
    const int kept = out.mid(6).section(u' ', 0, 0).toInt();
    EXPECT_GE(kept, kRecoveryCells / 5);
    EXPECT_LT(kept, kRecoveryCells);

    // The cells are the archive's first ones, in the order fetched, byte for byte.
    const ProjectLoadResult loaded = loadProjectImage(file);
    ASSERT_EQ(loaded.outcome, ProjectLoadOutcome::Loaded);
    ASSERT_EQ(int(loaded.image.cells.size()), kept);
    auto expected = reference_->begin();
    for (const MeasurementCell& c : loaded.image.cells) {
        EXPECT_EQ(0, std::memcmp(c.record.bytes.data(), expected->second.bytes.data(), kRecordSize)) << expected->first;
        ++expected;
    }

    // Without --keep-partial an aborted read leaves nothing behind.
    QProcess plain;
    prepareCli(plain, {instrument.port()});
    const QString none = path("none.ultrik2");
    plain.start(cliPath(), {"read", "-o", none});
    QByteArray plainErr;
    ASSERT_TRUE(waitForProgress(plain, plainErr, "  5%")) << plainErr.constData();
    ASSERT_EQ(::kill(pid_t(plain.processId()), SIGINT), 0);
    ASSERT_TRUE(plain.waitForFinished(10000));
    EXPECT_EQ(plain.exitCode(), 1);
    EXPECT_TRUE(plain.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFile::exists(none));
}

// A read cut inside a series and kept, then a read again: the project is the whole archive, as one
// full read gives it, and the kept read said that a series was left incomplete.
TEST_F(CliReadRecovery, AReadKeptInPartThenReadAgainEqualsAFullRead)
{
    EmulatorProcess instrument(kRecoveryArchive);
    ASSERT_TRUE(instrument.started());
    const QString file = path("resumed.ultrik2");
    // Where the cut falls is up to the link; a cut between two series shows nothing, so the read
    // is cut at later marks until one falls inside a series.
    int incomplete = 0;
    for (const char* mark : {" 10%", " 30%", " 50%", " 70%"}) {
        QFile::remove(file);
        QProcess read;
        prepareCli(read, {instrument.port()});
        read.start(cliPath(), {"--lang", "en", "read", "--keep-partial", "-o", file});
        QByteArray err;
        ASSERT_TRUE(waitForProgress(read, err, mark)) << err.constData();
        ASSERT_EQ(::kill(pid_t(read.processId()), SIGINT), 0);
        ASSERT_TRUE(read.waitForFinished(10000));
        err += read.readAllStandardError();
        ASSERT_TRUE(err.contains("Interrupted reading data from device\n")) << err.constData();
        const ProjectLoadResult keptFile = loadProjectImage(file);
        ASSERT_EQ(keptFile.outcome, ProjectLoadOutcome::Loaded);
        std::vector<RecordView> views;
        for (const MeasurementCell& c : keptFile.image.cells)
            views.emplace_back(c.record);
        ProjectStore kept;
        kept.importCells(views, InstrumentId::fromModelByte(1, 123));
        incomplete = kept.incompleteSeriesCount();
        const QByteArray said = QStringLiteral("%1 series are incomplete; read the device again to complete them\n")
                                    .arg(incomplete)
                                    .toUtf8();
        EXPECT_EQ(err.contains(said), incomplete > 0) << err.constData();
        if (incomplete > 0)
            break;
    }
    ASSERT_GT(incomplete, 0) << "no cut fell inside a series";

    const CliRun again = cli({"--lang", "en", "read", "-o", file}, {instrument.port()});
    EXPECT_EQ(again.code, 0) << again.err.toStdString();
    const ProjectLoadResult loaded = loadProjectImage(file);
    ASSERT_EQ(loaded.outcome, ProjectLoadOutcome::Loaded);
    ASSERT_EQ(loaded.image.cells.size(), reference_->size());
    auto expected = reference_->begin();
    for (const MeasurementCell& c : loaded.image.cells) {
        EXPECT_EQ(0, std::memcmp(c.record.bytes.data(), expected->second.bytes.data(), kRecordSize)) << expected->first;
        ++expected;
    }
}

// --- Project files that fail clearly ---------------------------------------------------------------

TEST_F(CliEndToEnd, BadProjectFilesAreRefusedAtOnceWithTheirCause)
{
    const QString good = path("good.ultrik2");
    ASSERT_EQ(cli({"read", "-o", good}, {port()}).code, 0);
    const QByteArray bytes = fileBytes(good);
    auto write = [this](const char* name, const QByteArray& content) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };

    constexpr std::uint32_t kHugeLength = 100u << 20;
    // A header that checks and claims 100 MiB, on a sparse file of that size: too short for the
    // 5000 cells it also claims, which is seen before the body is read.
    QByteArray header(204, 0);
    header.replace(0, 20, "Ultrik2 file project");
    header[22] = 1;
    const auto put = [&header](int at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            header[at + i] = char(v >> (8 * i));
    };
    put(31, 5000, 2);
    put(37, kHugeLength, 4);
    put(200, checksum32(Bytes(reinterpret_cast<const std::uint8_t*>(header.constData()), 200), 50), 4);
    const QString huge = write("huge.ultrik2", header);
    ASSERT_TRUE(QFile::resize(huge, qint64(kHugeLength)));

    const QString fifo = path("pipe.ultrik2");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = write("unreadable.ultrik2", bytes);
    QStringList runAs; // as another user when this one may read everything
    if (::geteuid() == 0) {
        runAs = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups")};
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    ASSERT_TRUE(QFile::setPermissions(unreadable, runAs.isEmpty() ? QFileDevice::Permissions{}
                                                                  : QFile::ReadOwner | QFile::WriteOwner));
    QByteArray changed = bytes;
    changed[50000] = char(changed[50000] ^ 0x01);

    // The tool runs under a shell that writes down the bytes it read: a child's reads count to the
    // parent that waited for it.
    const QString readCount = path("read-count");
    ASSERT_TRUE(QFile(readCount).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::setPermissions(readCount, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                     | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));
    const QStringList counted = {
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("\"$0\" \"$@\"; s=$?; grep ^rchar /proc/$$/io > '%1'; exit $s").arg(readCount)};
    const auto bytesRead = [&readCount] {
        return QString::fromUtf8(fileBytes(readCount)).section(u':', 1).trimmed().toLongLong();
    };

    struct Case {
        QString file;
        const char* cause;
        QStringList runAs;
        qint64 body = 0; // when set, the cause is found with fewer bytes read than the body holds
    };
    const QList<Case> cases = {
        // A blocking open of a pipe without a writer would never return: the tool's answer is the proof.
        {fifo, "not a regular file", {}},
        {QStringLiteral("/dev/zero"), "not a regular file", {}},
        {dir.path(), "it is a folder", {}},
        {path("missing.ultrik2"), "file not found", {}},
        {unreadable, "permission denied", runAs},
        {write("empty.ultrik2", {}), "file too short", {}},
        {write("cut100.ultrik2", bytes.left(100)), "file too short", {}},
        {write("cut204.ultrik2", bytes.left(204)), "file damaged", {}},
        {write("cut50000.ultrik2", bytes.left(50000)), "file damaged", {}},
        {write("cutlast.ultrik2", bytes.chopped(1)), "file damaged", {}},
        {write("changed.ultrik2", changed), "file damaged", {}},
        {huge, "file damaged", {}, qint64(kHugeLength) - 204},
    };
    for (const Case& c : cases) {
        const QString line =
            QStringLiteral("Error reading project file ''%1'': %2\n").arg(c.file, QString::fromUtf8(c.cause));
        for (const QStringList& command : {QStringList{"info", c.file}, QStringList{"show", c.file, "--tab", "speed"},
                                           QStringList{"read", "-o", c.file}}) {
            if (command.front() == QLatin1String("read") && c.file == path("missing.ultrik2"))
                continue; // a new file, below
            SCOPED_TRACE((command.join(u' ') + u' ' + c.cause).toStdString());
            ASSERT_TRUE(QFile::resize(readCount, 0));
            const CliRun r =
                cli(QStringList{"--lang", "en"} + command, {port()}, QStringLiteral("C"), c.runAs + counted);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, line);
            EXPECT_TRUE(r.out.isEmpty());
            const qint64 read = bytesRead();
            EXPECT_GT(read, 0); // the count was written
            if (c.body > 0) {
                EXPECT_LT(read, c.body) << "the whole body was read";
            }
        }
    }
    EXPECT_EQ(fileBytes(path("changed.ultrik2")), changed);

    // A read into a folder that is not there is refused before anything is fetched.
    const QString nowhere = path("no/such/folder/x.ultrik2");
    const CliRun r = cli({"--lang", "en", "read", "-o", nowhere}, {port()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Error writing project file ''%1'': folder not found\n").arg(nowhere));
    EXPECT_TRUE(r.out.isEmpty());
}

// A project file that cannot take the cells (here a file-size limit, as a full disk) is refused
// once the archive information is in, before a single piece is asked for.
TEST_F(CliReadRecovery, ReadThatCannotBeSavedIsRefusedBeforeTheFetch)
{
    const QString log = path("emulator.log");
    EmulatorProcess instrument({QStringLiteral("--cells"), QStringLiteral("30"), QStringLiteral("--log")}, log);
    ASSERT_TRUE(instrument.started());
    const QString file = path("limited.ultrik2");
    QProcess read;
    prepareCli(read, {instrument.port()});
    read.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 500000; // well below 30 cells of 32,020 bytes
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    read.start(cliPath(), {"--lang", "en", "read", "-o", file});
    ASSERT_TRUE(read.waitForFinished(60000));
    EXPECT_EQ(read.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(read.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(read.readAllStandardError()),
              QStringLiteral("Error writing project file ''%1'': file size limit exceeded\n").arg(file));
    EXPECT_TRUE(read.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    instrument.stop();
    const QByteArray requests = fileBytes(log);
    EXPECT_TRUE(requests.contains("archive information"));
    EXPECT_FALSE(requests.contains("archive piece"));
}

// The save after a complete read fails (its folder went away): the cells are saved to a new file
// in the instrument's projects folder, which the tool names.
TEST_F(CliReadRecovery, FailedSaveKeepsTheCellsInTheFileItNames)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("target")));
    const QString file = path("target/p.ultrik2");
    EmulatorProcess instrument(kRecoveryArchive);
    ASSERT_TRUE(instrument.started());
    QProcess read;
    prepareCli(read, {instrument.port()});
    QProcessEnvironment env = read.processEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), home.path());
    read.setProcessEnvironment(env);
    read.start(cliPath(), {"--lang", "en", "read", "-o", file});
    QByteArray err;
    ASSERT_TRUE(waitForProgress(read, err, " 20%")) << err.constData();
    ASSERT_TRUE(QDir(path("target")).removeRecursively());
    ASSERT_TRUE(read.waitForFinished(100000));
    err += read.readAllStandardError();
    EXPECT_EQ(read.exitCode(), 1);
    EXPECT_EQ(read.readAllStandardOutput(), QByteArray("Read: 200 cells\n"));

    const QString text = QString::fromUtf8(err);
    const QString failed = QStringLiteral("Error writing project file ''%1'': folder not found\n").arg(file);
    ASSERT_TRUE(text.contains(failed)) << err.constData();
    const QString keptLine = text.mid(text.indexOf(failed) + failed.size());
    const QString prefix = QStringLiteral("The cells read were saved to file ''");
    ASSERT_TRUE(keptLine.startsWith(prefix) && keptLine.endsWith(QStringLiteral("''\n"))) << err.constData();
    const QString kept = keptLine.mid(prefix.size()).chopped(3);
    EXPECT_TRUE(kept.startsWith(home.path() + QStringLiteral("/Documents/Velimetrika/ULTRIK2/Devices/")))
        << kept.toStdString();
    EXPECT_EQ(sortedCells(kept), sortedCells(*reference_));
}

TEST(CliProjectUsage, WrongUsageExitsWith2)
{
    const QStringList cases[] = {
        {"info"},
        {"info", "a", "b"},
        {"show", "a.ultrik2"},
        {"show", "a.ultrik2", "--tab", "weight"},
        {"show", "a.ultrik2", "--tab", "speed", "--unit", "1"},
        {"show", "a.ultrik2", "--tab", "strength", "--unit", "3"},
        {"show", "a.ultrik2", "--tab", "strength", "--rows", "3-2"},
        {"show", "a.ultrik2", "--tab", "strength", "--decimal-separator", "::"},
        {"signal", "a.ultrik2", "--tab", "strength"},
        {"signal", "a.ultrik2", "--tab", "strength", "--row", "1", "--position", "11"},
        {"read", "a.ultrik2"},
        {"info", "a.ultrik2", "--port", "x"},
        {"--lang", "de", "info", "a.ultrik2"},
    };
    for (const QStringList& args : cases) {
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Usage:"))) << args.join(' ').toStdString();
    }
    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(QString::fromUtf8(help.out).contains(QStringLiteral("signal FILE --tab TAB --row R")));

    const CliRun missing = cli({"info", "/nonexistent/x.ultrik2"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, QStringLiteral("Ошибка чтения файла проекта ''/nonexistent/x.ultrik2'': файл не найден\n"));
}

} // namespace
