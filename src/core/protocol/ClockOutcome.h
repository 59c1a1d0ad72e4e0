#pragma once
// What the clock setting's answer means for the log and the message window.

#include "core/common/Texts.h"

namespace ultrik2 {

struct ClockOutcome {
    bool set = false;
    Text logText = Text::LogClockError;     // written with the device identity
    Text messageText = Text::MsgClockError; // shown in the message window
};

inline ClockOutcome clockOutcome(bool set)
{
    if (set)
        return ClockOutcome{true, Text::LogClockDone, Text::MsgClockDone};
    return ClockOutcome{};
}

} // namespace ultrik2
