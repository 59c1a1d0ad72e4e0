/*
 * Makes the number texts the user sees. std::to_chars gives C-locale digits at a fixed precision,
 * and an exact binary half is first nudged one step away from zero so that it rounds up in
 * magnitude. finish then applies the locale separator and drops the sign of a zero. Non-finite
 * values, and fixed results wider than nine integer digits, take other paths.
 */
#include "core/common/Format.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace ultrik2 {

namespace {

constexpr int kMaxIntegerDigits = 9;

// Whether `value` lies exactly halfway between two neighbours with `decimals` digits after the
// point, i.e. value * 2^(decimals+1) is an odd integer (2^-(d+1) = 5^(d+1) / 10^(d+1)).
bool isHalfwayFixed(double value, int decimals)
{
    // Example: 0.125 at 2 decimals scales to 0.125 * 8 = 1, which is odd, so it is a half; 0.135
    // has no exact binary form and never scales to an integer.
    const double scaled = std::ldexp(std::fabs(value), decimals + 1);
    return std::isfinite(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

// Whether `value` lies exactly halfway between two five-digit mantissas of decimal exponent
// `exponent`, i.e. halfway at 4 - exponent decimals.
bool isHalfwayScientific(double value, int exponent)
{
    // Example: 1234550 has exponent 6, so decimals is -2 and the test becomes fmod(1234550, 100)
    // == 50, a half between 1.2345E+06 and 1.2346E+06.
    const int decimals = 4 - exponent;
    if (decimals >= 0)
        return isHalfwayFixed(value, decimals);
    // A halfway integer needs 5^j among its significant bits: impossible beyond 10^22.
    const int j = -decimals;
    if (j > 22)
        return false;
    const double unit = std::pow(10.0, j); // exact for j <= 22
    return std::fmod(std::fabs(value), unit) == unit / 2;
}

double awayFromZero(double value)
{
    return std::nextafter(value, std::copysign(std::numeric_limits<double>::infinity(), value));
}

QString notANumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The C-locale number text with '.' replaced by the separator and the minus dropped from a zero.
QString finish(std::string_view text, QChar decimalSeparator)
{
    // Example: -0.001 at 2 decimals prints "-0.00", and the minus goes because no digit after it
    // is nonzero. The exponent is left out so that "-0.0000e+00" is judged by its mantissa alone.
    if (!text.empty() && text.front() == '-') {
        const auto mantissaEnd = text.find_first_of("eE");
        const std::string_view mantissa =
            text.substr(1, mantissaEnd == std::string_view::npos ? std::string_view::npos : mantissaEnd - 1);
        if (mantissa.find_first_of("123456789") == std::string_view::npos)
            text.remove_prefix(1);
    }
    QString out;
    out.reserve(qsizetype(text.size()));
    for (char c : text) {
        if (c == '.')
            out.append(decimalSeparator);
        else if (c == 'e')
            out.append(QLatin1Char('E'));
        else
            out.append(QLatin1Char(c));
    }
    return out;
}

} // namespace

QString formatDeviceNumber(std::uint16_t serial)
{
    QString text;
    unsigned s = serial;
    // Serials from 2048 up carry a letter for their high bits: 2055 >> 11 is 1, giving 'A' (0x41),
    // and 2055 & 0x7FF leaves 7.
    if (s >= 2048) {
        text.append(QChar(char16_t(0x40 + (s >> 11))));
        s &= 0x7FF;
    }
    // Up to 10 the number gets two leading zeros and from 11 to 100 one, so 10 reads "0010" and
    // 100 reads "0100", while 101 and above are unpadded.
    if (s > 100)
        text.append(QString::number(s));
    else if (s > 10)
        text.append(QLatin1Char('0')).append(QString::number(s));
    else
        text.append(QLatin1String("00")).append(QString::number(s));
    return text;
}

QString formatScientific(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return notANumberText(value);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 4);
    std::string_view text(buf, std::size_t(r.ptr - buf));
    const auto e = text.find('e');
    int exponent = 0;
    // The exponent follows 'e', after a '+' that from_chars would not accept; a '-' is parsed as
    // its sign.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    if (isHalfwayScientific(value, exponent)) {
        r = std::to_chars(buf, buf + sizeof buf, awayFromZero(value), std::chars_format::scientific, 4);
        text = std::string_view(buf, std::size_t(r.ptr - buf));
    }
    return finish(text, decimalSeparator);
}

QString formatFixed(double value, int decimals, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return notANumberText(value);
    if (decimals < 0)
        decimals = 0;
    // Anything this large has more than nine integer digits; keep the buffer small.
    if (std::fabs(value) >= 1e10)
        return formatScientific(value, decimalSeparator);
    // Example: -0.125 at 2 decimals is a half, so it is printed from the next double below it and
    // reads "-0.13".
    const double shown = isHalfwayFixed(value, decimals) ? awayFromZero(value) : value;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return formatScientific(value, decimalSeparator);
    const std::string_view text(buf, std::size_t(r.ptr - buf));
    const std::size_t start = text.front() == '-' ? 1 : 0;
    const std::size_t point = text.find('.');
    const std::size_t integerDigits = (point == std::string_view::npos ? text.size() : point) - start;
    // Rounding can add a digit: 999999999.6 at 0 decimals prints 1000000000, which has ten digits,
    // so it switches to scientific.
    if (integerDigits > kMaxIntegerDigits)
        return formatScientific(value, decimalSeparator);
    return finish(text, decimalSeparator);
}

QString formatDate(int day, int month, int yearSince2000)
{
    return QStringLiteral("%1.%2.%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(yearSince2000, 2, 10, QLatin1Char('0'));
}

QString formatTime(int hour, int minute, int second)
{
    return QStringLiteral("%1:%2:%3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

QChar systemDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

} // namespace ultrik2
