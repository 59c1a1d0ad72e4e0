#pragma once
// The 2000 samples of a received signal that a chart shows: the first arrival in the middle when
// it lies more than 1000 samples after the start marker, else from the start marker on; never past
// the last sample.

#include "core/project/MeasurementRecord.h"

#include <cstddef>
#include <cstdint>

namespace ultrik2 {

inline constexpr std::size_t kSignalWindowSamples = 2000;
inline constexpr double kMicrosecondsPerSample = 0.05;

struct SignalWindow {
    std::size_t start = 0;
    std::size_t end = 0; // one past the last sample shown
};

constexpr SignalWindow signalWindow(std::uint16_t startMarker, std::uint16_t firstArrivalMarker) noexcept
{
    const long z = startMarker;
    const long a = firstArrivalMarker;
    long start = a - z > 1000 ? a - 1000 : z;
    if (start + long(kSignalWindowSamples) > long(kMaxSignalSamples))
        start = long(kMaxSignalSamples - kSignalWindowSamples);
    return {std::size_t(start), std::size_t(start) + kSignalWindowSamples};
}

// Time of sample `index` after the start marker, in microseconds (negative before it).
constexpr double sampleTimeUs(std::size_t index, std::uint16_t startMarker) noexcept
{
    return (double(long(index)) - double(startMarker)) * kMicrosecondsPerSample;
}

// A 12-bit sample as the charts plot it: 0..4095 onto about -100..+100.
constexpr float sampleLevel(std::uint16_t sample) noexcept
{
    return float(double(sample) * 0.0488400479301099 - 100.0);
}

} // namespace ultrik2
