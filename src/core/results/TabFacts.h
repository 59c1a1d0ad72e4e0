#pragma once
// What each result tab is made of, one row per tab: its title, the columns of its result table,
// the unit it chooses and the decimals each unit gets, the fields of its series data, the columns
// of its series grid, its coefficient labels. The tables, grids, labels, clipboard texts, the
// result tab widgets, the export and the report read their tab's row here.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ultrik2 {

// What a result table column shows of a series.
enum class ResultColumn : std::uint8_t {
    RowNumber,
    Date,
    Time,
    Number,
    Material,
    MeanTime,
    MeanSpeed,
    Result,
    Class,
    MaxDeviation,
    Spread,
    Base,
    WorkMode,
    CrackDepth,
    Method,
    Sensor,
};

struct ResultColumnFacts {
    ResultColumn kind;
    Text header;
};

// A coefficient label: its name (the same in both languages, or from the text table), the
// coefficient it shows and whether in scientific notation.
struct CoefficientLabelFacts {
    const char* name;
    std::optional<Text> languageName;
    std::uint8_t coefficient;
    bool scientific;
};

struct TabFacts {
    ResultTab tab;
    Text title;
    std::span<const ResultColumnFacts> columns;
    // The work-mode texts of the table (crack depth, which has none, repeats the strength ones).
    Text surface;
    Text through;
    // The quantity whose unit the tab's selector chooses; none on the last three tabs.
    std::optional<std::uint8_t> unitQuantity;
    Text unitLabel;
    std::array<Text, 3> units;
    // Decimals of the mean result and the measured values, by selected unit index.
    std::array<std::uint8_t, 3> resultDecimals;
    // Headers of the series-data fields: number, time, then speed, result and deviation where present.
    std::span<const Text> seriesDataHeaders;
    // The series grid: its columns, the deviation bar's column (-1 none), the Greek and delta
    // headers after number, time and speed, and the widths its columns snap back to.
    int seriesGridColumns;
    int barColumn;
    std::span<const char16_t* const> gridSymbolHeaders;
    std::span<const int> gridFixedWidths;
    // Grid lines counted into the width of a panel showing the whole table, without and with a
    // vertical scroll bar.
    std::array<int, 2> wholeTableGridLines;
    std::span<const CoefficientLabelFacts> coefficients;

    // The series data carries a result of its own and a deviation beside the speed.
    constexpr bool hasResultField() const noexcept { return seriesDataHeaders.size() == 5; }
    constexpr int valueColumn() const noexcept
    {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].kind == ResultColumn::Result)
                return int(c);
        return -1;
    }
};

namespace tab_facts {

inline constexpr ResultColumnFacts kStrengthColumns[] = {
    {ResultColumn::RowNumber, Text::StrengthRowNumber}, {ResultColumn::Date, Text::StrengthDate},
    {ResultColumn::Time, Text::StrengthTime},           {ResultColumn::Number, Text::StrengthNumber},
    {ResultColumn::Material, Text::StrengthMaterial},   {ResultColumn::MeanTime, Text::StrengthMeanTime},
    {ResultColumn::MeanSpeed, Text::StrengthMeanSpeed}, {ResultColumn::Result, Text::StrengthResult},
    {ResultColumn::Class, Text::StrengthClass},         {ResultColumn::MaxDeviation, Text::StrengthMaxDeviation},
    {ResultColumn::Spread, Text::StrengthSpread},       {ResultColumn::Base, Text::StrengthBase},
    {ResultColumn::WorkMode, Text::StrengthWorkMode},
};
inline constexpr ResultColumnFacts kDensityColumns[] = {
    {ResultColumn::RowNumber, Text::DensityRowNumber},
    {ResultColumn::Date, Text::DensityDate},
    {ResultColumn::Time, Text::DensityTime},
    {ResultColumn::Number, Text::DensityNumber},
    {ResultColumn::Material, Text::DensityMaterial},
    {ResultColumn::MeanTime, Text::DensityMeanTime},
    {ResultColumn::MeanSpeed, Text::DensityMeanSpeed},
    {ResultColumn::Result, Text::DensityResult},
    {ResultColumn::MaxDeviation, Text::DensityMaxDeviation},
    {ResultColumn::Spread, Text::DensitySpread},
    {ResultColumn::Base, Text::DensityBase},
    {ResultColumn::WorkMode, Text::DensityWorkMode},
};
inline constexpr ResultColumnFacts kElasticColumns[] = {
    {ResultColumn::RowNumber, Text::ElasticRowNumber},
    {ResultColumn::Date, Text::ElasticDate},
    {ResultColumn::Time, Text::ElasticTime},
    {ResultColumn::Number, Text::ElasticNumber},
    {ResultColumn::Material, Text::ElasticMaterial},
    {ResultColumn::MeanTime, Text::ElasticMeanTime},
    {ResultColumn::MeanSpeed, Text::ElasticMeanSpeed},
    {ResultColumn::Result, Text::ElasticResult},
    {ResultColumn::MaxDeviation, Text::ElasticMaxDeviation},
    {ResultColumn::Spread, Text::ElasticSpread},
    {ResultColumn::Base, Text::ElasticBase},
    {ResultColumn::WorkMode, Text::ElasticWorkMode},
};
inline constexpr ResultColumnFacts kSoundColumns[] = {
    {ResultColumn::RowNumber, Text::SoundRowNumber},
    {ResultColumn::Date, Text::SoundDate},
    {ResultColumn::Time, Text::SoundTime},
    {ResultColumn::Number, Text::SoundNumber},
    {ResultColumn::Material, Text::SoundMaterial},
    {ResultColumn::MeanTime, Text::SoundMeanTime},
    {ResultColumn::MeanSpeed, Text::SoundMeanSpeed},
    {ResultColumn::Result, Text::SoundResult},
    {ResultColumn::MaxDeviation, Text::SoundMaxDeviation},
    {ResultColumn::Spread, Text::SoundSpread},
    {ResultColumn::Base, Text::SoundBase},
    {ResultColumn::WorkMode, Text::SoundWorkMode},
};
// On the speed tab the mean result (a speed) stands under "V, м/с"; the mean measured speed is
// not shown.
inline constexpr ResultColumnFacts kSpeedColumns[] = {
    {ResultColumn::RowNumber, Text::SpeedRowNumber}, {ResultColumn::Date, Text::SpeedDate},
    {ResultColumn::Time, Text::SpeedTime},           {ResultColumn::Number, Text::SpeedNumber},
    {ResultColumn::Material, Text::SpeedMaterial},   {ResultColumn::MeanTime, Text::SpeedMeanTime},
    {ResultColumn::Result, Text::SpeedMeanSpeed},    {ResultColumn::MaxDeviation, Text::SpeedMaxDeviation},
    {ResultColumn::Spread, Text::SpeedSpread},       {ResultColumn::Base, Text::SpeedBase},
    {ResultColumn::WorkMode, Text::SpeedWorkMode},
};
inline constexpr ResultColumnFacts kCrackColumns[] = {
    {ResultColumn::RowNumber, Text::CrackRowNumber}, {ResultColumn::Date, Text::CrackDate},
    {ResultColumn::Time, Text::CrackTime},           {ResultColumn::Number, Text::CrackNumber},
    {ResultColumn::Material, Text::CrackMaterial},   {ResultColumn::CrackDepth, Text::CrackDepthMm},
    {ResultColumn::Base, Text::CrackBase},           {ResultColumn::Method, Text::CrackMethod},
    {ResultColumn::Sensor, Text::CrackSensor},
};

inline constexpr Text kStrengthSeriesHeaders[] = {Text::StrengthRowNumber, Text::StrengthMeanTime,
                                                  Text::StrengthMeanSpeed, Text::StrengthResult,
                                                  Text::StrengthDeltaResult};
inline constexpr Text kDensitySeriesHeaders[] = {Text::DensityRowNumber, Text::DensityMeanTime, Text::DensityMeanSpeed,
                                                 Text::DensityResult, Text::DensityDeltaResult};
inline constexpr Text kElasticSeriesHeaders[] = {Text::ElasticRowNumber, Text::ElasticMeanTime, Text::ElasticMeanSpeed,
                                                 Text::ElasticResult, Text::ElasticDeltaResult};
inline constexpr Text kSoundSeriesHeaders[] = {Text::SoundRowNumber, Text::SoundMeanTime, Text::SoundMeanSpeed,
                                               Text::SoundResult, Text::SoundDeltaResult};
inline constexpr Text kSpeedSeriesHeaders[] = {Text::SpeedRowNumber, Text::SpeedMeanTime, Text::SpeedMeanSpeed,
                                               Text::SpeedDeltaResult};
inline constexpr Text kCrackSeriesHeaders[] = {Text::CrackRowNumber, Text::CrackMeanTime};

// The Greek and delta headers read the same in both languages.
inline constexpr const char16_t* kStrengthSymbols[] = {u"R", u"ΔR, %", u"ΔR"};
inline constexpr const char16_t* kDensitySymbols[] = {u"ρ", u"Δρ, %", u"Δρ"};
inline constexpr const char16_t* kElasticSymbols[] = {u"E", u"ΔE, %", u"ΔE"};
inline constexpr const char16_t* kSoundSymbols[] = {u"C", u"ΔC, %", u"ΔC"};
inline constexpr const char16_t* kSpeedSymbols[] = {u"ΔV, %", u"ΔV"};

inline constexpr int kFourTabWidths[] = {35, 50, 50, 50, 50};
inline constexpr int kSpeedWidths[] = {35, 50, 50, 50};
inline constexpr int kCrackWidths[] = {35, 70};

inline constexpr CoefficientLabelFacts kStrengthCoefficients[] = {
    {"A0", {}, 0, true},
    {"A1", {}, 1, true},
    {"A2", {}, 2, true},
    {"A3", {}, 3, true},
};
inline constexpr CoefficientLabelFacts kDensityCoefficients[] = {
    {"B0", {}, 4, true},
    {"B1", {}, 5, true},
    {"B2", {}, 6, true},
};
inline constexpr CoefficientLabelFacts kElasticCoefficients[] = {
    {nullptr, Text::CoefficientGamma, 7, false},
    {nullptr, Text::CoefficientPhi, 8, false},
};
inline constexpr CoefficientLabelFacts kSoundCoefficients[] = {{"K", {}, 9, false}};

} // namespace tab_facts

inline constexpr std::array<TabFacts, kResultTabCount> kTabFacts = {{
    {ResultTab::Strength,
     Text::TabStrength,
     tab_facts::kStrengthColumns,
     Text::StrengthSurface,
     Text::StrengthThrough,
     kQuantityStrength,
     Text::StrengthUnit,
     {Text::StrengthUnitMPa, Text::StrengthUnitNmm2, Text::StrengthUnitKgcm2},
     {1, 1, 0},
     tab_facts::kStrengthSeriesHeaders,
     6,
     5,
     tab_facts::kStrengthSymbols,
     tab_facts::kFourTabWidths,
     {11, 11},
     tab_facts::kStrengthCoefficients},
    {ResultTab::Density,
     Text::TabDensity,
     tab_facts::kDensityColumns,
     Text::DensitySurface,
     Text::DensityThrough,
     kQuantityDensity,
     Text::DensityUnit,
     {Text::DensityUnitKgm3, Text::DensityUnitTm3, Text::DensityUnitGcm3},
     {0, 2, 2},
     tab_facts::kDensitySeriesHeaders,
     6,
     5,
     tab_facts::kDensitySymbols,
     tab_facts::kFourTabWidths,
     {10, 10},
     tab_facts::kDensityCoefficients},
    {ResultTab::ElasticModulus,
     Text::TabElasticModulus,
     tab_facts::kElasticColumns,
     Text::ElasticSurface,
     Text::ElasticThrough,
     kQuantityElasticModulus,
     Text::ElasticUnit,
     {Text::ElasticUnitGPa, Text::ElasticUnitHmm2, Text::ElasticUnitKgcm2},
     {1, 1, 0},
     tab_facts::kElasticSeriesHeaders,
     6,
     5,
     tab_facts::kElasticSymbols,
     tab_facts::kFourTabWidths,
     {10, 10},
     tab_facts::kElasticCoefficients},
    {ResultTab::SoundIndex,
     Text::TabSoundIndex,
     tab_facts::kSoundColumns,
     Text::SoundSurface,
     Text::SoundThrough,
     std::nullopt,
     Text::StrengthUnit,
     {},
     {0, 0, 0},
     tab_facts::kSoundSeriesHeaders,
     6,
     5,
     tab_facts::kSoundSymbols,
     tab_facts::kFourTabWidths,
     {10, 10},
     tab_facts::kSoundCoefficients},
    {ResultTab::Speed,
     Text::TabSpeed,
     tab_facts::kSpeedColumns,
     Text::SpeedSurface,
     Text::SpeedThrough,
     std::nullopt,
     Text::StrengthUnit,
     {},
     {0, 0, 0},
     tab_facts::kSpeedSeriesHeaders,
     5,
     4,
     tab_facts::kSpeedSymbols,
     tab_facts::kSpeedWidths,
     {9, 9},
     {}},
    {ResultTab::CrackDepth,
     Text::TabCrackDepth,
     tab_facts::kCrackColumns,
     Text::StrengthSurface,
     Text::StrengthThrough,
     std::nullopt,
     Text::StrengthUnit,
     {},
     {1, 1, 1},
     tab_facts::kCrackSeriesHeaders,
     2,
     -1,
     {},
     tab_facts::kCrackWidths,
     {7, 9},
     {}},
}};

constexpr const TabFacts& tabFacts(ResultTab tab) noexcept
{
    return kTabFacts[tabIndex(tab)];
}

// Each row describes the tab it stands for, and the grid's columns add up.
static_assert([] {
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        const TabFacts& f = kTabFacts[t];
        if (tabIndex(f.tab) != t || f.units.size() != f.resultDecimals.size())
            return false;
        const std::size_t leading = f.seriesDataHeaders.size() == 2 ? 2 : 3;
        if (std::size_t(f.seriesGridColumns) != leading + f.gridSymbolHeaders.size())
            return false;
        if (f.gridFixedWidths.size() + (f.barColumn < 0 ? 0 : 1) != std::size_t(f.seriesGridColumns))
            return false;
    }
    return true;
}());

} // namespace ultrik2
