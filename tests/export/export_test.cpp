// The spreadsheet export read back by independent readers (openpyxl for the workbook, Python's csv
// module for CSV): every table cell of every tab equals the clipboard copy's text, numbers as
// numbers with the screen's decimals, dates as dates; several projects in one workbook with their
// names on every row; the File menu command and ultrik2-cli export with their failures.
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/TableTexts.h"
#include "export/CsvTable.h"
#include "export/ExportCommand.h"
#include "export/ExportSheets.h"
#include "export/XlsxWorkbook.h"

#include "CoreApplication.h"
#include "FileTestSupport.h"
#include "ScriptedPrompts.h"
#include "StoreFixture.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationTexts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <optional>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

// A short alias for the crack-depth work mode, used by the two crack-depth cells below.
constexpr std::uint8_t kCrack = kWorkModeCrackDepth;

// Series on all six tabs: a strength series with an empty position 2, single-measurement series
// (no W and H), a speed series with a gap, a crack depth pair; a value large enough for
// scientific notation on the sound index tab.
std::vector<CellFields> sixTabs()
{
    // Cells sharing a key form one series, and size is its count of positions: key 1 has positions
    // 1 and 3 of 3, key 7 is the speed series, key 8 the crack-depth pair. Other tests pick cells
    // by index (0 and 1 are key 1, 9 and 10 key 7, 11 and 12 key 8), so adding or reordering
    // entries changes what those tests import.
    return {
        {.key = 1, .position = 1, .size = 3, .value = 30, .timeUs = 123.456f, .speed = 4000},
        {.key = 1, .position = 3, .size = 3, .value = 35, .timeUs = 41, .speed = 3900},
        {.key = 2, .position = 1, .size = 1, .value = 2, .timeUs = 50, .speed = 3000},
        {.key = 3, .position = 1, .size = 2, .value = 20.25f, .timeUs = 45, .speed = 3500},
        {.key = 3, .position = 2, .size = 2, .value = 22, .timeUs = 46, .speed = 3600},
        {.key = 4, .position = 1, .size = 2, .quantity = kQuantityDensity, .value = 2400, .timeUs = 30, .speed = 4200},
        {.key = 4, .position = 2, .size = 2, .quantity = kQuantityDensity, .value = 2411, .timeUs = 31, .speed = 4100},
        {.key = 5, .position = 1, .size = 1, .quantity = kQuantityElasticModulus, .value = 31.5f, .timeUs = 30},
        {.key = 6, .position = 1, .size = 1, .quantity = kQuantitySoundIndex, .value = 1.5e10f, .timeUs = 30},
        {.key = 7, .position = 1, .size = 3, .quantity = kQuantitySpeed, .value = 4100, .timeUs = 36.6f, .speed = 4100},
        {.key = 7, .position = 2, .size = 3, .quantity = kQuantitySpeed, .value = 4200, .timeUs = 35.7f, .speed = 4200},
        {.key = 8,
         .position = 1,
         .size = 2,
         .workMode = kCrack,
         .value = 0,
         .timeUs = 50,
         .more = [](RecordWriter& w) { w.setSensorType(1).setCrackMethod(0).setBaseMm(100); }},
        {.key = 8,
         .position = 2,
         .size = 2,
         .workMode = kCrack,
         .value = 0,
         .timeUs = 40,
         .more = [](RecordWriter& w) { w.setSensorType(1).setCrackMethod(0).setBaseMm(100); }},
    };
}

// --- Independent readers -------------------------------------------------------------------

const char* const kReadWorkbook = R"(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            if v is None:
                cells.append(None)
            elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                cells.append({"t": "d", "v": v.isoformat(), "f": c.number_format})
            elif isinstance(v, (int, float)) and not isinstance(v, bool):
                cells.append({"t": "n", "v": v, "f": c.number_format})
            else:
                cells.append({"t": "s", "v": str(v)})
        rows.append(cells)
    widths = {k: d.width for k, d in ws.column_dimensions.items()}
    out.append({"name": ws.title, "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
                "widths": widths, "rows": rows})
json.dump(out, sys.stdout)
)";

// With strict=True, badly quoted input raises in Python, so the run exits non-zero and runPython
// reports it. newline='' lets quoted line ends stay inside their fields.
const char* const kReadCsv = R"(
import sys, csv, json
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    json.dump(list(csv.reader(f, strict=True)), sys.stdout)
)";

// The first Python that has openpyxl: the one on the path, or the system's own (where Debian
// installs python3-openpyxl) when another Python comes first on the path. Empty when none has it.
const QString& readerPython()
{
    // The probe runs once per test process and its result is cached, including the empty string
    // when no interpreter can import openpyxl.
    static const QString found = [] {
        // The python3 found on the path is tried first, then the system interpreter at its fixed
        // path.
        for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
            QProcess p;
            p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            // Only a normal exit with code 0 counts as found; a probe that times out after 60 s or
            // crashes moves on to the next candidate.
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return python;
            // A probe still running after the timeout is killed and waited for before the next
            // candidate starts.
            p.kill();
            p.waitForFinished(5000);
        }
        // Empty means no reader, and REQUIRE_READER skips the test on that.
        return QString();
    }();
    return found;
}

// Skips the calling test when no reader is installed.
#define REQUIRE_READER()                                                                                               \
    if (readerPython().isEmpty())                                                                                      \
    GTEST_SKIP() << "python3-openpyxl is not installed"

// Runs a reader script with `file` as its sys.argv[1] and parses its standard output as JSON. On a
// timeout, crash or non-zero exit it records a non-fatal failure with Python's stderr and returns
// an empty document, so callers see an empty array and fail on their size checks rather than
// crash.
QJsonDocument runPython(const char* script, const QString& file)
{
    QProcess p;
    // With -c the script text is passed as an argument, so the next argument, the file, becomes
    // sys.argv[1].
    p.start(readerPython(), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "python3 could not read " << file.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not valid JSON gives a null document, whose array() is empty.
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// One worksheet as the Python reader reported it.
struct Sheet {
    QString name;
    // openpyxl's own strings, such as "A2" for the freeze and "A1:I5" for the filter range; a JSON
    // null becomes an empty string.
    QString freeze, filter;
    // Column widths keyed by column letter, holding only the columns the file sets.
    QJsonObject widths;
    // Each row is an array of cell objects {t, v, f}, or null for an empty cell.
    QJsonArray rows;
    // A row or column past the end gives an undefined value, which screenText and typeOf treat as
    // an empty cell.
    QJsonValue cell(int row, int column) const { return rows.at(row).toArray().at(column); }
};

// Turns the reader's JSON into Sheets in workbook order; the result is empty when the reader
// failed.
std::vector<Sheet> readWorkbook(const QString& path)
{
    std::vector<Sheet> sheets;
    for (const QJsonValue& v : runPython(kReadWorkbook, path).array()) {
        const QJsonObject o = v.toObject();
        sheets.push_back({o[QStringLiteral("name")].toString(), o[QStringLiteral("freeze")].toString(),
                          o[QStringLiteral("filter")].toString(), o[QStringLiteral("widths")].toObject(),
                          o[QStringLiteral("rows")].toArray()});
    }
    return sheets;
}

// Returns the first sheet with that title, or nullptr when there is none. The pointer points into
// `sheets`, so it is valid only while that vector lives unchanged.
const Sheet* sheetNamed(const std::vector<Sheet>& sheets, const QString& name)
{
    for (const Sheet& s : sheets)
        if (s.name == name)
            return &s;
    return nullptr;
}

// A workbook cell as the screen writes it with "." decimals: a number with the decimals of its
// number format, a date or time in the screen's form, text as it is; empty for an empty cell.
QString screenText(const QJsonValue& cell)
{
    // An empty cell from openpyxl, or a position past the row's end.
    if (cell.isNull() || cell.isUndefined())
        return {};
    const QJsonObject c = cell.toObject();
    const QString type = c[QStringLiteral("t")].toString();
    const QString format = c[QStringLiteral("f")].toString();
    if (type == QLatin1String("n")) {
        const double v = c[QStringLiteral("v")].toDouble();
        // A format with an exponent is written in the screen's scientific form.
        if (format.contains(u'E'))
            return formatScientific(v, u'.');
        // The decimals come from the number format, counting the characters after its point:
        // "0.00" gives 4 − 1 − 1 = 2, so 12.5 is written "12.50"; a format with no point gives 0.
        const qsizetype point = format.indexOf(u'.');
        return formatFixed(v, point < 0 ? 0 : int(format.size() - point - 1), u'.');
    }
    if (type == QLatin1String("d")) {
        // "2023-03-05T00:00:00", "2023-03-05" or "09:07:45"
        static const QRegularExpression iso(
            QStringLiteral("^(?:(\\d{4})-(\\d\\d)-(\\d\\d))?T?(?:(\\d\\d):(\\d\\d):(\\d\\d))?"));
        // Both the date and the time groups are optional, so a date-only value leaves groups 4 to
        // 6 empty and a time-only value leaves groups 1 to 3 empty.
        const auto m = iso.match(c[QStringLiteral("v")].toString());
        // Day.month.two-digit year: "2023-03-05T00:00:00" gives "05.03.23".
        if (format == QLatin1String("dd.mm.yy"))
            return m.captured(3) + u'.' + m.captured(2) + u'.' + m.captured(1).right(2);
        // The time part alone: "…T09:07:45" gives "09:07:45".
        if (format == QLatin1String("hh:mm:ss"))
            return m.captured(4) + u':' + m.captured(5) + u':' + m.captured(6);
        // Any other date format gives a text no copy can equal, so the comparison fails and names
        // the format.
        return QStringLiteral("unexpected date format ") + format;
    }
    // Text cells are compared exactly as stored.
    return c[QStringLiteral("v")].toString();
}

// "empty" for a missing cell, otherwise the reader's tag: "n", "d" or "s".
QString typeOf(const QJsonValue& cell)
{
    return cell.isNull() || cell.isUndefined() ? QStringLiteral("empty")
                                               : cell.toObject()[QStringLiteral("t")].toString();
}

// The kind a reader must find for a copy text: a number, a date or time, nothing, or text.
QString expectedType(const QString& copy)
{
    // Two-digit groups joined by one separator used twice, either dots or colons: "14.03.26" and
    // "15:09:26" match, while the backreference makes "14.03:26" plain text.
    static const QRegularExpression dateOrTime(QStringLiteral("^\\d\\d([.:])\\d\\d\\1\\d\\d$"));
    // "---" is the copy's mark for a missing value, and the workbook must leave that cell empty.
    if (copy.isEmpty() || copy == QLatin1String("---"))
        return QStringLiteral("empty");
    bool number = false;
    QString(copy).replace(u',', u'.').toDouble(&number);
    if (number)
        return QStringLiteral("n");
    // Dates and times never parse as numbers ("15.09.26" has two points), so they reach the
    // pattern here; anything else is text.
    return dateOrTime.match(copy).hasMatch() ? QStringLiteral("d") : QStringLiteral("s");
}

// Checks the reader's kind of the cell as well as its screen text, so a number stored as text
// fails even when the digits agree.
void expectCellEqualsCopy(const QJsonValue& cell, const QString& copy, const std::string& where)
{
    const QString type = expectedType(copy);
    EXPECT_EQ(typeOf(cell), type) << where << " copy text " << copy.toStdString();
    // Numbers are compared as the screen writes them: the copy's decimal comma made a point; the
    // missing-value mark is an empty cell.
    const QString expected = type == QLatin1String("n")       ? QString(copy).replace(u',', u'.')
                             : type == QLatin1String("empty") ? QString()
                                                              : copy;
    // Going through screenText means the stored number together with its format must reproduce the
    // copy's digits: a copy "30,0" needs the value 30 with format "0.0".
    EXPECT_EQ(screenText(cell), expected) << where;
}

// Clipboard lines end in CRLF and cells are tab-separated. SkipEmptyParts drops the empty piece
// after the last line ending, while empty cells inside a line stay because the tab split keeps
// them.
QList<QStringList> copyLines(const QString& text)
{
    QList<QStringList> lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines.append(line.split(u'\t'));
    return lines;
}

// The unit text for the three tabs with a selectable unit: units.of(0), of(1) and of(2) pick one
// of three entries. Other tabs give an empty text, so no unit is added to their header.
QString unitOf(ResultTab tab, const UnitSelection& units, Language l)
{
    switch (tab) {
    case ResultTab::Strength:
        return textFor(std::array{Text::StrengthUnitMPa, Text::StrengthUnitNmm2, Text::StrengthUnitKgcm2}[units.of(0)],
                       l);
    case ResultTab::Density:
        return textFor(std::array{Text::DensityUnitKgm3, Text::DensityUnitTm3, Text::DensityUnitGcm3}[units.of(1)], l);
    case ResultTab::ElasticModulus:
        return textFor(std::array{Text::ElasticUnitGPa, Text::ElasticUnitHmm2, Text::ElasticUnitKgcm2}[units.of(2)], l);
    default: return {};
    }
}

// Columns of the series-data sheet that hold the copy's series fields of each tab, in order.
std::vector<int> seriesColumns(ResultTab tab)
{
    // Series sheet columns 0, 2 and 3 hold the file, tab title and table row; these are the
    // columns of the copy's series fields. Speed has four fields, crack depth two, every other tab
    // five.
    switch (tab) {
    case ResultTab::Speed: return {4, 5, 6, 9};
    case ResultTab::CrackDepth: return {4, 5};
    default: return {4, 5, 6, 7, 9};
    }
}

// Each test gets a fresh temporary folder, removed when the fixture is destroyed; SetUp stops the
// test if it could not be made.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Every table cell and every series field of one project against its clipboard copies.
void expectWorkbookMatchesCopies(const std::vector<Sheet>& sheets, const ProjectStore& store, const QString& fileName,
                                 Language l)
{
    // The series-data sheet is looked up by its title in the language under test.
    const Sheet* series = sheetNamed(sheets, textFor(Text::ExportSheetSeriesData, l));
    ASSERT_NE(series, nullptr);
    // Row 0 is the header. The counter runs across all tabs, because the series of every tab share
    // one sheet in tab order.
    int seriesRow = 1;
    for (ResultTab tab : kResultTabs) {
        SCOPED_TRACE(resultTabTitle(tab, l).toStdString());
        const Sheet* sheet = sheetNamed(sheets, resultTabTitle(tab, l));
        ASSERT_NE(sheet, nullptr);
        // The frozen pane at A2 keeps the header row in view.
        EXPECT_EQ(sheet->freeze, QStringLiteral("A2"));
        const int columns = resultColumnCount(tab);
        // The copy the user would get with comma decimals and without series data, used as the
        // reference for every cell.
        const QList<QStringList> copy = copyLines(tableCopyText(store, tab, SeriesData::Without, l, u','));
        // One sheet row per copy line, header included.
        ASSERT_EQ(sheet->rows.size(), copy.size());
        // The filter spans from column A to the note column: project, device, `columns` table
        // columns, then the note. For 6 columns and 5 lines that is "A1:I5".
        EXPECT_EQ(sheet->filter, QStringLiteral("A1:%1%2").arg(QChar(u'A' + columns + 2)).arg(copy.size()));

        // Header: project, device, the copy's headers (the result column with its unit), note.
        EXPECT_EQ(screenText(sheet->cell(0, 0)), textFor(Text::ExportProjectFile, l));
        EXPECT_EQ(screenText(sheet->cell(0, 1)), textFor(Text::ExportDeviceNumber, l));
        // Each header is the copy's header, with ", unit" added on the result value column of tabs
        // that have a unit.
        for (int c = 0; c < columns; ++c) {
            const QString unit = unitOf(tab, store.seriesUnits(), l);
            const bool withUnit = c == resultValueColumn(tab) && !unit.isEmpty();
            EXPECT_EQ(screenText(sheet->cell(0, c + 2)),
                      copy[0][c] + (withUnit ? QStringLiteral(", ") + unit : QString()));
            // Wide enough for the header text.
            const QString letter(QChar(u'A' + c + 2));
            // The width must be at least the length of the copy's header text, the unit not
            // counted.
            EXPECT_GE(sheet->widths[letter].toDouble(), double(copy[0][c].size())) << letter.toStdString();
        }
        // The copy's note header sits at index columns + 1; the copy's column at index `columns`
        // is not compared with the workbook.
        EXPECT_EQ(screenText(sheet->cell(0, columns + 2)), copy[0][columns + 1]);

        for (qsizetype r = 1; r < copy.size(); ++r) {
            EXPECT_EQ(screenText(sheet->cell(int(r), 0)), fileName);
            EXPECT_EQ(screenText(sheet->cell(int(r), 1)), formatDeviceNumber(store.deviceSerial()));
            for (int c = 0; c < columns; ++c)
                expectCellEqualsCopy(sheet->cell(int(r), c + 2), copy[r][c],
                                     "row " + std::to_string(r) + " column " + std::to_string(c));
            // A copy line with nothing past index `columns` has no note, so an empty cell is
            // expected.
            const QString note = copy[r].size() > columns + 1 ? copy[r][columns + 1] : QString();
            EXPECT_EQ(screenText(sheet->cell(int(r), columns + 2)), note);
        }

        // The series-data copy: each series' position lines, in the series sheet's rows.
        const QList<QStringList> withSeries = copyLines(tableCopyText(store, tab, SeriesData::With, l, u','));
        const std::vector<int> fieldColumns = seriesColumns(tab);
        int tableRow = 0;
        // Walks the copy made with series data, skipping its header line.
        for (qsizetype line = 1; line < withSeries.size(); ++line) {
            const QStringList& fields = withSeries[line];
            if (!fields[0].isEmpty())
                ++tableRow; // a table row and its position 1; continuation lines start with empty cells
            // Such a line carries no series fields and has no row in the series sheet.
            if (fields.size() <= columns + 1)
                continue; // a series without measurements
            SCOPED_TRACE("series line " + std::to_string(line));
            EXPECT_EQ(screenText(series->cell(seriesRow, 0)), fileName);
            EXPECT_EQ(screenText(series->cell(seriesRow, 2)), resultTabTitle(tab, l));
            EXPECT_EQ(screenText(series->cell(seriesRow, 3)), QString::number(tableRow));
            // The series fields start at copy index columns + 1 and go, in order, into the columns
            // seriesColumns gives for this tab.
            for (std::size_t f = 0; f < fieldColumns.size(); ++f)
                expectCellEqualsCopy(series->cell(seriesRow, fieldColumns[f]), fields[columns + 1 + qsizetype(f)],
                                     "field " + std::to_string(f));
            ++seriesRow;
        }
    }
    // After all tabs seriesRow counts the header plus every line checked, so the sheet may hold no
    // rows beyond those.
    EXPECT_EQ(series->rows.size(), seriesRow) << "no series lines beyond the copies'";
}

TEST_F(ExportTest, EveryTableCellOfEveryTabEqualsTheCopyTextsInBothLanguages)
{
    REQUIRE_READER();
    ProjectStore store;
    // All 13 cells are imported under device serial 123, which the projects sheet must show.
    ASSERT_EQ(importCellFields(store, sixTabs(), 1, 123).copied, sixTabs().size());
    for (ResultTab tab : kResultTabs)
        ASSERT_TRUE(store.tabHasSeries(tab)) << int(tab);
    // A note with a comma and quotes, and a Cyrillic comment, must come through as plain text.
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, QStringLiteral("north wall, \"B\" side")));
    store.setComment(QStringLiteral("Мост через реку, опора 3"));
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9, 26));

    // Russian uses the first strength unit and English the third, so both the unit text and the
    // decimals change between the two passes.
    for (const auto& [language, strengthUnit] : {std::pair{Language::Russian, 0}, std::pair{Language::English, 2}}) {
        SCOPED_TRACE(int(language));
        // kg/cm2 takes the strength results to 0 decimals.
        store.setSeriesUnits(UnitSelection{{std::uint8_t(strengthUnit), 0, 0}});
        const QString file = path(QStringLiteral("book%1.xlsx").arg(int(language)));
        // std::nullopt asks for every tab, and the fixed time makes the date cell checkable.
        ASSERT_EQ(saveWorkbook({{&store, QStringLiteral("Bridge.ultrik2")}}, {language, std::nullopt, when}, file),
                  SaveOutcome::done());
        const std::vector<Sheet> sheets = readWorkbook(file);
        // Six result tabs, the series data and the projects list.
        ASSERT_EQ(sheets.size(), 8u);
        expectWorkbookMatchesCopies(sheets, store, QStringLiteral("Bridge.ultrik2"), language);

        const Sheet* projects = sheetNamed(sheets, textFor(Text::ExportSheetProjects, language));
        ASSERT_NE(projects, nullptr);
        // A header and one project row.
        ASSERT_EQ(projects->rows.size(), 2);
        EXPECT_EQ(screenText(projects->cell(1, 0)), QStringLiteral("Bridge.ultrik2"));
        EXPECT_EQ(screenText(projects->cell(1, 1)), QStringLiteral("123"));
        EXPECT_EQ(screenText(projects->cell(1, 2)), language == Language::Russian ? QStringLiteral("УЛЬТРИК-2.2 №123")
                                                                                  : QStringLiteral("ULTRIK-2.2 №123"));
        EXPECT_EQ(screenText(projects->cell(1, 3)), QStringLiteral("Мост через реку, опора 3"));
        // The date is checked through the reader's raw ISO value, independent of its number
        // format.
        const QJsonObject date = projects->cell(1, 4).toObject();
        EXPECT_EQ(date[QStringLiteral("t")].toString(), QStringLiteral("d"));
        EXPECT_EQ(date[QStringLiteral("v")].toString(), QStringLiteral("2026-03-14T15:09:26"));
    }
}

TEST_F(ExportTest, TabsWithoutSeriesGetNoSheetAndOneTabCanBeAskedFor)
{
    REQUIRE_READER();
    ProjectStore store;
    // Cells 0 and 1 form the strength series and cell 9 the speed series, so only those two tabs
    // have series.
    ASSERT_GT(importCellFields(store, {sixTabs()[0], sixTabs()[1], sixTabs()[9]}, 1, 5).copied, 0u);
    const QString file = path(QStringLiteral("two.xlsx"));
    ASSERT_EQ(saveWorkbook({{&store, QStringLiteral("a.ultrik2")}},
                           {Language::English, std::nullopt, QDateTime::currentDateTime()}, file),
              SaveOutcome::done());
    QStringList names;
    for (const Sheet& s : readWorkbook(file))
        names << s.name;
    // Sheets only for tabs with series, followed by series data and projects.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Strength"), QStringLiteral("Speed"), QStringLiteral("Series data"),
                                  QStringLiteral("Projects")}));

    // Asking for one tab rewrites the same file with that tab's table only.
    ASSERT_EQ(saveWorkbook({{&store, QStringLiteral("a.ultrik2")}},
                           {Language::English, ResultTab::Speed, QDateTime::currentDateTime()}, file),
              SaveOutcome::done());
    const std::vector<Sheet> one = readWorkbook(file);
    // The speed sheet, series data and projects.
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(one[0].name, QStringLiteral("Speed"));
    // Only the speed series' three positions in the series data.
    EXPECT_EQ(one[1].rows.size(), 1 + 3);
}

// --- Several projects through ultrik2-cli ----------------------------------------------------

struct CliRun {
    // Stays −1 when the tool timed out or did not exit normally.
    int code = -1;
    QString out, err;
};

// Runs the built command-line tool. LC_ALL is removed because it would override LC_NUMERIC, which
// this sets to the locale under test ("C" by default).
CliRun cli(const QStringList& arguments, const QString& numericLocale = QStringLiteral("C"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LC_NUMERIC"), numericLocale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ULTRIK2_BIN_DIR) + QStringLiteral("/tools/cli/ultrik2-cli"), arguments);
    // After 110 s the tool is killed, a failure is recorded and a default CliRun with code −1 is
    // returned.
    if (!p.waitForFinished(110000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "ultrik2-cli did not finish";
        return {};
    }
    // A crash also yields −1, so a test expecting 0, 1 or 2 cannot pass on it.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST_F(ExportTest, ThreeProjectsGiveOneWorkbookAndADamagedOneIsNamedAndSkipped)
{
    REQUIRE_READER();
    // Three instruments, each with its own share of the series.
    const std::vector<CellFields> all = sixTabs();
    // `cells` are indices into sixTabs; cell 2 is given to both north and south, so one series
    // appears under two projects.
    const struct {
        const char* file;
        std::uint16_t serial;
        std::vector<std::size_t> cells;
    } projects[] = {
        {"north.ultrik2", 11, {0, 1, 2, 9, 10}},
        {"east.ultrik2", 2055, {3, 4, 5, 6, 11, 12}},
        {"south.ultrik2", 300, {2, 7, 8}},
    };
    std::vector<std::unique_ptr<ProjectStore>> stores;
    for (const auto& p : projects) {
        std::vector<CellFields> cells;
        for (std::size_t i : p.cells)
            cells.push_back(all[i]);
        stores.push_back(std::make_unique<ProjectStore>());
        ASSERT_EQ(importCellFields(*stores.back(), cells, 1, p.serial).copied, cells.size());
        ProjectFolders folders;
        ASSERT_EQ(saveProjectFile(*stores.back(), folders, path(QString::fromLatin1(p.file))), SaveOutcome::done());
    }
    QFile damaged(path(QStringLiteral("damaged.ultrik2")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 4000 'x' bytes that cannot load as a project.
    damaged.write(QByteArray(4000, 'x'));
    damaged.close();

    const QString out = path(QStringLiteral("month.xlsx"));
    const CliRun run =
        cli({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("export"),
             path(QStringLiteral("north.ultrik2")), path(QStringLiteral("damaged.ultrik2")),
             path(QStringLiteral("east.ultrik2")), path(QStringLiteral("south.ultrik2")), QStringLiteral("-o"), out});
    // One unreadable file among loadable ones makes exit code 1, and its name is the only line on
    // stderr.
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("damaged.ultrik2"))) << run.err.toStdString();
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    // On success stdout names the workbook, wrapped in doubled single quotes.
    EXPECT_TRUE(run.out.contains(QStringLiteral("''month.xlsx''"))) << run.out.toStdString();

    const std::vector<Sheet> sheets = readWorkbook(out);
    ASSERT_EQ(sheets.size(), 8u);
    for (ResultTab tab : kResultTabs) {
        SCOPED_TRACE(int(tab));
        const Sheet* sheet = sheetNamed(sheets, resultTabTitle(tab, Language::English));
        ASSERT_NE(sheet, nullptr);
        // The rows of each project in the order of the command line, each with its name and device.
        int row = 1;
        for (std::size_t p = 0; p < stores.size(); ++p) {
            // A project without series on this tab adds no rows to it.
            const int rows = stores[p]->tabHasSeries(tab) ? stores[p]->tabList(tab).count() : 0;
            const QList<QStringList> copy =
                copyLines(tableCopyText(*stores[p], tab, SeriesData::Without, Language::English, u'.'));
            // `row` runs on across projects, so their rows must follow one another in command-line
            // order, the damaged file taking none.
            for (int r = 1; r <= rows; ++r, ++row) {
                EXPECT_EQ(screenText(sheet->cell(row, 0)), QString::fromLatin1(projects[p].file)) << row;
                EXPECT_EQ(screenText(sheet->cell(row, 1)), formatDeviceNumber(projects[p].serial)) << row;
                for (int c = 0; c < resultColumnCount(tab); ++c)
                    expectCellEqualsCopy(sheet->cell(row, c + 2), copy[r][c], "column " + std::to_string(c));
            }
        }
        // The header plus all loadable projects' rows, with nothing from the damaged file.
        EXPECT_EQ(sheet->rows.size(), row) << "no rows of the damaged project";
    }
    const Sheet* list = sheetNamed(sheets, QStringLiteral("Projects"));
    ASSERT_NE(list, nullptr);
    // A header and three projects; the damaged one is not listed.
    ASSERT_EQ(list->rows.size(), 4);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(screenText(list->cell(p + 1, 0)), QString::fromLatin1(projects[p].file));

    // Without the damaged file the same export succeeds; with nothing loadable it fails and writes nothing.
    const CliRun good =
        cli({QStringLiteral("export"), path(QStringLiteral("north.ultrik2")), path(QStringLiteral("south.ultrik2")),
             QStringLiteral("-o"), path(QStringLiteral("good"))});
    // "-o good" without an extension is written as good.xlsx with a clean stderr.
    EXPECT_EQ(good.code, 0) << good.err.toStdString();
    EXPECT_TRUE(good.err.isEmpty()) << good.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("good.xlsx"))));
    const CliRun none =
        cli({QStringLiteral("export"), path(QStringLiteral("damaged.ultrik2")), path(QStringLiteral("missing.ultrik2")),
             QStringLiteral("-o"), path(QStringLiteral("none.xlsx"))});
    EXPECT_EQ(none.code, 1);
    // Exit 1 with one line for each file that could not be loaded, and no workbook.
    EXPECT_EQ(none.err.count(u'\n'), 2) << none.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.xlsx"))));
}

// With a calibration file the workbook gains its sheet: every series with a speed, its strength by
// the dependency at the series' mean speed, and the flag of a speed outside the calibrated range.
TEST_F(ExportTest, ACalibrationAddsTheSheetOfEverySeriesStrengthByIt)
{
    REQUIRE_READER();
    ProjectStore store;
    ASSERT_EQ(importCellFields(store, sixTabs()).copied, sixTabs().size());
    ProjectFolders folders;
    ASSERT_EQ(saveProjectFile(store, folders, path(QStringLiteral("p.ultrik2"))), SaveOutcome::done());
    CalibrationDocument document;
    // 14 pairs with speeds 3600 to 4250 in steps of 50 and strength 0.02·speed − 50, plus 0, 0.4
    // or 0.8 by i % 3: i = 1 gives 3650 and 23.4, i = 13 gives 4250 and 35.4.
    for (int i = 0; i < 14; ++i) {
        CalibrationPair& p = document.pairs.emplace_back();
        p.speed = 3600.0 + 50 * i;
        p.strength = 0.02 * p.speed - 50 + (i % 3) * 0.4;
    }
    ASSERT_EQ(saveCalibrationFile(path(QStringLiteral("c.ultrik2cal")), document), SaveOutcome::done());
    // The calibration is computed here from the same document the tool reads; std::get throws,
    // failing the test, if the outcome is not a result.
    const CalibrationOutcome outcome = calibrate(document);
    const auto& result = std::get<CalibrationResult>(outcome);

    const QString out = path(QStringLiteral("calibrated.xlsx"));
    const CliRun run = cli({QStringLiteral("export"), path(QStringLiteral("p.ultrik2")), QStringLiteral("-o"), out,
                            QStringLiteral("--calibration"), path(QStringLiteral("c.ultrik2cal"))});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const std::vector<Sheet> sheets = readWorkbook(out);
    // Without --lang the tool writes in Russian, so the sheet is looked up by its Russian title.
    const Sheet* sheet = sheetNamed(sheets, textFor(Text::CalibWindowTitle, Language::Russian));
    ASSERT_NE(sheet, nullptr);
    // The expected rows come from the same functions applied to the in-memory store.
    const ProjectStrengths expected = strengthsOfSeries(store.series(), result);
    ASSERT_FALSE(expected.series.empty());
    // A header and one row per series with a speed.
    ASSERT_EQ(sheet->rows.size(), qsizetype(expected.series.size() + 1));
    for (std::size_t i = 0; i < expected.series.size(); ++i) {
        const SeriesStrength& s = expected.series[i];
        const int row = int(i) + 1;
        EXPECT_EQ(screenText(sheet->cell(row, 0)), QStringLiteral("p.ultrik2"));
        EXPECT_EQ(screenText(sheet->cell(row, 2)), resultTabTitle(s.tab, Language::Russian));
        // Speed is written with 0 decimals and strength with 1.
        EXPECT_EQ(screenText(sheet->cell(row, 6)), formatFixed(s.speed, 0, u'.'));
        EXPECT_EQ(screenText(sheet->cell(row, 7)), formatFixed(s.strength, 1, u'.'));
        EXPECT_EQ(screenText(sheet->cell(row, 8)),
                  textFor(s.outOfRange ? Text::CalibOutOfRange : Text::CalibInRange, Language::Russian));
    }
    // The first data row also carries the first coefficient text in column 9.
    EXPECT_EQ(screenText(sheet->cell(1, 9)), calibrationCoefficientTexts(result, u'.')[0]);

    // A CSV holds one table: the calibration's sheet has no place there.
    EXPECT_EQ(cli({QStringLiteral("export"), path(QStringLiteral("p.ultrik2")), QStringLiteral("-o"),
                   path(QStringLiteral("t.csv")), QStringLiteral("--tab"), QStringLiteral("strength"),
                   QStringLiteral("--calibration"), path(QStringLiteral("c.ultrik2cal"))})
                  .code,
              2);
}

TEST_F(ExportTest, CliUsageErrors)
{
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 5).copied, 0u);
    ProjectFolders folders;
    const QString project = path(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectFile(store, folders, project), SaveOutcome::done());
    // Each argument list is a usage error: a missing -o or FILE, a CSV without --tab, an unknown
    // tab, a unit index out of range, and a unit for speed.
    const QStringList wrong[] = {
        {QStringLiteral("export"), project},                                                      // no -o
        {QStringLiteral("export"), QStringLiteral("-o"), path(QStringLiteral("x.xlsx"))},         // no FILE
        {QStringLiteral("export"), project, QStringLiteral("-o"), path(QStringLiteral("x.csv"))}, // CSV without --tab
        {QStringLiteral("export"), project, QStringLiteral("-o"), path(QStringLiteral("x.xlsx")),
         QStringLiteral("--tab"), QStringLiteral("colour")},
        {QStringLiteral("export"), project, QStringLiteral("-o"), path(QStringLiteral("x.xlsx")),
         QStringLiteral("--unit"), QStringLiteral("strength=3")},
        {QStringLiteral("export"), project, QStringLiteral("-o"), path(QStringLiteral("x.xlsx")),
         QStringLiteral("--unit"), QStringLiteral("speed=1")},
    };
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // Usage errors exit with 2, unlike failures while saving, which exit with 1.
        EXPECT_EQ(cli(arguments).code, 2);
    }
    // No case may leave any x.* file behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("x.*")}).isEmpty());
}

// --- CSV ---------------------------------------------------------------------------------------

TEST_F(ExportTest, CsvQuotesCommasQuotesAndLineEndsAndStaysUtf8)
{
    // One row of text cells with commas, quotes, LF, CR and Cyrillic, an empty cell and a number
    // cell.
    ExportSheet sheet{QStringLiteral("t"), {}};
    sheet.rows.append({textCell(QStringLiteral("plain")),
                       textCell(QStringLiteral("a,b")),
                       textCell(QStringLiteral("say \"hi\"")),
                       textCell(QStringLiteral("two\nlines")),
                       textCell(QStringLiteral("cr\rhere")),
                       {},
                       numberCell(QStringLiteral("12.50"), 2),
                       textCell(QStringLiteral("Прочность"))});
    // Fields holding a comma, quote, LF or CR are quoted, with inner quotes doubled. The empty
    // cell leaves nothing between two commas, the number keeps its text "12.50", Cyrillic is raw
    // UTF-8, and the row ends with CRLF.
    EXPECT_EQ(csvText(sheet), QByteArray("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\rhere\",,12.50,")
                                  + QStringLiteral("Прочность").toUtf8() + "\r\n");
}

TEST_F(ExportTest, CsvFromTheCliHoldsOneTableWithPointDecimalsWhateverTheLocale)
{
    REQUIRE_READER(); // the same Python reads the CSV
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 5).copied, 0u);
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, QStringLiteral("crack, \"wide\"")));
    ProjectFolders folders;
    const QString project = path(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectFile(store, folders, project), SaveOutcome::done());

    const QString out = path(QStringLiteral("strength.csv"));
    // The Russian numeric locale uses a decimal comma, and the CSV must still be written with
    // points.
    const CliRun run = cli({QStringLiteral("export"), project, QStringLiteral("-o"), out, QStringLiteral("--tab"),
                            QStringLiteral("strength")},
                           QStringLiteral("ru_RU.UTF-8"));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray rows = runPython(kReadCsv, out).array();
    const QList<QStringList> copy =
        copyLines(tableCopyText(store, ResultTab::Strength, SeriesData::Without, Language::Russian, u','));
    ASSERT_EQ(rows.size(), copy.size());
    const int columns = resultColumnCount(ResultTab::Strength);
    for (qsizetype r = 1; r < copy.size(); ++r) {
        const QJsonArray fields = rows[r].toArray();
        // File name, device, the table columns, and the note.
        ASSERT_EQ(fields.size(), columns + 3);
        EXPECT_EQ(fields[0].toString(), QStringLiteral("p.ultrik2"));
        for (int c = 0; c < columns; ++c) {
            const QString expected =
                expectedType(copy[r][c]) == QLatin1String("n") ? QString(copy[r][c]).replace(u',', u'.') : copy[r][c];
            EXPECT_EQ(fields[c + 2].toString(), expected) << r << ' ' << c;
        }
    }
    // Series 2's note comes back from the CSV reader unquoted, comma and quotes intact.
    EXPECT_EQ(rows[2].toArray().last().toString(), QStringLiteral("crack, \"wide\""));
    // Column 7 of the first data row must be written with a decimal point even under the Russian
    // locale.
    EXPECT_TRUE(rows[1].toArray()[7].toString().contains(u'.')) << "the mean time of series 1";
}

// --- The menu command and the atomic save --------------------------------------------------

QByteArray fileBytes(const QString& path)
{
    // Empty when the file cannot be opened, for example when it does not exist.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ExportTest, TheMenuCommandAsksForTheFileAddsTheExtensionLogsAndKeepsTheOldFileOnFailure)
{
    MessageLog log;
    log.setLanguage(Language::English);
    test::ScriptedPrompts prompts;
    ProjectStore store;

    // An empty store is refused with one message before any dialog opens.
    EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts), SaveOutcome::nothingToSave());
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgNoDataToSave});
    EXPECT_TRUE(prompts.saveDialogs.empty());

    ASSERT_GT(importCellFields(store, sixTabs(), 1, 123).copied, 0u);
    prompts.messages.clear();
    // An empty chosen path stands for a cancelled dialog.
    prompts.saveChoices = {QString()}; // the dialog is cancelled
    EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts), SaveOutcome::cancelled());
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(prompts.saveDialogs[0].title, Text::MenuExportXlsx);
    EXPECT_EQ(prompts.saveDialogs[0].filter, Text::ExportXlsxFilter);
    EXPECT_EQ(prompts.saveDialogs[0].folder, dir.path());
    // With no project file saved yet, the suggested name is built from the device number.
    EXPECT_EQ(prompts.saveDialogs.back().suggestedName, QStringLiteral("ULTRIK-2.2 №123.xlsx"));
    // A cancelled export writes nothing to the log.
    EXPECT_TRUE(log.history().empty());

    ProjectFolders folders;
    ASSERT_EQ(saveProjectFile(store, folders, path(QStringLiteral("Bridge.ultrik2"))), SaveOutcome::done());
    const struct {
        const char* typed;
        const char* written;
    } names[] = {{"Bridge", "Bridge.xlsx"}, {"Upper.XLSX", "Upper.XLSX"}, {"two.parts", "two.parts.xlsx"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        prompts.saveChoices = {path(QString::fromLatin1(n.typed))};
        EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts), SaveOutcome::done());
        // Every written workbook begins with the zip signature "PK".
        EXPECT_TRUE(fileBytes(path(QString::fromLatin1(n.written))).startsWith("PK")) << "a zip container";
        EXPECT_TRUE(log.history().back().contains(QStringLiteral("''") + QString::fromLatin1(n.written)
                                                  + QStringLiteral("''")));
    }
    // Once the project has a file, the suggestion takes that file's base name.
    EXPECT_EQ(prompts.saveDialogs.back().suggestedName, QStringLiteral("Bridge.xlsx"));
    // The typed name without an extension is never written as it is.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Bridge"))));

    // A write that fails part-way (a full disk) keeps the workbook that was there and leaves no
    // temporary file behind.
    const QString target = path(QStringLiteral("Bridge.xlsx"));
    // The listing includes hidden files, so a temporary file left behind by the failed save would
    // show as a difference.
    const QByteArray before = fileBytes(target);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    prompts.saveChoices = {target};
    prompts.messages.clear();
    // A 2000-byte size limit makes the write fail part-way through.
    EXPECT_EQ(withFileSizeLimit(2000, [&] { return exportToSpreadsheet(store, dir.path(), log, prompts); }),
              SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgExportWriteError});
    EXPECT_TRUE(log.history().back().contains(QStringLiteral("Export file write error")));
    EXPECT_TRUE(log.history().back().contains(QStringLiteral("file size limit exceeded")))
        << log.history().back().toStdString();

    // A folder that is not there.
    prompts.saveChoices = {path(QStringLiteral("no/such/folder/x.xlsx"))};
    // A target in a folder that does not exist fails with its own cause.
    EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts), SaveOutcome::failed(FileCause::FolderNotFound));

    // The CSV goes through the same atomic save.
    const QString csv = path(QStringLiteral("t.csv"));
    // An empty t.csv is created first; saveCsv under a 200-byte limit must fail and leave it
    // empty.
    ASSERT_TRUE(QFile(csv).open(QIODevice::WriteOnly));
    const std::vector<ExportProject> projects{{&store, QStringLiteral("Bridge.ultrik2")}};
    EXPECT_EQ(withFileSizeLimit(200,
                                [&] {
                                    return saveCsv(resultTableSheet(projects, ResultTab::Strength, Language::English),
                                                   csv);
                                }),
              SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_TRUE(fileBytes(csv).isEmpty());
}

// The window offers CSV as the command line does: a name ending in ".csv" (typed, or given by the
// CSV filter to a name without extension) writes the result table of the tab on show.
TEST_F(ExportTest, TheMenuCommandWritesTheTabOnShowAsCsvByTheTypedExtensionOrTheChosenFilter)
{
    MessageLog log;
    log.setLanguage(Language::English);
    test::ScriptedPrompts prompts;
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 123).copied, 0u);
    // The project name is taken from the same function the command uses, so the expected CSV
    // matches byte for byte.
    const std::vector<ExportProject> projects{{&store, exportProjectName(store, Language::English)}};
    const auto csvOf = [&](ResultTab tab) { return csvText(resultTableSheet(projects, tab, Language::English)); };
    // The two tabs give different CSVs, so writing the wrong tab would be caught.
    ASSERT_NE(csvOf(ResultTab::Speed), csvOf(ResultTab::Density));

    // The positions of the workbook and CSV filters in the save dialog.
    constexpr int kExcelFilter = 0;
    constexpr int kCsvFilter = 1;
    const struct {
        const char* typed;
        int filter;
        std::optional<ResultTab> onShow;
        const char* written;
        std::optional<ResultTab> csvTab; // none: a workbook
    } cases[] = {
        {"speed.csv", kExcelFilter, ResultTab::Speed, "speed.csv", ResultTab::Speed},
        {"Dense.CSV", kExcelFilter, ResultTab::Density, "Dense.CSV", ResultTab::Density},
        {"plain", kCsvFilter, ResultTab::Density, "plain.csv", ResultTab::Density},
        {"plain", kExcelFilter, ResultTab::Density, "plain.xlsx", std::nullopt},
        {"book.xlsx", kCsvFilter, ResultTab::Speed, "book.xlsx", std::nullopt},
        {"two.parts", kCsvFilter, ResultTab::Speed, "two.parts.csv", ResultTab::Speed},
        // From the Description tab: the first tab with series.
        {"described", kCsvFilter, std::nullopt, "described.csv", ResultTab::Strength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        prompts.saveChoices = {path(QString::fromLatin1(c.typed))};
        prompts.saveFilters = {c.filter};
        EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts, c.onShow), SaveOutcome::done());
        const QByteArray written = fileBytes(path(QString::fromUtf8(c.written)));
        // A CSV must equal the table of the expected tab exactly; anything else must be a zip
        // workbook.
        if (c.csvTab)
            EXPECT_EQ(written, csvOf(*c.csvTab));
        else
            EXPECT_TRUE(written.startsWith("PK")) << "a zip container";
        EXPECT_TRUE(
            log.history().back().endsWith(QStringLiteral("''") + QString::fromLatin1(c.written) + QStringLiteral("''")))
            << log.history().back().toStdString();
    }
    // The dialog offers the workbook filter first, whatever was chosen before.
    EXPECT_EQ(prompts.saveDialogs.back().filter, Text::ExportXlsxFilter);
    // No file with ".csv." in its name may be left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".csv.")), QStringList());
}

// The library packs a scratch part cut short by the size limit as if whole: a workbook whose
// container fits under the limit but whose sheet does not must still be refused, not saved broken.
TEST_F(ExportTest, AWorkbookCutShortByTheSizeLimitIsRefusedAndTheOldFileKept)
{
    // A header cell and 4000 rows of eight number cells holding r·8 + c (row 1 holds 8 to 15),
    // large enough that the sheet alone exceeds the limit below.
    ExportSheet sheet{QStringLiteral("Big"), {{textCell(QStringLiteral("value"))}}};
    for (int r = 1; r <= 4000; ++r) {
        QList<ExportCell> row;
        for (int c = 0; c < 8; ++c)
            row.append(numberCell(QString::number(r * 8 + c), 0));
        sheet.rows.append(row);
    }
    const std::vector<ExportSheet> sheets{sheet};
    const QString target = path(QStringLiteral("big.xlsx"));
    // Saved once without a limit, to learn the size of the whole file.
    ASSERT_EQ(saveWorkbook(sheets, target), SaveOutcome::done());
    const QByteArray whole = fileBytes(target);
    const rlim_t limit = rlim_t(whole.size()) + 4096; // room for the container, not for its sheet

    // Over an existing file the save is refused and the old bytes stay.
    EXPECT_EQ(withFileSizeLimit(limit, [&] { return saveWorkbook(sheets, target); }),
              SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_EQ(fileBytes(target), whole);
    // At a new path the save is refused and no file is created.
    EXPECT_EQ(withFileSizeLimit(limit, [&] { return saveWorkbook(sheets, path(QStringLiteral("new.xlsx"))); }),
              SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new.xlsx"))));
}

// ultrik2-cli under a file-size limit names it, and nothing but its own message reaches the terminal.
TEST_F(ExportTest, CliUnderAFileSizeLimitNamesItAndPrintsNoLibraryError)
{
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 123).copied, 0u);
    ProjectFolders folders;
    const QString project = path(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectFile(store, folders, project), SaveOutcome::done());
    const QString out = path(QStringLiteral("out.xlsx"));

    QProcess p;
    // Runs in the child before the tool starts: only the soft limit on file size is lowered to
    // 2000 bytes, the hard limit is kept.
    p.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 2000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(ULTRIK2_BIN_DIR) + QStringLiteral("/tools/cli/ultrik2-cli"),
            {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("export"), project, QStringLiteral("-o"),
             out});
    ASSERT_TRUE(p.waitForFinished(110000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("out.xlsx")) && err.contains(QStringLiteral("file size limit exceeded")))
        << err.toStdString();
    // No text marked "[ERROR]" from the library may reach stderr.
    EXPECT_FALSE(err.contains(QStringLiteral("[ERROR]"))) << err.toStdString();
    // Exactly one line on stderr: the tool's own message.
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    // The refused export leaves no output file.
    EXPECT_FALSE(QFileInfo::exists(out));
}

// A file the user made read-only is refused by every save of the tool, before the instrument is
// asked or the document made, with its name and the cause; it stays as it was.
TEST_F(ExportTest, EveryCliSaveRefusesAWriteProtectedFile)
{
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 123).copied, 0u);
    ProjectFolders folders;
    const QString project = path(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectFile(store, folders, project), SaveOutcome::done());

    const struct {
        const char* file;
        // Placed before -o FILE, and `after` follows it.
        QStringList arguments; // before -o FILE
        QStringList after;
    } saves[] = {
        {"w.xlsx", {QStringLiteral("export"), project}, {}},
        {"t.csv", {QStringLiteral("export"), project}, {QStringLiteral("--tab"), QStringLiteral("strength")}},
        {"r.pdf", {QStringLiteral("report"), project}, {}},
        {"d.multrik2", {QStringLiteral("materials"), QStringLiteral("defaults")}, {}},
        {"m.multrik2", {QStringLiteral("materials"), QStringLiteral("read")}, {}},
        {"s.bmp", {QStringLiteral("screenshot")}, {}},
        {"a.ultrik2", {QStringLiteral("read")}, {}},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.file);
        const QString file = path(QString::fromLatin1(s.file));
        // The archive read first loads the project it is to add to.
        ASSERT_TRUE(QFile::copy(project, file));
        ASSERT_TRUE(
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QByteArray before = fileBytes(file);
        const CliRun run = cli(QStringList{QStringLiteral("--lang"), QStringLiteral("en")} + s.arguments
                               + QStringList{QStringLiteral("-o"), file} + s.after);
        // Each save is refused with exit 1 and a message naming the file and the cause, and the
        // file's bytes are unchanged.
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(s.file))
                    && run.err.contains(QStringLiteral("write-protected")))
            << run.err.toStdString();
        EXPECT_EQ(fileBytes(file), before);
    }
}

// The File menu's export over a read-only workbook: the message names the file and the cause.
TEST_F(ExportTest, TheMenuCommandRefusesAWriteProtectedFileAndSaysWhy)
{
    ProjectStore store;
    ASSERT_GT(importCellFields(store, sixTabs(), 1, 123).copied, 0u);
    const QString target = path(QStringLiteral("kept.xlsx"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("last month's workbook");
    old.close();
    // Read-only for its owner.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    MessageLog log;
    log.setLanguage(Language::English);
    ScriptedPrompts prompts;
    prompts.saveChoices = {target};
    EXPECT_EQ(exportToSpreadsheet(store, dir.path(), log, prompts), SaveOutcome::failed(FileCause::WriteProtected));
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgExportWriteError});
    ASSERT_EQ(prompts.fileMessages.size(), 1u);
    // The file message holds the name and the cause in Russian, although the log is set to
    // English.
    EXPECT_TRUE(prompts.fileMessages[0].contains(QStringLiteral("kept.xlsx"))
                && prompts.fileMessages[0].contains(QStringLiteral("файл защищён от записи")))
        << prompts.fileMessages[0].toStdString();
    EXPECT_EQ(fileBytes(target), QByteArray("last month's workbook"));
    // The log entry gives the cause in English.
    EXPECT_TRUE(log.history().back().contains(QStringLiteral("write-protected"))) << log.history().back().toStdString();
}

} // namespace
