#include "core/common/Checksum.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ULTRIK2_FOLDING_CHECKSUM 1
#include <immintrin.h>
#endif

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

std::uint32_t runTables(std::uint32_t c, const std::uint8_t* p, std::size_t words) noexcept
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

#ifdef ULTRIK2_FOLDING_CHECKSUM

// Folding with carry-less multiplication: the register is the remainder of the words taken so
// far, and x^n mod P moves a 128-bit block n bits further on in two multiplications. Words are
// polynomials with bit 31 highest, the first word of a block the highest part.
constexpr std::int64_t kX128 = shiftThrough(1, 128);
constexpr std::int64_t kX192 = shiftThrough(1, 192);
constexpr std::int64_t kX512 = shiftThrough(1, 512);
constexpr std::int64_t kX576 = shiftThrough(1, 576);

// A 16-byte block as a 128-bit polynomial: the first word in the top lane.
__attribute__((target("pclmul"))) inline __m128i loadBlock(const std::uint8_t* p) noexcept
{
    return _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 0x1B);
}

// x times x^n mod P for a 128-bit x, kept to 128 bits: the high half times x^(n+64), the low half
// times x^n.
__attribute__((target("pclmul"))) inline __m128i fold(__m128i x, __m128i constants) noexcept
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x11), _mm_clmulepi64_si128(x, constants, 0x00));
}

__attribute__((target("pclmul"))) std::uint32_t runFolding(std::uint32_t c, const std::uint8_t* p,
                                                           std::size_t words) noexcept
{
    const __m128i by512 = _mm_set_epi64x(kX576, kX512);
    const __m128i by128 = _mm_set_epi64x(kX192, kX128);
    // The register joins the first word.
    __m128i x0 = _mm_xor_si128(loadBlock(p), _mm_set_epi32(std::int32_t(c), 0, 0, 0));
    __m128i x1 = loadBlock(p + 16);
    __m128i x2 = loadBlock(p + 32);
    __m128i x3 = loadBlock(p + 48);
    p += 64;
    words -= 16;
    while (words >= 16) {
        x0 = _mm_xor_si128(fold(x0, by512), loadBlock(p));
        x1 = _mm_xor_si128(fold(x1, by512), loadBlock(p + 16));
        x2 = _mm_xor_si128(fold(x2, by512), loadBlock(p + 32));
        x3 = _mm_xor_si128(fold(x3, by512), loadBlock(p + 48));
        p += 64;
        words -= 16;
    }
    __m128i x = _mm_xor_si128(fold(x0, by128), x1);
    x = _mm_xor_si128(fold(x, by128), x2);
    x = _mm_xor_si128(fold(x, by128), x3);
    while (words >= 4) {
        x = _mm_xor_si128(fold(x, by128), loadBlock(p));
        p += 16;
        words -= 4;
    }
    // The 128-bit remainder taken as four words from a zero register is the checksum so far.
    alignas(16) std::uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi32(x, 0x1B));
    return runTables(runTables(0, rest, 4), p, words);
}

// The same four lanes at a time in 512-bit registers, four registers deep: 256 bytes a step.
constexpr std::int64_t kX2048 = shiftThrough(1, 2048);
constexpr std::int64_t kX2112 = shiftThrough(1, 2112);

__attribute__((target("pclmul,avx512f,vpclmulqdq"))) inline __m512i loadBlocks(const std::uint8_t* p) noexcept
{
    return _mm512_maskz_shuffle_epi32(0xFFFF, _mm512_loadu_si512(p), _MM_PERM_ABCD);
}

__attribute__((target("pclmul,avx512f,vpclmulqdq"))) inline __m512i fold(__m512i x, __m512i constants) noexcept
{
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, constants, 0x11), _mm512_clmulepi64_epi128(x, constants, 0x00));
}

__attribute__((target("pclmul,avx512f,vpclmulqdq"))) std::uint32_t runWideFolding(std::uint32_t c,
                                                                                  const std::uint8_t* p,
                                                                                  std::size_t words) noexcept
{
    const __m512i by2048 = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(kX2112, kX2048));
    const __m512i by512 = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(kX576, kX512));
    const __m128i by128 = _mm_set_epi64x(kX192, kX128);
    // Lane j of register k holds block 4k + j of the last 256 bytes taken; the register joins the
    // first word.
    __m512i x0 = _mm512_xor_si512(loadBlocks(p), _mm512_inserti32x4(_mm512_setzero_si512(),
                                                                    _mm_set_epi32(std::int32_t(c), 0, 0, 0), 0));
    __m512i x1 = loadBlocks(p + 64);
    __m512i x2 = loadBlocks(p + 128);
    __m512i x3 = loadBlocks(p + 192);
    p += 256;
    words -= 64;
    while (words >= 64) {
        x0 = _mm512_xor_si512(fold(x0, by2048), loadBlocks(p));
        x1 = _mm512_xor_si512(fold(x1, by2048), loadBlocks(p + 64));
        x2 = _mm512_xor_si512(fold(x2, by2048), loadBlocks(p + 128));
        x3 = _mm512_xor_si512(fold(x3, by2048), loadBlocks(p + 192));
        p += 256;
        words -= 64;
    }
    __m512i x = _mm512_xor_si512(fold(x0, by512), x1);
    x = _mm512_xor_si512(fold(x, by512), x2);
    x = _mm512_xor_si512(fold(x, by512), x3);
    __m128i y = _mm512_maskz_extracti32x4_epi32(0xF, x, 0);
    y = _mm_xor_si128(fold(y, by128), _mm512_maskz_extracti32x4_epi32(0xF, x, 1));
    y = _mm_xor_si128(fold(y, by128), _mm512_maskz_extracti32x4_epi32(0xF, x, 2));
    y = _mm_xor_si128(fold(y, by128), _mm512_maskz_extracti32x4_epi32(0xF, x, 3));
    while (words >= 4) {
        y = _mm_xor_si128(fold(y, by128), loadBlock(p));
        p += 16;
        words -= 4;
    }
    alignas(16) std::uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi32(y, 0x1B));
    return runTables(runTables(0, rest, 4), p, words);
}

enum class Folding : std::uint8_t { None, Narrow, Wide };

Folding folding() noexcept
{
    static const Folding kind = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq"))
            return Folding::Wide;
        return __builtin_cpu_supports("pclmul") ? Folding::Narrow : Folding::None;
    }();
    return kind;
}

#endif

// Long runs fold where the processor multiplies without carries; the tables take the rest.
std::uint32_t run(std::uint32_t c, const std::uint8_t* p, std::size_t words) noexcept
{
#ifdef ULTRIK2_FOLDING_CHECKSUM
    if (words >= 128 && folding() == Folding::Wide)
        return runWideFolding(c, p, words);
    if (words >= 32 && folding() != Folding::None)
        return runFolding(c, p, words);
#endif
    return runTables(c, p, words);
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

bool checksumMethodPresent(ChecksumMethod method) noexcept
{
    switch (method) {
    case ChecksumMethod::Tables: return true;
#ifdef ULTRIK2_FOLDING_CHECKSUM
    case ChecksumMethod::Folding: return folding() != Folding::None;
    case ChecksumMethod::WideFolding: return folding() == Folding::Wide;
#else
    case ChecksumMethod::Folding:
    case ChecksumMethod::WideFolding: return false;
#endif
    }
    return false;
}

std::uint32_t checksumContinueWith(ChecksumMethod method, std::uint32_t start,
                                   std::span<const std::uint8_t> bytes) noexcept
{
    const std::size_t words = bytes.size() / 4;
#ifdef ULTRIK2_FOLDING_CHECKSUM
    // The folds start with four blocks: 16 words narrow, 64 wide.
    if (method == ChecksumMethod::WideFolding && words >= 64 && checksumMethodPresent(method))
        return runWideFolding(start, bytes.data(), words);
    if (method == ChecksumMethod::Folding && words >= 16 && checksumMethodPresent(method))
        return runFolding(start, bytes.data(), words);
#else
    (void)method;
#endif
    return runTables(start, bytes.data(), words);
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
