#pragma once
// The rules every exchange with the instrument keeps, and how an exchange ends: what a job sees
// of the link without the link itself.

#include <chrono>
#include <cstdint>

namespace ultrik2 {

inline constexpr std::chrono::milliseconds kResponseWait{300};
inline constexpr int kExchangeTries = 3;
// How far behind the counter a sequence echo may lie to count as an earlier request's answer.
inline constexpr std::uint8_t kStaleSequenceWindow = 16;
inline constexpr int kMaterialsWriteAttempts = 5;
inline constexpr int kMaterialsBackoffMinMs = 30;
inline constexpr int kMaterialsBackoffSpanMs = 71; // 30 + (random % 71): 30..100 ms
inline constexpr int kClockLatestMs = 150;         // the clock request leaves within this part of a second

// waitForResponseOrStop: 0 a response came, 1 time-out, 2 the window asked to stop.
enum class WaitOutcome : std::uint8_t { Response = 0, TimedOut = 1, Stopped = 2 };
// exchangeSessionFrame: 0 success, 1 failure, 2 stopped by the window.
enum class SessionOutcome : std::uint8_t { Success = 0, Failure = 1, Stopped = 2 };

} // namespace ultrik2
