/*
 * Holds the out-of-line parts of the archive record's reader and writer, the checksum checks, and
 * the date and signal decoders. RecordView and RecordWriter both wrap a fixed 32,020-byte span.
 * The stamp methods read fields back through view(), so stampSignalChecksum depends on
 * signalByteLength having been set already, and stampHeaderChecksum must run after it because the
 * signal checksum lies inside the header. setSignal and decodeSignal are inverses over the packed
 * 12-bit stream.
 */
#include "core/project/MeasurementRecord.h"

#include "core/common/Checksum.h"
#include "core/common/Win1251.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ultrik2 {

std::optional<RecordView> RecordView::fromBytes(Bytes data) noexcept
{
    if (data.size() < kRecordSize)
        return std::nullopt;
    // Bytes beyond the first 32,020 are ignored.
    return RecordView(data.first<kRecordSize>());
}

std::optional<RecordView> RecordView::fromCellBytes(Bytes cell) noexcept
{
    if (cell.size() < kCellSize)
        return std::nullopt;
    // Skips the leading state byte, so every record offset is one less than the matching cell
    // offset.
    return RecordView(cell.subspan<1, kRecordSize>());
}

std::array<float, kCoefficientCount> RecordView::coefficients() const noexcept
{
    std::array<float, kCoefficientCount> values{};
    for (std::size_t i = 0; i < kCoefficientCount; ++i)
        values[i] = coefficient(i);
    return values;
}

Bytes RecordView::text(std::size_t offset) const noexcept
{
    // Clamping the length byte to 35 keeps a corrupt length inside the name's own 35-byte area.
    const std::size_t length = std::min<std::size_t>(bytes_[offset], kNameCapacity);
    return Bytes(bytes_).subspan(offset + 1, length);
}

QString RecordView::materialName(Language language) const
{
    const Bytes raw = materialNameBytes(language);
    return fromWindows1251(QByteArrayView(raw.data(), qsizetype(raw.size())));
}

RecordWriter& RecordWriter::setMaterialNameRu(QStringView text)
{
    return putText(record_offset::materialNameRu, toWindows1251(text).bytes);
}

RecordWriter& RecordWriter::setMaterialNameEn(QStringView text)
{
    return putText(record_offset::materialNameEn, toWindows1251(text).bytes);
}

RecordWriter& RecordWriter::setSeriesPosition(std::uint8_t position) noexcept
{
    auto& b = bytes_[record_offset::seriesPlace];
    // The size nibble is kept, and the position is taken modulo 16, so 17 is stored as 1.
    b = std::uint8_t((b & 0xF0) | (position & 0x0F));
    return *this;
}

RecordWriter& RecordWriter::setSeriesSize(std::uint8_t size) noexcept
{
    auto& b = bytes_[record_offset::seriesPlace];
    b = std::uint8_t((b & 0x0F) | ((size & 0x0F) << 4));
    return *this;
}

RecordWriter& RecordWriter::setDate(int day, int month, int year) noexcept
{
    // Day goes in bits 0-4, month in bits 5-8 and year minus 2000 in bits 9-15; 20 April 2023
    // packs to 20 + 128 + 11776 = 11924.
    const auto packed = std::uint16_t((day & 0x1F) | ((month & 0x0F) << 5) | (((year - 2000) & 0x7F) << 9));
    return setPackedDate(packed);
}

RecordWriter& RecordWriter::setTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) noexcept
{
    bytes_[record_offset::hour] = hour;
    bytes_[record_offset::minute] = minute;
    bytes_[record_offset::second] = second;
    return *this;
}

RecordWriter& RecordWriter::putText(std::size_t offset, QByteArrayView text) noexcept
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), kNameCapacity);
    bytes_[offset] = std::uint8_t(length);
    std::uint8_t* area = bytes_.data() + offset + 1;
    // The whole area is cleared, so a shorter name leaves none of the previous name's bytes
    // behind.
    std::memset(area, 0, kNameCapacity);
    if (length > 0)
        std::memcpy(area, text.data(), length);
    return *this;
}

RecordWriter& RecordWriter::setCoefficient(std::size_t index, float value) noexcept
{
    // An index out of range writes nothing, the counterpart of coefficient() reading 0.
    if (index < kCoefficientCount)
        put(record_offset::coefficients + 4 * index, value);
    return *this;
}

RecordWriter& RecordWriter::setCoefficients(const std::array<float, kCoefficientCount>& values) noexcept
{
    for (std::size_t i = 0; i < kCoefficientCount; ++i)
        setCoefficient(i, values[i]);
    return *this;
}

std::size_t RecordWriter::setSignal(std::span<const std::uint16_t> samples) noexcept
{
    const std::size_t count = std::min(samples.size(), kMaxSignalSamples);
    std::uint8_t* area = bytes_.data() + kSignalOffset;
    std::memset(area, 0, kSignalAreaSize);
    // The stream is big-endian 12-bit samples, two to three bytes, stored as little-endian 16-bit
    // words: pack the byte stream, then swap each word's two bytes.
    std::size_t at = 0;
    // Each pair of samples takes three bytes, so 0xABC and 0x123 become AB C1 23. An odd last
    // sample writes only two bytes, with b counted as 0.
    for (std::size_t i = 0; i < count; i += 2) {
        const unsigned a = samples[i] & 0x0FFFu;
        const unsigned b = i + 1 < count ? samples[i + 1] & 0x0FFFu : 0u;
        area[at++] = std::uint8_t(a >> 4);
        area[at++] = std::uint8_t(((a & 0xFu) << 4) | (b >> 8));
        if (i + 1 < count)
            area[at++] = std::uint8_t(b);
    }
    // The swap runs over the whole area, padding included; the area is 31,636 bytes, an even
    // number, so no byte is left unpaired.
    for (std::size_t w = 0; w + 1 < kSignalAreaSize; w += 2)
        std::swap(area[w], area[w + 1]);
    // With 5 samples, 60 bits make 8 bytes, already a whole number of words. With 21,090 samples,
    // 31,635 bytes round up to 31,636, the full area.
    const std::size_t packedBytes = (count * 12 + 7) / 8;
    const std::size_t covered = std::min((packedBytes + 3) / 4 * 4, kSignalAreaSize);
    setSampleCount(std::uint16_t(count));
    setSignalByteLength(std::uint16_t(covered));
    return count;
}

RecordWriter& RecordWriter::stampSignalChecksum() noexcept
{
    const std::size_t words = std::min<std::size_t>(view().signalByteLength() / 4, kSignalAreaWords);
    return setSignalChecksum(checksum32(view().signalData(), words));
}

RecordWriter& RecordWriter::stampHeaderChecksum() noexcept
{
    // The first 95 words are summed and the result stored as word 96 at offset 380 (95 × 4), which
    // is the word headerValid includes to reach 0.
    return setHeaderChecksum(checksum32(Bytes(bytes_), kRecordHeaderWords - 1));
}

bool headerValid(RecordView record) noexcept
{
    return checksum32(record.bytes(), kRecordHeaderWords) == 0;
}

bool signalValid(RecordView record) noexcept
{
    const std::size_t words = record.signalByteLength() / 4;
    // signalByteLength is 16 bits wide, so it can claim up to 16,383 words, more than the 7,909
    // the area holds.
    if (words > kSignalAreaWords)
        return false;
    return checksum32(record.signalData(), words) == record.signalChecksum();
}

RecordDate decodeDate(RecordView record) noexcept
{
    const std::uint16_t packed = record.packedDate();
    // This reverses setDate's layout: the year is the top 7 bits plus 2000.
    return {packed & 0x1F, (packed >> 5) & 0x0F, (packed >> 9) + 2000};
}

std::size_t decodeSignal(RecordView record, std::span<std::uint16_t> out) noexcept
{
    const std::size_t count = std::min({std::size_t(record.sampleCount()), out.size(), kMaxSignalSamples});
    const std::uint8_t* words = record.signalData().data();
    auto word = [words](std::size_t i) -> std::uint64_t {
        // Each word is read little-endian, which undoes setSignal's byte swap: word i holds stream
        // bytes 2i and 2i+1, the earlier byte high.
        return std::uint64_t(words[2 * i]) | std::uint64_t(words[2 * i + 1]) << 8;
    };
    // Four samples fill three words exactly.
    std::size_t i = 0;
    std::size_t w = 0;
    for (; i + 4 <= count; i += 4, w += 3) {
        // Three words give 48 bits in stream order: sample 0 sits at bits 36..47 and sample 3 at
        // bits 0..11.
        const std::uint64_t bits = word(w) << 32 | word(w + 1) << 16 | word(w + 2);
        out[i] = std::uint16_t(bits >> 36);
        out[i + 1] = std::uint16_t((bits >> 24) & 0xFFF);
        out[i + 2] = std::uint16_t((bits >> 12) & 0xFFF);
        out[i + 3] = std::uint16_t(bits & 0xFFF);
    }
    // The last one to three samples load only the words they need (the 21,090th sample ends in
    // the middle of the record's last word).
    const std::size_t rest = count - i;
    if (rest > 0) {
        std::uint64_t bits = word(w) << 32;
        if (rest >= 2)
            bits |= word(w + 1) << 16;
        if (rest >= 3)
            bits |= word(w + 2);
        // The shifts 36, 24 and 12 pick samples from the same positions as the loop above, and
        // bits from words that were not loaded stay 0.
        for (std::size_t k = 0; k < rest; ++k)
            out[i + k] = std::uint16_t((bits >> (36 - 12 * k)) & 0xFFF);
    }
    return count;
}

} // namespace ultrik2
