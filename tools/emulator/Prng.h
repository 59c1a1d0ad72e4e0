#pragma once
// Small deterministic generator (SplitMix64): the same seed gives the same archive, image and
// fault pattern on every platform, which the standard distributions do not promise.

#include <cstdint>

namespace ultrik2::emulator {

class Prng {
public:
    explicit Prng(std::uint64_t seed = 0) noexcept
        : state_(seed)
    {
    }

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double unit() noexcept { return double(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) noexcept { return lo + (hi - lo) * unit(); }
    // Uniform integer in [lo, hi].
    int range(int lo, int hi) noexcept { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    bool chance(double p) noexcept { return p > 0.0 && unit() < p; }

private:
    std::uint64_t state_;
};

} // namespace ultrik2::emulator
