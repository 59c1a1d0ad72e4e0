#pragma once
// The series rebuild done the straightforward way, as the instrument's documentation describes it:
// for each key, scan every cell for the next smallest key and scan every cell again to gather the
// series; notes are found and allocated by scanning the note table. Slow (cells x series visits)
// and obviously right, so the store's rebuild is compared against it and measured against it.

#include "core/project/ProjectDocument.h"
#include "core/project/ProjectStore.h"
#include "core/project/SeriesBuilding.h"
#include "core/project/SeriesStatistics.h"

#include <array>
#include <optional>
#include <vector>

namespace ultrik2::reference {

struct NoteSlot {
    bool used = false;
    std::uint32_t key = kFreeNoteKey;
};

struct Rebuilt {
    std::vector<SeriesRecord> series;
    std::vector<NoteSlot> notes;
    std::array<std::vector<std::uint16_t>, kResultTabCount> lists;
};

inline std::optional<std::uint32_t> keyOf(const ProjectDocument& store, std::size_t i)
{
    const MeasurementCell* c = store.cell(i);
    if (!c)
        return std::nullopt;
    return RecordView(c->record).seriesKey();
}

// Smallest key above `after` (or the smallest of all) and the first cell holding it.
inline std::optional<std::pair<std::uint32_t, std::size_t>> nextKey(const ProjectDocument& store,
                                                                    std::optional<std::uint32_t> after)
{
    std::optional<std::pair<std::uint32_t, std::size_t>> best;
    for (std::size_t i = 0; i < kStoreCellCapacity; ++i) {
        const auto k = keyOf(store, i);
        if (!k || (after && *k <= *after))
            continue;
        if (!best || *k < best->first)
            best = std::pair(*k, i);
    }
    return best;
}

// The series of a document as they would be built in `units`, and the notes after attaching.
inline Rebuilt rebuildByScan(const ProjectDocument& store, const UnitSelection& units)
{
    Rebuilt out;
    for (const SeriesNote& n : store.notes())
        out.notes.push_back({n.used != 0, n.seriesKey});
    if (store.cellCount() == 0)
        return out;

    auto next = nextKey(store, std::nullopt);
    while (next) {
        const auto [key, first] = *next;
        SeriesRecord s;
        s.seriesKey = key;
        s.seriesSize = RecordView(store.cell(first)->record).seriesSize();
        std::uint8_t remaining = s.seriesSize;
        int found = 0;
        for (std::size_t i = 0; i < kStoreCellCapacity; ++i) {
            const MeasurementCell* c = store.cell(i);
            if (!c)
                continue;
            const RecordView r(c->record);
            const int p = r.seriesPosition();
            if (r.seriesKey() != key || p < 1 || p > 10)
                continue;
            ++found;
            gatherIntoSeries(s, r, std::int16_t(i));
            if (remaining-- == 1)
                break;
        }
        s.foundCount = std::uint16_t(found);

        s.noteIndex = -1;
        for (std::size_t n = 0; n < out.notes.size(); ++n)
            if (out.notes[n].used && out.notes[n].key == key) {
                s.noteIndex = std::int16_t(n);
                break;
            }
        if (s.noteIndex < 0) {
            for (std::size_t n = 0; n < kStoreNoteCapacity; ++n) {
                if (n == out.notes.size())
                    out.notes.emplace_back();
                if (!out.notes[n].used) {
                    out.notes[n] = {true, key};
                    s.noteIndex = std::int16_t(n);
                    break;
                }
            }
        }
        s.used = 1;
        out.series.push_back(std::move(s));
        next = nextKey(store, key);
    }

    recomputeSeriesStatistics(out.series, units);
    for (std::size_t i = 0; i < out.series.size(); ++i)
        if (const auto tab = tabOfSeries(out.series[i]))
            out.lists[tabIndex(*tab)].push_back(std::uint16_t(i));
    return out;
}

inline Rebuilt rebuildByScan(const ProjectStore& store)
{
    return rebuildByScan(store.document(), store.seriesUnits());
}

} // namespace ultrik2::reference
