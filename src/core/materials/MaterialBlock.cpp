/*
 * Converts a MaterialTable to and from the two fixed byte layouts that MaterialBlockLayout
 * describes. Encoding and decoding walk a layout the same way: name-slot pairs (Russian, then
 * English) for materials firstNamed onward, then at coefficientOffset one 40-byte row per material
 * (1200 bytes / 30) of little-endian floats. Each name slot is a length byte followed by
 * Windows-1251 characters.
 */
#include "core/materials/MaterialBlock.h"

#include "core/common/Win1251.h"

#include <algorithm>

namespace ultrik2 {

namespace {

QString readNameSlot(Bytes slot)
{
    // The stated length is capped at the slot's room: a 36-byte slot whose length byte is 200
    // yields 35 characters.
    const std::size_t length = std::min<std::size_t>(slot[0], slot.size() - 1);
    const auto chars = slot.subspan(1, length);
    return fromWindows1251(QByteArrayView(chars.data(), qsizetype(chars.size())));
}

// Writes the length and the characters; the filler already in the slot stays.
void writeNameSlot(MutableBytes slot, const QString& name)
{
    // A name longer than the slot is cut, so a 30-byte name in a 23-byte write slot keeps 22
    // bytes.
    const QByteArray bytes = toWindows1251(name).bytes;
    const std::size_t length = std::min<std::size_t>(std::size_t(bytes.size()), slot.size() - 1);
    slot[0] = std::uint8_t(length);
    std::copy_n(bytes.constData(), length, slot.begin() + 1);
}

QByteArray encodeForm(const MaterialTable& table, const MaterialBlockLayout& layout)
{
    // The image starts zero-filled, then every name area is set to spaces, so unused name
    // characters are spaces and the write form's three trailing bytes stay zero.
    QByteArray out(qsizetype(layout.size), '\0');
    const MutableBytes block(reinterpret_cast<std::uint8_t*>(out.data()), layout.size);
    std::fill_n(block.begin(), layout.coefficientOffset, std::uint8_t(' '));

    for (std::size_t u = 0; u < layout.namedCount; ++u) {
        const MaterialEntry& entry = table.entries[layout.firstNamed + u];
        const auto pair = block.subspan(u * layout.pairSize(), layout.pairSize());
        writeNameSlot(pair.first(layout.nameSlotSize), entry.nameRu);
        writeNameSlot(pair.last(layout.nameSlotSize), entry.nameEn);
    }
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        // Material m's row lies at coefficientOffset + 40·m; for example, material 2 of the read
        // form starts at 2160 + 40 = 2200.
        std::uint8_t* row = block.data() + layout.coefficientOffset + m * kCoefficientRowSize;
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            storeLE<float>(row + 4 * i, table.entries[m].coefficients[i]);
    }
    return out;
}

} // namespace

std::optional<MaterialTable> decodeMaterialBlock(Bytes block)
{
    MaterialTable table;
    if (!applyMaterialBlock(table, block, kMaterialBlock))
        return std::nullopt;
    table.loaded = 1;
    return table;
}

bool applyMaterialBlock(MaterialTable& table, Bytes block, const MaterialBlockLayout& layout)
{
    // The size is checked before anything is written, so a short block leaves `table` untouched.
    if (block.size() < layout.size)
        return false;
    // Only the materials this form names get new names; the write form leaves the names of
    // materials 1..25 as they were.
    for (std::size_t u = 0; u < layout.namedCount; ++u) {
        MaterialEntry& entry = table.entries[layout.firstNamed + u];
        const auto pair = block.subspan(u * layout.pairSize(), layout.pairSize());
        entry.nameRu = readNameSlot(pair.first(layout.nameSlotSize));
        entry.nameEn = readNameSlot(pair.last(layout.nameSlotSize));
    }
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        const std::uint8_t* row = block.data() + layout.coefficientOffset + m * kCoefficientRowSize;
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            table.entries[m].coefficients[i] = loadLE<float>(row + 4 * i);
    }
    return true;
}

QByteArray encodeMaterialBlock(const MaterialTable& table)
{
    return encodeForm(table, kMaterialBlock);
}

QByteArray encodeMaterialWriteBlock(const MaterialTable& table)
{
    return encodeForm(table, kMaterialWriteBlock);
}

} // namespace ultrik2
