#pragma once
// The instrument's display: a deterministic 320 x 240 picture of a measurement screen, served
// piece by piece as the screen image command asks for it.

#include "core/protocol/ScreenImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ultrik2::emulator {

class Screen {
public:
    Screen(std::uint64_t seed, std::uint16_t serial, std::uint8_t model);

    const ScreenPixels& pixels() const noexcept { return *pixels_; }
    unsigned runBits() const noexcept { return runBits_; }
    // The answer bytes from offset 6 of the frame for a piece starting at `start`; nothing when
    // `start` lies outside the screen.
    std::optional<std::vector<std::uint8_t>> piece(std::uint32_t start) const;

private:
    std::unique_ptr<ScreenPixels> pixels_;
    unsigned runBits_ = 7;
};

} // namespace ultrik2::emulator
