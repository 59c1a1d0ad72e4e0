/*
 * Builds the format-free sheets of the spreadsheet export from project stores. Each sheet function
 * walks the projects and their tabs and turns each screen text into a typed cell through textCell,
 * numberCell, dateCell or timeCell. Every data row starts with the two cells of projectCells.
 * workbookSheets assembles the sheets in order: result tables that have rows, then series data,
 * then projects, then calibration when requested. Screen texts are requested with kPoint, so
 * numbers always use "." whatever the language.
 */
#include "export/ExportSheets.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/TabFacts.h"
#include "core/results/TableTexts.h"

#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationTexts.h"
#include "core/instrument/DeviceList.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

namespace ultrik2 {

namespace {

constexpr QChar kPoint = u'.';
const QString kMissing = QStringLiteral("---");

ExportCell headerCell(Text text, Language language)
{
    return textCell(textFor(text, language));
}

ExportCell dateCell(const SeriesRecord& s, const QString& text)
{
    // The record's year counts from 2000, so a stored 24 gives 2024; QDate::isValid rejects, for
    // example, month 13 or 31 April, and such a date stays text.
    const int year = 2000 + s.year;
    if (!QDate::isValid(year, s.month, s.day))
        return textCell(text); // a damaged record's date is shown as the screen shows it
    // A date fills parts 0 to 2 and a time fills parts 3 to 5, the same layout a DateTime cell
    // uses for both.
    ExportCell cell{ExportCellKind::Date, text};
    cell.parts[0] = s.day;
    cell.parts[1] = s.month;
    cell.parts[2] = std::int16_t(year);
    return cell;
}

ExportCell timeCell(const SeriesRecord& s, const QString& text)
{
    // An impossible time such as hour 25 stays as its screen text.
    if (!QTime::isValid(s.hour, s.minute, s.second))
        return textCell(text);
    ExportCell cell{ExportCellKind::Time, text};
    cell.parts[3] = s.hour;
    cell.parts[4] = s.minute;
    cell.parts[5] = s.second;
    return cell;
}

ExportCell tableCell(const SeriesRecord& s, const QString& text, ResultTab tab, int column, const UnitSelection& units)
{
    // The column's kind picks the cell maker; Fixed columns take their decimals from the tab, the
    // column and the selected units.
    switch (resultColumnKind(tab, column)) {
    case ResultColumnKind::Integer: return numberCell(text, 0);
    case ResultColumnKind::Fixed: return numberCell(text, resultColumnDecimals(tab, column, units));
    case ResultColumnKind::Date: return dateCell(s, text);
    case ResultColumnKind::Time: return timeCell(s, text);
    case ResultColumnKind::Text: return textCell(text);
    }
    return textCell(text);
}

QList<ExportCell> projectCells(const ExportProject& p)
{
    // The two leading cells of every data row: the project's shown name and its formatted device
    // serial.
    return {textCell(p.fileName), textCell(formatDeviceNumber(p.store->deviceSerial()))};
}

} // namespace

ExportCell textCell(const QString& text)
{
    // An empty or "---" text gives a default cell of kind Empty with no text.
    if (text.isEmpty() || text == kMissing)
        return {};
    return {ExportCellKind::Text, text};
}

ExportCell numberCell(const QString& text, int decimals)
{
    if (text.isEmpty() || text == kMissing)
        return {};
    bool ok = false;
    // Only whether the parse succeeds is used; the cell keeps the original text, not the parsed
    // double.
    text.toDouble(&ok);
    if (!ok) // "NAN", "INF": kept visible as text
        return {ExportCellKind::Text, text};
    // Values too large for fixed point are shown in scientific notation (Format.h).
    const bool scientific = text.contains(u'E') || text.contains(u'e');
    return {ExportCellKind::Number, text, scientific ? -1 : decimals};
}

QString exportProjectName(const ProjectStore& store, Language language)
{
    const ProjectState& work = store.projectState();
    // A project that has never been saved to a file gets the language's unsaved-project text
    // instead of a file name.
    return work.hasFile ? QFileInfo(work.projectPath).fileName() : textFor(Text::ExportUnsavedProject, language);
}

ExportSheet resultTableSheet(const std::vector<ExportProject>& projects, ResultTab tab, Language language)
{
    ExportSheet sheet{resultTabTitle(tab, language), {}};
    // The header's unit texts come from the first project's units, while each project's rows use
    // that project's own units; with no projects, default units are used.
    const UnitSelection units = projects.empty() ? UnitSelection{} : projects.front().store->seriesUnits();
    QList<ExportCell> header{headerCell(Text::ExportProjectFile, language),
                             headerCell(Text::ExportDeviceNumber, language)};
    const int columns = resultColumnCount(tab);
    for (const QString& text : resultHeaderTextsWithUnit(tab, units, language))
        header.append(textCell(text));
    header.append(headerCell(Text::NotePlaceholder, language));
    sheet.rows.append(header);

    for (const ExportProject& p : projects) {
        const ProjectStore& store = *p.store;
        // A project without series on this tab adds no rows, so the sheet can be only its header.
        if (!store.tabHasSeries(tab))
            continue;
        const int rows = store.tabList(tab).count();
        // Rows are counted from 1, the numbering seriesAtRow and resultRowTexts take.
        for (int row = 1; row <= rows; ++row) {
            const SeriesRecord& s = *store.seriesAtRow(tab, row);
            const QStringList texts = resultRowTexts(s, row, tab, language, store.seriesUnits(), kPoint);
            QList<ExportCell> line = projectCells(p);
            // Two project cells, the table's columns and the note make columns + 3 cells, matching
            // the header.
            line.reserve(columns + 3);
            for (int c = 0; c < columns; ++c)
                line.append(tableCell(s, texts[c], tab, c, store.seriesUnits()));
            const SeriesNote* note = store.noteOfSeries(s);
            // A note is flattened to one line; a series without a note gets an empty cell.
            line.append(note ? textCell(flattenNote(note->text)) : ExportCell{});
            sheet.rows.append(line);
        }
    }
    return sheet;
}

ExportSheet seriesDataSheet(const std::vector<ExportProject>& projects, const ExportRequest& request)
{
    const Language l = request.language;
    ExportSheet sheet{textFor(Text::ExportSheetSeriesData, l), {}};
    sheet.rows.append({headerCell(Text::ExportProjectFile, l), headerCell(Text::ExportDeviceNumber, l),
                       headerCell(Text::ExportTab, l), headerCell(Text::ExportResultRow, l),
                       headerCell(Text::ExportPosition, l), headerCell(Text::ExportTime, l),
                       headerCell(Text::ExportSpeed, l), headerCell(Text::ExportResult, l),
                       headerCell(Text::ExportQuantity, l), headerCell(Text::ExportDeviation, l)});
    for (const ExportProject& p : projects) {
        const ProjectStore& store = *p.store;
        for (ResultTab tab : kResultTabs) {
            // With onlyTab set, every other tab is skipped, as is any tab without series.
            if ((request.onlyTab && *request.onlyTab != tab) || !store.tabHasSeries(tab))
                continue;
            const UnitSelection& units = store.seriesUnits();
            const QString title = resultTabTitle(tab, l);
            const bool hasResult = tabFacts(tab).hasResultField();
            // A tab without a result field gets an empty quantity, which textCell turns into an
            // Empty cell.
            const QString quantity = hasResult ? resultHeaderWithUnit(tab, units, l) : QString();
            const int rows = store.tabList(tab).count();
            for (int row = 1; row <= rows; ++row) {
                const SeriesRecord& s = *store.seriesAtRow(tab, row);
                // Positions are capped at kSeriesPositions, so a larger seriesSize reads no
                // further; a seriesSize of 0 adds no line.
                const int count = std::min<int>(s.seriesSize, int(kSeriesPositions));
                for (int position = 1; position <= count; ++position) {
                    const auto f = seriesPositionTexts(s, position, tab, units, kPoint);
                    QList<ExportCell> line = projectCells(p);
                    // Each line goes on with the tab's title, the table row, the position (f[0])
                    // and the time (f[1], 2 decimals).
                    line << textCell(title) << numberCell(QString::number(row), 0) << numberCell(f[0], 0)
                         << numberCell(f[1], 2);
                    // CrackDepth has none of the four remaining fields, so four empty cells keep
                    // the columns aligned with the header.
                    if (tab == ResultTab::CrackDepth) {
                        line << ExportCell{} << ExportCell{} << ExportCell{} << ExportCell{};
                    } else if (tab == ResultTab::Speed) {
                        // For Speed, f[2] is the speed and f[3] the deviation; the result and
                        // quantity columns stay empty.
                        line << numberCell(f[2], 0) << ExportCell{} << ExportCell{} << numberCell(f[3], 2);
                    } else {
                        // Other tabs give the speed, the result with the tab's decimals, the
                        // unit-bearing quantity header and the deviation f[4].
                        line << numberCell(f[2], 0) << numberCell(f[3], resultDecimals(tab, units))
                             << textCell(quantity) << numberCell(f[4], 2);
                    }
                    sheet.rows.append(line);
                }
            }
        }
    }
    return sheet;
}

ExportSheet projectsSheet(const std::vector<ExportProject>& projects, const ExportRequest& request)
{
    const Language l = request.language;
    ExportSheet sheet{textFor(Text::ExportSheetProjects, l), {}};
    sheet.rows.append({headerCell(Text::ExportProjectFile, l), headerCell(Text::ExportDeviceNumber, l),
                       headerCell(Text::ExportDevice, l), headerCell(Text::ExportProjectComment, l),
                       headerCell(Text::ExportDate, l)});
    const QDateTime& when = request.exportDate;
    // One date cell is built once and repeated on every project row; its text shows the year less
    // 2000, as the records store it, while its parts carry the full year.
    ExportCell date{ExportCellKind::DateTime,
                    formatDate(when.date().day(), when.date().month(), when.date().year() - 2000) + u' '
                        + formatTime(when.time().hour(), when.time().minute(), when.time().second())};
    const std::int16_t parts[6] = {std::int16_t(when.date().day()),    std::int16_t(when.date().month()),
                                   std::int16_t(when.date().year()),   std::int16_t(when.time().hour()),
                                   std::int16_t(when.time().minute()), std::int16_t(when.time().second())};
    std::copy(std::begin(parts), std::end(parts), date.parts);
    for (const ExportProject& p : projects) {
        const ProjectStore& store = *p.store;
        QList<ExportCell> line = projectCells(p);
        line << textCell(deviceIdentity(store.instrument(), l)) << textCell(store.comment())
             << (when.isValid() ? date : ExportCell{});
        sheet.rows.append(line);
    }
    return sheet;
}

ExportSheet calibrationSheet(const std::vector<ExportProject>& projects, const CalibrationResult& calibration,
                             Language l)
{
    ExportSheet sheet{textFor(Text::CalibWindowTitle, l), {}};
    sheet.rows.append({headerCell(Text::ExportProjectFile, l), headerCell(Text::ExportDeviceNumber, l),
                       headerCell(Text::CalibColumnTab, l), headerCell(Text::CalibColumnDate, l),
                       headerCell(Text::CalibColumnTime, l), headerCell(Text::CalibColumnNumber, l),
                       headerCell(Text::CalibColumnSpeed, l), headerCell(Text::CalibColumnStrength, l),
                       headerCell(Text::CalibColumnRange, l), textCell(calibrationFormText(calibration.degree))});
    // coefficient advances across all rows of all projects, one coefficient text per row, until
    // the texts run out.
    const QStringList coefficients = calibrationCoefficientTexts(calibration, kPoint);
    int coefficient = 0;
    for (const ExportProject& p : projects) {
        const std::span<const SeriesRecord> series = p.store->series();
        const ProjectStrengths strengths = strengthsOfSeries(series, calibration);
        for (const SeriesStrength& s : strengths.series) {
            // The record with the same seriesKey supplies the fields that dateCell and timeCell
            // check for validity.
            const auto record = std::find_if(series.begin(), series.end(),
                                             [&](const SeriesRecord& r) { return r.seriesKey == s.seriesKey; });
            QList<ExportCell> line = projectCells(p);
            // The date and time texts are formatted from the strength's own fields, while their
            // validity is judged on the matched record.
            line << textCell(resultTabTitle(s.tab, l)) << dateCell(*record, formatDate(s.day, s.month, s.year))
                 << timeCell(*record, formatTime(s.hour, s.minute, s.second))
                 << numberCell(QString::number(s.number), 0) << numberCell(formatFixed(s.speed, 0, kPoint), 0)
                 << numberCell(formatFixed(s.strength, 1, kPoint), 1)
                 << textCell(textFor(s.outOfRange ? Text::CalibOutOfRange : Text::CalibInRange, l))
                 // The coefficients beside the first rows, so the sheet says what made its strengths.
                 << (coefficient < coefficients.size() ? textCell(coefficients[coefficient++]) : ExportCell{});
            sheet.rows.append(line);
        }
    }
    return sheet;
}

std::vector<ExportSheet> workbookSheets(const std::vector<ExportProject>& projects, const ExportRequest& request)
{
    std::vector<ExportSheet> sheets;
    for (ResultTab tab : kResultTabs) {
        if (request.onlyTab && *request.onlyTab != tab)
            continue;
        ExportSheet sheet = resultTableSheet(projects, tab, request.language);
        // A result sheet holding only its header row is dropped; the series-data and projects
        // sheets are always added, even when they hold only headers.
        if (sheet.rows.size() > 1)
            sheets.push_back(std::move(sheet));
    }
    sheets.push_back(seriesDataSheet(projects, request));
    sheets.push_back(projectsSheet(projects, request));
    if (request.calibration)
        sheets.push_back(calibrationSheet(projects, *request.calibration, request.language));
    return sheets;
}

} // namespace ultrik2
