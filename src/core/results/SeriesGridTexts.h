#pragma once
// The series grid beside a result table: one row per measurement position of the selected
// series, its headers, cell texts, the geometry of the deviation bar and the column widths the
// grid snaps back to.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QString>
#include <QStringList>

#include <span>

namespace ultrik2 {

// 6 columns on strength to sound index, 5 on speed, 2 on crack depth.
int seriesGridColumnCount(ResultTab tab) noexcept;
// The column holding the deviation bar; -1 on crack depth, which has none.
int seriesGridBarColumn(ResultTab tab) noexcept;
QStringList seriesGridHeaderTexts(ResultTab tab, Language language);

// Text of `column` at `position` (1..10) of `s`; the bar column reads empty ("---" without a
// measurement, like every column but the number).
QString seriesGridCellText(const SeriesRecord& s, int position, int column, ResultTab tab, const UnitSelection& units,
                           QChar separator);
// Whether a measurement holds the position, so its row may be selected.
bool seriesGridRowSelectable(const SeriesRecord& s, int position) noexcept;

// The deviation bar of a cell whose inset (cell less 3 pixels each side) starts at `insetLeft`
// and is `insetWidth` wide: the black centre line at `centre`, and the filled span [fillLeft,
// fillRight) in light red for a deviation of 0 or more, light blue below. ±10 % fills half the
// inset; larger deviations are held at ±10 %, a deviation that is not a number counts as -10 %.
struct DeviationBar {
    int centre = 0;
    int fillLeft = 0;
    int fillRight = 0;
    bool negative = false;
};
DeviationBar deviationBar(int insetLeft, int insetWidth, double deviationPct) noexcept;

// Widths the series grid's columns snap back to after a drag; the last column is only widened to
// kSeriesGridLastColumnMinWidth (crack depth: both columns are fixed).
std::span<const int> seriesGridFixedWidths(ResultTab tab) noexcept;
inline constexpr int kSeriesGridLastColumnMinWidth = 100;

// Result table columns dragged to this width or less are set back to it.
inline constexpr int kResultColumnMinWidth = 10;

} // namespace ultrik2
