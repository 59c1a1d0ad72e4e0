/*
 * Answers the series grid from the tab facts. It gives column counts, the bar column, headers, the
 * text of each cell and the pixel geometry of the deviation bar. Every cell text except the bar
 * column's comes from seriesPositionTexts, indexed by column.
 */
#include "core/results/SeriesGridTexts.h"

#include "core/results/TabFacts.h"
#include "core/results/TableTexts.h"

#include <array>
#include <cmath>

namespace ultrik2 {

int seriesGridColumnCount(ResultTab tab) noexcept
{
    return tabFacts(tab).seriesGridColumns;
}

int seriesGridBarColumn(ResultTab tab) noexcept
{
    return tabFacts(tab).barColumn;
}

QStringList seriesGridHeaderTexts(ResultTab tab, Language language)
{
    // Number, time and speed come from the series-data headers of the clipboard copies.
    const TabFacts& facts = tabFacts(tab);
    const auto symbols = facts.gridSymbolHeaders;
    // The grid keeps only the leading series-data headers. With 6 columns and 3 symbols, the first
    // 3 are taken (number, time, speed). On crack depth, 2 columns and no symbols take number and
    // time.
    QStringList out = seriesDataHeaderTexts(tab, language).mid(0, facts.seriesGridColumns - qsizetype(symbols.size()));
    for (const char16_t* h : symbols)
        out.append(QString::fromUtf16(h));
    return out;
}

QString seriesGridCellText(const SeriesRecord& s, int position, int column, ResultTab tab, const UnitSelection& units,
                           QChar separator)
{
    if (column < 0 || column >= seriesGridColumnCount(tab))
        return QString();
    if (column == seriesGridBarColumn(tab)) {
        const SeriesEntry* e = s.entryAt(position);
        // A missing entry leaves the bar cell empty; only an entry that is present but unused
        // reads "---".
        return e && !e->used ? QStringLiteral("---") : QString();
    }
    return seriesPositionTexts(s, position, tab, units, separator)[std::size_t(column)];
}

bool seriesGridRowSelectable(const SeriesRecord& s, int position) noexcept
{
    const SeriesEntry* e = s.entryAt(position);
    return e && e->used;
}

DeviationBar deviationBar(int insetLeft, int insetWidth, double deviationPct) noexcept
{
    double d = deviationPct;
    if (std::isnan(d) || d < -10.0)
        d = -10.0;
    else if (d > 10.0)
        d = 10.0;
    // half is the fill length at ±10 %. For insetWidth 101: half = 50 and centre = insetLeft + 50.
    // A deviation of 5 gives length 25 and fill [centre+1, centre+26); -5 gives [centre-25,
    // centre). Either way the centre line is never covered.
    const int half = (insetWidth - 1) / 2;
    const int length = int(std::lround(d * half * 0.1));
    DeviationBar bar;
    bar.centre = insetLeft + insetWidth / 2;
    bar.negative = d < 0.0;
    if (bar.negative) {
        bar.fillLeft = bar.centre + length;
        bar.fillRight = bar.centre;
    } else {
        bar.fillLeft = bar.centre + 1;
        bar.fillRight = bar.centre + 1 + length;
    }
    return bar;
}

std::span<const int> seriesGridFixedWidths(ResultTab tab) noexcept
{
    return tabFacts(tab).gridFixedWidths;
}

} // namespace ultrik2
