// Arbitrary bytes as a measurement record: every reader, both checks and the signal unpacking must
// stay inside the record and the output, and keep their stated limits.
#include "core/project/MeasurementRecord.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace ultrik2;

namespace {

volatile std::uint64_t gSink = 0; // keeps the reads from being optimised away

void exercise(RecordView r, std::size_t capacity)
{
    std::uint64_t sink = 0;
    sink += r.seriesKey() + r.seriesPosition() + r.seriesSize() + r.measurementNumber() + r.packedDate();
    sink += r.hour() + r.minute() + r.second() + r.workMode() + r.sensorType() + r.quantity();
    sink += r.unitIndex() + r.crackMethod() + r.baseMm() + r.gainCode() + r.sampleCount();
    sink += r.startMarker() + r.firstArrivalMarker() + r.signalByteLength() + r.signalChecksum();
    sink += r.headerChecksum();
    float f = r.hardwareDelayUs() + r.firstArrivalStartNs() + r.pulseStartNs() + r.measuredTimeUs() + r.measuredSpeed()
              + r.resultValue();
    for (float c : r.coefficients())
        f += c;
    sink += std::uint64_t(f == f);
    if (r.materialNameRuBytes().size() > kNameCapacity || r.materialNameEnBytes().size() > kNameCapacity)
        __builtin_trap();
    sink += std::uint64_t(r.materialNameRu().size() + r.materialNameEn().size());
    const RecordDate d = decodeDate(r);
    if (d.day > 31 || d.month > 15 || d.year < 2000 || d.year > 2127)
        __builtin_trap();
    sink += std::uint64_t(headerValid(r)) + std::uint64_t(signalValid(r));
    gSink = sink;

    // An output of exactly `capacity` samples: a write beyond it is caught.
    auto out = std::make_unique<std::uint16_t[]>(capacity);
    const std::size_t n = decodeSignal(r, std::span<std::uint16_t>(out.get(), capacity));
    if (n > capacity || n > r.sampleCount() || n > kMaxSignalSamples)
        __builtin_trap();
    if (n != std::min({capacity, std::size_t(r.sampleCount()), kMaxSignalSamples}))
        __builtin_trap();
    for (std::size_t i = 0; i < n; ++i)
        if (out[i] > 0x0FFF)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, size);
    // The first two bytes choose the output capacity; the record is the input itself when it is
    // long enough (read in place), otherwise the input laid over a zeroed record.
    const std::size_t capacity = size >= 2 ? (std::size_t(data[0]) << 8 | data[1]) % (kMaxSignalSamples + 64)
                                           : kMaxSignalSamples;
    if (auto view = RecordView::fromBytes(input)) {
        exercise(*view, capacity);
        if (auto cell = RecordView::fromCellBytes(input))
            exercise(*cell, capacity);
        return 0;
    }
    auto record = std::make_unique<MeasurementRecord>();
    std::memcpy(record->bytes.data(), data, size);
    exercise(*record, capacity);
    // The same record once more with its checksums made right: both checks must then pass.
    RecordWriter(*record).stampChecksums();
    if (!headerValid(*record))
        __builtin_trap();
    if (RecordView(*record).signalByteLength() / 4 <= kSignalAreaWords && !signalValid(*record))
        __builtin_trap();
    return 0;
}
