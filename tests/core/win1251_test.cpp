/*
 * Checks the Windows-1251 conversion in both directions. The tests cover a table of characters
 * with their single bytes, a decode and re-encode of all 256 byte values, agreement with Qt's own
 * codec when it is present, and how unmappable characters are reported. toWindows1251 gives the
 * bytes, firstUnmappable and ok(); fromWindows1251 gives one character per byte.
 */
#include "core/common/Win1251.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringDecoder>

using namespace ultrik2;

namespace {

// Holds one character together with the single byte it must encode to and decode from.
struct KnownByte {
    char16_t character;
    std::uint8_t byte;
};

// Each pair is checked in both directions, so every row tests the encoder and the decoder at once.
constexpr KnownByte kKnown[] = {
    {u'A', 0x41},      {u'А', 0xC0}, {u'я', 0xFF}, {u'Ё', 0xA8},      {u'ё', 0xB8}, {u'№', 0xB9},
    {u'µ', 0xB5},      {u'€', 0x88}, {u'«', 0xAB}, {u'»', 0xBB},      {u'Ђ', 0x80}, {u'—', 0x97},
    {u'\u00A0', 0xA0}, {u'°', 0xB0}, {u'ї', 0xBF}, {u'\u2122', 0x99},
};

} // namespace

TEST(Win1251, KnownCharactersBothWays)
{
    for (const auto& k : kKnown) {
        SCOPED_TRACE(int(k.byte));
        const QChar c(k.character);
        // A one-character view must encode to exactly one byte, which the next assertion requires.
        const auto enc = toWindows1251(QStringView(&c, 1));
        ASSERT_TRUE(enc.ok());
        ASSERT_EQ(enc.bytes.size(), 1);
        EXPECT_EQ(std::uint8_t(enc.bytes[0]), k.byte);

        const char b = char(k.byte);
        const QString dec = fromWindows1251(QByteArrayView(&b, 1));
        ASSERT_EQ(dec.size(), 1);
        EXPECT_EQ(dec[0].unicode(), k.character);
    }
}

TEST(Win1251, EveryByteSurvivesDecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromWindows1251(all);
    ASSERT_EQ(text.size(), 256);
    const auto enc = toWindows1251(text);
    // ok() holds for the whole decoded text, so every byte, including 0x98, decodes to a character
    // that encodes back to the same byte.
    EXPECT_TRUE(enc.ok());
    EXPECT_EQ(enc.bytes, all);
    // 256 distinct characters: no two bytes collapse onto one.
    QSet<QChar> distinct(text.begin(), text.end());
    EXPECT_EQ(distinct.size(), 256);
}

TEST(Win1251, AgreesWithSystemCodecOnAssignedBytes)
{
    // Looks up Qt's windows-1251 decoder by name. If the build has no such codec, the test is
    // skipped rather than failed.
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        GTEST_SKIP() << "no windows-1251 codec in this Qt build";
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue; // unassigned; codecs differ
        const char c = char(b);
        const QString ours = fromWindows1251(QByteArrayView(&c, 1));
        const QString theirs = decoder.decode(QByteArrayView(&c, 1));
        EXPECT_EQ(ours, theirs) << "byte " << b;
    }
}

TEST(Win1251, ReportsFirstUnmappableCharacter)
{
    struct Case {
        QString text;
        qsizetype first;
        QByteArray bytes;
    };
    // Each unmappable character becomes one '?', and firstUnmappable holds the index of the first
    // one, or −1 when every character maps. ok() is true exactly when that index is negative, and
    // empty text gives −1 with no bytes.
    const Case cases[] = {
        {QString(), -1, QByteArray()},
        {QStringLiteral("Дельта V, %"), -1, QByteArray("\xC4\xE5\xEB\xFC\xF2\xE0 V, %")},
        {QStringLiteral("a\u4E2Db\u00E9"), 1, QByteArray("a?b?")},
        {QStringLiteral("\u00E9"), 0, QByteArray("?")},
        // A character outside the basic plane is one '?', not two.
        {QStringLiteral("x\U0001F600y"), 1, QByteArray("x?y")},
        // A lone surrogate is unmappable too.
        {QString(QChar(0xD800)) + QLatin1Char('z'), 0, QByteArray("?z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto enc = toWindows1251(c.text);
        EXPECT_EQ(enc.firstUnmappable, c.first);
        EXPECT_EQ(enc.ok(), c.first < 0);
        EXPECT_EQ(enc.bytes, c.bytes);
    }
}
