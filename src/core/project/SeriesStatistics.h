#pragma once
// Figures of a series computed from its entries: means, concrete class, spread and largest
// deviation, crack depth; conversion of the result values between the selectable units.

#include "core/project/SeriesRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ultrik2 {

// Lowest mean strength of each class, kg/cm2, class index 0 ("B75") to 20 ("B2.5").
inline constexpr std::array<float, 21> kClassThresholdsKgCm2 = {
    982.26f, 916.78f, 851.3f,  785.81f, 720.32f, 654.84f, 589.35f, 523.87f, 458.39f, 392.9f, 360.18f,
    327.42f, 294.68f, 261.93f, 196.45f, 163.71f, 130.97f, 98.23f,  65.48f,  45.84f,  32.74f,
};

inline constexpr double kKgCm2PerMPa = 10.197162;
inline constexpr double kMPaPerKgCm2 = 0.0980665;

// Factor taking a value of `unit` (0..2) of `quantity` (0..2) into the quantity's base unit
// (MPa, kg/m3, GPa), and the factor taking a base-unit value into `unit`. Index 0 and anything
// without a unit choice read 1.
double unitFactorIntoBase(std::uint8_t quantity, std::uint8_t unit) noexcept;
double unitFactorOutOfBase(std::uint8_t quantity, std::uint8_t unit) noexcept;
float convertValue(float value, std::uint8_t quantity, std::uint8_t fromUnit, std::uint8_t toUnit) noexcept;

// Rewrites the used entries' values of a strength, density or elastic-modulus series into the
// selected unit and sets its unitIndex; other series are left alone.
void convertSeriesUnits(SeriesRecord& series, const UnitSelection& units) noexcept;

// Recomputes the figures of one series from its entries (in the unit they are in).
// A series with no gathered cell gets zero figures and no class.
void computeSeriesFigures(SeriesRecord& series, const UnitSelection& units) noexcept;

// Both steps for every used series.
void recomputeSeriesStatistics(std::span<SeriesRecord> series, const UnitSelection& units) noexcept;

// Rounds a non-negative figure to one decimal, halves upwards.
double round1(double y) noexcept;

// First class whose threshold the mean (kg/cm2) reaches; kNoClassIndex below every threshold.
std::uint8_t strengthClassIndex(double meanKgCm2) noexcept;

// Crack depth, mm, from the times of positions 1 and 2: method 0 the Russian formula, any other
// the English one. Combinations that would divide by zero or take a negative root read 0.
float crackDepthMm(std::uint8_t crackMethod, float t1Us, float t2Us, std::uint16_t baseMm) noexcept;

} // namespace ultrik2
