/*
 * Converts entry values between selectable units and derives each series' figures. For every used
 * series, recomputeSeriesStatistics calls convertSeriesUnits and then computeSeriesFigures, so
 * means and spreads are computed in the unit just selected. Unit factors come from two 3×3 tables
 * indexed by quantity and unit, with 1 outside them. The strength class is computed after the mean
 * has been brought into kg/cm2.
 */
#include "core/project/SeriesStatistics.h"

#include "core/common/Format.h"

#include <cmath>
#include <limits>

namespace ultrik2 {

namespace {

// [quantity][unit]; index 0 is the base unit.
constexpr double kIntoBase[3][3] = {
    {1.0, 1.0, kMPaPerKgCm2},
    {1.0, 1000.0, 1000.0},
    {1.0, 0.001, kMPaPerKgCm2 / 1000.0},
};
// Each entry is the reciprocal of the matching kIntoBase entry. A conversion multiplies by both
// factors: a density of 2.4 in unit 1 gives 2.4 × 1000 × 1 = 2400 in unit 0.
constexpr double kOutOfBase[3][3] = {
    {1.0, 1.0, kKgCm2PerMPa},
    {1.0, 0.001, 0.001},
    {1.0, 1000.0, kKgCm2PerMPa * 1000.0},
};

bool hasUnitChoice(const SeriesRecord& s) noexcept
{
    // Only strength, density and elastic-modulus series outside crack-depth mode have a unit
    // choice.
    return s.workMode != kWorkModeCrackDepth && s.quantity <= kQuantityElasticModulus;
}

// Caps a percentage figure at 100.
float capped(double pct) noexcept
{
    return float(pct > 100.0 ? 100.0 : pct);
}

// The 16-bit mean speed: integer part of mean + 0.5, kept modulo 2^16 as a 16-bit field holds it.
std::uint16_t meanSpeedField(double mean) noexcept
{
    // Rounds half upwards: 12.5 becomes 13 and 12.4 becomes 12.
    const double v = std::trunc(mean + 0.5);
    // Non-finite or huge values give 0, so the cast to int64 stays defined.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18)
        return 0;
    // The value is kept modulo 2^16: 70000 becomes 4464, and -1 becomes 65535.
    return std::uint16_t(static_cast<std::int64_t>(v));
}

} // namespace

double unitFactorIntoBase(std::uint8_t quantity, std::uint8_t unit) noexcept
{
    return quantity < 3 && unit < 3 ? kIntoBase[quantity][unit] : 1.0;
}

double unitFactorOutOfBase(std::uint8_t quantity, std::uint8_t unit) noexcept
{
    return quantity < 3 && unit < 3 ? kOutOfBase[quantity][unit] : 1.0;
}

float convertValue(float value, std::uint8_t quantity, std::uint8_t fromUnit, std::uint8_t toUnit) noexcept
{
    return float(double(value) * unitFactorIntoBase(quantity, fromUnit) * unitFactorOutOfBase(quantity, toUnit));
}

void convertSeriesUnits(SeriesRecord& s, const UnitSelection& units) noexcept
{
    if (!s.used || !hasUnitChoice(s))
        return;
    const std::uint8_t target = units.of(s.quantity);
    // When the unit already matches, no values are rewritten, so repeated recomputation causes no
    // float drift.
    if (target == s.unitIndex)
        return;
    for (SeriesEntry& e : s.entries)
        if (e.used)
            e.value = convertValue(e.value, s.quantity, s.unitIndex, target);
    s.unitIndex = target;
}

double round1(double y) noexcept
{
    // Scales in long double, adds 0.5 and truncates: 12.34 becomes 123.9, then 123, then 12.3.
    const long double scaled = std::trunc(static_cast<long double>(y) / 0.1L + 0.5L);
    return double(scaled * 0.1L);
}

std::uint8_t strengthClassIndex(double meanKgCm2) noexcept
{
    // The thresholds descend, so the first match is the highest class reached: a mean of 400 fails
    // 458.39 and passes 392.9, giving index 9.
    for (std::size_t i = 0; i < kClassThresholdsKgCm2.size(); ++i)
        if (double(kClassThresholdsKgCm2[i]) <= meanKgCm2)
            return std::uint8_t(i);
    return kNoClassIndex;
}

float crackDepthMm(std::uint8_t crackMethod, float t1Us, float t2Us, std::uint16_t baseMm) noexcept
{
    const double t1 = t1Us;
    const double t2 = t2Us;
    const double b = baseMm;
    // Depth is b/2·√((t1/t2)² − 1) and needs t1 ≥ t2. With b = 100, t1 = 50 and t2 = 40, this
    // gives 50 × 0.75 = 37.5 mm.
    if (crackMethod == 0) {
        if (t1 < t2 || t2 == 0.0)
            return 0.0f;
        const double ratio = t1 / t2;
        const double r = ratio * ratio - 1.0;
        return r < 0.0 ? 0.0f : float(b * 0.5 * std::sqrt(r));
    }
    // Depth is b·√((4t1² − t2²)/(t2² − t1²)) and needs t1 < t2. With b = 100, t1 = 30 and t2 = 50,
    // q = 1100/1600 and the depth is about 82.9 mm. The test !(d > 0) also rejects NaN.
    if (t1 > t2)
        return 0.0f;
    const double d = t2 * t2 - t1 * t1;
    if (!(d > 0.0))
        return 0.0f;
    const double q = (4.0 * t1 * t1 - t2 * t2) / d;
    return q < 0.0 ? 0.0f : float(b * std::sqrt(q));
}

void computeSeriesFigures(SeriesRecord& s, const UnitSelection& units) noexcept
{
    if (s.workMode == kWorkModeCrackDepth) {
        // In crack mode, only crackDepthMm is set, from positions 1 and 2; the other figures keep
        // their old values.
        s.crackDepthMm = crackDepthMm(s.crackMethod, s.entries[0].timeUs, s.entries[1].timeUs, s.baseMm);
        return;
    }
    // Figures are reset first, so the early return below leaves zeros and no class.
    s.meanTimeUs = 0.0f;
    s.meanSpeed = 0;
    s.meanResult = 0.0f;
    s.classIndex = kNoClassIndex;
    s.maxDeviationPct = 0.0f;
    s.spreadPct = 0.0f;

    const SeriesEntry* first = nullptr;
    for (const SeriesEntry& e : s.entries)
        if (e.used) {
            first = &e;
            break;
        }
    // No usable position: nothing to average.
    if (!first || s.foundCount == 0)
        return;

    // Minimum, maximum and sums are seeded from the first used entry.
    float smallest = first->value;
    float largest = first->value;
    double sumValues = first->value;
    double sumTimes = first->timeUs;
    double sumSpeeds = first->speed;
    for (const SeriesEntry* e = first + 1; e != s.entries.data() + s.entries.size(); ++e) {
        if (!e->used)
            continue;
        if (e->value < smallest)
            smallest = e->value;
        if (e->value > largest)
            largest = e->value;
        sumValues += e->value;
        sumTimes += e->timeUs;
        sumSpeeds += e->speed;
    }
    // The divisor is foundCount, the number of cells gathered, rather than a count of used
    // entries.
    const double n = s.foundCount;
    s.meanTimeUs = float(sumTimes / n);
    s.meanResult = float(sumValues / n);
    s.meanSpeed = meanSpeedField(sumSpeeds / n);

    if (s.quantity == kQuantityStrength) {
        // Strength unit 2 is kg/cm2 and is taken as it is; other units are MPa and are scaled. For
        // example, 30 MPa becomes about 305.9 kg/cm2, which gives class index 12.
        const double x = units.of(kQuantityStrength) == 2 ? double(s.meanResult) : double(s.meanResult) * kKgCm2PerMPa;
        s.classIndex = strengthClassIndex(x);
    }

    // Spread is measured relative to the smallest value: values 20 and 25 give 5/20 × 100 = 25.0%.
    // It is skipped when the smallest value is zero.
    if (smallest != 0.0f)
        s.spreadPct = capped(round1((double(largest) - double(smallest)) / double(smallest) * 100.0));

    if (s.meanResult != 0.0f) {
        double d = 0.0;
        for (const SeriesEntry& e : s.entries)
            if (e.used)
                d = std::max(d, std::fabs(double(s.meanResult) - double(e.value)));
        // The largest distance from the mean, as a percentage of the mean: values 20 and 25 have
        // mean 22.5, and 2.5 gives 11.1%.
        s.maxDeviationPct = capped(round1(d / double(s.meanResult) * 100.0));
    }
}

void recomputeSeriesStatistics(std::span<SeriesRecord> series, const UnitSelection& units) noexcept
{
    for (SeriesRecord& s : series) {
        if (!s.used)
            continue;
        convertSeriesUnits(s, units);
        computeSeriesFigures(s, units);
    }
}

} // namespace ultrik2
