#pragma once
// The instrument's display: a deterministic 320 x 240 picture of a measurement screen, served
// piece by piece as the screen image command asks for it. Unless kept still, the picture moves:
// every image requested from pixel 0 on is the next frame (a sweep line runs across the
// oscillogram, the trace breathes and a frame counter counts), so a live view shows it working.

#include "core/protocol/ScreenImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ultrik2::emulator {

class Screen {
public:
    Screen(std::uint64_t seed, std::uint16_t serial, std::uint8_t model, bool still = false);

    const ScreenPixels& pixels() const noexcept { return *pixels_; }
    unsigned runBits() const noexcept { return runBits_; }
    std::uint32_t frame() const noexcept { return frame_; }
    // The answer bytes from offset 6 of the frame for a piece starting at `start`; nothing when
    // `start` lies outside the screen. A request from pixel 0 after the first one moves the
    // picture on by one frame first (unless still).
    std::optional<std::vector<std::uint8_t>> piece(std::uint32_t start);

private:
    void drawScope();

    std::unique_ptr<ScreenPixels> pixels_;
    unsigned runBits_ = 7;
    bool still_ = false;
    bool served_ = false;
    std::uint32_t frame_ = 0;
    // The oscillogram's drawing: where the first arrival lies and the shape of the trace.
    int arrivalX_ = 0;
    double frequency_ = 0;
    double decay_ = 0;
    double amplitude_ = 0;
};

} // namespace ultrik2::emulator
