#pragma once
// The instrument's table of 30 materials: two names and ten conversion coefficients each.

#include "core/common/Coefficients.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ultrik2 {

inline constexpr std::size_t kMaterialCount = 30;

// Materials 26..30 (0-based 25..29) carry names chosen by the user.
inline constexpr std::size_t kFirstUserMaterial = 25;
inline constexpr std::size_t kUserMaterialCount = 5;

// Longest name the long slot (read form, file) and the short slot (write form) can hold.
inline constexpr std::size_t kLongNameLength = 35;
inline constexpr std::size_t kShortNameLength = 22;

// Coefficient indices, in the order the instrument keeps them.
enum class Coefficient : std::size_t {
    A0 = 0,
    A1,
    A2,
    A3, // strength
    B0,
    B1,
    B2, // density
    Gamma,
    Phi, // elastic modulus
    K,   // sound index
};

inline constexpr std::size_t index(Coefficient c) noexcept
{
    return static_cast<std::size_t>(c);
}

struct MaterialEntry {
    QString nameRu;
    QString nameEn;
    std::array<float, kCoefficientCount> coefficients{};

    friend bool operator==(const MaterialEntry&, const MaterialEntry&) = default;
};

struct MaterialTable {
    std::array<MaterialEntry, kMaterialCount> entries;
    // 1 once filled from the instrument, a file or the defaults; the editor draws no rows before.
    std::uint8_t loaded = 0;
};

} // namespace ultrik2
