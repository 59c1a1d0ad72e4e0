#pragma once
// The two languages of the program: of its texts, and of the material names an instrument stores.
// The byte values are those of the settings and the measurement records.

#include <cstdint>

namespace ultrik2 {

enum class Language : std::uint8_t { Russian = 0, English = 1 };

} // namespace ultrik2
