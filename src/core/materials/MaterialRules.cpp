/*
 * Decides what an edit of a materials editor cell may store, and which cells and keys the editor
 * takes. coefficientColumns maps each grid page to a run of consecutive coefficient indices, and
 * both isEditableCell and acceptsKey consult it. applyCellEdit runs the finished text through
 * parseCoefficientText and applyCoefficientRule, then writes it into the row's entry. Strength and
 * density values are rounded by roundToFiveDigits, which scales the magnitude into 1..10 before
 * rounding.
 */
#include "core/materials/MaterialRules.h"

#include "core/common/Win1251.h"

#include <QLocale>
#include <QString>

#include <cmath>

namespace ultrik2 {

namespace {

// The coefficient index that column 3 of a page edits, and how many consecutive coefficients the
// page's columns cover.
struct PageColumns {
    Coefficient first;
    int count;
};

// The description page has no grid, so it gets nothing; callers then refuse every cell and every
// key but backspace.
std::optional<PageColumns> coefficientColumns(MaterialPage page)
{
    switch (page) {
    case MaterialPage::Strength: return PageColumns{Coefficient::A0, 4};
    case MaterialPage::Density: return PageColumns{Coefficient::B0, 3};
    case MaterialPage::ElasticModulus: return PageColumns{Coefficient::Gamma, 2};
    case MaterialPage::SoundIndex: return PageColumns{Coefficient::K, 1};
    case MaterialPage::Description: break;
    }
    return std::nullopt;
}

// Materials 6..10 keep the instrument's own strength coefficients.
bool isFixedStrengthRow(int row)
{
    return row >= 6 && row <= 10;
}

double powerOfTen(int e)
{
    return std::pow(10.0, double(e));
}

} // namespace

// Worked example: 123456.7 scales to a = 1.234567 with e = 5, rounds to 1.2346 and comes back as
// 123460.
float roundToFiveDigits(double value)
{
    if (value == 0.0)
        return 0.0f;
    // Scaling infinity never reaches the range 1..10.
    if (!std::isfinite(value))
        return float(value);

    double a = std::fabs(value);
    int e = 0;
    while (a >= 10.0) {
        a /= 10.0;
        ++e;
    }
    while (a < 1.0) {
        a *= 10.0;
        --e;
    }
    // Rounding can carry into the next decade: 9.99996 gives floor(99999.6 + 0.5) / 10000 = 10.0,
    // which the check below turns into a = 1 with e one higher, that is 10.
    a = std::floor(a * 10000.0 + 0.5) / 10000.0;
    if (a >= 10.0) {
        a = 1.0;
        ++e;
    }
    // Dividing by an exact power of ten keeps small results as close as the product would.
    const double magnitude = e >= 0 ? a * powerOfTen(e) : a / powerOfTen(-e);
    return float(std::copysign(magnitude, value));
}

// Only commas are rewritten, and the C locale then parses '.' as the separator, so "1,5" reads as
// 1.5 whatever the system locale is.
std::optional<double> parseCoefficientText(QStringView text)
{
    QString normalized = text.toString();
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalized, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<float> applyCoefficientRule(MaterialPage page, double value)
{
    switch (page) {
    case MaterialPage::Strength:
    case MaterialPage::Density:
        if (value > -kCoefficientBound && value < kCoefficientBound)
            return roundToFiveDigits(value);
        return std::nullopt;
    // Unlike strength and density, these two pages store the value as typed, without rounding.
    case MaterialPage::ElasticModulus:
        if (value >= 0.0 && value <= 9.99)
            return float(value);
        return std::nullopt;
    case MaterialPage::SoundIndex:
        if (value >= 1.0 && value <= 1.2)
            return float(value);
        return std::nullopt;
    case MaterialPage::Description: break;
    }
    return std::nullopt;
}

// Rows are 1-based as in the grid, so the header row 0 and rows past 30 are refused.
bool isEditableCell(MaterialPage page, int row, int column)
{
    const auto columns = coefficientColumns(page);
    if (!columns || row < 1 || row > int(kMaterialCount) || column < 0)
        return false;
    if (column >= kFirstCoefficientColumn)
        return column < kFirstCoefficientColumn + columns->count
               && !(page == MaterialPage::Strength && isFixedStrengthRow(row));
    // Columns 0..2 (number and names) take edits only on rows above kFirstUserMaterial (25), that
    // is rows 26..30.
    return row > int(kFirstUserMaterial);
}

bool acceptsKey(MaterialPage page, int column, int currentLength, QChar key)
{
    constexpr char16_t kBackspace = 8;
    if (key.unicode() == kBackspace)
        return true;
    const auto columns = coefficientColumns(page);
    if (!columns || column < 0)
        return false;
    // Keys are judged by their Windows-1251 code, and a character the code page lacks gives a
    // negative code and is refused.
    const int code = windows1251Byte(key.unicode());
    if (code < 0)
        return false;

    if (column >= kFirstCoefficientColumn) {
        const bool wide = page == MaterialPage::Strength || page == MaterialPage::Density;
        // Strength and density numbers may reach 11 characters and the other pages 4, enough for
        // "9,99" or "1,2".
        if (currentLength >= (wide ? 11 : 4))
            return false;
        return (code >= '0' && code <= '9') || code == '+' || code == ',' || code == '-' || code == '.' || code == 'E'
               || code == 'e';
    }
    if (currentLength >= kUserNameLength)
        return false;
    if (column == 1) {
        constexpr int kCapitalYo = 168;
        constexpr int kSmallYo = 184;
        // These ranges leave out 65..90 and 97..122, the Latin letters; from 123 up every code
        // passes except the two named ones.
        return (code >= 32 && code <= 64) || (code >= 91 && code <= 96)
               || (code >= 123 && code != kCapitalYo && code != kSmallYo);
    }
    return code >= 32 && code <= 192;
}

bool applyCellEdit(MaterialTable& table, MaterialPage page, int row, int column, QStringView text)
{
    if (!isEditableCell(page, row, column))
        return false;
    // isEditableCell has already limited row to 1..30, so the index lies in 0..29.
    MaterialEntry& entry = table.entries[std::size_t(row - 1)];

    if (column >= kFirstCoefficientColumn) {
        const auto number = parseCoefficientText(text);
        if (!number)
            return false;
        const auto stored = applyCoefficientRule(page, *number);
        if (!stored)
            return false;
        // For example, column 4 on the density page gives index(B0) = 4 plus 1, which is 5 (B1).
        // coefficientColumns cannot be empty here because isEditableCell accepted the page.
        const std::size_t i = index(coefficientColumns(page)->first) + std::size_t(column - kFirstCoefficientColumn);
        entry.coefficients[i] = *stored;
        return true;
    }
    if (column == 1 || column == 2) {
        (column == 1 ? entry.nameRu : entry.nameEn) = text.left(kUserNameLength).toString();
        return true;
    }
    return false;
}

} // namespace ultrik2
