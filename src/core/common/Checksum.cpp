#include "core/common/Checksum.h"

#include <array>
#include <bit>
#include <cstring>

namespace ultrik2 {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// x multiplied by x^bits modulo the polynomial, one bit at a time; only used to fill the tables.
constexpr std::uint32_t shiftThrough(std::uint32_t x, int bits)
{
    for (int i = 0; i < bits; ++i)
        x = (x & 0x80000000u) ? (x << 1) ^ kPolynomial : (x << 1);
    return x;
}

// Slicing tables: kTables[4 * k + i][b] is byte b at byte position i of a word that still has
// (k + 1) words to travel. Processing four words at once needs k = 0..3.
struct Tables {
    std::array<std::array<std::uint32_t, 256>, 16> t{};
};

constexpr Tables makeTables()
{
    Tables tables;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            for (std::uint32_t b = 0; b < 256; ++b)
                tables.t[4 * k + i][b] = shiftThrough(b << (8 * i), 32 * (k + 1));
    return tables;
}

constexpr Tables kTables = makeTables();

inline std::uint32_t loadWord(const std::uint8_t* p) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
}

// The word x shifted through k + 1 words' worth of the polynomial.
inline std::uint32_t slice(std::uint32_t x, int k) noexcept
{
    const auto& t = kTables.t;
    return t[4 * k + 0][x & 0xFF] ^ t[4 * k + 1][(x >> 8) & 0xFF] ^ t[4 * k + 2][(x >> 16) & 0xFF]
           ^ t[4 * k + 3][x >> 24];
}

std::uint32_t run(std::uint32_t c, const std::uint8_t* p, std::size_t words) noexcept
{
    while (words >= 4) {
        c = slice(c ^ loadWord(p), 3) ^ slice(loadWord(p + 4), 2) ^ slice(loadWord(p + 8), 1)
            ^ slice(loadWord(p + 12), 0);
        p += 16;
        words -= 4;
    }
    while (words-- > 0) {
        c = slice(c ^ loadWord(p), 0);
        p += 4;
    }
    return c;
}

} // namespace

std::uint32_t checksumWord(std::uint32_t start, std::uint32_t word) noexcept
{
    return slice(start ^ word, 0);
}

std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::size_t words) noexcept
{
    if (words > bytes.size() / 4)
        words = bytes.size() / 4;
    return run(kChecksumStart, bytes.data(), words);
}

std::uint32_t checksumContinue(std::uint32_t start, std::span<const std::uint8_t> bytes) noexcept
{
    return run(start, bytes.data(), bytes.size() / 4);
}

void ChecksumStream::feed(std::uint8_t byte) noexcept
{
    word_ = (word_ >> 8) | (std::uint32_t(byte) << 24);
    if (++count_ == 4) {
        value_ = checksumWord(value_, word_);
        count_ = 0;
        word_ = 0;
    }
}

void ChecksumStream::feed(std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t i = 0;
    while (i < bytes.size() && count_ != 0)
        feed(bytes[i++]);
    const std::size_t whole = (bytes.size() - i) / 4;
    value_ = run(value_, bytes.data() + i, whole);
    i += whole * 4;
    while (i < bytes.size())
        feed(bytes[i++]);
}

} // namespace ultrik2
