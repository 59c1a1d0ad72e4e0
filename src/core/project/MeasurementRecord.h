#pragma once
// The instrument's archive record: a 384-byte header followed by the packed 12-bit signal.
// The record is packed little-endian with fields at odd offsets, so every field is assembled
// from its bytes; the layout is written down once here, for readers and writers alike.

#include "core/common/Bytes.h"
#include "core/common/Coefficients.h"
#include "core/common/Language.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ultrik2 {

inline constexpr std::size_t kRecordSize = 32020;
inline constexpr std::size_t kCellSize = kRecordSize + 1; // state byte + record
inline constexpr std::size_t kRecordHeaderSize = 384;
inline constexpr std::size_t kRecordHeaderWords = kRecordHeaderSize / 4;
inline constexpr std::size_t kSignalOffset = kRecordHeaderSize;
inline constexpr std::size_t kSignalAreaSize = kRecordSize - kSignalOffset; // 31,636
inline constexpr std::size_t kSignalAreaWords = kSignalAreaSize / 4;
// Whole 12-bit samples that fit in the signal area; also the capacity of the decoded signal.
inline constexpr std::size_t kMaxSignalSamples = kSignalAreaSize * 8 / 12; // 21,090
inline constexpr std::size_t kNameCapacity = 35;

// Record offsets of the interpreted fields (add one for the offset inside a cell).
namespace record_offset {
inline constexpr std::size_t seriesKey = 2;
inline constexpr std::size_t seriesPlace = 6; // bits 0-3 position, bits 4-7 series size
inline constexpr std::size_t measurementNumber = 7;
inline constexpr std::size_t packedDate = 9;
inline constexpr std::size_t hour = 11;
inline constexpr std::size_t minute = 12;
inline constexpr std::size_t second = 13;
inline constexpr std::size_t materialNameRu = 15; // length byte, then 35 bytes of text
inline constexpr std::size_t materialNameEn = 51;
inline constexpr std::size_t coefficients = 87;
inline constexpr std::size_t workMode = 127;
inline constexpr std::size_t sensorType = 128;
inline constexpr std::size_t quantity = 129;
inline constexpr std::size_t unitIndex = 130;
inline constexpr std::size_t crackMethod = 131;
inline constexpr std::size_t baseMm = 132;
inline constexpr std::size_t hardwareDelayUs = 134;
inline constexpr std::size_t firstArrivalStartNs = 138;
inline constexpr std::size_t pulseStartNs = 142;
inline constexpr std::size_t gainCode = 146;
inline constexpr std::size_t measuredTimeUs = 148;
inline constexpr std::size_t measuredSpeed = 152;
inline constexpr std::size_t resultValue = 156;
inline constexpr std::size_t sampleCount = 161;
inline constexpr std::size_t startMarker = 163;
inline constexpr std::size_t firstArrivalMarker = 165;
inline constexpr std::size_t signalByteLength = 168;
inline constexpr std::size_t signalChecksum = 170;
inline constexpr std::size_t headerChecksum = 380;
inline constexpr std::size_t signalData = kSignalOffset;
} // namespace record_offset

// Asks for a record that is about to be overwritten whole (a file read fills it), so its 32 kB
// are not cleared first.
struct ForOverwrite {
    explicit ForOverwrite() = default;
};
inline constexpr ForOverwrite kForOverwrite{};

// The 32,020 record bytes by value, exactly as the instrument sent them; all 0 unless made for
// overwriting.
struct MeasurementRecord {
    MeasurementRecord() noexcept
        : bytes{}
    {
    }
    explicit MeasurementRecord(ForOverwrite) noexcept {}

    std::array<std::uint8_t, kRecordSize> bytes;
};

// One slot of the read buffer or the project store: state byte, then the record.
struct MeasurementCell {
    MeasurementCell() noexcept = default;
    explicit MeasurementCell(ForOverwrite) noexcept
        : record(kForOverwrite)
    {
    }

    std::uint8_t state = 0;
    MeasurementRecord record;
};
static_assert(sizeof(MeasurementRecord) == kRecordSize);
static_assert(sizeof(MeasurementCell) == kCellSize);

using RecordBytes = std::span<const std::uint8_t, kRecordSize>;
using MutableRecordBytes = std::span<std::uint8_t, kRecordSize>;

struct RecordDate {
    int day = 0;
    int month = 0;
    int year = 0; // full year: stored value + 2000
};

// Read access to record bytes held anywhere; the fixed extent makes every field in range.
class RecordView {
public:
    constexpr explicit RecordView(RecordBytes bytes) noexcept
        : bytes_(bytes)
    {
    }
    RecordView(const MeasurementRecord& record) noexcept
        : bytes_(record.bytes)
    {
    }

    // The first 32,020 bytes of `data`, or nothing when it is shorter.
    static std::optional<RecordView> fromBytes(Bytes data) noexcept;
    // The record inside a 32,021-byte cell image (state byte first).
    static std::optional<RecordView> fromCellBytes(Bytes cell) noexcept;

    RecordBytes bytes() const noexcept { return bytes_; }

    std::uint32_t seriesKey() const noexcept { return get<std::uint32_t>(record_offset::seriesKey); }
    std::uint8_t seriesPosition() const noexcept { return bytes_[record_offset::seriesPlace] & 0x0F; }
    std::uint8_t seriesSize() const noexcept { return bytes_[record_offset::seriesPlace] >> 4; }
    std::uint16_t measurementNumber() const noexcept { return get<std::uint16_t>(record_offset::measurementNumber); }
    std::uint16_t packedDate() const noexcept { return get<std::uint16_t>(record_offset::packedDate); }
    std::uint8_t hour() const noexcept { return bytes_[record_offset::hour]; }
    std::uint8_t minute() const noexcept { return bytes_[record_offset::minute]; }
    std::uint8_t second() const noexcept { return bytes_[record_offset::second]; }
    // Windows-1251 bytes of the name: as many as the length byte states, at most 35.
    Bytes materialNameRuBytes() const noexcept { return text(record_offset::materialNameRu); }
    Bytes materialNameEnBytes() const noexcept { return text(record_offset::materialNameEn); }
    Bytes materialNameBytes(Language language) const noexcept
    {
        return language == Language::Russian ? materialNameRuBytes() : materialNameEnBytes();
    }
    QString materialNameRu() const { return materialName(Language::Russian); }
    QString materialNameEn() const { return materialName(Language::English); }
    QString materialName(Language language) const;
    // Entry 0..9; an index outside the table reads 0.
    float coefficient(std::size_t index) const noexcept
    {
        return index < kCoefficientCount ? get<float>(record_offset::coefficients + 4 * index) : 0.0f;
    }
    std::array<float, kCoefficientCount> coefficients() const noexcept;
    std::uint8_t workMode() const noexcept { return bytes_[record_offset::workMode]; }
    std::uint8_t sensorType() const noexcept { return bytes_[record_offset::sensorType]; }
    std::uint8_t quantity() const noexcept { return bytes_[record_offset::quantity]; }
    std::uint8_t unitIndex() const noexcept { return bytes_[record_offset::unitIndex]; }
    std::uint8_t crackMethod() const noexcept { return bytes_[record_offset::crackMethod]; }
    std::uint16_t baseMm() const noexcept { return get<std::uint16_t>(record_offset::baseMm); }
    float hardwareDelayUs() const noexcept { return get<float>(record_offset::hardwareDelayUs); }
    float firstArrivalStartNs() const noexcept { return get<float>(record_offset::firstArrivalStartNs); }
    float pulseStartNs() const noexcept { return get<float>(record_offset::pulseStartNs); }
    std::uint8_t gainCode() const noexcept { return bytes_[record_offset::gainCode]; }
    // The receiver's gain: the code counts steps of 6 dB.
    int gainDb() const noexcept { return int(gainCode()) * 6; }
    float measuredTimeUs() const noexcept { return get<float>(record_offset::measuredTimeUs); }
    float measuredSpeed() const noexcept { return get<float>(record_offset::measuredSpeed); }
    float resultValue() const noexcept { return get<float>(record_offset::resultValue); }
    std::uint16_t sampleCount() const noexcept { return get<std::uint16_t>(record_offset::sampleCount); }
    std::uint16_t startMarker() const noexcept { return get<std::uint16_t>(record_offset::startMarker); }
    std::uint16_t firstArrivalMarker() const noexcept { return get<std::uint16_t>(record_offset::firstArrivalMarker); }
    std::uint16_t signalByteLength() const noexcept { return get<std::uint16_t>(record_offset::signalByteLength); }
    std::uint32_t signalChecksum() const noexcept { return get<std::uint32_t>(record_offset::signalChecksum); }
    std::uint32_t headerChecksum() const noexcept { return get<std::uint32_t>(record_offset::headerChecksum); }
    Bytes signalData() const noexcept { return Bytes(bytes_).subspan(kSignalOffset); }

private:
    template <typename T>
    T get(std::size_t offset) const noexcept
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return loadLE<T>(bytes_.data() + offset);
    }
    Bytes text(std::size_t offset) const noexcept;

    RecordBytes bytes_;
};

// Write access for the instrument emulator and tests; mirrors the readers field by field.
// The checksums are not kept up to date by the setters: call stampChecksums() last.
class RecordWriter {
public:
    constexpr explicit RecordWriter(MutableRecordBytes bytes) noexcept
        : bytes_(bytes)
    {
    }
    RecordWriter(MeasurementRecord& record) noexcept
        : bytes_(record.bytes)
    {
    }

    RecordView view() const noexcept { return RecordView(RecordBytes(bytes_)); }

    RecordWriter& setSeriesKey(std::uint32_t key) noexcept { return put(record_offset::seriesKey, key); }
    // Position 0..15 (1..10 meaningful), size 0..15 (0: not stated).
    RecordWriter& setSeriesPosition(std::uint8_t position) noexcept;
    RecordWriter& setSeriesSize(std::uint8_t size) noexcept;
    RecordWriter& setMeasurementNumber(std::uint16_t number) noexcept
    {
        return put(record_offset::measurementNumber, number);
    }
    RecordWriter& setPackedDate(std::uint16_t packed) noexcept { return put(record_offset::packedDate, packed); }
    // Day 1..31, month 1..12, full year 2000..2127.
    RecordWriter& setDate(int day, int month, int year) noexcept;
    RecordWriter& setTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) noexcept;
    // Windows-1251 bytes; more than 35 are cut to 35. The rest of the text area is zeroed.
    RecordWriter& setMaterialNameRu(QByteArrayView win1251) noexcept
    {
        return putText(record_offset::materialNameRu, win1251);
    }
    RecordWriter& setMaterialNameEn(QByteArrayView win1251) noexcept
    {
        return putText(record_offset::materialNameEn, win1251);
    }
    // Text forms: encoded to Windows-1251, a character the code page lacks becomes '?'.
    RecordWriter& setMaterialNameRu(QStringView text);
    RecordWriter& setMaterialNameEn(QStringView text);
    RecordWriter& setCoefficient(std::size_t index, float value) noexcept;
    RecordWriter& setCoefficients(const std::array<float, kCoefficientCount>& values) noexcept;
    RecordWriter& setWorkMode(std::uint8_t v) noexcept { return put(record_offset::workMode, v); }
    RecordWriter& setSensorType(std::uint8_t v) noexcept { return put(record_offset::sensorType, v); }
    RecordWriter& setQuantity(std::uint8_t v) noexcept { return put(record_offset::quantity, v); }
    RecordWriter& setUnitIndex(std::uint8_t v) noexcept { return put(record_offset::unitIndex, v); }
    RecordWriter& setCrackMethod(std::uint8_t v) noexcept { return put(record_offset::crackMethod, v); }
    RecordWriter& setBaseMm(std::uint16_t v) noexcept { return put(record_offset::baseMm, v); }
    RecordWriter& setHardwareDelayUs(float v) noexcept { return put(record_offset::hardwareDelayUs, v); }
    RecordWriter& setFirstArrivalStartNs(float v) noexcept { return put(record_offset::firstArrivalStartNs, v); }
    RecordWriter& setPulseStartNs(float v) noexcept { return put(record_offset::pulseStartNs, v); }
    RecordWriter& setGainCode(std::uint8_t v) noexcept { return put(record_offset::gainCode, v); }
    RecordWriter& setMeasuredTimeUs(float v) noexcept { return put(record_offset::measuredTimeUs, v); }
    RecordWriter& setMeasuredSpeed(float v) noexcept { return put(record_offset::measuredSpeed, v); }
    RecordWriter& setResultValue(float v) noexcept { return put(record_offset::resultValue, v); }
    RecordWriter& setSampleCount(std::uint16_t v) noexcept { return put(record_offset::sampleCount, v); }
    RecordWriter& setStartMarker(std::uint16_t v) noexcept { return put(record_offset::startMarker, v); }
    RecordWriter& setFirstArrivalMarker(std::uint16_t v) noexcept { return put(record_offset::firstArrivalMarker, v); }
    RecordWriter& setSignalByteLength(std::uint16_t v) noexcept { return put(record_offset::signalByteLength, v); }
    RecordWriter& setSignalChecksum(std::uint32_t v) noexcept { return put(record_offset::signalChecksum, v); }
    RecordWriter& setHeaderChecksum(std::uint32_t v) noexcept { return put(record_offset::headerChecksum, v); }

    // Packs up to 21,090 samples (each taken modulo 4096) into the signal area, zeroes the rest of
    // the area and sets `sampleCount` and `signalByteLength` (the packed bytes rounded up to whole
    // 32-bit words). Returns the number of samples packed.
    std::size_t setSignal(std::span<const std::uint16_t> samples) noexcept;

    // `signalChecksum` over the words `signalByteLength` covers (clamped to the signal area).
    RecordWriter& stampSignalChecksum() noexcept;
    // `headerChecksum` = checksum of the first 95 header words, so that all 96 check to 0.
    RecordWriter& stampHeaderChecksum() noexcept;
    // Signal first: its checksum lies inside the header.
    RecordWriter& stampChecksums() noexcept { return stampSignalChecksum().stampHeaderChecksum(); }

private:
    template <typename T>
    RecordWriter& put(std::size_t offset, T value) noexcept
    {
        storeLE<T>(bytes_.data() + offset, value);
        return *this;
    }
    RecordWriter& putText(std::size_t offset, QByteArrayView text) noexcept;

    MutableRecordBytes bytes_;
};

// True when the checksum over the 96 header words is 0.
bool headerValid(RecordView record) noexcept;

// True when the checksum over `signalByteLength` / 4 words of the signal area equals
// `signalChecksum`. A length that reaches past the record cannot be checked and is invalid.
bool signalValid(RecordView record) noexcept;

RecordDate decodeDate(RecordView record) noexcept;

// Unpacks `sampleCount` samples (each 0..4095) into `out`, never more than out.size() and never
// past the end of the record. Returns the number written.
std::size_t decodeSignal(RecordView record, std::span<std::uint16_t> out) noexcept;

} // namespace ultrik2
