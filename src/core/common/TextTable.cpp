// The text table data: UTF-8 literals in the order of Text, checked at compile time.

#include "core/common/TextPairSource.h"
#include "core/common/TextPairsCalibration.h"
#include "core/common/TextPairsInterface.h"
#include "core/common/Texts.h"

#include <iterator>

namespace ultrik2::detail {

namespace {

// The two parts of the table joined in order.
constexpr std::array<TextPairSource, kTextPairCount> joinedPairs()
{
    static_assert(std::size(kInterfacePairs) + std::size(kCalibrationPairs) == kTextPairCount,
                  "every Text needs exactly one pair");
    std::array<TextPairSource, kTextPairCount> out{};
    std::size_t n = 0;
    for (const TextPairSource& pair : kInterfacePairs)
        out[n++] = pair;
    for (const TextPairSource& pair : kCalibrationPairs)
        out[n++] = pair;
    return out;
}

constexpr std::array<TextPairSource, kTextPairCount> kPairs = joinedPairs();

constexpr bool inTableOrder()
{
    for (std::size_t i = 0; i < kPairs.size(); ++i) {
        if (static_cast<std::size_t>(kPairs[i].id) != i)
            return false;
    }
    return true;
}

static_assert(inTableOrder(), "text pairs must follow the order of Text");
static_assert(kPairs.back().id == Text(kTextPairCount - 1), "every Text needs a pair");

} // namespace

const std::array<TextPairSource, kTextPairCount> kTextPairSources = kPairs;

} // namespace ultrik2::detail
