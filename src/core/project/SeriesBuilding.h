#pragma once
// The series and the per-tab lists derived from the cells: one pure function, cells in, series out.
// The store keeps what it returns beside the document; nothing here knows a store or a signal.

#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ultrik2 {

// The cells in their places: index i is cell i of the project, null when free.
using CellSlots = std::span<const std::unique_ptr<MeasurementCell>>;

struct SeriesSet {
    // Ascending key; each key's first cell in store order gives the series' size. Note indices
    // are -1: notes belong to the document, which attaches them.
    std::vector<SeriesRecord> series;
    // Indices into `series`, ascending, one list per result tab.
    std::array<TabList, kResultTabCount> tabLists;
};

// Puts a cell whose series position is 1..10 into its entry of the series; the first such cell
// also gives the series its header fields.
void gatherIntoSeries(SeriesRecord& series, RecordView record, std::int16_t cellIndex);

// Builds the series of the occupied cells, their statistics in `units`, and the six tab lists.
SeriesSet buildSeries(CellSlots cells, const UnitSelection& units);

// The six tab lists of `series` (a series of a quantity without a tab is listed nowhere).
std::array<TabList, kResultTabCount> listSeriesByTab(std::span<const SeriesRecord> series);

} // namespace ultrik2
