/*
 * Checks the series statistics on hand-built SeriesRecord values and through a ProjectStore.
 * computeSeriesFigures fills the mean, spread, largest deviation, strength class, mean time,
 * rounded mean speed and crack depth. recomputeSeriesStatistics also converts a series into the
 * unit chosen in a UnitSelection, and ProjectView::selectUnit applies that conversion across the
 * store. The label helpers turn a series' coefficients, or a measurement's gain, into text for a
 * given language and decimal separator. Each test builds its own records, so no state passes
 * between tests.
 */
#include "core/common/StrengthClasses.h"
#include "core/project/ProjectStore.h"
#include "core/project/SeriesStatistics.h"
#include "core/results/ProjectView.h"
#include "core/results/ResultLabels.h"

#include "QtPrinters.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace ultrik2;
using test::importCellFields;

namespace {

const QChar kPoint = QLatin1Char('.');
const QChar kComma = QLatin1Char(',');

// A series gathered from `values` at positions 1, 2, ... (0 entries mark empty positions).
SeriesRecord seriesOf(std::initializer_list<float> values, std::uint8_t quantity = kQuantityStrength,
                      std::uint8_t unit = 0)
{
    // Each value becomes a used entry, in order from entries[0]. foundCount ends equal to the
    // number of values, and the means are divided by that count.
    SeriesRecord s;
    s.used = 1;
    s.quantity = quantity;
    s.unitIndex = unit;
    s.seriesSize = std::uint8_t(values.size());
    int p = 0;
    for (float v : values) {
        SeriesEntry& e = s.entries[std::size_t(p++)];
        e.used = 1;
        e.value = v;
        ++s.foundCount;
    }
    return s;
}

} // namespace

TEST(SeriesFigures, WorkedExamples)
{
    struct Case {
        std::initializer_list<float> values;
        float mean, spread, deviation;
        std::uint8_t classIndex;
    };
    // Spread is (largest − smallest) / smallest and deviation is the largest |value − mean| /
    // mean, both in percent to one decimal. For 30, 32, 35 that gives 5/30 → 16.7 and 2.67/32.33 →
    // 8.2. The first case expects a spread of 100 where 30/10 is 300 %, so the spread is held at
    // 100. Classes are judged in kg/cm2: the mean 32.33 becomes about 329.7 (class 11), while 3.1
    // becomes about 31.6.
    const Case cases[] = {
        {{10, 10, 40}, 20.0f, 100.0f, 100.0f, 14},
        {{30, 32, 35}, 97.0f / 3.0f, 16.7f, 8.2f, 11},
        {{25}, 25.0f, 0.0f, 0.0f, 14},
        {{0, 5}, 2.5f, 0.0f, 100.0f, kNoClassIndex},  // zero smallest value: no spread
        {{0, 0}, 0.0f, 0.0f, 0.0f, kNoClassIndex},    // zero mean: no deviation
        {{3, 3.2f}, 3.1f, 6.7f, 3.2f, kNoClassIndex}, // below 32.74 kg/cm2
    };
    // The mean is streamed with each failure so the message names the case.
    for (const Case& c : cases) {
        SeriesRecord s = seriesOf(c.values);
        computeSeriesFigures(s, UnitSelection{});
        EXPECT_FLOAT_EQ(s.meanResult, c.mean) << c.mean;
        EXPECT_FLOAT_EQ(s.spreadPct, c.spread) << c.mean;
        EXPECT_FLOAT_EQ(s.maxDeviationPct, c.deviation) << c.mean;
        EXPECT_EQ(s.classIndex, c.classIndex) << c.mean;
    }
}

TEST(SeriesFigures, MeansOfTimesAndRoundedSpeed)
{
    // Times 10, 20 and 33 average to 21. Speeds average 4000.5 and round half up to 4001; once the
    // third speed is 4000.2 they average 4000.4 and round to 4000.
    SeriesRecord s = seriesOf({1, 1, 1});
    const float times[] = {10.0f, 20.0f, 33.0f};
    const float speeds[] = {4000.4f, 4000.6f, 4000.5f};
    for (int i = 0; i < 3; ++i) {
        s.entries[std::size_t(i)].timeUs = times[i];
        s.entries[std::size_t(i)].speed = speeds[i];
    }
    computeSeriesFigures(s, UnitSelection{});
    EXPECT_FLOAT_EQ(s.meanTimeUs, 21.0f);
    EXPECT_EQ(s.meanSpeed, 4001); // 4000.5 rounds up
    s.entries[2].speed = 4000.2f;
    computeSeriesFigures(s, UnitSelection{});
    EXPECT_EQ(s.meanSpeed, 4000);

    // Two cells at one position: the sums of the used entries are divided by every gathered cell.
    s.foundCount = 4;
    // The value sum 3 over 4 gives 0.75, and the time sum 63 over 4 gives 15.75.
    computeSeriesFigures(s, UnitSelection{});
    EXPECT_FLOAT_EQ(s.meanResult, 0.75f);
    EXPECT_FLOAT_EQ(s.meanTimeUs, 15.75f);
}

TEST(SeriesFigures, ASeriesWithoutGatheredCellsHasZeroFigures)
{
    // A used series with foundCount 0 and stale figures. Every figure must come back as zero with
    // no class, rather than being divided by zero.
    SeriesRecord s;
    s.used = 1;
    s.meanResult = 5.0f;
    s.classIndex = 3;
    computeSeriesFigures(s, UnitSelection{});
    EXPECT_EQ(s.meanResult, 0.0f);
    EXPECT_EQ(s.meanTimeUs, 0.0f);
    EXPECT_EQ(s.meanSpeed, 0);
    EXPECT_EQ(s.classIndex, kNoClassIndex);
}

TEST(StrengthClass, AMeanAtAThresholdReachesItsClass)
{
    // Thresholds run from the highest class down. A mean exactly at threshold i reaches class i,
    // and the next float below it drops to class i + 1.
    for (std::size_t i = 0; i < kClassThresholdsKgCm2.size(); ++i) {
        const float t = kClassThresholdsKgCm2[i];
        EXPECT_EQ(strengthClassIndex(t), i);
        EXPECT_EQ(strengthClassIndex(std::nextafter(t, 0.0f)), i + 1);
    }
    EXPECT_EQ(strengthClassIndex(5000.0), 0);
    EXPECT_EQ(strengthClassIndex(0.0), kNoClassIndex);

    // The selector in kg/cm2 compares the mean as it stands.
    SeriesRecord s = seriesOf({327.42f}, kQuantityStrength, 2);
    // Selector index 2 is kg/cm2, so 327.42 is compared unconverted and lands in class 11.
    UnitSelection kg;
    kg.index[kQuantityStrength] = 2;
    computeSeriesFigures(s, kg);
    EXPECT_EQ(s.classIndex, 11);
    EXPECT_EQ(strengthClassName(s.classIndex), QStringLiteral("B25"));

    // Only strength series get a class; the other quantities keep kNoClassIndex even with a mean
    // of 500.
    for (std::uint8_t q : {kQuantityDensity, kQuantityElasticModulus, kQuantitySoundIndex, kQuantitySpeed}) {
        SeriesRecord other = seriesOf({500, 500}, q);
        computeSeriesFigures(other, UnitSelection{});
        EXPECT_EQ(other.classIndex, kNoClassIndex) << int(q);
    }
}

TEST(Round1, RoundsHalfUpToOneDecimal)
{
    EXPECT_DOUBLE_EQ(round1(16.6666), 16.7);
    EXPECT_DOUBLE_EQ(round1(8.2474), 8.2);
    EXPECT_DOUBLE_EQ(round1(0.26), 0.3);
    EXPECT_DOUBLE_EQ(round1(0.0499), 0.0);
    EXPECT_DOUBLE_EQ(round1(300.0), 300.0);
}

TEST(UnitConversion, FactorsThroughTheBaseUnit)
{
    struct Case {
        std::uint8_t quantity, from, to;
        float value, expected;
    };
    const Case cases[] = {
        {kQuantityStrength, 0, 2, 10.0f, 101.97162f},
        {kQuantityStrength, 2, 0, 100.0f, 9.80665f},
        {kQuantityStrength, 0, 1, 12.5f, 12.5f},
        {kQuantityDensity, 0, 1, 2400.0f, 2.4f},
        {kQuantityDensity, 2, 0, 2.4f, 2400.0f},
        {kQuantityDensity, 1, 2, 2.4f, 2.4f},
        {kQuantityElasticModulus, 0, 1, 30.0f, 30000.0f},
        {kQuantityElasticModulus, 0, 2, 30.0f, 305914.86f},
        {kQuantityElasticModulus, 2, 1, 305914.86f, 30000.0f},
    };
    // Strength unit 0 to 2 multiplies by 10.197162, and density unit 0 to 1 divides by 1000.
    // Elastic modulus 2 to 1 undoes 0 to 2 and then applies 0 to 1, so 305914.86 returns to 30000.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(convertValue(c.value, c.quantity, c.from, c.to), c.expected)
            << int(c.quantity) << ' ' << int(c.from) << "->" << int(c.to);
}

TEST(UnitConversion, RoundTripsKeepValuesAndClass)
{
    // Moving to unit 2 converts every entry, records unitIndex 2 and turns the mean 32.33 into
    // about 329.7. The class stays 11 because it does not depend on the display unit. Going back
    // to unit 0 must restore the entries 30 and 35.
    SeriesRecord s = seriesOf({30, 32, 35});
    UnitSelection units;
    recomputeSeriesStatistics(std::span(&s, 1), units);
    units.index[kQuantityStrength] = 2;
    recomputeSeriesStatistics(std::span(&s, 1), units);
    EXPECT_EQ(s.unitIndex, 2);
    EXPECT_NEAR(s.meanResult, 329.7f, 0.05f);
    EXPECT_EQ(s.classIndex, 11);
    units.index[kQuantityStrength] = 0;
    recomputeSeriesStatistics(std::span(&s, 1), units);
    EXPECT_FLOAT_EQ(s.entries[0].value, 30.0f);
    EXPECT_FLOAT_EQ(s.entries[2].value, 35.0f);
    EXPECT_EQ(s.classIndex, 11);

    // Sound index, speed and crack depth series are never converted.
    SeriesRecord sound = seriesOf({40}, kQuantitySoundIndex, 1);
    SeriesRecord crack = seriesOf({40}, kQuantityStrength, 0);
    crack.workMode = kWorkModeCrackDepth;
    recomputeSeriesStatistics(std::span(&sound, 1), units);
    // Every selector in this UnitSelection is 2, yet the crack series keeps unitIndex 0.
    recomputeSeriesStatistics(std::span(&crack, 1), UnitSelection{{2, 2, 2}});
    EXPECT_EQ(sound.entries[0].value, 40.0f);
    EXPECT_EQ(crack.entries[0].value, 40.0f);
    EXPECT_EQ(crack.unitIndex, 0);
}

TEST(UnitConversion, TheStoreConvertsFreshSeriesIntoTheSelectedUnit)
{
    // selectUnit refuses density unit 3 and sound index unit 0. A density series imported at 2400
    // in unit 0 then arrives as 2.4 in unit 1. Units 1 and 2 share a factor, so selecting unit 2
    // keeps 2.4.
    ProjectStore store;
    ProjectView view(store);
    ASSERT_TRUE(view.selectUnit(kQuantityDensity, 1));
    EXPECT_FALSE(view.selectUnit(kQuantityDensity, 3));
    EXPECT_FALSE(view.selectUnit(kQuantitySoundIndex, 0));
    importCellFields(store, {{.key = 1, .quantity = kQuantityDensity, .unit = 0, .value = 2400}});
    EXPECT_FLOAT_EQ(store.series()[0].meanResult, 2.4f);
    EXPECT_EQ(store.series()[0].unitIndex, 1);
    ASSERT_TRUE(view.selectUnit(kQuantityDensity, 2));
    EXPECT_FLOAT_EQ(store.series()[0].meanResult, 2.4f);
    ASSERT_TRUE(view.selectUnit(kQuantityDensity, 0));
    EXPECT_FLOAT_EQ(store.series()[0].meanResult, 2400.0f);
}

TEST(CrackDepth, BothMethodsAndTheirZeroCases)
{
    struct Case {
        std::uint8_t method;
        float t1, t2;
        float depth;
    };
    // Method 0 turns times 50 and 40 over base 100 into 37.5. Equal times, a shorter first time or
    // a zero second time give 0. Method 1 gives 118.3216 for 40 and 60, and method 7 gives the
    // same.
    const Case cases[] = {
        {0, 50, 40, 37.5f},      {0, 40, 40, 0.0f}, {0, 30, 40, 0.0f},
        {0, 50, 0, 0.0f},        {0, 1, -40, 0.0f}, // a negative root reads 0
        {1, 40, 60, 118.32160f}, {1, 20, 60, 0.0f}, {1, 60, 40, 0.0f},
        {1, 40, 40, 0.0f},       {1, 50, 0, 0.0f},  {7, 40, 60, 118.32160f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(crackDepthMm(c.method, c.t1, c.t2, 100), c.depth, 1e-3)
            << int(c.method) << ' ' << c.t1 << ' ' << c.t2;

    // Only position 1 measured: position 2 reads time 0, whatever its used flag.
    for (std::uint8_t method : {0, 1}) {
        // Once the unused second entry holds 40, method 0 repeats the table's 37.5. Method 1 gives
        // 0 because its second time is shorter than its first.
        SeriesRecord s = seriesOf({0});
        s.workMode = kWorkModeCrackDepth;
        s.crackMethod = method;
        s.baseMm = 100;
        s.entries[0].timeUs = 50;
        computeSeriesFigures(s, UnitSelection{});
        EXPECT_EQ(s.crackDepthMm, 0.0f);
        s.entries[1].timeUs = 40; // an unused entry's time still counts
        computeSeriesFigures(s, UnitSelection{});
        EXPECT_FLOAT_EQ(s.crackDepthMm, method == 0 ? 37.5f : 0.0f);
    }
}

TEST(CoefficientLabels, ScientificAndFixedFormsAndTheirMissingForms)
{
    SeriesRecord s;
    // Coefficients 0–3 feed strength's A0–A3 in scientific form with four decimals, and 4–6 feed
    // density's B0–B2. Coefficients 7 and 8 feed the elastic modulus pair in fixed form with two
    // decimals, so 0.256 shows 0,26. Coefficient 9 feeds K.
    s.coefficients = {12.3456f, -27.3f, 0.0f, 1e-5f, 2400.0f, 1.0f, 2.0f, 1.5f, 0.256f, 7.0f};
    EXPECT_EQ(coefficientLabelTexts(ResultTab::Strength, &s, Language::Russian, kPoint),
              (QStringList{"A0 = 1.2346E+01", "A1 = -2.7300E+01", "A2 = 0.0000E+00", "A3 = 1.0000E-05"}));
    EXPECT_EQ(coefficientLabelTexts(ResultTab::Density, &s, Language::English, kComma),
              (QStringList{"B0 = 2,4000E+03", "B1 = 1,0000E+00", "B2 = 2,0000E+00"}));
    EXPECT_EQ(coefficientLabelTexts(ResultTab::ElasticModulus, &s, Language::Russian, kComma),
              (QStringList{QStringLiteral("Гамма = 1,50"), QStringLiteral("Пси = 0,26")}));
    EXPECT_EQ(coefficientLabelTexts(ResultTab::SoundIndex, &s, Language::English, kPoint), (QStringList{"K = 7.00"}));
    EXPECT_TRUE(coefficientLabelTexts(ResultTab::Speed, &s, Language::English, kPoint).isEmpty());
    EXPECT_TRUE(coefficientLabelTexts(ResultTab::CrackDepth, &s, Language::English, kPoint).isEmpty());

    // Without a series every name still shows, in the chosen language, with --- in place of its
    // value.
    EXPECT_EQ(coefficientLabelTexts(ResultTab::ElasticModulus, nullptr, Language::Russian, kPoint),
              (QStringList{QStringLiteral("Гамма = ---"), QStringLiteral("Пси = ---")}));
    EXPECT_EQ(coefficientLabelTexts(ResultTab::ElasticModulus, nullptr, Language::English, kPoint),
              (QStringList{"Gamma = ---", "Phi = ---"}));

    // Through the store: the series of the row, "---" on a tab without series.
    ProjectStore store;
    // Row 1 has only a strength series, so its density label falls back to ---.
    importCellFields(store, {{.key = 1, .more = [](RecordWriter& w) { w.setCoefficient(0, 12.3456f); }}});
    EXPECT_EQ(coefficientLabelTexts(store, ResultTab::Strength, 1, Language::English, kPoint).front(),
              QStringLiteral("A0 = 1.2346E+01"));
    EXPECT_EQ(coefficientLabelTexts(store, ResultTab::Density, 1, Language::English, kPoint).front(),
              QStringLiteral("B0 = ---"));
}

TEST(GainLabel, ShowsTheGainOfTheMeasurementOnShow)
{
    EXPECT_EQ(gainLabelText(30, Language::Russian), QStringLiteral("Усиление: 30 дБ"));
    EXPECT_EQ(gainLabelText(std::nullopt, Language::Russian), QStringLiteral("Усиление: --- дБ"));
    EXPECT_EQ(gainLabelText(std::nullopt, Language::English), QStringLiteral("Gain: --- dB"));

    ProjectStore store;
    ProjectView view(store);
    // A gain shows only for the measurement picked by selectSignal on that tab. Before the pick,
    // and on the Speed tab where nothing is picked, the label reads ---.
    importCellFields(store, {{.key = 1, .more = [](RecordWriter& w) { w.setGainCode(5); }}});
    EXPECT_EQ(gainLabelText(view, ResultTab::Strength, Language::Russian), QStringLiteral("Усиление: --- дБ"));
    ASSERT_TRUE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(gainLabelText(view, ResultTab::Strength, Language::Russian), QStringLiteral("Усиление: 30 дБ"));
    EXPECT_EQ(gainLabelText(view, ResultTab::Speed, Language::English), QStringLiteral("Gain: --- dB"));
}
