#pragma once
// A fingerprint of built series and tab lists: every field a view reads but the note index, floats by their bits, so
// two builds agree on it only when they agree exactly. The archives are the benchmarks' projects,
// so the figures recorded for them can be checked again after any change to the building.

#include "core/project/MeasurementRecord.h"
#include "core/project/SeriesRecord.h"

#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <vector>

namespace ultrik2::test {

class Digest {
public:
    template <typename T>
    void add(T value) noexcept
    {
        std::uint64_t bits;
        if constexpr (std::is_same_v<T, float>)
            bits = std::bit_cast<std::uint32_t>(value);
        else
            bits = std::uint64_t(value);
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (bits >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    void add(const QString& text) noexcept
    {
        add(text.size());
        for (const QChar c : text)
            add(c.unicode());
    }
    std::uint64_t value() const noexcept { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

inline std::uint64_t seriesDigest(std::span<const SeriesRecord> series,
                                  std::span<const std::vector<std::uint16_t>> lists)
{
    Digest d;
    d.add(series.size());
    for (const SeriesRecord& s : series) {
        for (auto v : {std::uint64_t(s.used),       std::uint64_t(s.seriesKey),   std::uint64_t(s.headerFilled),
                       std::uint64_t(s.seriesSize), std::uint64_t(s.foundCount),  std::uint64_t(s.measurementNumber),
                       std::uint64_t(s.day),        std::uint64_t(s.month),       std::uint64_t(s.year),
                       std::uint64_t(s.hour),       std::uint64_t(s.minute),      std::uint64_t(s.second),
                       std::uint64_t(s.workMode),   std::uint64_t(s.sensorType),  std::uint64_t(s.quantity),
                       std::uint64_t(s.unitIndex),  std::uint64_t(s.crackMethod), std::uint64_t(s.baseMm),
                       std::uint64_t(s.meanSpeed),  std::uint64_t(s.classIndex)})
            d.add(v);
        d.add(s.materialName[0]);
        d.add(s.materialName[1]);
        for (float f : s.coefficients)
            d.add(f);
        for (float f : {s.meanTimeUs, s.meanResult, s.maxDeviationPct, s.spreadPct, s.crackDepthMm})
            d.add(f);
        for (const SeriesEntry& e : s.entries) {
            d.add(e.used);
            d.add(std::uint64_t(e.cellIndex + 1));
            d.add(e.value);
            d.add(e.timeUs);
            d.add(e.speed);
        }
    }
    for (const auto& list : lists) {
        d.add(list.size());
        for (std::uint16_t i : list)
            d.add(i);
    }
    return d.value();
}

// The cells of the benchmark archives, in store order.
// The rebuild benchmark's: 5000 one-cell series in shuffled key order over every tab.
inline std::vector<std::unique_ptr<MeasurementCell>> rebuildBenchCells()
{
    std::vector<std::uint32_t> keys(kStoreCellCapacity);
    std::iota(keys.begin(), keys.end(), 1000u);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    std::vector<std::unique_ptr<MeasurementCell>> cells;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto& cell = cells.emplace_back(std::make_unique<MeasurementCell>());
        cell->state = 1;
        RecordWriter(cell->record)
            .setSeriesKey(keys[i])
            .setSeriesPosition(1)
            .setSeriesSize(1)
            .setWorkMode(std::uint8_t(i % 7 == 0 ? kWorkModeCrackDepth : kWorkModeSurface))
            .setQuantity(std::uint8_t(i % 5))
            .setUnitIndex(std::uint8_t(i % 3))
            .setResultValue(float(20 + i % 40))
            .setMeasuredTimeUs(float(30 + i % 17))
            .setMeasuredSpeed(float(3800 + i % 400))
            .setMaterialNameRu(QStringView(u"Бетон тяжелый"))
            .setMaterialNameEn(QStringView(u"Heavy concrete"));
    }
    return cells;
}

// The project file benchmark's: records of random bytes in series of ten, each key's cells apart.
inline std::vector<std::unique_ptr<MeasurementCell>> fileBenchCells()
{
    std::vector<std::unique_ptr<MeasurementCell>> cells;
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < kStoreCellCapacity; ++i) {
        auto& cell = cells.emplace_back(std::make_unique<MeasurementCell>());
        cell->state = 1;
        for (auto& b : cell->record.bytes)
            b = std::uint8_t(rng());
        RecordWriter(cell->record)
            .setSeriesKey(std::uint32_t((i * 7919) % 500))
            .setSeriesPosition(std::uint8_t(i % 12))
            .setSeriesSize(std::uint8_t(i % 13));
    }
    return cells;
}

} // namespace ultrik2::test
