/*
 * Checks the fixed-layout measurement record: each field's byte offset through RecordWriter and
 * RecordView, the record and cell views, the date, name, header and signal checks, and the 12-bit
 * signal packing. referenceUnpack reads the signal area independently, the way the instrument
 * documents it, so decodeSignal and setSignal are each compared with it. Every test builds its
 * record on the heap through blankRecord, relies on a fresh record being all zero, and writes
 * fields only through RecordWriter before reading them back with RecordView or the free check and
 * decode functions.
 */
#include "core/project/MeasurementRecord.h"

#include "ReferenceChecksum.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace ultrik2;

namespace {

// Records live on the heap in buffers of exactly 32,020 bytes, so a read past the end is caught.
std::unique_ptr<MeasurementRecord> blankRecord()
{
    // The tests rely on a fresh record being all zero bytes.
    return std::make_unique<MeasurementRecord>();
}

void fillRandom(std::span<std::uint8_t> bytes, unsigned seed)
{
    // Seeded, so every run fills the same bytes; each byte is the low eight bits of one draw.
    std::mt19937 rng(seed);
    for (auto& b : bytes)
        b = std::uint8_t(rng());
}

// The unpacking exactly as the instrument's documentation tells it: a 16-bit register with the
// unconsumed bits left-aligned and a count of them.
std::vector<std::uint16_t> referenceUnpack(const std::uint8_t* area, std::size_t areaBytes, std::size_t count)
{
    // Samples are 12 bits; the register holds `bits` unread bits at its top, and the count cycles
    // 16, 4, 8, 12, 0, so every three words give four samples.
    std::vector<std::uint16_t> out;
    std::size_t next = 0;
    auto load = [&] {
        // Words are little-endian: bytes CD AB load as 0xABCD.
        const std::uint16_t w = std::uint16_t(area[2 * next] | area[2 * next + 1] << 8);
        ++next;
        return w;
    };
    std::uint16_t reg = load();
    int bits = 16;
    while (out.size() < count) {
        // The top 12 bits are a whole sample; shifting by 12 leaves the rest at the top.
        if (bits >= 12) {
            out.push_back(reg >> 4);
            reg = std::uint16_t(reg << 12);
            bits -= 12;
            // A new word is loaded only while samples are still wanted, so reading stops without
            // touching bytes beyond the last sample.
            if (bits == 0 && out.size() < count) {
                // The area ends before the next word: the reader returns fewer samples than asked,
                // which is how a full area gives 21090.
                if (2 * next + 2 > areaBytes)
                    break;
                reg = load();
                bits = 16;
            }
        } else {
            // A sample straddles two words: its top k bits come from the register and its low 12-k
            // bits from the top of the next word. With ABCD read, k is 4: D shifted up 8 joins EF
            // from EF12, giving DEF, and 8 bits of that word stay in the register.
            const int k = bits;
            if (2 * next + 2 > areaBytes)
                break;
            const std::uint16_t w = load();
            const std::uint16_t sample = std::uint16_t(((reg >> (16 - k)) << (12 - k)) | (w >> (16 - (12 - k))));
            out.push_back(sample);
            reg = std::uint16_t(w << (12 - k));
            bits = k + 4;
        }
    }
    return out;
}

} // namespace

// Each field written with its setter lands on the documented offset as the literal bytes, and the
// reader gives back the value; the same bytes seen through a cell sit one byte later.
TEST(MeasurementRecord, FieldsSitAtTheirOffsets)
{
    struct Case {
        const char* field;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        std::function<void(RecordWriter&)> set;
        std::function<bool(RecordView)> check;
    };
    // Each case names the field, its offset in the record, the exact little-endian bytes the
    // setter writes, and a check that reads it back; the seriesPosition case packs size 10 in the
    // high nibble and position 3 in the low one, giving 0xA3.
    const std::vector<Case> cases = {
        {"seriesKey",
         2,
         {0x44, 0x33, 0x22, 0x11},
         [](RecordWriter& w) { w.setSeriesKey(0x11223344u); },
         [](RecordView r) { return r.seriesKey() == 0x11223344u; }},
        {"seriesPosition+seriesSize",
         6,
         {0xA3},
         [](RecordWriter& w) { w.setSeriesPosition(3).setSeriesSize(10); },
         [](RecordView r) { return r.seriesPosition() == 3 && r.seriesSize() == 10; }},
        {"measurementNumber",
         7,
         {0x39, 0x30},
         [](RecordWriter& w) { w.setMeasurementNumber(12345); },
         [](RecordView r) { return r.measurementNumber() == 12345; }},
        {"packedDate",
         9,
         {0x94, 0x2E},
         [](RecordWriter& w) { w.setDate(20, 4, 2023); },
         [](RecordView r) { return r.packedDate() == 0x2E94; }},
        {"time",
         11,
         {15, 30, 5},
         [](RecordWriter& w) { w.setTime(15, 30, 5); },
         [](RecordView r) { return r.hour() == 15 && r.minute() == 30 && r.second() == 5; }},
        {"materialNameRu",
         15,
         {3, 0xC1, 0xE5, 0xF2, 0},
         [](RecordWriter& w) { w.setMaterialNameRu(u"Бет"); },
         [](RecordView r) { return r.materialNameRu() == u"Бет"; }},
        {"materialNameEn",
         51,
         {4, 'B', 'r', 'i', 'k', 0},
         [](RecordWriter& w) { w.setMaterialNameEn("Brik"); },
         [](RecordView r) { return r.materialNameEn() == u"Brik" && r.materialName(Language::English) == u"Brik"; }},
        {"coefficients[0]",
         87,
         {0x00, 0x00, 0xC0, 0x3F},
         [](RecordWriter& w) { w.setCoefficient(0, 1.5f); },
         [](RecordView r) { return r.coefficient(0) == 1.5f && r.coefficients()[0] == 1.5f; }},
        {"coefficients[9]",
         123,
         {0x00, 0x00, 0x20, 0xC1},
         [](RecordWriter& w) { w.setCoefficient(9, -10.0f); },
         [](RecordView r) { return r.coefficient(9) == -10.0f && r.coefficient(10) == 0.0f; }},
        {"mode bytes",
         127,
         {2, 1, 4, 2, 1},
         [](RecordWriter& w) { w.setWorkMode(2).setSensorType(1).setQuantity(4).setUnitIndex(2).setCrackMethod(1); },
         [](RecordView r) {
             return r.workMode() == 2 && r.sensorType() == 1 && r.quantity() == 4 && r.unitIndex() == 2
                    && r.crackMethod() == 1;
         }},
        {"baseMm",
         132,
         {0x2C, 0x01},
         [](RecordWriter& w) { w.setBaseMm(300); },
         [](RecordView r) { return r.baseMm() == 300; }},
        {"hardwareDelayUs",
         134,
         {0x00, 0x00, 0x20, 0x40},
         [](RecordWriter& w) { w.setHardwareDelayUs(2.5f); },
         [](RecordView r) { return r.hardwareDelayUs() == 2.5f; }},
        {"firstArrivalStartNs",
         138,
         {0x00, 0x40, 0x1C, 0x46},
         [](RecordWriter& w) { w.setFirstArrivalStartNs(10000.0f); },
         [](RecordView r) { return r.firstArrivalStartNs() == 10000.0f; }},
        {"pulseStartNs",
         142,
         {0x00, 0x00, 0x7A, 0x44},
         [](RecordWriter& w) { w.setPulseStartNs(1000.0f); },
         [](RecordView r) { return r.pulseStartNs() == 1000.0f; }},
        {"gainCode",
         146,
         {7},
         [](RecordWriter& w) { w.setGainCode(7); },
         [](RecordView r) { return r.gainCode() == 7; }},
        {"measuredTimeUs",
         148,
         {0x00, 0x00, 0x48, 0x42},
         [](RecordWriter& w) { w.setMeasuredTimeUs(50.0f); },
         [](RecordView r) { return r.measuredTimeUs() == 50.0f; }},
        {"measuredSpeed",
         152,
         {0x00, 0x80, 0xBB, 0x45},
         [](RecordWriter& w) { w.setMeasuredSpeed(6000.0f); },
         [](RecordView r) { return r.measuredSpeed() == 6000.0f; }},
        {"resultValue",
         156,
         {0x00, 0x00, 0x00, 0x42},
         [](RecordWriter& w) { w.setResultValue(32.0f); },
         [](RecordView r) { return r.resultValue() == 32.0f; }},
        {"sampleCount",
         161,
         {0x62, 0x52},
         [](RecordWriter& w) { w.setSampleCount(21090); },
         [](RecordView r) { return r.sampleCount() == 21090; }},
        {"markers",
         163,
         {0xE8, 0x03, 0xD0, 0x07},
         [](RecordWriter& w) { w.setStartMarker(1000).setFirstArrivalMarker(2000); },
         [](RecordView r) { return r.startMarker() == 1000 && r.firstArrivalMarker() == 2000; }},
        {"signalByteLength",
         168,
         {0x94, 0x7B},
         [](RecordWriter& w) { w.setSignalByteLength(31636); },
         [](RecordView r) { return r.signalByteLength() == 31636; }},
        {"signalChecksum",
         170,
         {0x2B, 0x8A, 0x8A, 0xDF},
         [](RecordWriter& w) { w.setSignalChecksum(0xDF8A8A2Bu); },
         [](RecordView r) { return r.signalChecksum() == 0xDF8A8A2Bu; }},
        {"headerChecksum",
         380,
         {0x78, 0x56, 0x34, 0x12},
         [](RecordWriter& w) { w.setHeaderChecksum(0x12345678u); },
         [](RecordView r) { return r.headerChecksum() == 0x12345678u; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto rec = blankRecord();
        RecordWriter writer(*rec);
        c.set(writer);
        const std::vector<std::uint8_t> expected(rec->bytes.size(), 0);
        // Every byte outside the field must stay zero, so a setter writing too wide or at the
        // wrong offset fails here.
        for (std::size_t i = 0; i < rec->bytes.size(); ++i) {
            const bool inField = i >= c.offset && i < c.offset + c.bytes.size();
            const std::uint8_t want = inField ? c.bytes[i - c.offset] : 0;
            if (rec->bytes[i] != want)
                ADD_FAILURE() << "byte " << i << " is " << int(rec->bytes[i]) << ", expected " << int(want);
        }
        EXPECT_TRUE(c.check(*rec));

        // A cell holds the record one byte later, after a leading byte set to 1 here; the same
        // check must pass through fromCellBytes.
        std::vector<std::uint8_t> cell(kCellSize, 0);
        cell[0] = 1;
        std::copy(c.bytes.begin(), c.bytes.end(), cell.begin() + 1 + std::ptrdiff_t(c.offset));
        const auto view = RecordView::fromCellBytes(cell);
        ASSERT_TRUE(view);
        EXPECT_TRUE(c.check(*view));
    }
}

TEST(MeasurementRecord, ShortBuffersGiveNoView)
{
    std::vector<std::uint8_t> data(kCellSize, 0);
    // fromBytes needs at least kRecordSize bytes, fromCellBytes kCellSize; one byte short gives no
    // view.
    EXPECT_FALSE(RecordView::fromBytes(std::span(data).first(kRecordSize - 1)));
    EXPECT_TRUE(RecordView::fromBytes(std::span(data).first(kRecordSize)));
    EXPECT_FALSE(RecordView::fromCellBytes(std::span(data).first(kRecordSize)));
    EXPECT_TRUE(RecordView::fromCellBytes(data));
}

TEST(MeasurementRecord, DecodeDate)
{
    struct Case {
        std::uint8_t lo, hi;
        int day, month, year;
    };
    // The cases fit day in the low five bits, month in the next four and year minus 2000 in the
    // top seven: 0x2E94 gives 20, 4 and 23.
    const Case cases[] = {
        {0x94, 0x2E, 20, 4, 2023}, // year bits 23, month 4, day 20
        {0x21, 0x00, 1, 1, 2000},
        {0xFF, 0xFF, 31, 15, 2127}, // every bit set: no range checks in the decoding itself
    };
    for (const auto& c : cases) {
        auto rec = blankRecord();
        rec->bytes[9] = c.lo;
        rec->bytes[10] = c.hi;
        const RecordDate d = decodeDate(*rec);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.year, c.year);
    }
}

TEST(MeasurementRecord, NameTextStopsAtLengthAndAt35)
{
    struct Case {
        std::uint8_t length;
        std::size_t expected;
    };
    // The length byte at 15 counts the Russian name's bytes, capped at the 35-byte area from 16 to
    // 50.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{35, 35}, Case{36, 35}, Case{255, 35}}) {
        auto rec = blankRecord();
        rec->bytes[15] = c.length;
        // Filling byte 51 as well shows a length above 35 never reads the English length byte into
        // the name.
        for (std::size_t i = 0; i < 36; ++i) // one byte beyond the area: the English length byte
            rec->bytes[16 + i] = std::uint8_t('a' + i % 26);
        EXPECT_EQ(RecordView(*rec).materialNameRuBytes().size(), c.expected) << int(c.length);
        EXPECT_EQ(RecordView(*rec).materialNameRu().size(), qsizetype(c.expected)) << int(c.length);
    }
    // The setter cuts to 35 and clears what an earlier, longer name left behind.
    auto rec = blankRecord();
    RecordWriter w(*rec);
    // Fifty bytes are cut to 35, the length stored at 51 and the text at 52 to 86.
    w.setMaterialNameEn(QByteArray(50, 'x'));
    EXPECT_EQ(rec->bytes[51], 35);
    w.setMaterialNameEn("ab");
    EXPECT_EQ(rec->bytes[51], 2);
    // After "ab", byte 54, the third name byte, and byte 86, the last, are cleared, not left from
    // the longer name.
    EXPECT_EQ(rec->bytes[54], 0);
    EXPECT_EQ(rec->bytes[86], 0);
}

TEST(MeasurementRecord, HeaderCheck)
{
    auto rec = blankRecord();
    fillRandom(rec->bytes, 3);
    RecordWriter w(*rec);
    // stampChecksums fills the header checksum at 380 and the signal checksum at 170 from the
    // bytes already in the record.
    w.setSignalByteLength(31636).stampChecksums();
    // The header checksum covers 95 words, bytes 0 to 379, the bytes before it.
    EXPECT_EQ(RecordView(*rec).headerChecksum(), reference::checksum32(rec->bytes.data(), 95));
    // Taken over 96 words, stored value included, the reference gives zero.
    EXPECT_EQ(reference::checksum32(rec->bytes.data(), 96), 0u);
    EXPECT_TRUE(headerValid(*rec));
    EXPECT_TRUE(signalValid(*rec));

    // Any changed header byte, interpreted or not, fails the check; signal bytes do not touch it.
    for (std::size_t offset : {0u, 2u, 14u, 160u, 174u, 379u, 380u, 383u}) {
        auto copy = std::make_unique<MeasurementRecord>(*rec);
        copy->bytes[offset] ^= 0x01;
        EXPECT_FALSE(headerValid(*copy)) << offset;
    }
    auto copy = std::make_unique<MeasurementRecord>(*rec);
    // Byte 384 is the first signal byte: outside the header check, inside the signal check.
    copy->bytes[384] ^= 0x80;
    EXPECT_TRUE(headerValid(*copy));
    EXPECT_FALSE(signalValid(*copy));

    // Plausible fields with no checksum are not a valid header.
    auto plain = blankRecord();
    // Written fields alone leave the checksum at zero, which does not match.
    RecordWriter(*plain).setSeriesKey(5).setSeriesPosition(1).setSeriesSize(1).setDate(20, 4, 2023);
    EXPECT_FALSE(headerValid(*plain));
}

TEST(MeasurementRecord, SignalCheckCoversLengthOverFourWords)
{
    struct Case {
        std::uint16_t length;
        std::uint32_t checksum;  // kStamp: stamped from the area
        std::size_t flippedByte; // offset in the signal area, or SIZE_MAX
        bool valid;
    };
    constexpr std::uint32_t kStamp = 0x5A5A5A5Au;
    constexpr std::size_t kNone = SIZE_MAX;
    // The signal checksum covers length / 4 whole words; leftover bytes are ignored, and a length
    // whose words run past the record's end is invalid, not cut short.
    const Case cases[] = {
        {0, 0xFFFFFFFFu, kNone, true},                                 // no words: the initial value
        {0, 0x00000000u, kNone, false}, {3, 0xFFFFFFFFu, 0, true},     // 0 words, the three bytes ignored
        {10, kStamp, kNone, true},      {10, kStamp, 8, true},         // bytes 8, 9 lie beyond the two covered words
        {10, kStamp, 7, false},         {31636, kStamp, 31635, false}, // the whole area, down to its last byte
        {31639, kStamp, kNone, true},                                  // 7909 words still fit the record
        {31640, kStamp, kNone, false},                                 // 7910 words would reach past the record
        {65535, kStamp, kNone, false},
    };
    for (const auto& c : cases) {
        auto rec = blankRecord();
        fillRandom(std::span(rec->bytes).subspan(kSignalOffset), 9);
        RecordWriter w(*rec);
        w.setSignalByteLength(c.length);
        if (c.checksum == kStamp) {
            // Stamped over the words the length covers, capped at the area, so for 31640 the stamp
            // is over 7909 words yet the length still fails.
            const std::size_t words = std::min<std::size_t>(c.length / 4, kSignalAreaWords);
            w.setSignalChecksum(reference::checksum32(rec->bytes.data() + kSignalOffset, words));
        } else {
            w.setSignalChecksum(c.checksum);
        }
        if (c.flippedByte != kNone)
            rec->bytes[kSignalOffset + c.flippedByte] ^= 0x10;
        EXPECT_EQ(signalValid(*rec), c.valid) << c.length << " flip " << c.flippedByte;
    }
}

TEST(MeasurementRecord, DecodeSignalFollowsTheBitOrder)
{
    // Samples ABC DEF 123 456 are the words ABCD EF12 3456, stored little-endian.
    auto rec = blankRecord();
    // Trace: ABCD gives ABC with D left; EF12 completes DEF with 12 left; 3456 completes 123 and
    // gives 456; the last word F00F gives F00 as the fifth sample.
    const std::uint8_t packed[] = {0xCD, 0xAB, 0x12, 0xEF, 0x56, 0x34, 0x0F, 0xF0};
    std::copy(std::begin(packed), std::end(packed), rec->bytes.begin() + kSignalOffset);
    RecordWriter(*rec).setSampleCount(5);
    // Filled with 0xFFFF so the entries after the five decoded ones are seen to stay untouched.
    std::vector<std::uint16_t> out(8, 0xFFFF);
    ASSERT_EQ(decodeSignal(*rec, out), 5u);
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0xABC, 0xDEF, 0x123, 0x456, 0xF00, 0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST(MeasurementRecord, DecodeSignalLimits)
{
    auto rec = blankRecord();
    fillRandom(rec->bytes, 21);
    // 31636 bytes hold 253088 bits, 21090 whole samples; asking for 30000 still stops there.
    const auto expected = referenceUnpack(rec->bytes.data() + kSignalOffset, kSignalAreaSize, 30000);
    ASSERT_EQ(expected.size(), 21090u); // the record end stops the documented reader too

    struct Case {
        std::uint16_t sampleCount;
        std::size_t capacity;
        std::size_t decoded;
    };
    // The count decoded is the smallest of the sample count, the output's size and 21090.
    const Case cases[] = {
        {0, 21090, 0},         {1, 21090, 1},         {2, 21090, 2},         {3, 21090, 3},
        {7, 21090, 7},         {21089, 21090, 21089}, {21090, 21090, 21090}, {21091, 21090, 21090},
        {21091, 30000, 21090}, {65535, 30000, 21090}, // record end
        {100, 10, 10},         {100, 0, 0},           // capacity
    };
    for (const auto& c : cases) {
        // The same random record each time; only the stored sample count changes.
        RecordWriter(*rec).setSampleCount(c.sampleCount);
        // Exactly sized output: a write past the capacity is caught by the sanitizer.
        std::vector<std::uint16_t> out(c.capacity);
        const std::size_t n = decodeSignal(*rec, out);
        ASSERT_EQ(n, c.decoded) << c.sampleCount << "/" << c.capacity;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i << " of " << c.sampleCount;
    }
}

TEST(MeasurementRecord, SetSignalPacksWhatDecodeSignalReads)
{
    std::mt19937 rng(5);
    // 25000 samples are more than the area holds; the cases check that setSignal keeps 21090 of
    // them.
    for (std::size_t count : {0u, 1u, 5u, 2000u, 21090u, 25000u}) {
        std::vector<std::uint16_t> samples(count);
        for (auto& s : samples)
            s = std::uint16_t(rng() & 0xFFF);
        auto rec = blankRecord();
        RecordWriter w(*rec);
        const std::size_t packed = w.setSignal(samples);
        w.stampChecksums();
        const std::size_t kept = std::min<std::size_t>(count, 21090);
        EXPECT_EQ(packed, kept);
        EXPECT_EQ(RecordView(*rec).sampleCount(), kept);
        EXPECT_EQ(RecordView(*rec).signalByteLength() % 4, 0);
        // The length rounds the packed bytes up to whole words: 21090 samples are 31635 bytes,
        // stored as 31636.
        EXPECT_GE(RecordView(*rec).signalByteLength(), (kept * 12 + 7) / 8);
        EXPECT_TRUE(headerValid(*rec));
        EXPECT_TRUE(signalValid(*rec));
        std::vector<std::uint16_t> out(21090);
        // Decoding into a buffer of 21090 and shrinking to the returned count leaves exactly the
        // samples read back.
        out.resize(decodeSignal(*rec, out));
        EXPECT_EQ(out, std::vector<std::uint16_t>(samples.begin(), samples.begin() + std::ptrdiff_t(kept)));
        // The independent reader sees the same samples, so writer and reader do not merely agree
        // with each other.
        EXPECT_EQ(referenceUnpack(rec->bytes.data() + kSignalOffset, kSignalAreaSize, kept), out);
    }
}
