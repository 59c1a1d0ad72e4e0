#pragma once
// The texts of the result tables: headers, the cell texts of every series row, the per-position
// series-data texts used by the clipboard copies, and the log line of a deletion. Everything
// takes the language and decimal separator as parameters, so no locale or window is needed.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace ultrik2 {

class ProjectStore;

// 13, 12, 12, 12, 11, 9.
int resultColumnCount(ResultTab tab) noexcept;

// Header of a result table column as stored in the table (density column 7 is "Ro").
QString resultHeaderText(ResultTab tab, int column, Language language);
QStringList resultHeaderTexts(ResultTab tab, Language language);
// The unit selected for the tab's result ("МПа", "г/см3"); empty on the tabs without a selector.
QString resultUnitText(ResultTab tab, const UnitSelection& units, Language language);
// The header of the tab's result column with its unit ("R, МПа"); sound index "C" has none.
QString resultHeaderWithUnit(ResultTab tab, const UnitSelection& units, Language language);
// The headers of a table printed or exported on its own, away from the unit selector beside it:
// those of the screen with the result column's unit.
QStringList resultHeaderTextsWithUnit(ResultTab tab, const UnitSelection& units, Language language);

// Decimals of the tab's result values in the selected unit: strength and elastic modulus 1 (0 in
// kg/cm2), density 0 in kg/m3 (else 2), sound index and speed 0, crack depth 1.
int resultDecimals(ResultTab tab, const UnitSelection& units) noexcept;

// What a column holds, for writers that keep numbers, dates and times as such (the export).
enum class ResultColumnKind : std::uint8_t { Integer, Fixed, Date, Time, Text };
ResultColumnKind resultColumnKind(ResultTab tab, int column) noexcept;
// Decimals of a Fixed column in the selected units (the result column follows the unit); 0 else.
int resultColumnDecimals(ResultTab tab, int column, const UnitSelection& units) noexcept;
// Column of the tab's mean result (the one whose decimals follow the unit); -1 on crack depth.
int resultValueColumn(ResultTab tab) noexcept;

// Text of one cell of data row `row` (1-based) for the series `s`; empty outside the columns.
QString resultCellText(const SeriesRecord& s, int row, int column, ResultTab tab, Language language,
                       const UnitSelection& units, QChar separator);

// Texts of one data row (row number `row`, 1-based) for the series `s`.
QStringList resultRowTexts(const SeriesRecord& s, int row, ResultTab tab, Language language, const UnitSelection& units,
                           QChar separator);

// The whole table of a tab as fillResultTables writes it: the header row, then one row per listed
// series (none when the tab has no series).
QList<QStringList> resultTableTexts(const ProjectStore& store, ResultTab tab, Language language, QChar separator);

// "Incomplete series: 5 of 9 measurements. ..." for a series that lacks measurements its records
// state (seriesIncomplete); empty for a whole one.
QString seriesIncompleteText(const SeriesRecord& s, Language language);

// The tab's title ("Прочность"/"Strength", ...).
QString resultTabTitle(ResultTab tab, Language language);

// --- Series data: the measurements of a series, one group of fields per position --------------

// Fields per position: 5 on strength to sound index, 4 on speed, 2 on crack depth.
int seriesDataFieldCount(ResultTab tab) noexcept;
QStringList seriesDataHeaderTexts(ResultTab tab, Language language);

// Texts of field f (0..4), position p (1..10) at index 10 f + p - 1.
struct SeriesTexts {
    std::array<QString, 50> text;
    const QString& at(int field, int position) const { return text[std::size_t(10 * field + position - 1)]; }
};

// The series-data texts of positions 1..count (count clipped to 1..10) of series `s` on `tab`.
// A position without a measurement reads "---" in every field but the number (crack depth: its
// time is written whatever the entry holds).
SeriesTexts prepareSeriesTexts(const SeriesRecord& s, int count, ResultTab tab, const UnitSelection& units,
                               QChar separator);
// The series-data texts of one position (1..10) of `s`, fields 0..seriesDataFieldCount-1.
std::array<QString, 5> seriesPositionTexts(const SeriesRecord& s, int position, ResultTab tab,
                                           const UnitSelection& units, QChar separator);
// Deviation of the entry's value from the series mean, percent; 0 for a zero mean.
double entryDeviationPct(const SeriesRecord& s, int position) noexcept;
// The same for result row `row` of `tab`; all empty when there is no such series.
SeriesTexts prepareSeriesTexts(const ProjectStore& store, ResultTab tab, int row, int count, QChar separator);

// Width of a tab's left panel that shows every column of its result table: the column widths
// sum, the vertical scroll bar when shown, the grid lines counted for the tab and a margin.
int wholeTablePanelWidth(ResultTab tab, int columnWidthSum, bool verticalScrollBar, int scrollBarWidth,
                         int gridLineWidth) noexcept;

// --- Log ------------------------------------------------------------------------------------

// "Результат(ы) удалены из проекта (вкладка ''Прочность''): 3".
QString resultsDeletedLogText(ResultTab tab, int rows, Language language);

} // namespace ultrik2
