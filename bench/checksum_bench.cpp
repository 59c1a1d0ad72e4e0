/*
 * Times ultrik2::checksum32 against ultrik2::reference::checksum32 on the same random bytes at two
 * sizes: one 32,020-byte record and a 5000 × 32,021-byte project body. Each benchmark reports
 * throughput as iterations times the byte count.
 */
#include "core/common/Checksum.h"

#include "ReferenceChecksum.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    // The fixed seed gives both benchmarks identical bytes for each size.
    std::mt19937 rng(1);
    for (auto& b : v)
        b = std::uint8_t(rng());
    return v;
}

// Sizes: one 32,020-byte measurement record and a 160 MB project body.
constexpr std::int64_t kRecord = 32020;
constexpr std::int64_t kProject = 5000LL * 32021;

void BM_Checksum32(benchmark::State& state)
{
    const auto data = randomBytes(std::size_t(state.range(0)));
    // The second argument is the byte count divided by four: 8,005 for the record and 40,026,250
    // for the project. Both sizes divide by four exactly, so no byte is left out.
    for (auto _ : state)
        benchmark::DoNotOptimize(ultrik2::checksum32(data, data.size() / 4));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_NibbleTable(benchmark::State& state)
{
    const auto data = randomBytes(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ultrik2::reference::checksum32(data.data(), data.size() / 4));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Checksum32)->Arg(kRecord)->Arg(kProject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NibbleTable)->Arg(kRecord)->Arg(kProject)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
