// The PDF report read back with pdftotext: the title block and the screen's table texts of every
// tab with series, page numbers on long tables, signal charts only for the model that stores
// signals; the chart's sample window; the File menu command's outcomes; ultrik2-cli report.
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ResultLabels.h"
#include "core/results/SignalPlot.h"
#include "core/results/TableTexts.h"
#include "report/PdfReport.h"
#include "report/ReportCommand.h"

#include "EmulatorProcess.h"
#include "FileTestSupport.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "StoreFixture.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/instrument/DeviceList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <deque>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

// Laying out text takes a GUI application's font database; no display is used.
class GuiApplicationEnvironment : public ::testing::Environment {
public:
    // Runs once before any test in the binary: the offscreen platform must be chosen before the
    // QGuiApplication is built, because Qt picks its platform plugin during construction.
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QGuiApplication requires argc and argv to stay valid for as
        // long as the application object lives, and here that is until TearDown.
        static int argc = 1;
        static char name[] = "ultrik2-report-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Destroys the application after the last test, while gtest and Qt are both still running.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

// A fixed time, so the report's printed stamp can be matched as a literal string in the first test
// instead of depending on the clock.
const QDateTime kReportDate(QDate(2026, 3, 14), QTime(15, 9, 26));

// A received pulse: flat, then a decaying oscillation from the first arrival on.
std::function<void(RecordWriter&)> withSignal(std::uint16_t startMarker, std::uint16_t firstArrival)
{
    // Captures both markers by value, so the writer can be called after withSignal has returned.
    return [=](RecordWriter& w) {
        // 6000 samples at level 2048. Everything before the first arrival stays at that flat
        // level.
        std::vector<std::uint16_t> samples(6000, 2048);
        for (std::size_t j = firstArrival; j < samples.size(); ++j) {
            const double t = double(j - firstArrival);
            // At t = 0 the sine is 0, so the wave starts at 2048. The envelope 1500·exp(−t/400)
            // keeps every value between 548 and 3548. When firstArrival is 6000 or more, this loop
            // does not run and the signal stays flat.
            samples[j] = std::uint16_t(2048 + 1500 * std::exp(-t / 400) * std::sin(t / 25));
        }
        w.setSignal(samples);
        w.setStartMarker(startMarker)
            .setFirstArrivalMarker(firstArrival)
            .setMaterialNameRu(QStringLiteral("Бетон тяжелый"))
            .setMaterialNameEn(QStringLiteral("Heavy concrete"))
            .setBaseMm(150)
            .setMeasurementNumber(7)
            .setGainCode(5);
        // Called last, after every field this lambda sets.
        w.stampChecksums();
    };
}

// Ten cells: strength 3, density 2, elastic modulus 1, speed 2, crack depth 2; no sound index.
std::vector<CellFields> tenCells()
{
    // The first eight cells share one signal. The two crack-depth cells get their own, with later
    // first arrivals.
    const auto s = withSignal(20, 600);
    // The first field takes five distinct values, which matches the five charts the first test
    // counts.
    return {
        {1, 1, 3, 0, kQuantityStrength, 0, 31.5f, 28.1f, 4600, s},
        {1, 2, 3, 0, kQuantityStrength, 0, 32.0f, 28.0f, 4620, s},
        {1, 3, 3, 0, kQuantityStrength, 0, 30.9f, 28.4f, 4580, s},
        {2, 1, 2, 0, kQuantityDensity, 0, 2350, 32.9f, 4558, s},
        {2, 2, 2, 0, kQuantityDensity, 0, 2345, 33.0f, 4550, s},
        {3, 1, 1, 1, kQuantityElasticModulus, 0, 48.8f, 58.2f, 4637, s},
        {4, 1, 2, 0, kQuantitySpeed, 0, 4400, 34.1f, 4400, s},
        {4, 2, 2, 0, kQuantitySpeed, 0, 4420, 33.9f, 4420, s},
        {5, 1, 2, kWorkModeCrackDepth, 0, 0, 45.0f, 41.3f, 0, withSignal(20, 5000)},
        {5, 2, 2, kWorkModeCrackDepth, 0, 0, 46.0f, 41.0f, 0, withSignal(100, 20500)},
    };
}

// Calls pdftotext with the `-layout` option and "-" as output, so the text comes back on standard
// output. A timeout or a nonzero exit records a non-fatal failure and returns an empty string.
// Every later `contains` check then fails too, instead of the test aborting.
QString pdfToText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    // Column gaps and line ends become single spaces, so a row reads as its cells in order.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Every data row of the tab's screen table as one run of text, every header word somewhere.
void expectTable(const QString& text, const ProjectStore& store, ResultTab tab, Language l, QChar separator = u'.')
{
    // Row 0 is the header and each later row is a data row. The assertion requires at least one
    // data row; in a void helper it returns early.
    const QList<QStringList> table = resultTableTexts(store, tab, l, separator);
    ASSERT_GE(table.size(), 2);
    EXPECT_TRUE(text.contains(resultTabTitle(tab, l))) << resultTabTitle(tab, l).toStdString();
    // Each header word is only required somewhere in the text. That way a header broken over
    // several lines inside its cell still passes, whatever text ends up between its words.
    for (const QString& header : table.front())
        for (const QString& word : header.split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(text.contains(word)) << word.toStdString();
    // A row is joined with single spaces and simplified, just as pdfToText collapses column gaps.
    // Cells "1", "1" and "31.5" must therefore appear as the contiguous run "1 1 31.5".
    for (qsizetype r = 1; r < table.size(); ++r)
        EXPECT_TRUE(text.contains(table[r].join(u' ').simplified())) << table[r].join(u' ').toStdString();
}

class PdfReportTest : public ::testing::Test {
protected:
    // Returns the path even when saving did not report done. The caller's pdfToText then fails
    // visibly. Repeated calls with the default name overwrite the same file.
    QString write(const ProjectStore& store, ReportRequest request, const QString& name = QStringLiteral("r.pdf"))
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(savePdfReport(store, request, path), SaveOutcome::done());
        return path;
    }
    // One temporary directory per test. It is deleted with everything written into it when the
    // fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(PdfReportTest, ReadsBackTheTitleAndTheScreenTablesOfEveryTabWithSeriesInBothLanguages)
{
    ProjectStore store;
    // The same two numbers reappear below as InstrumentId{1, 123}, and the 123 also shows up in
    // the file name suggested in the menu-command test.
    ASSERT_EQ(importCellFields(store, tenCells(), 1, 123).copied, 10u);
    store.setComment(QStringLiteral("Мост через реку, опора 3"));
    for (Language l : {Language::Russian, Language::English}) {
        SCOPED_TRACE(int(l));
        // The request is built from language, tab, date and decimal separator. Passing no tab asks
        // for every tab that has series.
        const QString text = pdfToText(write(store, {l, std::nullopt, kReportDate, u'.'}));
        for (Text t :
             {Text::ReportTitle, Text::CaptionDevice, Text::ReportProjectFile, Text::ReportDate, Text::TabDescription})
            EXPECT_TRUE(text.contains(textFor(t, l))) << textFor(t, l).toStdString();
        EXPECT_TRUE(text.contains(deviceIdentity(InstrumentId{1, 123}, l)));
        // The store was never saved, so the project-file line carries the unsaved-project text
        // instead of a path.
        EXPECT_TRUE(text.contains(textFor(Text::ReportUnsavedProject, l)));
        EXPECT_TRUE(text.contains(QStringLiteral("14.03.26 15:09:26")));
        EXPECT_TRUE(text.contains(QStringLiteral("Мост через реку, опора 3")));
        for (ResultTab tab : {ResultTab::Strength, ResultTab::Density, ResultTab::ElasticModulus, ResultTab::Speed,
                              ResultTab::CrackDepth})
            expectTable(text, store, tab, l);
        // No cell has the sound-index quantity, so that tab is left out entirely.
        EXPECT_FALSE(text.contains(resultTabTitle(ResultTab::SoundIndex, l)));
        // One chart per series, under a heading per tab.
        EXPECT_EQ(text.count(textFor(Text::DetailsNumberInSeries, l).trimmed()), 5);
        EXPECT_EQ(text.count(textFor(Text::ChartTimeAxis, l)), 5);
        EXPECT_EQ(text.count(gainLabelText(30, l)), 5);
        // The first placeholder becomes a capture group and the second a back-reference to it. The
        // pattern thus matches only "Page N of N" with equal numbers, which is the footer of the
        // last page.
        const QString lastPage = textFor(Text::ReportPage, l).arg(QStringLiteral("(\\d+)"), QStringLiteral("\\1"));
        EXPECT_TRUE(QRegularExpression(lastPage).match(text).hasMatch()) << "Page N of N";
        // Filling the total with an empty string leaves the footer's prefix up to the total, for
        // example "Page 1 of ". That prefix is matched as a substring.
        EXPECT_TRUE(text.contains(textFor(Text::ReportPage, l).arg(1).arg(QString())));
    }
}

TEST_F(PdfReportTest, OneTabOnlyAndNoChartsForTheModelWithoutSignals)
{
    ProjectStore store;
    // Instrument model 0, the one that stores no signals; the report must draw no charts for it.
    ASSERT_EQ(importCellFields(store, tenCells(), 0, 77).copied, 10u);
    const QString all = pdfToText(write(store, {Language::Russian, std::nullopt, kReportDate, u','}));
    expectTable(all, store, ResultTab::Strength, Language::Russian, u',');
    // The first strength cell's 31.5 must print with the comma that was requested.
    EXPECT_TRUE(all.contains(QStringLiteral("31,5"))) << "the decimal separator asked for";
    EXPECT_FALSE(all.contains(textFor(Text::ChartTimeAxis, Language::Russian)));

    // Only the density tab is asked for; the other tabs' titles must be absent.
    const QString one = pdfToText(write(store, {Language::English, ResultTab::Density, kReportDate, u'.'}));
    expectTable(one, store, ResultTab::Density, Language::English);
    for (ResultTab other : {ResultTab::Strength, ResultTab::ElasticModulus, ResultTab::Speed, ResultTab::CrackDepth})
        EXPECT_FALSE(one.contains(resultTabTitle(other, Language::English))) << int(other);
}

TEST_F(PdfReportTest, ALongTableRunsOverNumberedPagesRepeatingItsHeader)
{
    ProjectStore store;
    std::vector<CellFields> cells;
    // 150 one-cell series with speeds 4001 to 4150. Every row is distinct, so no two rows can
    // match the same text.
    for (std::uint32_t key = 1; key <= 150; ++key)
        cells.push_back({key, 1, 1, 0, kQuantitySpeed, 0, float(4000 + key), 30.0f, float(4000 + key)});
    ASSERT_EQ(importCellFields(store, cells, 0, 5).copied, 150u);
    const QString path = write(store, {Language::English, std::nullopt, kReportDate, u'.'});
    const QString text = pdfToText(path);
    expectTable(text, store, ResultTab::Speed, Language::English);
    const QRegularExpression pageOf(QStringLiteral("Page 1 of (\\d+)"));
    const auto match = pageOf.match(text);
    ASSERT_TRUE(match.hasMatch());
    const int pages = match.captured(1).toInt();
    // 150 rows do not fit on two pages, so the table must continue onto at least a third.
    EXPECT_GE(pages, 3);
    // Each page: its number, and the table's header again on every page the table runs onto.
    const QString header = resultHeaderText(ResultTab::Speed, 4, Language::English);
    // Each page is extracted on its own with the first-page and last-page options, so the header
    // check cannot be satisfied by another page's header.
    for (int n = 1; n <= pages; ++n) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                              QString::number(n), path, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString page = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages))) << n;
        EXPECT_TRUE(page.contains(header)) << n;
    }
}

// On paper no unit selector stands beside the table, so the result columns name their units: the
// same numbers read 31.5 in MPa and 321 in kg/cm2.
TEST_F(PdfReportTest, TheResultColumnsNameTheSelectedUnit)
{
    struct Case {
        UnitSelection units; // strength, density, elastic modulus
        Language language;
        const char* strength;
        const char* density;
        const char* elastic;
    };
    // Each entry in `units` is an index per quantity. The last case mixes the indices to show that
    // each column follows its own selection.
    const Case cases[] = {
        {{0, 0, 0}, Language::Russian, "R, МПа", "Ro, кг/м3", "E, ГПа"},
        {{1, 1, 1}, Language::English, "R, N/mm2", "Ro, t/m3", "E, H/mm2"},
        {{2, 2, 2}, Language::Russian, "R, кг/см2", "Ro, г/см3", "E, кг/см2"},
        {{2, 0, 1}, Language::English, "R, kg/cm2", "Ro, kg/m3", "E, H/mm2"},
    };
    ProjectStore store;
    ASSERT_EQ(importCellFields(store, tenCells(), 1, 123).copied, 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        // The units change in place, so expectTable recomputes the expected cells from the same
        // store under the new selection.
        store.setSeriesUnits(c.units);
        const QString text = pdfToText(write(store, {c.language, std::nullopt, kReportDate, u'.'}));
        for (const char* header : {c.strength, c.density, c.elastic})
            EXPECT_TRUE(text.contains(QString::fromUtf8(header))) << header;
        // ... above the values in that unit.
        for (ResultTab tab : {ResultTab::Strength, ResultTab::Density, ResultTab::ElasticModulus})
            expectTable(text, store, tab, c.language);
    }
}

// The window is always 2000 samples, [start, end). With start 20 and arrival 600 it begins at the
// start marker. With arrival 5000 it is 4000..6000, placing the arrival 1000 samples in. Arrivals
// near the end are clamped to end at 21090.
TEST(SignalWindow, ChoosesTheTwoThousandSamplesAroundTheFirstArrival)
{
    struct Case {
        std::uint16_t start, arrival;
        int first, end;
        double firstUs, lastUs;
    };
    const Case cases[] = {
        {20, 600, 20, 2020, 0.0, 99.95},            // arrival close to the start: from the start marker on
        {20, 5000, 4000, 6000, 199.0, 298.95},      // a late arrival sits in the middle
        {100, 20500, 19090, 21090, 949.5, 1049.45}, // never past the last sample
        {20000, 20100, 19090, 21090, -45.5, 54.45},
    };
    for (const Case& c : cases) {
        // Sample times run at 20 per microsecond from the start marker. For example, (4000 − 20) ×
        // 0.05 = 199.0 and (2019 − 20) × 0.05 = 99.95. A window that begins before the marker gets
        // negative times: (19090 − 20000) × 0.05 = −45.5.
        const SampleWindow w = signalWindow(c.start, c.arrival);
        EXPECT_EQ(w.start, c.first) << c.arrival;
        EXPECT_EQ(w.end, c.end) << c.arrival;
        EXPECT_NEAR(sampleTimeUs(w.start, c.start), c.firstUs, 1e-9) << c.arrival;
        EXPECT_NEAR(sampleTimeUs(w.end - 1, c.start), c.lastUs, 1e-9) << c.arrival;
    }
    // Only the two ends of the level scale are pinned: the lowest code reads −100 and the highest
    // about 100.
    EXPECT_FLOAT_EQ(sampleLevel(0), -100.0f);
    EXPECT_NEAR(sampleLevel(4095), 100.0f, 0.01f);
}

// An unreadable file yields empty bytes, so the comparisons built on it fail instead of throwing.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The steps share the log, the prompts and the store in order. Later steps rely on the project
// saved and the report written by earlier ones.
TEST_F(PdfReportTest, TheMenuCommandAsksForTheFileWritesLogsAndReportsFailures)
{
    MessageLog log;
    log.setLanguage(Language::English);
    test::ScriptedPrompts prompts;
    ProjectStore store;

    // Nothing to report: the message, no dialog.
    EXPECT_EQ(reportToPdf(store, dir.path(), log, prompts), SaveOutcome::nothingToSave());
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgNoDataToSave});
    EXPECT_TRUE(prompts.saveDialogs.empty());

    ASSERT_EQ(importCellFields(store, tenCells(), 1, 123).copied, 10u);
    prompts.messages.clear();
    // Each queued choice answers one save dialog. An empty path stands for cancelling, which must
    // leave both the messages and the log untouched.
    prompts.saveChoices = {QString()}; // the dialog is cancelled
    EXPECT_EQ(reportToPdf(store, dir.path(), log, prompts), SaveOutcome::cancelled());
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(prompts.saveDialogs[0].title, Text::MenuReportPdf);
    EXPECT_EQ(prompts.saveDialogs[0].filter, Text::ReportPdfFilter);
    EXPECT_EQ(prompts.saveDialogs[0].folder, dir.path());
    // With no project file, the suggestion is built from the instrument's number.
    EXPECT_EQ(prompts.saveDialogs.back().suggestedName, QStringLiteral("ULTRIK-2.2 №123.pdf"));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(log.history().empty());

    // Saved projects suggest their own name.
    ProjectFolders folders;
    // Once saved, the store carries a file name. The report suggests that name with ".pdf", and
    // the title block prints the project file's name.
    ASSERT_EQ(saveProjectFile(store, folders, dir.filePath(QStringLiteral("Bridge.ultrik2"))), SaveOutcome::done());
    const QString target = dir.filePath(QStringLiteral("Bridge.pdf"));
    prompts.saveChoices = {target};
    EXPECT_EQ(reportToPdf(store, dir.path(), log, prompts), SaveOutcome::done());
    EXPECT_EQ(prompts.saveDialogs.back().suggestedName, QStringLiteral("Bridge.pdf"));
    EXPECT_TRUE(fileBytes(target).startsWith("%PDF-"));
    ASSERT_FALSE(log.history().empty());
    EXPECT_TRUE(log.history().back().contains(QStringLiteral("Saved report ''Bridge.pdf''")));
    EXPECT_TRUE(pdfToText(target).contains(QStringLiteral("Bridge.ultrik2")));

    // A write that fails part-way (a full disk) keeps the report that was there.
    const QByteArray before = fileBytes(target);
    prompts.saveChoices = {target};
    // The file size is capped during the call, so the PDF write fails part way. The outcome names
    // the size limit. The user message is Russian although the log was set to English, so the two
    // take their language separately.
    EXPECT_EQ(withFileSizeLimit(4096, [&] { return reportToPdf(store, dir.path(), log, prompts); }),
              SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgReportWriteError});
    EXPECT_EQ(prompts.fileMessages, std::vector<QString>{QStringLiteral(
                                        "Ошибка записи отчёта ''Bridge.pdf'': превышен предельный размер файла")});
    EXPECT_TRUE(log.history().back().contains(QStringLiteral("Report write error")));

    // A report the user made read-only is refused, with the cause, and kept.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    prompts.saveChoices = {target};
    prompts.messages.clear();
    prompts.fileMessages.clear();
    EXPECT_EQ(reportToPdf(store, dir.path(), log, prompts), SaveOutcome::failed(FileCause::WriteProtected));
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(prompts.fileMessages,
              std::vector<QString>{QStringLiteral("Ошибка записи отчёта ''Bridge.pdf'': файл защищён от записи")});

    // A name typed without the extension gets ".pdf"; one that has it in capitals keeps it.
    const struct {
        const char* typed;
        const char* written;
    } names[] = {{"typed", "typed.pdf"}, {"Upper.PDF", "Upper.PDF"}, {"two.parts", "two.parts.pdf"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        prompts.saveChoices = {dir.filePath(QString::fromLatin1(n.typed))};
        EXPECT_EQ(reportToPdf(store, dir.path(), log, prompts), SaveOutcome::done());
        EXPECT_TRUE(fileBytes(dir.filePath(QString::fromLatin1(n.written))).startsWith("%PDF-"));
        EXPECT_TRUE(log.history().back().contains(QStringLiteral("''") + QString::fromLatin1(n.written)
                                                  + QStringLiteral("''")));
    }
    // The bare typed name must not be created beside the ".pdf" file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("typed"))));
}

// A code of −1 means the tool timed out or did not exit normally. Its output is then not reliable.
struct CliRun {
    int code = -1;
    QString out, err;
};

CliRun cli(const QStringList& arguments, const QString& program = binDir() + QStringLiteral("/tools/cli/ultrik2-cli"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides every other LC_ variable. Removing it lets LC_NUMERIC=C fix number
    // formatting regardless of the host locale.
    env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C"));
    env.remove(QStringLiteral("LC_ALL"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // A timeout returns a default CliRun, with code −1 and empty output.
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Before each test, saves a project file built from the ten cells. The store is kept so the
// expected tables can be computed from it. The `project` member can use `dir` in its initializer
// because the base fixture, and its directory, are constructed first.
class CommandLineReport : public PdfReportTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(importCellFields(store, tenCells(), 1, 123).copied, 10u);
        ProjectFolders folders;
        ASSERT_EQ(saveProjectFile(store, folders, project), SaveOutcome::done());
    }
    ProjectStore store;
    const QString project = dir.filePath(QStringLiteral("p.ultrik2"));
};

TEST_F(CommandLineReport, OfAProjectFile)
{
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));

    // Without `--lang` the tool reports in Russian, and it prints the saved file's name on
    // standard output.
    const CliRun all = cli({QStringLiteral("report"), project, QStringLiteral("-o"), pdf});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_EQ(all.out, QStringLiteral("Сохранён отчёт ''p.pdf''\n"));
    const QString text = pdfToText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("p.ultrik2")));
    for (ResultTab tab :
         {ResultTab::Strength, ResultTab::Density, ResultTab::ElasticModulus, ResultTab::Speed, ResultTab::CrackDepth})
        expectTable(text, store, tab, Language::Russian);

    // The units chosen as for export.
    const CliRun units = cli({QStringLiteral("report"), project, QStringLiteral("-o"), pdf, QStringLiteral("--unit"),
                              QStringLiteral("strength=2,density=2")});
    ASSERT_EQ(units.code, 0) << units.err.toStdString();
    const QString inUnits = pdfToText(pdf);
    ProjectStore chosen;
    ASSERT_EQ(importCellFields(chosen, tenCells(), 1, 123).copied, 10u);
    // The expected store uses strength and density 2, with elastic modulus left at 0. Quantities
    // not named in `--unit` stay at that selection.
    chosen.setSeriesUnits(UnitSelection{{2, 2, 0}});
    for (const char* header : {"R, кг/см2", "Ro, г/см3", "E, ГПа"})
        EXPECT_TRUE(inUnits.contains(QString::fromUtf8(header))) << header;
    for (ResultTab tab : {ResultTab::Strength, ResultTab::Density, ResultTab::ElasticModulus})
        expectTable(inUnits, chosen, tab, Language::Russian);

    // `--lang` comes before the command name, as an option for the whole tool.
    const CliRun one = cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("report"), project,
                            QStringLiteral("--tab"), QStringLiteral("crack"), QStringLiteral("-o"), pdf});
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    const QString crack = pdfToText(pdf);
    expectTable(crack, store, ResultTab::CrackDepth, Language::English);
    EXPECT_FALSE(crack.contains(resultTabTitle(ResultTab::Strength, Language::English)));

    struct Wrong {
        QStringList arguments;
        int code;
    };
    // Exit code 2 marks a command line the tool rejects: a missing option or file, an unknown tab,
    // or an out-of-range or unknown unit. Exit code 1 marks a run that fails: a missing project,
    // or an output folder that does not exist.
    const Wrong wrong[] = {
        {{QStringLiteral("report"), project}, 2}, // no -o
        {{QStringLiteral("report"), project, QStringLiteral("-o"), pdf, QStringLiteral("--tab"), QStringLiteral("x")},
         2},
        {{QStringLiteral("report"), QStringLiteral("-o"), pdf}, 2}, // no FILE
        {{QStringLiteral("report"), project, QStringLiteral("-o"), pdf, QStringLiteral("--unit"),
          QStringLiteral("strength=3")},
         2},
        {{QStringLiteral("report"), project, QStringLiteral("-o"), pdf, QStringLiteral("--unit"),
          QStringLiteral("sound=1")},
         2},
        {{QStringLiteral("report"), dir.filePath(QStringLiteral("none.ultrik2")), QStringLiteral("-o"), pdf}, 1},
        {{QStringLiteral("report"), project, QStringLiteral("-o"), dir.filePath(QStringLiteral("no/such/dir.pdf"))}, 1},
    };
    for (const Wrong& w : wrong)
        EXPECT_EQ(cli(w.arguments).code, w.code) << w.arguments.join(u' ').toStdString();

    // A project that does not load is named by its path, as the other commands name it.
    const QString missing = dir.filePath(QStringLiteral("none.ultrik2"));
    const CliRun refused = cli(
        {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("report"), missing, QStringLiteral("-o"), pdf});
    const QString expected = QStringLiteral("Error reading project file ''") + missing
                             + QStringLiteral("'': file not found\n");
    // The drawing module's graphical start may warn before it (a missing runtime folder).
    EXPECT_TRUE(refused.err.endsWith(u'\n' + expected) || refused.err == expected) << refused.err.toStdString();
    // `info` must print exactly the same message for the same missing file.
    EXPECT_EQ(cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("info"), missing}).err, expected);
}

} // namespace

// The drawing module is loaded only by the commands that draw: a tool without it still reads
// projects, and the report names what could not be loaded instead of dying at start.
TEST_F(CommandLineReport, ToolWithoutItsDrawingModule)
{
    // A copy of the tool in the temporary directory, without the module files that sit beside the
    // built binary.
    const QString alone = dir.filePath(QStringLiteral("ultrik2-cli"));
    ASSERT_TRUE(QFile::copy(binDir() + QStringLiteral("/tools/cli/ultrik2-cli"), alone));

    // Reading a project does not need the drawing module.
    const CliRun info = cli({QStringLiteral("info"), project}, alone);
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_FALSE(info.out.isEmpty());

    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    const CliRun report = cli({QStringLiteral("report"), project, QStringLiteral("-o"), pdf}, alone);
    // The report fails with code 1 and a message naming the module it could not load, and it
    // writes no PDF.
    EXPECT_EQ(report.code, 1);
    EXPECT_TRUE(report.err.startsWith(QStringLiteral("ultrik2-cli: its drawing module could not be loaded:")))
        << report.err.toStdString();
    EXPECT_TRUE(report.err.contains(QStringLiteral("ultrik2-cli-pages"))) << report.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
