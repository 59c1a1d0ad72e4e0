/*
 * Checks the texts shown in the results tables: the column captions of each tab in both languages,
 * one series formatted as a row, the per-position measurement texts of a series, a whole table
 * built from a project store, and the log line written after a deletion. Each row comes from the
 * SeriesRecord that sampleSeries builds, changed field by field in each test. It is formatted with
 * a row number, a tab, a language, a unit selection and the decimal separator character. The
 * expected strings fix the column order, the number of decimals and the placeholders used for
 * missing values.
 */
#include "core/project/ProjectStore.h"
#include "core/results/TableTexts.h"

#include "QtPrinters.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

using namespace ultrik2;
using test::importCellFields;

namespace {

// These are the decimal separators passed to the formatters, and the separator replaces the point
// in every number of a row: with kComma, 37.456 becomes "37,46".
const QChar kPoint = QLatin1Char('.');
const QChar kComma = QLatin1Char(',');

// Builds one series with every field that the row texts read. Its date and time fields come out as
// "05.03.23" and "09:07:45", with the padding added by the formatter. Its classIndex 11 is shown
// as "B25".
SeriesRecord sampleSeries()
{
    SeriesRecord s;
    s.used = 1;
    s.day = 5;
    s.month = 3;
    s.year = 23;
    s.hour = 9;
    s.minute = 7;
    s.second = 45;
    s.measurementNumber = 812;
    s.materialName = {QStringLiteral("Бетон тяжелый"), QStringLiteral("Heavy concrete")};
    s.baseMm = 150;
    s.seriesSize = 3;
    // foundCount equals seriesSize and both are at least 2, so the W and H cells of the sample row
    // are filled.
    s.foundCount = 3;
    // Under the default units, the mean time 37.456 is shown with two decimals (37.46) and the
    // result 32.36 with one decimal (32.4).
    s.meanTimeUs = 37.456f;
    s.meanSpeed = 4005;
    s.meanResult = 32.36f;
    s.classIndex = 11;
    s.maxDeviationPct = 8.2f;
    s.spreadPct = 16.7f;
    return s;
}

// Fills index[0] with the strength unit choice, index[1] with the density choice and index[2] with
// the elastic choice, which is the order the decimal cases below depend on.
UnitSelection unitsOf(int strength, int density, int elastic)
{
    UnitSelection u;
    u.index = {std::uint8_t(strength), std::uint8_t(density), std::uint8_t(elastic)};
    return u;
}

} // namespace

TEST(ResultHeaders, ColumnsOfEveryTabInBothLanguages)
{
    // Strength has 13 columns because it has the class column; Speed has 11 because it has no
    // result column; CrackDepth has 9. The three counts of 12 belong to the remaining tabs, and
    // tabIndex picks the right entry for each.
    const int counts[] = {13, 12, 12, 12, 11, 9};
    for (ResultTab tab : kResultTabs) {
        EXPECT_EQ(resultColumnCount(tab), counts[tabIndex(tab)]);
        EXPECT_EQ(resultHeaderTexts(tab, Language::Russian).size(), counts[tabIndex(tab)]);
    }
    EXPECT_EQ(resultHeaderTexts(ResultTab::Strength, Language::Russian),
              (QStringList{"№", "Дата", "Время", "Номер", "Материал", "Т, мкс", "V, м/с", "R", "Класс", "W, %", "H, %",
                           "База измерения, мм", "Режим работы"}));
    EXPECT_EQ(resultHeaderTexts(ResultTab::Density, Language::English),
              (QStringList{"#", "Date", "Time", "Number", "Material", "T, uS", "V, m/s", "Ro", "W, %", "H, %",
                           "Measurement base, mm", "Operate mode"}));
    // Column 7 is the result column, so its caption is the only difference between the
    // elastic-modulus and sound-index headers.
    EXPECT_EQ(resultHeaderText(ResultTab::ElasticModulus, 7, Language::English), QStringLiteral("E"));
    EXPECT_EQ(resultHeaderText(ResultTab::SoundIndex, 7, Language::English), QStringLiteral("C"));
    EXPECT_EQ(resultHeaderTexts(ResultTab::Speed, Language::Russian),
              (QStringList{"№", "Дата", "Время", "Номер", "Материал", "Т, мкс", "V, м/с", "W, %", "H, %",
                           "База измерения, мм", "Режим работы"}));
    EXPECT_EQ(resultHeaderTexts(ResultTab::CrackDepth, Language::English),
              (QStringList{"#", "Date", "Time", "Number", "Material", "Crack depth, mm", "Measurement base, mm",
                           "Method", "Sensor"}));
    // CrackDepth has columns 0 to 8, so index 9 is past the end and gives an empty string rather
    // than failing.
    EXPECT_EQ(resultHeaderText(ResultTab::CrackDepth, 9, Language::English), QString());
}

TEST(ResultRows, StrengthRowInBothLanguages)
{
    const SeriesRecord s = sampleSeries();
    // The row number 4 is printed as given. The workMode field is left unset and reads as the
    // surface mode in the last column.
    EXPECT_EQ(resultRowTexts(s, 4, ResultTab::Strength, Language::Russian, UnitSelection{}, kComma),
              (QStringList{"4", "05.03.23", "09:07:45", "812", "Бетон тяжелый", "37,46", "4005", "32,4", "B25", "8,2",
                           "16,7", "150", "Поверхностное"}));
    SeriesRecord through = s;
    through.workMode = kWorkModeThrough;
    through.classIndex = kNoClassIndex;
    EXPECT_EQ(resultRowTexts(through, 1, ResultTab::Strength, Language::English, unitsOf(2, 0, 0), kPoint),
              (QStringList{"1", "05.03.23", "09:07:45", "812", "Heavy concrete", "37.46", "4005", "32", "???", "8.2",
                           "16.7", "150", "Through"}));
}

TEST(ResultRows, SpreadCellsStayEmptyBelowTwoMeasurements)
{
    struct Case {
        std::uint8_t size;
        std::uint16_t found;
        bool shown;
    };
    // W and H are shown only when seriesSize and foundCount are both at least 2. The cases {3,1},
    // {1,3} and {0,2} stay empty, and {2,2} is the smallest case that shows them.
    const Case cases[] = {{3, 3, true}, {1, 1, false}, {3, 1, false}, {1, 3, false}, {0, 2, false}, {2, 2, true}};
    for (const Case& c : cases) {
        SeriesRecord s = sampleSeries();
        s.seriesSize = c.size;
        s.foundCount = c.found;
        for (ResultTab tab : {ResultTab::Strength, ResultTab::Density, ResultTab::Speed}) {
            const QStringList row = resultRowTexts(s, 1, tab, Language::Russian, UnitSelection{}, kPoint);
            // W follows the result columns: it is column 9 on Strength (after the class column), 8
            // on Density and 7 on Speed, which has no result column. H is the next column, w + 1.
            const int w = tab == ResultTab::Strength ? 9 : tab == ResultTab::Speed ? 7 : 8;
            EXPECT_EQ(row[w].isEmpty(), !c.shown) << int(c.size) << ' ' << c.found;
            EXPECT_EQ(row[w + 1].isEmpty(), !c.shown) << int(c.size) << ' ' << c.found;
        }
    }
}

TEST(ResultRows, ResultDecimalsFollowTheSelectedUnit)
{
    struct Case {
        ResultTab tab;
        UnitSelection units;
        int column;
        const char* text;
    };
    // With a result of 1234.5625, strength shows one decimal under units 0 and 1 and none under
    // unit 2. Density shows none under unit 0 and two under units 1 and 2. Elastic shows one
    // decimal under unit 1 and none under unit 2. SoundIndex is rounded to a whole number. On the
    // Speed tab, column 6 shows this rounded result, not meanSpeed 4005.
    const Case cases[] = {
        {ResultTab::Strength, unitsOf(0, 0, 0), 7, "1234.6"},
        {ResultTab::Strength, unitsOf(1, 0, 0), 7, "1234.6"},
        {ResultTab::Strength, unitsOf(2, 0, 0), 7, "1235"},
        {ResultTab::Density, unitsOf(0, 0, 0), 7, "1235"},
        {ResultTab::Density, unitsOf(0, 1, 0), 7, "1234.56"},
        {ResultTab::Density, unitsOf(0, 2, 0), 7, "1234.56"},
        {ResultTab::ElasticModulus, unitsOf(0, 0, 1), 7, "1234.6"},
        {ResultTab::ElasticModulus, unitsOf(0, 0, 2), 7, "1235"},
        {ResultTab::SoundIndex, unitsOf(2, 2, 2), 7, "1235"},
        {ResultTab::Speed, unitsOf(2, 2, 2), 6, "1235"},
    };
    SeriesRecord s = sampleSeries();
    // 1234.5625 is exact in a float, so each rounding is plain to see: one decimal gives 1234.6,
    // two give 1234.56 and none gives 1235.
    s.meanResult = 1234.5625f;
    for (const Case& c : cases)
        EXPECT_EQ(resultRowTexts(s, 1, c.tab, Language::English, c.units, kPoint)[c.column],
                  QString::fromLatin1(c.text))
            << int(c.tab) << ' ' << int(c.units.index[0]) << int(c.units.index[1]) << int(c.units.index[2]);
}

TEST(ResultRows, CrackDepthRow)
{
    SeriesRecord s = sampleSeries();
    s.workMode = kWorkModeCrackDepth;
    s.crackDepthMm = 118.3216f;
    s.sensorType = 1;
    s.crackMethod = 0;
    // The crack depth 118.3216 is shown with one decimal. sensorType and crackMethod change
    // together between the two rows, so the row checks only the last two columns as a pair.
    EXPECT_EQ(resultRowTexts(s, 2, ResultTab::CrackDepth, Language::Russian, UnitSelection{}, kComma),
              (QStringList{"2", "05.03.23", "09:07:45", "812", "Бетон тяжелый", "118,3", "150", "Русский",
                           "Сквозной"}));
    s.sensorType = 0;
    s.crackMethod = 3;
    const QStringList en = resultRowTexts(s, 2, ResultTab::CrackDepth, Language::English, UnitSelection{}, kPoint);
    // mid(7) keeps just the Method and Sensor columns of the English row.
    EXPECT_EQ(en.mid(7), (QStringList{"English", "Surface"}));
}

TEST(ResultTable, RowsInKeyOrderAndOnlyTheHeaderWithoutSeries)
{
    ProjectStore store;
    // The cells are imported as key 20 and then key 10, and the table lists them by key. Row 1 is
    // therefore the key-10 cell, whose value 30 reads "30.0" in the result column, and row 2 is
    // the key-20 cell.
    importCellFields(store, {{.key = 20, .value = 10}, {.key = 10, .value = 30}});
    const QList<QStringList> table = resultTableTexts(store, ResultTab::Strength, Language::English, kPoint);
    // The table has one header row plus one row per series, so a size of 3 means both imported
    // cells became Strength series.
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0][0], QStringLiteral("#"));
    EXPECT_EQ(table[1][0], QStringLiteral("1"));
    EXPECT_EQ(table[1][7], QStringLiteral("30.0"));
    EXPECT_EQ(table[2][7], QStringLiteral("10.0"));
    // The imported series belong only to the Strength tab, so the Density table holds just its
    // header.
    EXPECT_EQ(resultTableTexts(store, ResultTab::Density, Language::English, kPoint).size(), 1);

    store.resetStore(); // New: no lists, no data rows
    EXPECT_EQ(resultTableTexts(store, ResultTab::Strength, Language::English, kPoint).size(), 1);
}

TEST(SeriesDataTexts, MeasurementsWithMissingPositionsAndDeviation)
{
    SeriesRecord s = sampleSeries();
    s.meanResult = 20.0f;
    s.entries[0] = {1, 0, 25.0f, 40.125f, 3999.5f};
    s.entries[2] = {1, 2, 15.0f, 41.0f, 4100.0f};
    s.entries[1].timeUs = 7.0f; // not used: must not show
    // A count of 3 fills positions 1 to 3. t.at takes the field first and then the 1-based
    // position, and field 0 is the position number.
    const SeriesTexts t = prepareSeriesTexts(s, 3, ResultTab::Strength, UnitSelection{}, kComma);
    // Collects the first `fields` texts of one position, in field order.
    const auto position = [&](int p, int fields) {
        QStringList out;
        for (int f = 0; f < fields; ++f)
            out.append(t.at(f, p));
        return out;
    };
    // The time 40.125 rounds to 40,13 and the speed 3999.5 to 4000. The result 25 is shown with
    // one decimal, and the deviation (25 − 20) / 20 = 25 % with two.
    EXPECT_EQ(position(1, 5), (QStringList{"1", "40,13", "4000", "25,0", "25,00"}));
    // An unused entry keeps its position number, and every other field shows dashes.
    EXPECT_EQ(position(2, 5), (QStringList{"2", "---", "---", "---", "---"}));
    // A result of 15 against the mean of 20 gives (15 − 20) / 20 = −25 %.
    EXPECT_EQ(position(3, 5), (QStringList{"3", "41,00", "4100", "15,0", "-25,00"}));
    // Position 4 is beyond the count of 3, so even its number field is empty.
    EXPECT_TRUE(t.at(0, 4).isEmpty());

    const SeriesTexts speed = prepareSeriesTexts(s, 2, ResultTab::Speed, UnitSelection{}, kPoint);
    // On the Speed tab, field 2 is the entry's result, 25, with no decimals. Field 3 is its
    // deviation from meanResult.
    EXPECT_EQ((QStringList{speed.at(0, 1), speed.at(1, 1), speed.at(2, 1), speed.at(3, 1)}),
              (QStringList{"1", "40.13", "25", "25.00"}));
    // Position 2 lies within the count of 2 but is unused, so its deviation shows dashes.
    EXPECT_EQ(speed.at(3, 2), QStringLiteral("---"));

    // Crack depth writes every position's time, empty or not.
    const SeriesTexts crack = prepareSeriesTexts(s, 3, ResultTab::CrackDepth, UnitSelection{}, kPoint);
    // Field 1 on the CrackDepth tab is the time with two decimals. The unused entries[1] still
    // shows its 7 as 7.00.
    EXPECT_EQ(crack.at(1, 2), QStringLiteral("7.00"));
    // CrackDepth has only two fields, 0 and 1, so field 2 is empty.
    EXPECT_TRUE(crack.at(2, 1).isEmpty());

    // A zero mean gives zero deviations.
    s.meanResult = 0.0f;
    // Field 4 is the Density deviation. At position 1 it reads 0.00 even though that entry's
    // result is 25.
    EXPECT_EQ(prepareSeriesTexts(s, 1, ResultTab::Density, UnitSelection{}, kPoint).at(4, 1), QStringLiteral("0.00"));
    EXPECT_EQ(seriesDataHeaderTexts(ResultTab::Density, Language::English),
              (QStringList{"#", "T, uS", "V, m/s", "Ro", "Delta Ro, %"}));
    EXPECT_EQ(seriesDataFieldCount(ResultTab::Speed), 4);
    EXPECT_EQ(seriesDataFieldCount(ResultTab::CrackDepth), 2);
}

TEST(DeletionLog, NamesTheTabAndTheRowCount)
{
    // The log line joins three parts: the deletion prefix, the tab name between doubled
    // apostrophes, and the row count after a colon.
    EXPECT_EQ(resultsDeletedLogText(ResultTab::Strength, 3, Language::Russian),
              QStringLiteral("Результат(ы) удалены из проекта (вкладка ''Прочность''): 3"));
    EXPECT_EQ(resultsDeletedLogText(ResultTab::CrackDepth, 1, Language::English),
              QStringLiteral("Result(s) deleted from the project (tab ''Crack depth''): 1"));
}
