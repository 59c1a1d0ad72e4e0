/*
 * Converts between UTF-16 and Windows-1251 using one 64-entry table plus arithmetic. Bytes below
 * 0x80 equal their code points, and 0xC0..0xFF map linearly onto U+0410..U+044F. Decoding indexes
 * the table directly for 0x80..0xBF. Encoding first tries the two arithmetic ranges, then searches
 * the table linearly, and reports -1 when nothing matches.
 */
#include "core/common/Win1251.h"

#include <array>
#include <cstdint>

namespace ultrik2 {

namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char16_t, 64> kHigh = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021', // 80
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F', // 88
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', // 90
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F', // 98
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7', // A0
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407', // A8
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7', // B0
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457', // B8
};

constexpr char16_t toUnicode(std::uint8_t b) noexcept
{
    if (b < 0x80)
        return b;
    // For example, byte 0xC5 gives 0x0410 + 5, which is U+0415.
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    // Here b lies in 0x80..0xBF, so the index runs from 0 to 63.
    return kHigh[b - 0x80];
}

} // namespace

int windows1251Byte(char16_t c) noexcept
{
    if (c < 0x80)
        return c;
    // This is the inverse of the linear range; for example, U+0415 gives 0xC0 + 5 = 0xC5.
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    // The search covers all 64 entries, and the byte is the entry's position plus 0x80.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

Win1251Encoded toWindows1251(QStringView text)
{
    Win1251Encoded out;
    // Each UTF-16 unit yields at most one byte, so the reserve is never too small.
    out.bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int b = windows1251Byte(c);
        if (b >= 0) {
            out.bytes.append(char(b));
            continue;
        }
        // Only the first unmappable position is kept, counted in UTF-16 units of the input; for
        // example, in "ab" followed by an unmappable character it is 2.
        if (out.firstUnmappable < 0)
            out.firstUnmappable = i;
        // A lone surrogate of either kind gets its own '?'.
        out.bytes.append('?');
        // A valid surrogate pair is one character and gets one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

QString fromWindows1251(QByteArrayView bytes)
{
    // There is one character per byte, so the loop overwrites every position of the uninitialized
    // string.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(toUnicode(std::uint8_t(bytes[i])));
    return out;
}

} // namespace ultrik2
