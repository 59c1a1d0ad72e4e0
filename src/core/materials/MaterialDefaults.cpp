/*
 * Fills a material table with a fixed factory table of 30 materials. For each, it sets the two
 * names and up to four leading strength coefficients; every other coefficient is zero except Phi
 * and K, which are set to 1. The result replaces whatever the table held before and is marked
 * loaded.
 */
#include "core/materials/MaterialDefaults.h"

#include <QString>

#include <array>

namespace ultrik2 {

namespace {

// One factory material: both names as null-terminated UTF-16 literals and the four values copied
// into coefficient slots 0..3.
struct DefaultMaterial {
    const char16_t* nameRu;
    const char16_t* nameEn;
    std::array<float, 4> strength; // A0..A3
};

// The instrument's factory table. In material 1 the letter before "7.5" is the Cyrillic Ve
// (written as an escape) in both languages; the letters before "35" and "60" are Latin B.
constexpr std::array<DefaultMaterial, kMaterialCount> kDefaults = {{
    {u"Бетон тяжелый (ис) \u0412"
     u"7.5-B35",
     u"Heavy concrete (kc) \u0412"
     u"7.5-B35",
     {-27.3f, 0.016f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (ис) B35-B60", u"Heavy concrete (kc) B35-B60", {-37.6f, 0.02f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (ис) Состав-1", u"Heavy concrete (kc) Contents-1", {-100.0f, 0.0334f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (ис) Состав-2", u"Heavy concrete (kc) Contents-2", {-31.4f, 0.0447f, -1.99e-05f, 3.2e-09f}},
    {u"Бетон тяжелый (ис) Состав-3", u"Heavy concrete (kc) Contents-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (нс) Состав-1", u"Heavy concrete (uc) Contents-1", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (нс) Состав-2", u"Heavy concrete (uc) Contents-2", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (нс) Состав-3", u"Heavy concrete (uc) Contents-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (нс) Состав-4", u"Heavy concrete (uc) Contents-4", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон тяжелый (нс) Состав-5", u"Heavy concrete (uc) Contents-5", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон легкий Состав-1", u"Light concrete Contents-1", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон легкий Состав-2", u"Light concrete Contents-2", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон легкий Состав-3", u"Light concrete Contents-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон легкий Состав-4", u"Light concrete Contents-4", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Бетон легкий Состав-5", u"Light concrete Contents-5", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Кирпич Вид-1", u"Brick Type-1", {-34.6f, 0.0173f, 0.0f, 0.0f}},
    {u"Кирпич Вид-2", u"Brick Type-2", {-24.7f, 0.0589f, -4.05e-05f, 1.01e-08f}},
    {u"Кирпич Вид-3", u"Brick Type-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Кирпич Вид-4", u"Brick Type-4", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Кирпич Вид-5", u"Brick Type-5", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Абразивы Вид-1", u"Abrasives Type-1", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Абразивы Вид-2", u"Abrasives Type-2", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Абразивы Вид-3", u"Abrasives Type-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Абразивы Вид-4", u"Abrasives Type-4", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Абразивы Вид-5", u"Abrasives Type-5", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Без имени-1", u"Noname-1", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Без имени-2", u"Noname-2", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Без имени-3", u"Noname-3", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Без имени-4", u"Noname-4", {0.0f, 0.0f, 0.0f, 0.0f}},
    {u"Без имени-5", u"Noname-5", {0.0f, 0.0f, 0.0f, 0.0f}},
}};

} // namespace

// Every entry is rebuilt from scratch, so nothing from the table's previous contents survives,
// names and coefficients alike.
void loadMaterialDefaults(MaterialTable& table)
{
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        const DefaultMaterial& d = kDefaults[m];
        MaterialEntry& entry = table.entries[m];
        // fromUtf16 reads up to the terminating null of the literal.
        entry.nameRu = QString::fromUtf16(d.nameRu);
        entry.nameEn = QString::fromUtf16(d.nameEn);
        // Cleared first so the coefficients not listed for a material come out as 0.
        entry.coefficients = {};
        // The four strength values go into slots 0..3, in order A0..A3; for material 4 these are
        // -31.4, 0.0447, -1.99e-05 and 3.2e-09.
        for (std::size_t i = 0; i < d.strength.size(); ++i)
            entry.coefficients[i] = d.strength[i];
        // Phi and K are set after the strength copy, so they end up as 1 for every material,
        // including those whose strength values are all zero.
        entry.coefficients[index(Coefficient::Phi)] = 1.0f;
        entry.coefficients[index(Coefficient::K)] = 1.0f;
    }
    // Marked loaded only after all 30 entries are filled, so the editor treats the result like a
    // table that was read.
    table.loaded = 1;
}

} // namespace ultrik2
