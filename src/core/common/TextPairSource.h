#pragma once
// One pair of the text table's data as it is written down: its identifier and the two UTF-8
// literals. The data files list them; the table is built from them once.

#include "core/common/Texts.h"

#include <array>

namespace ultrik2 {

namespace detail {

struct TextPairSource {
    Text id;
    const char8_t* russian;
    const char8_t* english;
};

// Defined next to the table data, in the order of Text.
extern const std::array<TextPairSource, kTextPairCount> kTextPairSources;

} // namespace detail

} // namespace ultrik2
