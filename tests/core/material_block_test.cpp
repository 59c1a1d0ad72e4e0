/*
 * Checks the material table codec: the factory defaults, the 3360-byte read form and the 1433-byte
 * write form, byte by byte at chosen offsets, and that decoding gives back what encoding put in.
 * In the read form each of the 30 materials has two 36-byte name slots, each a length byte and
 * then 35 characters, so the names fill 30 × 72 = 2160 bytes. They are followed by 30 coefficient
 * rows of 40 bytes each. The write form carries only the names of materials 26 to 30, in 23-byte
 * slots, then every coefficient row and three trailing zero bytes.
 */
#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

using namespace ultrik2;

namespace {

// Copies a byte range into a vector so gtest can compare it with a literal list; mid returns fewer
// bytes when the range runs past the end.
std::vector<std::uint8_t> slice(const QByteArray& a, qsizetype from, qsizetype count)
{
    const QByteArray part = a.mid(from, count);
    return {part.begin(), part.end()};
}

// Borrows the array's bytes without copying, so the result is valid only while `a` lives and is
// not changed.
Bytes view(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

// A fresh table with the factory values; each test builds its own copy.
MaterialTable defaults()
{
    MaterialTable t;
    loadMaterialDefaults(t);
    return t;
}

} // namespace

TEST(MaterialDefaults, SpotChecksOfTheFactoryTable)
{
    const MaterialTable t = defaults();
    // A table filled with the defaults carries loaded 1, the same value a decoded table carries.
    EXPECT_EQ(t.loaded, 1);

    // The Cyrillic letter is built from its code point so that in the source it cannot be mistaken
    // for the Latin B it resembles, which appears later in the same names.
    const QString ve = QString(QChar(0x0412)); // Cyrillic capital Ve
    EXPECT_EQ(t.entries[0].nameRu, QString::fromUtf8("Бетон тяжелый (ис) ") + ve + "7.5-B35");
    EXPECT_EQ(t.entries[0].nameEn, "Heavy concrete (kc) " + ve + "7.5-B35");
    EXPECT_EQ(t.entries[1].nameEn, "Heavy concrete (kc) B35-B60");
    // Material 2's name uses only the Latin B, so the Cyrillic letter must not turn up there.
    EXPECT_FALSE(t.entries[1].nameRu.contains(ve));
    EXPECT_EQ(t.entries[16].nameRu, QString::fromUtf8("Кирпич Вид-2"));
    EXPECT_EQ(t.entries[24].nameEn, "Abrasives Type-5");
    EXPECT_EQ(t.entries[29].nameRu, QString::fromUtf8("Без имени-5"));
    EXPECT_EQ(t.entries[29].nameEn, "Noname-5");

    struct Case {
        std::size_t material;
        std::array<float, 4> strength;
    };
    // Material numbers are 1-based, and the lookup below subtracts one; the four values are A0 to
    // A3, the first four coefficients, and materials 5 and 30 have all four at zero.
    const Case cases[] = {
        {1, {-27.3f, 0.016f, 0, 0}},
        {2, {-37.6f, 0.02f, 0, 0}},
        {3, {-100.0f, 0.0334f, 0, 0}},
        {4, {-31.4f, 0.0447f, -1.99e-05f, 3.2e-09f}},
        {5, {0, 0, 0, 0}},
        {16, {-34.6f, 0.0173f, 0, 0}},
        {17, {-24.7f, 0.0589f, -4.05e-05f, 1.01e-08f}},
        {30, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto& k = t.entries[c.material - 1].coefficients;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(k[i], c.strength[i]) << "material " << c.material << " A" << i;
    }
    // For every entry the other coefficients hold fixed values: B0, B2 and Gamma are zero, Phi and
    // K are one.
    for (const MaterialEntry& e : t.entries) {
        EXPECT_EQ(e.coefficients[index(Coefficient::B0)], 0.0f);
        EXPECT_EQ(e.coefficients[index(Coefficient::B2)], 0.0f);
        EXPECT_EQ(e.coefficients[index(Coefficient::Gamma)], 0.0f);
        EXPECT_EQ(e.coefficients[index(Coefficient::Phi)], 1.0f);
        EXPECT_EQ(e.coefficients[index(Coefficient::K)], 1.0f);
    }
}

TEST(MaterialBlock, DefaultReadFormLiteralBytes)
{
    const QByteArray block = encodeMaterialBlock(defaults());
    // 30 materials × 2 slots × 36 bytes = 2160 name bytes, plus 30 rows × 40 bytes = 3360.
    ASSERT_EQ(block.size(), 3360);

    // Material 1, Russian slot: length 27, Windows-1251 characters with 0xC2 before "7.5", filler spaces.
    const std::vector<std::uint8_t> ru1 = {27,   0xC1, 0xE5, 0xF2, 0xEE, 0xED, 0x20, 0xF2, 0xFF, 0xE6, 0xE5, 0xEB,
                                           0xFB, 0xE9, 0x20, 0x28, 0xE8, 0xF1, 0x29, 0x20, 0xC2, 0x37, 0x2E, 0x35,
                                           0x2D, 0x42, 0x33, 0x35, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    // The slot is 36 bytes whatever the name's length: the length byte, 27 characters, then eight
    // filler spaces.
    EXPECT_EQ(slice(block, 0, 36), ru1);
    // English slot of material 1 at 36: "Heavy concrete (kc) " then Cyrillic Ve, then Latin B before 35.
    EXPECT_EQ(std::uint8_t(block[36]), 28);
    // 36 + 1 + 20 skips the English slot's length byte and the 20 characters of "Heavy concrete
    // (kc) ", landing on the Cyrillic letter.
    EXPECT_EQ(std::uint8_t(block[36 + 1 + 20]), 0xC2);
    // Five characters further on is the Latin B of "B35", which must stay a plain ASCII byte.
    EXPECT_EQ(std::uint8_t(block[36 + 1 + 25]), 0x42);

    // Coefficient rows from 2160: material 1 A0 = -27.3, A1 = 0.016; material 4 A2, A3.
    EXPECT_EQ(slice(block, 2160, 8), (std::vector<std::uint8_t>{0x66, 0x66, 0xDA, 0xC1, 0x6F, 0x12, 0x83, 0x3C}));
    // Material 4's row starts at 2160 + 3 × 40 = 2280; the extra 8 bytes skip A0 and A1 to reach
    // A2 and A3.
    EXPECT_EQ(slice(block, 2160 + 3 * 40 + 8, 8),
              (std::vector<std::uint8_t>{0xED, 0xEE, 0xA6, 0xB7, 0xFF, 0xE6, 0x5B, 0x31}));
    // Phi and K of material 30 are 1.0 (00 00 80 3F); the block ends with K.
    EXPECT_EQ(slice(block, 3360 - 8, 8), (std::vector<std::uint8_t>{0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}));
}

TEST(MaterialBlock, DefaultWriteFormLiteralBytes)
{
    const QByteArray block = encodeMaterialWriteBlock(defaults());
    // Five user materials × two 23-byte slots give 230 bytes, then 30 rows × 40 bytes give 1200,
    // then three zero bytes make 1433.
    ASSERT_EQ(block.size(), 1433);

    // 11, "Без имени-1", eleven spaces; then 8, "Noname-1", fourteen spaces.
    std::vector<std::uint8_t> expected = {11, 0xC1, 0xE5, 0xE7, 0x20, 0xE8, 0xEC, 0xE5, 0xED, 0xE8, 0x2D, 0x31};
    // Write-form slots are a length byte plus 22 characters, so an 11-character name is followed
    // by 11 spaces.
    expected.insert(expected.end(), 11, 0x20);
    expected.insert(expected.end(), {8, 'N', 'o', 'n', 'a', 'm', 'e', '-', '1'});
    expected.insert(expected.end(), 14, 0x20);
    EXPECT_EQ(slice(block, 0, 46), expected);
    // The second user material's Russian slot starts right after the first pair of slots, at 46.
    EXPECT_EQ(std::uint8_t(block[46]), 11);
    // 4 × 46 + 23 = 207 is the English slot of material 30, the fifth user material; its eighth
    // character is the '5' of "Noname-5".
    EXPECT_EQ(std::uint8_t(block[4 * 46 + 23]), 8);
    EXPECT_EQ(std::uint8_t(block[4 * 46 + 23 + 8]), '5');

    // Rows of all 30 materials from 230, material 4's A2 and A3 at 230 + 120 + 8.
    EXPECT_EQ(slice(block, 230, 4), (std::vector<std::uint8_t>{0x66, 0x66, 0xDA, 0xC1}));
    EXPECT_EQ(slice(block, 230 + 3 * 40 + 8, 8),
              (std::vector<std::uint8_t>{0xED, 0xEE, 0xA6, 0xB7, 0xFF, 0xE6, 0x5B, 0x31}));
    // Material 30's K ends at 1430, and the three bytes after it are zero.
    EXPECT_EQ(slice(block, 1430 - 4, 7), (std::vector<std::uint8_t>{0, 0, 0x80, 0x3F, 0, 0, 0}));
}

TEST(MaterialBlock, RoundTripKeepsNamesAndFloatBitPatterns)
{
    MaterialTable t = defaults();
    // Bit patterns that a value comparison could not check: -0 equals +0 and NaN equals nothing,
    // so the loop below compares raw bits.
    const std::uint32_t patterns[] = {0x80000000u /* -0 */, 0x7FC01234u /* NaN payload */, 0x00000001u /* denormal */,
                                      0xFF800000u /* -inf */, 0x7F7FFFFFu /* max */};
    // Index (m + i) mod 5 shifts the pattern with each material, so every coefficient position
    // gets all five patterns somewhere in the table.
    for (std::size_t m = 0; m < kMaterialCount; ++m)
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            t.entries[m].coefficients[i] = std::bit_cast<float>(patterns[(m + i) % std::size(patterns)]);
    // Characters outside ASCII in a Russian slot must survive the single-byte encoding and come
    // back unchanged.
    t.entries[27].nameRu = QString::fromUtf8("Ёлка №7 «x»");
    // 35 characters fill the slot with no filler; the empty name on the next line has length byte
    // 0.
    t.entries[3].nameEn = QString(35, QChar('W'));
    t.entries[4].nameEn.clear();

    const QByteArray block = encodeMaterialBlock(t);
    const auto back = decodeMaterialBlock(view(block));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->loaded, 1);
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        EXPECT_EQ(back->entries[m].nameRu, t.entries[m].nameRu) << m;
        EXPECT_EQ(back->entries[m].nameEn, t.entries[m].nameEn) << m;
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back->entries[m].coefficients[i]),
                      std::bit_cast<std::uint32_t>(t.entries[m].coefficients[i]))
                << m << ' ' << i;
    }
}

TEST(MaterialBlock, DecodeReadsOnlyInsideSlotsAndBlock)
{
    QByteArray block = encodeMaterialBlock(defaults());

    // Material 3: Russian slot at 144 with length 0 and non-space filler is the empty name.
    block[144] = 0;
    // The 'X' makes the filler something other than a space; a length of 0 must still give the
    // empty name.
    block[145] = 'X';
    // English slot at 180 claims 200 characters: only the 35 of the slot are taken.
    block[180] = char(200);
    // These 35 characters fill the slot exactly; the decoder must take them and stop at the slot's
    // end instead of reading 200 bytes into material 4.
    for (int i = 1; i < 36; ++i)
        block[180 + i] = 'a';

    // Exactly the block size, in a buffer of its own, so a read past the end would be caught.
    const std::vector<std::uint8_t> exact(block.begin(), block.end());
    const auto t = decodeMaterialBlock(exact);
    ASSERT_TRUE(t.has_value());
    EXPECT_TRUE(t->entries[2].nameRu.isEmpty());
    EXPECT_EQ(t->entries[2].nameEn, QString(35, QChar('a')));
    // Material 4 decodes intact, so the overlong length claimed in material 3's English slot did
    // not spill into it.
    EXPECT_EQ(t->entries[3].nameRu, QString::fromUtf8("Бетон тяжелый (ис) Состав-2"));

    // A span one byte shorter than the block, like an empty span, gives no table rather than a
    // partial one.
    EXPECT_FALSE(decodeMaterialBlock(Bytes(exact).first(3359)).has_value());
    EXPECT_FALSE(decodeMaterialBlock(Bytes()).has_value());
}

TEST(MaterialBlock, OverlongNamesAreCutToTheirSlot)
{
    MaterialTable t = defaults();
    t.entries[0].nameRu = QString(40, QChar('R'));
    t.entries[25].nameRu = QString(30, QChar(0x0416)); // Cyrillic Zhe, 0xC6
    t.entries[25].nameEn = QString(30, QChar('E'));

    const QByteArray read = encodeMaterialBlock(t);
    // The 40 characters are cut to 35, the most a read slot holds, so the last one sits at offset
    // 35.
    EXPECT_EQ(std::uint8_t(read[0]), 35);
    EXPECT_EQ(std::uint8_t(read[35]), 'R');
    EXPECT_EQ(std::uint8_t(read[36]), 28); // the English slot after it is untouched

    const QByteArray write = encodeMaterialWriteBlock(t);
    // The write form cuts material 26's 30 characters to 22: the last Zhe is at offset 22, and the
    // English slot at 23 is cut the same way.
    EXPECT_EQ(std::uint8_t(write[0]), 22);
    EXPECT_EQ(std::uint8_t(write[22]), 0xC6);
    EXPECT_EQ(std::uint8_t(write[23]), 22);
    EXPECT_EQ(std::uint8_t(write[45]), 'E');
    EXPECT_EQ(std::uint8_t(write[46]), 11); // material 27 keeps its slot
}

TEST(MaterialBlock, WriteFormCarriesUserNamesAndEveryRowOnly)
{
    MaterialTable edited = defaults();
    // Material 1 is not a user material, so this edited name must not arrive.
    edited.entries[0].nameRu = QStringLiteral("Не передаётся");
    edited.entries[27].nameRu = QStringLiteral("Бетон М300");
    edited.entries[29].nameEn = QStringLiteral("Slab 7");
    // Material 4 is not a user material either, yet its coefficients travel in the write form.
    edited.entries[3].coefficients[2] = -27.3f;
    edited.entries[29].coefficients[9] = 1.5e-7f;
    const QByteArray block = encodeMaterialWriteBlock(edited);

    MaterialTable received = defaults();
    // The receiving table starts from the defaults, so any field the block leaves out keeps its
    // default value.
    ASSERT_TRUE(applyMaterialBlock(received, view(block), kMaterialWriteBlock));
    EXPECT_EQ(received.entries[0].nameRu, defaults().entries[0].nameRu); // names 1..25 are not sent
    EXPECT_EQ(received.entries[27].nameRu, QStringLiteral("Бетон М300"));
    EXPECT_EQ(received.entries[29].nameEn, QStringLiteral("Slab 7"));
    for (std::size_t m = 0; m < kMaterialCount; ++m)
        EXPECT_EQ(received.entries[m].coefficients, edited.entries[m].coefficients) << m;

    MaterialTable untouched = defaults();
    // A block one byte short is refused as a whole, and the check below shows that no user name
    // was applied from it.
    EXPECT_FALSE(applyMaterialBlock(untouched, view(block).first(kMaterialWriteBlock.size - 1), kMaterialWriteBlock));
    EXPECT_EQ(untouched.entries[27].nameRu, defaults().entries[27].nameRu);
}
