/*
 * Maps each destructive test method to the text pair that names it; any value outside the
 * enumeration falls back to the text for Other.
 */
#include "core/calibration/Calibration.h"

namespace ultrik2 {

Text destructiveMethodText(DestructiveMethod method) noexcept
{
    switch (method) {
    case DestructiveMethod::Cores: return Text::CalibMethodCores;
    case DestructiveMethod::PullOut: return Text::CalibMethodPullOut;
    case DestructiveMethod::Specimens: return Text::CalibMethodSpecimens;
    case DestructiveMethod::Other: return Text::CalibMethodOther;
    }
    return Text::CalibMethodOther;
}

} // namespace ultrik2
