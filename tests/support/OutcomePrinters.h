#pragma once
// Failure messages that name an outcome instead of printing its bytes.

#include "core/protocol/DeviceLink.h"

#include <ostream>

namespace ultrik2 {

inline void PrintTo(SessionOutcome outcome, std::ostream* os)
{
    switch (outcome) {
    case SessionOutcome::Success: *os << "Success"; return;
    case SessionOutcome::Failure: *os << "Failure"; return;
    case SessionOutcome::Stopped: *os << "Stopped"; return;
    }
    *os << "SessionOutcome(" << int(outcome) << ')';
}

} // namespace ultrik2
