/*
 * Turns the occupied cells into series records. buildSeries orders the cells by series key and
 * makes each run of equal keys one record, filling its entries through gatherIntoSeries. It then
 * converts units, computes each series' figures and lists the series per result tab.
 * gatherIntoSeries takes header fields only from the first cell it is given for a series, so the
 * order of calls decides which cell's date and settings a series shows. The cells are only read;
 * the result is a fresh SeriesSet.
 */
#include "core/project/SeriesBuilding.h"

#include "core/project/SeriesStatistics.h"

#include <algorithm>
#include <utility>

namespace ultrik2 {

void gatherIntoSeries(SeriesRecord& s, RecordView r, std::int16_t cellIndex)
{
    // Precondition: seriesPosition is 1..10, which buildSeries checks before calling. A second
    // cell with the same position overwrites the entry's value and cellIndex.
    SeriesEntry& e = s.entries[std::size_t(r.seriesPosition() - 1)];
    e.used = 1;
    e.cellIndex = cellIndex;
    e.value = r.resultValue();
    e.timeUs = r.measuredTimeUs();
    e.speed = r.measuredSpeed();
    if (!s.headerFilled) {
        s.measurementNumber = r.measurementNumber();
        const RecordDate date = decodeDate(r);
        s.day = std::uint8_t(date.day);
        s.month = std::uint8_t(date.month);
        // Stored as an offset from 2000, so year 2000+n is kept as n.
        s.year = std::uint8_t(date.year - 2000);
        s.hour = r.hour();
        s.minute = r.minute();
        s.second = r.second();
        s.materialName[0] = r.materialNameRu();
        s.materialName[1] = r.materialNameEn();
        s.workMode = r.workMode();
        s.sensorType = r.sensorType();
        s.quantity = r.quantity();
        s.unitIndex = r.unitIndex();
        s.crackMethod = r.crackMethod();
        s.baseMm = r.baseMm();
        s.coefficients = r.coefficients();
        s.headerFilled = 1;
    }
}

std::array<TabList, kResultTabCount> listSeriesByTab(std::span<const SeriesRecord> series)
{
    std::array<TabList, kResultTabCount> lists;
    // Series are visited in ascending index, so each tab list stays ascending. Unused series and
    // those with no tab are skipped.
    for (std::size_t i = 0; i < series.size(); ++i)
        if (series[i].used)
            if (const auto tab = tabOfSeries(series[i]))
                lists[tabIndex(*tab)].seriesIndex.push_back(std::uint16_t(i));
    return lists;
}

SeriesSet buildSeries(CellSlots cells, const UnitSelection& units)
{
    SeriesSet out;
    // Occupied cells ordered by key, and within a key by store order: each run of equal keys is
    // one series, its first element the cell that gives the series' size.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> order;
    order.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i])
            order.emplace_back(RecordView(cells[i]->record).seriesKey(), std::uint16_t(i));
    if (order.empty())
        return out;
    // Pairs compare by key, then by cell index. Ties within a key therefore fall in store order,
    // and the run's first element is its lowest-index cell.
    std::sort(order.begin(), order.end());

    for (std::size_t begin = 0; begin < order.size();) {
        const std::uint32_t key = order[begin].first;
        std::size_t end = begin;
        while (end < order.size() && order[end].first == key)
            ++end;

        SeriesRecord& s = out.series.emplace_back();
        s.seriesKey = key;
        // The size comes from the run's first cell even when that cell's position is out of range
        // and it gathers nothing.
        s.seriesSize = RecordView(cells[order[begin].second]->record).seriesSize();
        // 8-bit countdown: a stated size of 0 wraps and allows 256 cells.
        std::uint8_t remaining = s.seriesSize;
        std::uint16_t found = 0;
        for (std::size_t j = begin; j < end; ++j) {
            const std::uint16_t index = order[j].second;
            const RecordView r(cells[index]->record);
            const int p = r.seriesPosition();
            // Out-of-range positions are neither counted nor allowed to use up the countdown.
            if (p < 1 || p > int(kSeriesPositions))
                continue;
            ++found;
            gatherIntoSeries(s, r, std::int16_t(index));
            // Post-decrement: with size 3, remaining reads 3, 2, then 1, so the third gathered
            // cell ends the run and later cells of the key are ignored. With size 0, the first
            // test sees 0 and remaining wraps to 255, so up to 256 cells are taken.
            if (remaining-- == 1)
                break;
        }
        s.foundCount = found;
        s.used = 1;
        begin = end;
    }

    // Runs only after every series exists; the tab lists come last because they read each series'
    // quantity and workMode.
    recomputeSeriesStatistics(out.series, units);
    out.tabLists = listSeriesByTab(out.series);
    return out;
}

} // namespace ultrik2
