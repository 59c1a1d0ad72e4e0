#pragma once
// What an edit of a cell of the materials editor stores: the value rules of each page, the
// rounding of strength and density coefficients, and which cells take edits at all.

#include "core/materials/MaterialTable.h"

#include <QChar>
#include <QStringView>

#include <optional>

namespace ultrik2 {

// Pages of the editor: the description, then one grid per quantity.
enum class MaterialPage : int {
    Description = 0,
    Strength = 1,       // A0..A3 in columns 3..6
    Density = 2,        // B0..B2 in columns 3..5
    ElasticModulus = 3, // Gamma, Phi in columns 3..4
    SoundIndex = 4,     // K in column 3
};

inline constexpr int kFirstCoefficientColumn = 3;
inline constexpr int kUserNameLength = 22;

// Strength and density coefficients must lie strictly inside this bound.
inline constexpr double kCoefficientBound = 9.9999e30;

// Five significant digits, the last one rounded half up, as a 32-bit float.
// Values that are not finite come back unchanged.
float roundToFiveDigits(double value);

// A number typed in a coefficient cell; both "." and "," act as the decimal separator.
std::optional<double> parseCoefficientText(QStringView text);

// The value to store for a number typed on a page's coefficient cell, or nothing when the page's
// rule refuses it: strength and density round to five digits, elastic modulus takes 0..9.99 and
// sound index 1..1.2 as typed.
std::optional<float> applyCoefficientRule(MaterialPage page, double value);

// Whether row (1..30, 0 is the header) and column of the page's grid take an edit: coefficient
// columns on every row except rows 6..10 of the strength page; the number and name columns on
// rows 26..30 only.
bool isEditableCell(MaterialPage page, int row, int column);

// Whether a key typed into an open cell editor of the page's column is taken, the editor holding
// `currentLength` characters. Backspace always is; any other key only below the column's longest
// text (22 for names, 11 for strength and density numbers, 4 for the others) and only from the
// column's characters: no Latin letters and no Ё or ё in the Russian name, Windows-1251 codes
// 32..192 in the English name, digits, signs, separators and the exponent letter in numbers.
bool acceptsKey(MaterialPage page, int column, int currentLength, QChar key);

// Applies the text of a finished edit to the table. Returns whether anything was stored: a
// number that does not parse or breaks its rule, the number column and cells that are not
// editable store nothing. Names are cut to 22 characters.
bool applyCellEdit(MaterialTable& table, MaterialPage page, int row, int column, QStringView text);

} // namespace ultrik2
