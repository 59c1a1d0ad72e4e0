#pragma once
// The two byte forms of the material table: the read form the instrument sends (also the table
// part of the material file) and the shorter write form sent back to the instrument.

#include "core/common/Bytes.h"
#include "core/materials/MaterialTable.h"

#include <QByteArray>

#include <cstddef>
#include <optional>

namespace ultrik2 {

// One layout description serves both forms: a run of name-slot pairs (Russian, English) for
// materials firstNamed.. followed by all 30 coefficient rows.
struct MaterialBlockLayout {
    std::size_t size;
    std::size_t nameSlotSize;      // length byte + characters + filler
    std::size_t firstNamed;        // 0-based material of the first name pair
    std::size_t namedCount;        // how many materials have their names in the block
    std::size_t coefficientOffset; // start of the 30 coefficient rows

    constexpr std::size_t pairSize() const noexcept { return 2 * nameSlotSize; }
    constexpr std::size_t nameLimit() const noexcept { return nameSlotSize - 1; }
};

inline constexpr std::size_t kCoefficientRowSize = kCoefficientCount * 4;

inline constexpr MaterialBlockLayout kMaterialBlock{3360, 36, 0, kMaterialCount, 2160};
inline constexpr MaterialBlockLayout kMaterialWriteBlock{1433, 23, kFirstUserMaterial, kUserMaterialCount, 230};

static_assert(kMaterialBlock.namedCount * kMaterialBlock.pairSize() == kMaterialBlock.coefficientOffset);
static_assert(kMaterialBlock.coefficientOffset + kMaterialCount * kCoefficientRowSize == kMaterialBlock.size);
static_assert(kMaterialWriteBlock.namedCount * kMaterialWriteBlock.pairSize() == kMaterialWriteBlock.coefficientOffset);
// The write form ends in three zero bytes after the rows.
static_assert(kMaterialWriteBlock.coefficientOffset + kMaterialCount * kCoefficientRowSize + 3
              == kMaterialWriteBlock.size);
static_assert(kMaterialBlock.nameLimit() == kLongNameLength && kMaterialWriteBlock.nameLimit() == kShortNameLength);

// The 3360-byte read form into a table (loaded = 1). Bytes beyond the block are ignored; fewer
// than 3360 bytes give nothing. A length byte above 35 is taken as 35, so a name never reaches
// past its slot.
std::optional<MaterialTable> decodeMaterialBlock(Bytes block);

// Takes the names and coefficients a block of the given form carries into `table` (the read form
// carries every name, the write form those of materials 26..30); false, nothing changed, when
// the block is shorter than its form.
bool applyMaterialBlock(MaterialTable& table, Bytes block, const MaterialBlockLayout& layout);

// The 3360-byte read form. Names longer than a slot holds are cut to 35 bytes.
QByteArray encodeMaterialBlock(const MaterialTable& table);

// The 1433-byte write form: names of materials 26..30 only, cut to 22 bytes, then all rows.
QByteArray encodeMaterialWriteBlock(const MaterialTable& table);

} // namespace ultrik2
