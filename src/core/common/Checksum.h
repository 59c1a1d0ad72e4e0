#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ultrik2 {

// CRC-32 over little-endian 32-bit words: polynomial 0x04C11DB7, all bits set at the start,
// no reflection, no final XOR (the instrument's hardware CRC unit with its reset settings).
inline constexpr std::uint32_t kChecksumStart = 0xFFFFFFFFu;

// One word step: start XOR word, then the word is shifted through the polynomial.
std::uint32_t checksumWord(std::uint32_t start, std::uint32_t word) noexcept;

// Checksum of the first `words` little-endian words of `bytes`. Reads never go past the span:
// words that do not fit completely are not taken (the caller passes the count it means).
std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::size_t words) noexcept;

// Continues a running checksum over whole words (bytes.size() / 4 of them).
std::uint32_t checksumContinue(std::uint32_t start, std::span<const std::uint8_t> bytes) noexcept;

// The ways of summing long runs: tables everywhere, carry-less multiplication where the processor
// has it (128-bit, or 512-bit registers). The fastest one present is used; tests compare each.
enum class ChecksumMethod : std::uint8_t { Tables, Folding, WideFolding };
bool checksumMethodPresent(ChecksumMethod method) noexcept;
// checksumContinue by that method; runs too short for it, or a method not present, take the tables.
std::uint32_t checksumContinueWith(ChecksumMethod method, std::uint32_t start,
                                   std::span<const std::uint8_t> bytes) noexcept;

// Byte-fed form used while a file is written or read in pieces: every fourth byte completes a
// little-endian word that is folded into the register. Fed the same bytes it equals checksum32.
class ChecksumStream {
public:
    void reset() noexcept
    {
        count_ = 0;
        word_ = 0;
        value_ = kChecksumStart;
    }
    void feed(std::uint8_t byte) noexcept;
    void feed(std::span<const std::uint8_t> bytes) noexcept;
    std::uint32_t value() const noexcept { return value_; }

private:
    std::uint32_t count_ = 0;
    std::uint32_t word_ = 0;
    std::uint32_t value_ = kChecksumStart;
};

} // namespace ultrik2
