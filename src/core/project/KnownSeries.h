#pragma once
// What the project holds of each series, as a read of the archive asks it: would this record add
// to the project? A series held whole is never taken twice, so a read of the same instrument again
// adds only new series; a series held in part (a read cut short and kept) takes the measurements it
// lacks, so the next read completes it. Derived from the series alone, it is the same for a
// project just read and for one saved and opened again.

#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ultrik2 {

class KnownSeries {
public:
    KnownSeries() = default;
    // From the series of a project, in ascending key order as the store keeps them.
    explicit KnownSeries(std::span<const SeriesRecord> series);

    bool empty() const noexcept { return held_.empty(); }
    // A record adds to the project when its series is new, or is held in part and lacks the
    // record's position. Positions outside 1..10 add nothing to a series already there.
    bool adds(std::uint32_t key, std::uint8_t position) const noexcept;
    bool adds(RecordView record) const noexcept { return adds(record.seriesKey(), record.seriesPosition()); }

private:
    struct Held {
        std::uint32_t key = 0;
        bool whole = false;
        std::uint16_t positions = 0; // bit p: position p held
    };
    std::vector<Held> held_; // ascending key
};

} // namespace ultrik2
