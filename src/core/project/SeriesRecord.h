#pragma once
// What the project derives from its cells: one record per series key, the per-tab lists of series
// and the free-text note of each series. Kept apart from the store so statistics and texts can be
// computed on series records alone.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ultrik2 {

inline constexpr std::size_t kStoreCellCapacity = 5000;
inline constexpr std::size_t kStoreSeriesCapacity = 5000;
inline constexpr std::size_t kStoreNoteCapacity = 5000;
inline constexpr std::size_t kNoteMaxChars = 1000;
inline constexpr std::size_t kCommentMaxChars = 2000;
inline constexpr std::size_t kSeriesPositions = 10;
inline constexpr std::uint16_t kNoSignalCell = 0xFFFF;
inline constexpr std::uint32_t kFreeNoteKey = 0xFFFFFFFF;

// `quantity` of a cell and a series.
inline constexpr std::uint8_t kQuantityStrength = 0;
inline constexpr std::uint8_t kQuantityDensity = 1;
inline constexpr std::uint8_t kQuantityElasticModulus = 2;
inline constexpr std::uint8_t kQuantitySoundIndex = 3;
inline constexpr std::uint8_t kQuantitySpeed = 4;
// `workMode` of a cell and a series.
inline constexpr std::uint8_t kWorkModeSurface = 0;
inline constexpr std::uint8_t kWorkModeThrough = 1;
inline constexpr std::uint8_t kWorkModeCrackDepth = 2;

inline constexpr std::uint8_t kNoClassIndex = 21;

// The six result tabs in page order (page = tab index + 1; page 0 is the description).
enum class ResultTab : std::uint8_t { Strength, Density, ElasticModulus, SoundIndex, Speed, CrackDepth };
inline constexpr std::size_t kResultTabCount = 6;
inline constexpr std::array<ResultTab, kResultTabCount> kResultTabs = {
    ResultTab::Strength,   ResultTab::Density, ResultTab::ElasticModulus,
    ResultTab::SoundIndex, ResultTab::Speed,   ResultTab::CrackDepth,
};
constexpr std::size_t tabIndex(ResultTab tab) noexcept
{
    return static_cast<std::size_t>(tab);
}

// Selected unit index (0..2) of the three quantities that have a unit choice, by `quantity`.
struct UnitSelection {
    std::array<std::uint8_t, 3> index{};
    std::uint8_t of(std::uint8_t quantity) const noexcept { return quantity < 3 ? index[quantity] : 0; }
};

struct SeriesEntry {
    std::uint8_t used = 0;
    std::int16_t cellIndex = -1;
    float value = 0.0f; // the cell's resultValue, in the series' current unitIndex
    float timeUs = 0.0f;
    float speed = 0.0f;
};

struct SeriesRecord {
    std::uint8_t used = 0;
    std::uint32_t seriesKey = 0;
    std::int16_t noteIndex = -1;
    std::uint8_t headerFilled = 0;
    std::uint8_t seriesSize = 0;
    // Wide enough for the 256 cells a series of unstated size may gather.
    std::uint16_t foundCount = 0;
    std::uint16_t measurementNumber = 0;
    std::uint8_t day = 0, month = 0, year = 0; // year minus 2000
    std::uint8_t hour = 0, minute = 0, second = 0;
    std::array<QString, 2> materialName; // [0] Russian, [1] English
    std::uint8_t workMode = 0;
    std::uint8_t sensorType = 0;
    std::uint8_t quantity = 0;
    std::uint8_t unitIndex = 0;
    std::uint8_t crackMethod = 0;
    std::uint16_t baseMm = 0;
    std::array<float, 10> coefficients{};
    float meanTimeUs = 0.0f;
    std::uint16_t meanSpeed = 0;
    float meanResult = 0.0f;
    std::uint8_t classIndex = kNoClassIndex;
    float maxDeviationPct = 0.0f;
    float spreadPct = 0.0f;
    float crackDepthMm = 0.0f;
    std::array<SeriesEntry, kSeriesPositions> entries{};

    // Entry of series position 1..10; nullptr outside.
    const SeriesEntry* entryAt(int position) const noexcept
    {
        return position >= 1 && position <= int(kSeriesPositions) ? &entries[std::size_t(position - 1)] : nullptr;
    }
};

// Measurements of the series the project holds: the positions with an entry.
inline int heldMeasurements(const SeriesRecord& s) noexcept
{
    int held = 0;
    for (const SeriesEntry& e : s.entries)
        held += e.used != 0 ? 1 : 0;
    return held;
}

// Measurements the series' records say it has: its size, at most the ten positions.
inline int statedMeasurements(const SeriesRecord& s) noexcept
{
    return s.seriesSize < kSeriesPositions ? int(s.seriesSize) : int(kSeriesPositions);
}

// A read cut short and kept in part leaves a series with fewer measurements than it states; its
// mean and spread are then those of the part held.
inline bool seriesIncomplete(const SeriesRecord& s) noexcept
{
    return heldMeasurements(s) < statedMeasurements(s);
}

// Series indices of one result tab, ascending.
struct TabList {
    std::vector<std::uint16_t> seriesIndex;
    std::uint16_t count() const noexcept { return std::uint16_t(seriesIndex.size()); }
};

struct SeriesNote {
    std::uint8_t used = 0;
    std::uint32_t seriesKey = kFreeNoteKey;
    QString text; // at most 1000 characters
    std::uint16_t length() const noexcept { return std::uint16_t(text.size()); }
};

// The tab a series is listed on; none for a quantity that belongs to no result tab.
inline std::optional<ResultTab> tabOfSeries(const SeriesRecord& s) noexcept
{
    if (s.workMode == kWorkModeCrackDepth)
        return ResultTab::CrackDepth;
    if (s.quantity <= kQuantitySpeed)
        return static_cast<ResultTab>(s.quantity);
    return std::nullopt;
}

} // namespace ultrik2
