#pragma once
// The instrument's archive: 2000 cells, the used ones holding realistic measurements of every
// result kind, grouped into series, each with its received signal. Deterministic from the seed.
// Records are built in the background from the start; a cell asked for before its turn is built
// at once by the caller.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace ultrik2::emulator {

inline constexpr std::size_t kArchiveRecordSize = 32020;
inline constexpr std::size_t kUsedCellBitmapSize = 250;

// A material as the cells copy it: both names and the ten coefficients.
struct ArchiveMaterial {
    QString nameRu;
    QString nameEn;
    std::array<float, 10> coefficients{};
};

// What a cell holds, decided up front; the record bytes follow from it.
struct CellPlan {
    int cell = 0; // 1-based
    std::uint32_t seriesKey = 0;
    std::uint8_t position = 0;
    std::uint8_t seriesSize = 0;
    std::uint16_t number = 0;
    int year = 2024, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int material = 0; // 0-based index into the material list
    std::array<float, 10> coefficients{};
    std::uint8_t workMode = 0, sensorType = 0, quantity = 0, unitIndex = 0, crackMethod = 0;
    std::uint16_t baseMm = 0;
    float timeUs = 0, speed = 0, result = 0;
    std::uint8_t gainCode = 0;
    float hardwareDelayUs = 0;
    std::uint64_t signalSeed = 0;
};

class Archive {
public:
    // `usedCells` 1-based, ascending; `materials` the 30 materials the cells may name.
    Archive(std::vector<int> usedCells, std::uint64_t seed, std::vector<ArchiveMaterial> materials);
    ~Archive();

    const std::vector<int>& usedCells() const noexcept { return usedCells_; }
    bool used(int cell) const noexcept;
    std::array<std::uint8_t, kUsedCellBitmapSize> bitmap() const noexcept;
    const CellPlan* plan(int cell) const noexcept;
    // The 32,020 record bytes of a used cell; empty for a cell that is not used.
    std::span<const std::uint8_t> record(int cell);

private:
    struct Slot {
        std::once_flag built;
        std::array<std::uint8_t, kArchiveRecordSize> bytes;
    };

    void planSeries(std::uint64_t seed);
    const Slot& ensure(std::size_t index);
    void build(std::size_t index, Slot& slot) const;

    std::vector<int> usedCells_;
    std::vector<ArchiveMaterial> materials_;
    std::vector<CellPlan> plans_; // in cell order
    std::vector<int> planIndex_;  // cell number -> index into plans_, -1 when unused
    std::vector<std::unique_ptr<Slot>> records_;
    std::jthread builder_; // last: stopped and joined before the rest goes
};

} // namespace ultrik2::emulator
