#pragma once
// Windows-1251, the single-byte Cyrillic code page of the instrument, the files and the clipboard.
// Own table for 0x80..0xFF, so the conversion never depends on which codecs Qt was built with.
// Byte 0x98 has no character in the code page; it maps to and from U+0098 (as Windows and web
// browsers do), so every byte string survives fromWindows1251 followed by toWindows1251 unchanged.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ultrik2 {

struct Win1251Encoded {
    QByteArray bytes;
    // Index in the input of the first character with no Windows-1251 byte, -1 when all mapped.
    qsizetype firstUnmappable = -1;
    bool ok() const { return firstUnmappable < 0; }
};

// Each unmappable character (a pair of surrogates counts as one) is written as one '?'.
Win1251Encoded toWindows1251(QStringView text);

// Every byte maps to exactly one character.
QString fromWindows1251(QByteArrayView bytes);

// The byte for one character, or -1 when the code page has none.
int windows1251Byte(char16_t c) noexcept;

} // namespace ultrik2
