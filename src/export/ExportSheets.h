#pragma once
// What the spreadsheet export writes, independent of the file format: one sheet per result tab
// with series, a sheet of every series' measurements and a sheet of the projects. Every table row
// starts with the project's file name and device number, so the rows of several projects form
// one table that a spreadsheet can filter. Cells keep their kind (number with its decimals, date,
// time, text) so the writer can store numbers as numbers; their text is the screen's text with
// "." as the decimal separator.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include "core/calibration/CalibrationFit.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ultrik2 {

class ProjectStore;

struct ExportProject {
    const ProjectStore* store = nullptr;
    QString fileName; // as shown in every row: the project file's name without its folder
};

enum class ExportCellKind : std::uint8_t { Empty, Text, Number, Date, Time, DateTime };

struct ExportCell {
    ExportCellKind kind = ExportCellKind::Empty;
    QString text;     // the screen's text ("." decimals); a date or time in its screen form
    int decimals = 0; // Number: digits after the point; -1 for scientific notation
    // Date: day, month, full year; Time: hour, minute, second; DateTime: both.
    std::int16_t parts[6] = {0, 0, 0, 0, 0, 0};
};

struct ExportSheet {
    QString name;
    QList<QList<ExportCell>> rows; // row 0 is the header
};

struct ExportRequest {
    Language language = Language::Russian;
    std::optional<ResultTab> onlyTab; // every tab with series when unset
    QDateTime exportDate;
    // With a calibration, a sheet of every series' strength by it.
    const CalibrationResult* calibration = nullptr;
};

// The file name a project shows in the rows: its file's name, or "не сохранён"/"not saved".
QString exportProjectName(const ProjectStore& store, Language language);

// The result table of `tab` over all projects: project file, device number, the table's columns
// (the result column's header carries the selected unit) and the series note. Only the header
// when no project has series on the tab.
ExportSheet resultTableSheet(const std::vector<ExportProject>& projects, ResultTab tab, Language language);
// Every measurement of every listed series: project, device, tab, table row, then the
// series-data fields of the copy with series data (position, time, speed, result, deviation).
ExportSheet seriesDataSheet(const std::vector<ExportProject>& projects, const ExportRequest& request);
// One row per project: file, device number, device, the project's description, export date.
ExportSheet projectsSheet(const std::vector<ExportProject>& projects, const ExportRequest& request);

// Every series with a speed in every project, its strength by the calibration and whether its
// speed lies outside the calibrated range; the form and coefficients head the sheet's rows.
ExportSheet calibrationSheet(const std::vector<ExportProject>& projects, const CalibrationResult& calibration,
                             Language language);

// The sheets of a workbook: the result tables that have rows, then series data and projects, and
// the calibration's sheet when the request has one.
std::vector<ExportSheet> workbookSheets(const std::vector<ExportProject>& projects, const ExportRequest& request);

// A text that is empty or the missing-value mark "---" gives an empty cell (so sums work); a
// text that does not read as a number stays text.
ExportCell numberCell(const QString& text, int decimals);
ExportCell textCell(const QString& text);

} // namespace ultrik2
