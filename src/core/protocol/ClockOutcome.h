#pragma once
// What the clock setting's answer (message 1024) means for the log and the message window.

#include "core/common/Texts.h"

#include <optional>

namespace ultrik2 {

struct ClockOutcome {
    bool set = false;
    Text logText = Text::LogClockError;     // written with the device identity
    Text messageText = Text::MsgClockError; // shown in the message window
};

// wParam other than 1 is not a clock answer; lParam 1 means the clock was set, anything else not.
inline std::optional<ClockOutcome> clockOutcome(int wParam, int lParam)
{
    if (wParam != 1)
        return std::nullopt;
    if (lParam == 1)
        return ClockOutcome{true, Text::LogClockDone, Text::MsgClockDone};
    return ClockOutcome{};
}

} // namespace ultrik2
