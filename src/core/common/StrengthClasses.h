#pragma once
// The names of the concrete strength classes, as the result tables and copies show them.

#include <QString>

#include <array>
#include <string_view>

namespace ultrik2 {

// Strength class names for class indices 0..20, strongest first.
inline constexpr std::array<std::string_view, 21> kStrengthClassNames = {
    "B75", "B70",   "B65", "B60", "B55",   "B50", "B45",  "B40", "B35",  "B30",  "B27.5",
    "B25", "B22.5", "B20", "B15", "B12.5", "B10", "B7.5", "B5",  "B3.5", "B2.5",
};

// Shown for class index 21 (no class reached, or not a strength series).
inline constexpr std::string_view kUnknownClassName = "???";

// The class name for a class index; every index outside 0..20 reads kUnknownClassName.
QString strengthClassName(int classIndex);

} // namespace ultrik2
