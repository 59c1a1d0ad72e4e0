/*
 * Tests the value rules of the material editor: rounding to five significant digits, which page,
 * row and column a typed text may change and within what range, the name cells of the user
 * materials, and the keys each column accepts while typing. Rows are material numbers 1 to 30.
 * Column 1 is the Russian name and column 2 the English one, and the higher columns hold
 * coefficients of the page.
 */
#include "core/common/Format.h"
#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialRules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace ultrik2;

TEST(RoundToFiveDigits, Table)
{
    struct Case {
        double in;
        float out;
    };
    // Cases: 12.34567 keeps 12.346; -0.0 comes out as +0.0; 99999.7 becomes 100000, one digit
    // longer; 123456789 keeps 12346 and ends in zeros; 1.00004 gives exactly 1; 1.5e-38 tests
    // values just above the smallest normal float.
    const Case cases[] = {
        {12.34567, 12.346f},
        {-27.3, -27.3f},
        {0.0, 0.0f},
        {-0.0, 0.0f},
        {9.99995, 10.0f}, // rounds up to 10: 1.0000 with the exponent one higher
        {-99999.7, -100000.0f},
        {0.000123456, 0.00012346f},
        {123456789.0, 123460000.0f},
        {-1.99e-05, -1.99e-05f},
        {3.2e-09, 3.2e-09f},
        {1.00004, 1.0f},
        {7.77777e29, 7.7778e29f},
        {1.5e-38, 1.5e-38f},
    };
    // Bits are compared because -0.0 == 0.0 would hide a wrong sign.
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(roundToFiveDigits(c.in)), std::bit_cast<std::uint32_t>(c.out))
            << c.in << " gave " << roundToFiveDigits(c.in);

    // Not finite: returned, not looped over.
    EXPECT_EQ(roundToFiveDigits(std::numeric_limits<double>::infinity()), std::numeric_limits<float>::infinity());
    // NaN compares unequal to itself, so isnan is the only check.
    EXPECT_TRUE(std::isnan(roundToFiveDigits(std::numeric_limits<double>::quiet_NaN())));
}

TEST(MaterialCellEdit, StoresWhatTheRulesAllowAndDropsTheRest)
{
    using P = MaterialPage;
    struct Case {
        P page;
        int row;
        int column;
        const char* text;
        Coefficient target;
        bool stored;
        float value; // when stored
    };
    // Strength columns 3 to 6 map to A0 to A3, and Density columns 4 and 5 to B1 and B2; these
    // values are rounded to five digits, so 1.234567e3 gives 1234.6. A comma works as the decimal
    // separator and E in either case. ElasticModulus column 3 is Gamma, taking 0 up to 9.99, and
    // column 4 is Phi, taking 0 or more and kept as typed. SoundIndex column 3 is K, from 1 to
    // 1.2. Strength rows 6 and 10, column 7, Density column 6, rows 0 and 31 and the Description
    // page take nothing.
    const Case cases[] = {
        {P::Strength, 1, 3, "12.34567", Coefficient::A0, true, 12.346f},
        {P::Strength, 2, 6, "-4,05E-5", Coefficient::A3, true, -4.05e-5f},
        {P::Density, 1, 4, "0,0001234", Coefficient::B1, true, 0.0001234f},
        {P::Density, 30, 5, "+1.234567e3", Coefficient::B2, true, 1234.6f},
        {P::Strength, 11, 3, "9.9998e30", Coefficient::A0, true, 9.9998e30f},
        {P::Strength, 1, 3, "9.9999e30", Coefficient::A0, false, 0}, // bound is exclusive
        {P::Strength, 1, 3, "-9.9999e30", Coefficient::A0, false, 0},
        {P::Strength, 1, 3, "1e31", Coefficient::A0, false, 0},
        {P::Strength, 1, 3, "1.2.3", Coefficient::A0, false, 0},
        {P::Strength, 1, 3, "", Coefficient::A0, false, 0},
        {P::Strength, 1, 3, "-", Coefficient::A0, false, 0},
        {P::Strength, 1, 3, "e5", Coefficient::A0, false, 0},
        {P::ElasticModulus, 1, 3, "10", Coefficient::Gamma, false, 0},
        {P::ElasticModulus, 1, 3, "9.99", Coefficient::Gamma, true, 9.99f},
        {P::ElasticModulus, 3, 4, "0", Coefficient::Phi, true, 0.0f},
        {P::ElasticModulus, 3, 4, "-0.01", Coefficient::Phi, false, 0},
        {P::ElasticModulus, 3, 4, "1,23456", Coefficient::Phi, true, 1.23456f}, // stored as typed
        {P::SoundIndex, 1, 3, "1.25", Coefficient::K, false, 0},
        {P::SoundIndex, 1, 3, "1.2", Coefficient::K, true, 1.2f},
        {P::SoundIndex, 1, 3, "1", Coefficient::K, true, 1.0f},
        {P::SoundIndex, 1, 3, "0.99", Coefficient::K, false, 0},
        // Cells that take no edit at all.
        {P::Strength, 6, 3, "5", Coefficient::A0, false, 0},
        {P::Strength, 10, 6, "5", Coefficient::A3, false, 0},
        {P::Strength, 1, 7, "5", Coefficient::A0, false, 0},
        {P::Density, 1, 6, "5", Coefficient::B0, false, 0},
        {P::SoundIndex, 1, 4, "1.1", Coefficient::K, false, 0},
        {P::Strength, 0, 3, "5", Coefficient::A0, false, 0},
        {P::Strength, 31, 3, "5", Coefficient::A0, false, 0},
        {P::Description, 1, 3, "5", Coefficient::A0, false, 0},
    };
    for (const Case& c : cases) {
        MaterialTable t;
        // Each case starts from fresh defaults, so a value stored by one case cannot affect the
        // next.
        loadMaterialDefaults(t);
        const MaterialTable before = t;
        const bool stored = applyCellEdit(t, c.page, c.row, c.column, QString::fromLatin1(c.text));
        // SCOPED_TRACE attaches the case to every failure below it.
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " row " << c.row << " column " << c.column
                                        << " text '" << c.text << "'");
        EXPECT_EQ(stored, c.stored);
        if (c.stored) {
            // Rows are 1-based, entries 0-based.
            const std::size_t row = std::size_t(c.row - 1);
            EXPECT_EQ(t.entries[row].coefficients[index(c.target)], c.value);
            // Putting the old value back lets one whole-table comparison show that nothing besides
            // the target changed.
            t.entries[row].coefficients[index(c.target)] = before.entries[row].coefficients[index(c.target)];
        }
        // Nothing but the target changed (everything unchanged when dropped).
        EXPECT_TRUE(t.entries == before.entries);
    }
}

TEST(MaterialCellEdit, ShowsTheStoredStrengthValueWithFiveDigits)
{
    MaterialTable t;
    loadMaterialDefaults(t);
    ASSERT_TRUE(applyCellEdit(t, MaterialPage::Strength, 1, 3, u"12.34567"));
    // The stored 12.346 is shown in scientific form with five significant digits and the chosen
    // separator.
    EXPECT_EQ(formatScientific(t.entries[0].coefficients[0], QLatin1Char('.')), "1.2346E+01");
}

TEST(MaterialCellEdit, NamesOnlyOnUserRowsCutTo22)
{
    MaterialTable t;
    loadMaterialDefaults(t);
    const QString typed = QString::fromUtf8("Бетон на заказ номер 12345"); // 26 characters

    // Rows 26 to 30 take names on any page, and 26 characters are cut to the first 22.
    EXPECT_TRUE(applyCellEdit(t, MaterialPage::Density, 26, 1, typed));
    EXPECT_EQ(t.entries[25].nameRu, typed.left(22));
    EXPECT_TRUE(applyCellEdit(t, MaterialPage::SoundIndex, 30, 2, u"Custom"));
    EXPECT_EQ(t.entries[29].nameEn, "Custom");
    // An empty name is stored too.
    EXPECT_TRUE(applyCellEdit(t, MaterialPage::Strength, 27, 2, u""));
    EXPECT_TRUE(t.entries[26].nameEn.isEmpty());

    const MaterialTable before = t;
    EXPECT_FALSE(applyCellEdit(t, MaterialPage::Strength, 25, 1, u"x")); // the instrument's names
    // Row 1's English name is a factory name as well.
    EXPECT_FALSE(applyCellEdit(t, MaterialPage::Strength, 1, 2, u"x"));
    EXPECT_FALSE(applyCellEdit(t, MaterialPage::Strength, 26, 0, u"7")); // the number column stores nothing
    // The refused edits left the table as it was.
    EXPECT_TRUE(t.entries == before.entries);

    // Column 0 of a user row counts as editable although applyCellEdit stores nothing there; row
    // 25 has no editable column 0.
    EXPECT_TRUE(isEditableCell(MaterialPage::Strength, 26, 0));
    EXPECT_FALSE(isEditableCell(MaterialPage::Strength, 25, 0));
}

TEST(MaterialKeyRules, EachColumnTakesItsCharactersUpToItsLongestText)
{
    struct Case {
        MaterialPage page;
        int column;
        int length;
        char16_t key;
        bool taken;
    };
    // Backspace, code 8, is taken even at the length limit.
    constexpr char16_t kBackspace = 8;
    // `length` is the current text length, and a key is refused once it reaches the column's
    // maximum: 22 for names, 11 for numbers on Strength and Density, 4 on the other pages. Russian
    // names refuse Latin letters and Ё or ё. English names take Windows-1251 codes 32 to 192,
    // including the euro sign, and nothing without such a code. Number columns take digits, signs,
    // comma, point and E in either case, but no other letters and no spaces.
    const Case cases[] = {
        // Russian name: no Latin letters, no Ё or ё; digits, signs and other Cyrillic letters.
        {MaterialPage::Strength, 1, 0, u'Ж', true},
        {MaterialPage::Strength, 1, 0, u'я', true},
        {MaterialPage::Strength, 1, 0, u'7', true},
        {MaterialPage::Strength, 1, 0, u'-', true},
        {MaterialPage::Strength, 1, 0, u'[', true},
        {MaterialPage::Strength, 1, 0, u'A', false},
        {MaterialPage::Strength, 1, 0, u'z', false},
        {MaterialPage::Strength, 1, 0, u'Ё', false},
        {MaterialPage::Strength, 1, 0, u'ё', false},
        {MaterialPage::Strength, 1, 21, u'Ж', true},
        {MaterialPage::Strength, 1, 22, u'Ж', false},
        {MaterialPage::Strength, 1, 22, kBackspace, true},
        // English name: codes 32..192, so Latin letters and the Cyrillic А (192) but not Б (193).
        {MaterialPage::Density, 2, 0, u'q', true},
        {MaterialPage::Density, 2, 0, u'А', true},
        {MaterialPage::Density, 2, 0, u'Б', false},
        {MaterialPage::Density, 2, 22, u'q', false},
        {MaterialPage::Density, 2, 0, u'\u20AC', true},  // the euro sign is 0x88 in Windows-1251
        {MaterialPage::Density, 2, 0, u'\u4E00', false}, // no Windows-1251 code at all
        // Numbers: digits, signs, separators and E; 11 characters on strength and density, 4 else.
        {MaterialPage::Strength, 3, 0, u'5', true},
        {MaterialPage::Strength, 3, 0, u',', true},
        {MaterialPage::Strength, 3, 0, u'e', true},
        {MaterialPage::Strength, 3, 0, u'E', true},
        {MaterialPage::Strength, 3, 0, u'+', true},
        {MaterialPage::Strength, 3, 0, u'x', false},
        {MaterialPage::Strength, 3, 0, u' ', false},
        {MaterialPage::Density, 4, 10, u'1', true},
        {MaterialPage::Density, 4, 11, u'1', false},
        {MaterialPage::ElasticModulus, 3, 3, u'9', true},
        {MaterialPage::ElasticModulus, 4, 4, u'9', false},
        {MaterialPage::SoundIndex, 3, 4, u'1', false},
        {MaterialPage::SoundIndex, 3, 4, kBackspace, true},
    };
    // std::hex prints the key's code point in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(acceptsKey(c.page, c.column, c.length, QChar(c.key)), c.taken)
            << "page " << int(c.page) << " column " << c.column << " length " << c.length << " key U+" << std::hex
            << unsigned(c.key);
}
