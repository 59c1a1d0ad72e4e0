/*
 * Checks the text formatting helpers against fixed tables: device serials with a series letter,
 * fixed-point and scientific numbers with a chosen decimal separator, two-digit dates and times,
 * and the separator taken from the system locale. Each table entry pairs an input with the exact
 * string expected, and a failure prints the input. The number cases pin down three rules: rounding
 * works on the double's exact binary value, exact halves go away from zero, and ten integer digits
 * switch the output to scientific form.
 */
#include "core/common/Format.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace ultrik2;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const QChar kPoint = QLatin1Char('.');

} // namespace

TEST(FormatDeviceNumber, ZeroPrefixAndSeriesLetter)
{
    struct Case {
        std::uint16_t serial;
        const char* text;
    };
    // Serials run in series of 2048. 2058 is 2048 + 10 and prints as A followed by the text for
    // 10, 0010. 65535 is 31 × 2048 + 2047, and series 31 shows as '_'. Within a series, 100 gains
    // a leading zero and 101 does not.
    constexpr Case cases[] = {
        {0, "000"},      {5, "005"},     {10, "0010"},   {11, "011"},     {99, "099"},    {100, "0100"},
        {101, "101"},    {123, "123"},   {2047, "2047"}, {2048, "A000"},  {2055, "A007"}, {2058, "A0010"},
        {2148, "A0100"}, {2149, "A101"}, {4096, "B000"}, {4196, "B0100"}, {4197, "B101"}, {65535, "_2047"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDeviceNumber(c.serial), QString::fromLatin1(c.text)) << c.serial;
}

TEST(FormatFixed, RoundingAndSigns)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 0.005 is stored slightly above the half and rounds up, while 0.015 and 2.675 are stored
    // slightly below it and round down. Only exact binary halves such as 0.125 and 2.5 go away
    // from zero.
    const Case cases[] = {
        {3.14159, 2, "3.14"},
        {1234.5678, 0, "1235"},
        {1234.5678, 1, "1234.6"},
        {0.0, 2, "0.00"},
        {-12.345678, 2, "-12.35"},
        {0.005, 2, "0.01"}, // the double lies just above the half
        {0.015, 2, "0.01"}, // the double lies just below the half
        {2.675, 2, "2.67"}, // likewise below
        {0.125, 2, "0.13"}, // exact half: away from zero
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {-0.0, 2, "0.00"},
        {-0.001, 2, "0.00"}, // rounds to zero: no minus
        {-0.4, 0, "0"},
        {99.999, 2, "100.00"},
        {1e6, 1, "1000000.0"}, // no thousands separator
        {999999999.4, 0, "999999999"},
        {999999999.994, 2, "999999999.99"},
        {999999999.996, 2, "1.0000E+09"}, // rounding reaches ten digits
        {1e9, 0, "1.0000E+09"},
        {-1234567890.0, 1, "-1.2346E+09"},
        {1e300, 2, "1.0000E+300"},
        {std::nan(""), 2, "NAN"},
        {kInf, 1, "INF"},
        {-kInf, 0, "-INF"},
    };
    // Once rounding reaches ten integer digits, the value is shown in scientific form with five
    // significant digits, as for 999999999.996.
    for (const auto& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals, kPoint), QString::fromLatin1(c.text))
            << c.value << " with " << c.decimals;
}

TEST(FormatFixed, UsesTheGivenSeparatorEverywhere)
{
    const QChar comma = QLatin1Char(',');
    EXPECT_EQ(formatFixed(-1.25, 1, comma), QStringLiteral("-1,3"));
    EXPECT_EQ(formatFixed(7.0, 0, comma), QStringLiteral("7"));
    // 12345678901 has eleven integer digits, so it takes the scientific form, still using the
    // comma.
    EXPECT_EQ(formatFixed(12345678901.0, 2, comma), QStringLiteral("1,2346E+10"));
}

TEST(FormatScientific, FiveSignificantDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // 9.99995 rounds to 10.000 and moves up to exponent 01. Exponents keep at least two digits and
    // grow to three for 1e100, and -0.0 prints without a sign.
    const Case cases[] = {
        {12.3456, "1.2346E+01"},       {-27.3, "-2.7300E+01"},
        {0.0, "0.0000E+00"},           {-0.0, "0.0000E+00"},
        {1.0, "1.0000E+00"},           {9.99995, "1.0000E+01"}, // rounding rolls into the next exponent
        {99999.5, "1.0000E+05"},                                // exact half
        {123445.0, "1.2345E+05"},                               // exact half above the mantissa's unit: away from zero
        {-123445.0, "-1.2345E+05"},    {0.000123455, "1.2345E-04"}, // the double lies below the half
        {6.02214076e23, "6.0221E+23"}, {1.5e-7, "1.5000E-07"},
        {1e100, "1.0000E+100"},        {-3.4028234663852886e38, "-3.4028E+38"},
        {std::nan(""), "NAN"},         {-kInf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatScientific(c.value, kPoint), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(formatScientific(12.3456, QLatin1Char(',')), QStringLiteral("1,2346E+01"));
}

TEST(FormatDateTime, TwoDigitFields)
{
    EXPECT_EQ(formatDate(5, 3, 23), QStringLiteral("05.03.23"));
    EXPECT_EQ(formatDate(20, 4, 23), QStringLiteral("20.04.23"));
    EXPECT_EQ(formatDate(31, 12, 0), QStringLiteral("31.12.00"));
    EXPECT_EQ(formatDate(1, 1, 9), QStringLiteral("01.01.09"));
    EXPECT_EQ(formatTime(9, 7, 45), QStringLiteral("09:07:45"));
    EXPECT_EQ(formatTime(0, 0, 0), QStringLiteral("00:00:00"));
    EXPECT_EQ(formatTime(23, 59, 59), QStringLiteral("23:59:59"));
}

TEST(SystemDecimalSeparator, FollowsTheUserLocale)
{
    // The current default locale is saved so it can be restored after the check.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    // The system locale is not the default locale: setting the default must not change it.
    const QChar expected = QLocale::system().decimalPoint().front();
    EXPECT_EQ(systemDecimalSeparator(), expected);
    QLocale::setDefault(saved);
}
