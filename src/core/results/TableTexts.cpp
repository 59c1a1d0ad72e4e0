/*
 * Turns series records and per-tab column facts into the strings shown in and copied from the
 * result tables. Column order, headers, unit lists, decimal tables and grid-line counts all come
 * from tabFacts, so each public function here looks up the tab and formats from that data.
 * cellText is the one switch that formats a column kind from a SeriesRecord; the single-cell and
 * whole-row calls both go through it. resultTableTexts walks the rows a ProjectStore lists for a
 * tab. prepareSeriesTexts lays the per-position fields of one series into a flat array, one block
 * of ten slots per field.
 */
#include "core/results/TableTexts.h"

#include "core/common/Format.h"
#include "core/common/StrengthClasses.h"
#include "core/project/ProjectStore.h"
#include "core/results/TabFacts.h"

#include <algorithm>
#include <span>

namespace ultrik2 {

namespace {

using Col = ResultColumn;
using Column = ResultColumnFacts;

// Every column index taken by the functions below is an index into this span, in the tab's display
// order.
std::span<const Column> columnsOf(ResultTab tab) noexcept
{
    return tabFacts(tab).columns;
}

std::span<const Text> seriesHeadersOf(ResultTab tab) noexcept
{
    return tabFacts(tab).seriesDataHeaders;
}

QString integerText(long long value)
{
    return QString::number(value);
}

// Percentage of an entry's value off the series mean; 0 for a zero mean.
double deviationPct(float value, float mean) noexcept
{
    // The ratio is computed in double. For example, value 33 against mean 30 gives 3300 / 30 − 100
    // = 10, and value 27 gives −10.
    return mean == 0.0f ? 0.0 : double(value) * 100.0 / double(mean) - 100.0;
}

// Formats one field of s by column kind. row is used only by the RowNumber column, and units only
// through resultDecimals for the Result column.
QString cellText(const SeriesRecord& s, int row, ResultTab tab, Col kind, Language language, const UnitSelection& units,
                 QChar sep)
{
    const TabFacts& facts = tabFacts(tab);
    // A single value has no spread, so max deviation and spread stay blank unless the series
    // states at least two positions and found at least two measurements.
    const bool spreadShown = s.seriesSize >= 2 && s.foundCount >= 2;
    switch (kind) {
    case Col::RowNumber: return integerText(row);
    case Col::Date: return formatDate(s.day, s.month, s.year);
    case Col::Time: return formatTime(s.hour, s.minute, s.second);
    case Col::Number: return integerText(s.measurementNumber);
    // Index 0 holds the Russian name; every other language takes index 1.
    case Col::Material: return s.materialName[language == Language::Russian ? 0 : 1];
    case Col::MeanTime: return formatFixed(s.meanTimeUs, 2, sep);
    case Col::MeanSpeed: return formatFixed(s.meanSpeed, 0, sep);
    case Col::Result: return formatFixed(s.meanResult, resultDecimals(tab, units), sep);
    case Col::Class: return strengthClassName(s.classIndex);
    case Col::MaxDeviation: return spreadShown ? formatFixed(s.maxDeviationPct, 1, sep) : QString();
    case Col::Spread: return spreadShown ? formatFixed(s.spreadPct, 1, sep) : QString();
    case Col::Base: return integerText(s.baseMm);
    // The label comes from the tab's own facts, so each tab can word its modes differently. Any
    // mode other than kWorkModeSurface reads as through.
    case Col::WorkMode: return textFor(s.workMode == kWorkModeSurface ? facts.surface : facts.through, language);
    case Col::CrackDepth: return formatFixed(s.crackDepthMm, 1, sep);
    case Col::Method:
        // A method of 0 picks the Russian method text and any other value the English one;
        // likewise a sensor type of 0 means surface and anything else means through.
        return textFor(s.crackMethod == 0 ? Text::CrackMethodRussian : Text::CrackMethodEnglish, language);
    case Col::Sensor: return textFor(s.sensorType == 0 ? Text::CrackSensorSurface : Text::CrackSensorThrough, language);
    }
    // Reached only for a kind value outside the enumerators handled above.
    return QString();
}

} // namespace

int resultColumnCount(ResultTab tab) noexcept
{
    return int(columnsOf(tab).size());
}

ResultColumnKind resultColumnKind(ResultTab tab, int column) noexcept
{
    const auto columns = columnsOf(tab);
    // An out-of-range column reads as Text, so a writer asking past the end falls back to plain
    // strings.
    if (column < 0 || std::size_t(column) >= columns.size())
        return ResultColumnKind::Text;
    // Row numbers, measurement numbers and bases are whole numbers. Every column that cellText
    // passes through formatFixed maps to Fixed, and resultColumnDecimals gives its precision.
    switch (columns[std::size_t(column)].kind) {
    case Col::RowNumber:
    case Col::Number:
    case Col::Base: return ResultColumnKind::Integer;
    case Col::Date: return ResultColumnKind::Date;
    case Col::Time: return ResultColumnKind::Time;
    case Col::MeanTime:
    case Col::MeanSpeed:
    case Col::Result:
    case Col::MaxDeviation:
    case Col::Spread:
    case Col::CrackDepth: return ResultColumnKind::Fixed;
    case Col::Material:
    case Col::Class:
    case Col::WorkMode:
    case Col::Method:
    case Col::Sensor: return ResultColumnKind::Text;
    }
    return ResultColumnKind::Text;
}

int resultColumnDecimals(ResultTab tab, int column, const UnitSelection& units) noexcept
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return 0;
    switch (columns[std::size_t(column)].kind) {
    // These counts match the ones cellText passes to formatFixed, so an export that keeps numbers
    // writes the same precision as the screen. MeanSpeed falls to the default 0, which is also
    // what cellText uses for it.
    case Col::MeanTime: return 2;
    case Col::Result: return resultDecimals(tab, units);
    case Col::MaxDeviation:
    case Col::Spread:
    case Col::CrackDepth: return 1;
    default: return 0;
    }
}

int resultValueColumn(ResultTab tab) noexcept
{
    return tabFacts(tab).valueColumn();
}

QString resultHeaderText(ResultTab tab, int column, Language language)
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return QString();
    return textFor(columns[std::size_t(column)].header, language);
}

QStringList resultHeaderTexts(ResultTab tab, Language language)
{
    QStringList out;
    for (const Column& c : columnsOf(tab))
        out.append(textFor(c.header, language));
    return out;
}

QString resultUnitText(ResultTab tab, const UnitSelection& units, Language language)
{
    const TabFacts& facts = tabFacts(tab);
    // A tab whose facts name no unit quantity has no unit selector, so its header gets no unit
    // suffix.
    if (!facts.unitQuantity)
        return {};
    // The selected unit index is clamped to the last entry of the tab's unit texts, so an index
    // past the list shows the last unit.
    return textFor(facts.units[std::min<std::size_t>(units.of(*facts.unitQuantity), facts.units.size() - 1)], language);
}

QString resultHeaderWithUnit(ResultTab tab, const UnitSelection& units, Language language)
{
    const QString header = resultHeaderText(tab, resultValueColumn(tab), language);
    const QString unit = resultUnitText(tab, units, language);
    // A header R with the unit MPa gives "R, MPa"; an empty unit leaves the header alone.
    return unit.isEmpty() ? header : header + QStringLiteral(", ") + unit;
}

QStringList resultHeaderTextsWithUnit(ResultTab tab, const UnitSelection& units, Language language)
{
    QStringList out = resultHeaderTexts(tab, language);
    const int column = resultValueColumn(tab);
    // A negative value column leaves every header unchanged, and so does an index past the list.
    if (column >= 0 && column < out.size())
        out[column] = resultHeaderWithUnit(tab, units, language);
    return out;
}

int resultDecimals(ResultTab tab, const UnitSelection& units) noexcept
{
    const TabFacts& facts = tabFacts(tab);
    // Without a unit quantity the first entry of the tab's decimal table is used. Otherwise the
    // selected unit index picks the entry, clamped to the last one.
    const std::uint8_t unit = facts.unitQuantity ? units.of(*facts.unitQuantity) : 0;
    return facts.resultDecimals[std::min<std::size_t>(unit, facts.resultDecimals.size() - 1)];
}

QString resultCellText(const SeriesRecord& s, int row, int column, ResultTab tab, Language language,
                       const UnitSelection& units, QChar separator)
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return QString();
    return cellText(s, row, tab, columns[std::size_t(column)].kind, language, units, separator);
}

QStringList resultRowTexts(const SeriesRecord& s, int row, ResultTab tab, Language language, const UnitSelection& units,
                           QChar separator)
{
    QStringList out;
    for (const Column& c : columnsOf(tab))
        out.append(cellText(s, row, tab, c.kind, language, units, separator));
    return out;
}

QList<QStringList> resultTableTexts(const ProjectStore& store, ResultTab tab, Language language, QChar separator)
{
    QList<QStringList> table;
    // The header row is always present, so a tab without series still yields a one-row table.
    table.append(resultHeaderTexts(tab, language));
    if (!store.tabHasSeries(tab))
        return table;
    // Rows count from 1, as both seriesAtRow and the row-number column do. The reserve includes
    // the header row.
    const int rows = store.tabList(tab).count();
    table.reserve(rows + 1);
    for (int row = 1; row <= rows; ++row)
        table.append(resultRowTexts(*store.seriesAtRow(tab, row), row, tab, language, store.seriesUnits(), separator));
    return table;
}

QString seriesIncompleteText(const SeriesRecord& s, Language language)
{
    // A whole series gives an empty string, so a caller can show the text only when it is
    // non-empty.
    if (!seriesIncomplete(s))
        return {};
    // The held count fills the first placeholder and the stated count the second, as in "5 of 9".
    return textFor(Text::SeriesIncompleteTip, language).arg(heldMeasurements(s)).arg(statedMeasurements(s));
}

QString resultTabTitle(ResultTab tab, Language language)
{
    return textFor(tabFacts(tab).title, language);
}

int seriesDataFieldCount(ResultTab tab) noexcept
{
    return int(seriesHeadersOf(tab).size());
}

QStringList seriesDataHeaderTexts(ResultTab tab, Language language)
{
    QStringList out;
    for (Text t : seriesHeadersOf(tab))
        out.append(textFor(t, language));
    return out;
}

std::array<QString, 5> seriesPositionTexts(const SeriesRecord& s, int position, ResultTab tab,
                                           const UnitSelection& units, QChar separator)
{
    std::array<QString, 5> field;
    const SeriesEntry* e = s.entryAt(position);
    // A position without an entry leaves all five fields empty, the number included.
    if (!e)
        return field;
    field[0] = integerText(position);
    // On crack depth only the number and the time are filled, and the entry's used flag is not
    // consulted.
    if (tab == ResultTab::CrackDepth) {
        field[1] = formatFixed(e->timeUs, 2, separator);
        return field;
    }
    const int fields = seriesDataFieldCount(tab);
    // An unused entry keeps its number and shows dashes in every other field the tab has.
    if (!e->used) {
        for (int i = 1; i < fields; ++i)
            field[std::size_t(i)] = QStringLiteral("---");
        return field;
    }
    field[1] = formatFixed(e->timeUs, 2, separator);
    // On the speed tab the value is the speed itself, so field 2 holds it with 0 decimals and
    // field 3 is the deviation. Other tabs put the speed in field 2 and the value, in the unit's
    // decimals, in field 3.
    if (tab == ResultTab::Speed) {
        field[2] = formatFixed(e->value, 0, separator);
    } else {
        field[2] = formatFixed(e->speed, 0, separator);
        field[3] = formatFixed(e->value, resultDecimals(tab, units), separator);
    }
    // The deviation always goes in the tab's last field: index 4 with five fields, 3 with four.
    field[std::size_t(fields - 1)] = formatFixed(deviationPct(e->value, s.meanResult), 2, separator);
    return field;
}

double entryDeviationPct(const SeriesRecord& s, int position) noexcept
{
    const SeriesEntry* e = s.entryAt(position);
    // A missing entry gives 0 rather than a deviation.
    return e ? deviationPct(e->value, s.meanResult) : 0.0;
}

SeriesTexts prepareSeriesTexts(const SeriesRecord& s, int count, ResultTab tab, const UnitSelection& units,
                               QChar separator)
{
    SeriesTexts out;
    // The count is clamped to 0..kSeriesPositions, so a zero or negative count leaves every text
    // empty.
    count = std::clamp(count, 0, int(kSeriesPositions));
    for (int p = 1; p <= count; ++p) {
        std::array<QString, 5> fields = seriesPositionTexts(s, p, tab, units, separator);
        for (std::size_t f = 0; f < fields.size(); ++f)
            out.text[10 * f + std::size_t(p - 1)] = std::move(fields[f]);
    }
    return out;
}

SeriesTexts prepareSeriesTexts(const ProjectStore& store, ResultTab tab, int row, int count, QChar separator)
{
    const SeriesRecord* s = store.seriesAtRow(tab, row);
    // A row with no series gives default-constructed texts, all empty.
    return s ? prepareSeriesTexts(*s, count, tab, store.seriesUnits(), separator) : SeriesTexts{};
}

int wholeTablePanelWidth(ResultTab tab, int columnWidthSum, bool verticalScrollBar, int scrollBarWidth,
                         int gridLineWidth) noexcept
{
    // The tab's facts keep two grid-line counts: index 1 applies when the vertical scroll bar is
    // shown, index 0 when it is not.
    const int lines = tabFacts(tab).wholeTableGridLines[verticalScrollBar ? 1 : 0];
    // With column widths summing to 600, a 17-pixel scroll bar shown, 13 lines of width 1 and the
    // fixed margin of 5, the width is 600 + 17 + 13 + 5 = 635.
    return columnWidthSum + (verticalScrollBar ? scrollBarWidth : 0) + gridLineWidth * lines + 5;
}

QString resultsDeletedLogText(ResultTab tab, int rows, Language language)
{
    // Pieces are joined in order: the deletion text, the tab prefix, the tab title, the closing
    // quotes with "): ", then the row count.
    return textFor(Text::LogResultsDeleted, language) + textFor(Text::LogTabPrefix, language)
           + resultTabTitle(tab, language) + QStringLiteral("''): ") + integerText(rows);
}

} // namespace ultrik2
