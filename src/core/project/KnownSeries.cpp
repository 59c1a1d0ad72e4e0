/*
 * Summarises the project's series as key-sorted entries, each marking whether the series is
 * complete and which positions it already holds. adds then binary-searches for a record's key and
 * answers from that entry.
 */
#include "core/project/KnownSeries.h"

#include <algorithm>

namespace ultrik2 {

KnownSeries::KnownSeries(std::span<const SeriesRecord> series)
{
    held_.reserve(series.size());
    for (const SeriesRecord& s : series) {
        // Bit p of positions is set for each used position 1..10, so bit 0 never is.
        Held h{s.seriesKey, !seriesIncomplete(s), 0};
        for (int p = 1; p <= int(kSeriesPositions); ++p)
            if (s.entryAt(p)->used)
                h.positions = std::uint16_t(h.positions | (1u << p));
        held_.push_back(h);
    }
    // The store keeps its series in key order; sorting again costs little and guards the search.
    std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.key < b.key; });
}

bool KnownSeries::adds(std::uint32_t key, std::uint8_t position) const noexcept
{
    const auto it =
        std::lower_bound(held_.begin(), held_.end(), key, [](const Held& h, std::uint32_t k) { return h.key < k; });
    if (it == held_.end() || it->key != key)
        return true;
    if (it->whole || position < 1 || position > kSeriesPositions)
        return false;
    // A series held in part gains the record only when that record's position bit is still clear.
    return (it->positions & (1u << position)) == 0;
}

} // namespace ultrik2
