#pragma once
// A material and every measurement made with it carry the same ten conversion coefficients.

#include <cstddef>

namespace ultrik2 {

inline constexpr std::size_t kCoefficientCount = 10;

} // namespace ultrik2
