#pragma once
// The record through which a window hands one request frame to the worker and gets the answer.
// The window fills requestFrame and requestLength, then sets the request code (release, and the
// worker wakes); the worker clears the code when it takes the request, fills receivedFrame and
// then reports through its signal, so the window reads the answer only after the copy.

#include "core/common/Bytes.h"
#include "core/protocol/Frame.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace ultrik2 {

// Request codes of the slots; the worker's answer signal echoes the code it answers.
inline constexpr std::uint8_t kScreenOpenPort = 1;
inline constexpr std::uint8_t kScreenExchange = 2;
inline constexpr std::uint8_t kScreenClosePort = 3;
inline constexpr std::uint8_t kMaterialsReadRequest = 1;
inline constexpr std::uint8_t kMaterialsWriteRequest = 2;
inline constexpr std::uint8_t kArchiveOpenPort = 1;
inline constexpr std::uint8_t kArchiveFirstExchange = 2; // 2, 3 and 4 are exchanges, echoed back
inline constexpr std::uint8_t kArchiveLastExchange = 4;
inline constexpr std::uint8_t kArchiveClosePort = 5;

class ExchangeSlot {
public:
    std::uint16_t receivedLength = 0;
    std::array<std::uint8_t, frame::kMaxFrameSize> receivedFrame{};
    std::uint16_t requestLength = 0;
    std::array<std::uint8_t, frame::kMaxFrameSize> requestFrame{};
    // The window's close or abort request: the running or next session exchange ends with 2.
    std::atomic<bool> stopRequest{false};
    // Frames the last exchange sent (1 when its first try was answered), set with the answer.
    std::uint8_t tries = 0;

    // Copies a prepared request; false (nothing changed) when it is longer than 4096 bytes.
    bool prepareRequest(Bytes frame)
    {
        if (frame.size() > requestFrame.size())
            return false;
        std::copy(frame.begin(), frame.end(), requestFrame.begin());
        requestLength = static_cast<std::uint16_t>(frame.size());
        return true;
    }

    Bytes received() const
    {
        return {receivedFrame.data(), std::min<std::size_t>(receivedLength, receivedFrame.size())};
    }

    // Window side: stored last, after the request frame.
    void setRequestCode(std::uint8_t code)
    {
        requestCode_.store(code, std::memory_order_release);
        if (wake_)
            wake_();
    }
    std::uint8_t requestCode() const { return requestCode_.load(std::memory_order_acquire); }

    // Worker side: the request is taken.
    void clearRequestCode() { requestCode_.store(0, std::memory_order_release); }

    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

private:
    std::atomic<std::uint8_t> requestCode_{0};
    std::function<void()> wake_;
};

} // namespace ultrik2
