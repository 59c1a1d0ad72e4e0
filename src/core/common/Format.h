#pragma once
// Texts of numbers, dates, times and instrument serial numbers as the user sees them.
//
// Numbers are rounded to the nearest from their exact binary value; an exact half rounds away
// from zero (2.5 -> "3", 0.125 -> "0.13"). A result that reads as zero carries no minus sign.
// Values that are not numbers read "NAN", infinities "INF" and "-INF", so a broken value is
// visible and never mistaken for the missing-value mark "---".

#include <QChar>
#include <QString>

#include <cstdint>

namespace ultrik2 {

// Serial number as shown after " №" and used for the per-instrument folders:
// 5 -> "005", 10 -> "0010", 100 -> "0100", 2055 -> "A007".
QString formatDeviceNumber(std::uint16_t serial);

// Fixed point with exactly `decimals` digits after the separator (no separator for 0), no
// thousands separator. More than 9 digits before the point switch to formatScientific.
QString formatFixed(double value, int decimals, QChar decimalSeparator);

// Five significant digits: "1.2346E+01", "-2.7300E+01"; the exponent has a sign and at least
// two digits.
QString formatScientific(double value, QChar decimalSeparator);

// "dd.mm.yy"; the year is given as the year minus 2000, as the instrument stores it.
QString formatDate(int day, int month, int yearSince2000);

// "hh:mm:ss".
QString formatTime(int hour, int minute, int second);

// The decimal separator of the user's locale.
QChar systemDecimalSeparator();

} // namespace ultrik2
