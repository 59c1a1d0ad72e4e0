/*
 * Times two operations on one record that holds a full signal of random samples. The first unpacks
 * all kMaxSignalSamples into a reused buffer and reports samples per second. The second runs the
 * header and signal checks together and reports kRecordSize bytes per check.
 */
#include "core/project/MeasurementRecord.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace ultrik2;

namespace {

std::unique_ptr<MeasurementRecord> fullRecord()
{
    auto record = std::make_unique<MeasurementRecord>();
    std::vector<std::uint16_t> samples(kMaxSignalSamples);
    std::mt19937 rng(1);
    for (auto& s : samples)
        s = std::uint16_t(rng() & 0xFFF);
    RecordWriter(*record).setSignal(samples);
    // Checksums are stamped after the signal is written, so they cover the final bytes that the
    // checks read.
    RecordWriter(*record).stampChecksums();
    return record;
}

// Unpacking all 21,090 samples of one record, as the signal chart does for every selection.
void BM_DecodeSignal(benchmark::State& state)
{
    // The record is built once, outside the timed loop, so only decoding is measured.
    const auto record = fullRecord();
    std::vector<std::uint16_t> out(kMaxSignalSamples);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeSignal(*record, out));
        // ClobberMemory makes the writes into out count as observed, so the decode cannot be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kMaxSignalSamples));
}

// Both checks of a fetched record.
void BM_RecordChecks(benchmark::State& state)
{
    const auto record = fullRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(headerValid(*record) && signalValid(*record));
    state.SetBytesProcessed(state.iterations() * std::int64_t(kRecordSize));
}

} // namespace

BENCHMARK(BM_DecodeSignal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
