#pragma once
// Which instrument something came from or goes to: its model and device number. Every "is this
// the same instrument?" question compares two of these.

#include <cstdint>

namespace ultrik2 {

struct InstrumentId {
    std::uint8_t model = 0; // 0 the ULTRIK-2.1, 1 the ULTRIK-2.2
    std::uint16_t serial = 0;

    // An identify answer's model byte: 0 is the first model, any other value the second.
    static constexpr InstrumentId fromModelByte(std::uint8_t modelByte, std::uint16_t serial) noexcept
    {
        return InstrumentId{std::uint8_t(modelByte != 0 ? 1 : 0), serial};
    }
    // Only the second model keeps the received signal with each measurement.
    constexpr bool storesSignals() const noexcept { return model != 0; }

    friend constexpr bool operator==(const InstrumentId&, const InstrumentId&) = default;
};

} // namespace ultrik2
