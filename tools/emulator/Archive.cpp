/*
 * Generates a synthetic instrument archive: from a seed, a list of used cells and a material table
 * it plans every cell's measurement at construction, then builds each cell's record bytes, signal
 * included, on demand. The constructor runs planSeries, which fills plans_ and the cell-to-plan
 * map planIndex_, then allocates one Slot per plan and starts a thread that builds the slots in
 * order. record and that thread both go through ensure, whose once-flag builds each slot a single
 * time for whichever caller arrives first. Every random choice comes from a Prng seeded from the
 * seed or from a plan's signalSeed.
 */
#include "Archive.h"

#include "core/project/MeasurementRecord.h"
#include "core/protocol/Frame.h"

#include "Prng.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ultrik2::emulator {

namespace {

// Tabs go to series in turn by series index, so each run of six consecutive series covers every
// tab once.
enum Tab { Strength, Density, Elastic, SoundIndex, Speed, Crack, TabCount };

// 0-based material indices that fit each kind of measurement.
constexpr int kConcrete[] = {0, 1, 2, 3}; // heavy concrete with strength coefficients
constexpr int kHeavyConcrete[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kBrick = 15;
constexpr int kAbrasives[] = {20, 21, 22, 23, 24};

// Converts between microseconds and sample indices: 100 µs is 100 / 0.025 = 4000 samples.
constexpr double kSamplePeriodUs = 0.025; // 40 MHz sampling
constexpr double kMpaToKgCm2 = 10.197162;

template <std::size_t N>
int pick(Prng& rng, const int (&from)[N])
{
    // The index is the generator's output modulo N, so with kConcrete (N = 4) an output of 10
    // picks index 2, which is material 2.
    return from[rng.next() % N];
}

double strengthOf(const std::array<float, 10>& c, double v)
{
    // A cubic in speed over the first four coefficients; with c = {1, 0.01, 0, 0} and v = 4000 the
    // strength is 1 + 40 = 41.
    return c[0] + c[1] * v + c[2] * v * v + c[3] * v * v * v;
}

// Damped ringing of the received pulse on a 12-bit baseline, with a little crosstalk at the
// sounding pulse and noise. The oscillators are rotated per sample instead of calling sin/exp.
std::vector<std::uint16_t> makeSignal(const CellPlan& p, std::uint16_t count, std::uint16_t start,
                                      std::uint16_t arrival)
{
    Prng rng(p.signalSeed);
    const double amplitude = rng.uniform(500, 1600);
    // The frequency is converted to cycles per sample: 50 kHz gives 50e3 × 0.025e-6 = 0.00125,
    // which is 800 samples per cycle.
    const double f1 = rng.uniform(45e3, 70e3) * kSamplePeriodUs * 1e-6; // cycles per sample
    const double f2 = f1 * rng.uniform(1.6, 2.2);
    // These are per-sample factors: a 100 µs time constant is 4000 samples, so the envelope
    // shrinks by exp(-1/4000) each sample; the rise uses a few microseconds, so the onset ramps up
    // quickly.
    const double decay = std::exp(-1.0 / (rng.uniform(90, 180) / kSamplePeriodUs));
    const double rise = std::exp(-1.0 / (rng.uniform(3, 7) / kSamplePeriodUs));
    const double phase = rng.uniform(0, 2 * std::numbers::pi);

    std::vector<std::uint16_t> s(count);
    // (c1, s1) and (c2, s2) are unit vectors turned by 2πf each sample using the precomputed
    // cosine and sine, so s1 and s2 trace sines. The second tone starts at zero phase.
    double c1 = std::cos(phase), s1 = std::sin(phase), c2 = 1, s2 = 0;
    const double r1c = std::cos(2 * std::numbers::pi * f1), r1s = std::sin(2 * std::numbers::pi * f1);
    const double r2c = std::cos(2 * std::numbers::pi * f2), r2s = std::sin(2 * std::numbers::pi * f2);
    double envelope = amplitude, rising = 1.0;
    double crosstalk = 350.0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The baseline is mid-scale on 12 bits, 2048, plus noise from -6 to +6 counts.
        double v = 2048.0 + double(int(rng.next() % 13) - 6);
        // For 400 samples from the pulse start a square wave with a 16-sample period is added; it
        // starts at 350 counts and loses 1.5 % each sample.
        if (i >= start && i < start + 400u) {
            v += crosstalk * ((i - start) % 16 < 8 ? 1 : -1);
            crosstalk *= 0.985;
        }
        if (i >= arrival) {
            // envelope × (1 - rising) is zero at the arrival and grows toward the decaying
            // envelope, so the wave begins smoothly instead of with a step.
            const double e = envelope * (1.0 - rising);
            v += e * (s1 + 0.35 * s2);
            envelope *= decay;
            rising *= rise;
            const double n1c = c1 * r1c - s1 * r1s, n1s = s1 * r1c + c1 * r1s;
            const double n2c = c2 * r2c - s2 * r2s, n2s = s2 * r2c + c2 * r2s;
            c1 = n1c, s1 = n1s, c2 = n2c, s2 = n2s;
        }
        // Clamped to the 12-bit range 0..4095 and rounded to the nearest count.
        s[i] = std::uint16_t(std::clamp(v, 0.0, 4095.0) + 0.5);
    }
    return s;
}

} // namespace

// planIndex_ is indexed directly by cell number from 0 to 2000, with -1 marking a cell that has no
// plan.
Archive::Archive(std::vector<int> usedCells, std::uint64_t seed, std::vector<ArchiveMaterial> materials)
    : usedCells_(std::move(usedCells))
    , materials_(std::move(materials))
    , planIndex_(2001, -1)
{
    // Padded or cut to 30 entries, so the material indices used below (up to 24) stay inside the
    // table even when fewer materials are given; added entries are default-constructed.
    materials_.resize(30);
    planSeries(seed);
    records_.reserve(plans_.size());
    for (std::size_t i = 0; i < plans_.size(); ++i)
        records_.push_back(std::make_unique_for_overwrite<Slot>()); // zeroed when built
    // The thread starts only after plans_ and records_ are complete, and neither is resized
    // afterwards. Destroying the jthread requests a stop and joins, and the loop ends at the next
    // plan.
    builder_ = std::jthread([this](std::stop_token stop) {
        for (std::size_t i = 0; i < plans_.size() && !stop.stop_requested(); ++i)
            ensure(i);
    });
}

Archive::~Archive() = default;

bool Archive::used(int cell) const noexcept
{
    // Cells outside 1..kArchiveCapacity count as unused and are rejected before planIndex_ is
    // indexed.
    return cell >= 1 && cell <= kArchiveCapacity && planIndex_[std::size_t(cell)] >= 0;
}

std::array<std::uint8_t, kUsedCellBitmapSize> Archive::bitmap() const noexcept
{
    std::array<std::uint8_t, kUsedCellBitmapSize> map{};
    // Built from usedCells_ itself: cell k sets bit (k-1) % 8 of byte (k-1) / 8, lowest bit first,
    // so cell 10 sets bit 1 of byte 1.
    for (int cell : usedCells_) {
        const int k = cell - 1;
        map[std::size_t(k / 8)] |= std::uint8_t(1u << (k % 8));
    }
    return map;
}

const CellPlan* Archive::plan(int cell) const noexcept
{
    return used(cell) ? &plans_[std::size_t(planIndex_[std::size_t(cell)])] : nullptr;
}

void Archive::planSeries(std::uint64_t seed)
{
    // All planning draws come from this one generator in the order of the code below, so adding,
    // removing or reordering a draw changes every later plan.
    Prng rng(seed * 0x100000001B3ull + 0x5EED);
    // A single hardware delay is used for the whole archive.
    const float hardwareDelay = float(rng.uniform(0.8, 1.6));
    // The clock starts on a morning and only ever moves forward, so series keys and measurement
    // times increase through the archive.
    QDateTime when(QDate(2022 + rng.range(0, 3), rng.range(1, 12), rng.range(1, 28)),
                   QTime(rng.range(8, 10), rng.range(0, 59), rng.range(0, 59)), Qt::UTC);
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    std::uint16_t number = std::uint16_t(rng.range(1, 300));

    std::size_t next = 0;
    // Series are planned until every used cell has a plan; the last series is cut short when few
    // cells remain, so 3 planned positions with 1 cell left gives a size of 1.
    for (int series = 0; next < usedCells_.size(); ++series) {
        const Tab tab = Tab(series % TabCount);
        // Crack series always have two positions, the two times the depth formulas need; strength
        // series add a second draw to their size.
        const int planned = tab == Crack ? 2 : rng.range(2, 4) + (tab == Strength ? rng.range(0, 2) : 0);
        const int size = int(std::min<std::size_t>(std::size_t(planned), usedCells_.size() - next));

        // Move on a few minutes per series, now and then to another working day.
        when = when.addSecs(rng.range(180, 2400));
        if (series % 7 == 6)
            when =
                QDateTime(when.date().addDays(rng.range(1, 6)), QTime(rng.range(8, 10), rng.range(0, 59), 0), Qt::UTC);

        CellPlan base;
        // Taken before any per-position step, so the key equals the first measurement's time in
        // seconds since 2000-01-01 UTC.
        base.seriesKey = std::uint32_t(epoch.secsTo(when));
        base.seriesSize = std::uint8_t(size);
        base.gainCode = std::uint8_t(rng.range(2, 8));
        base.hardwareDelayUs = hardwareDelay;
        base.workMode = tab == Crack ? 2 : std::uint8_t(rng.chance(0.4) ? 1 : 0);
        // Bases come in 10 mm steps, and the range for work mode 1 reaches further than the one
        // for the other modes.
        base.baseMm = base.workMode == 1 ? std::uint16_t(rng.range(15, 40) * 10)
                                         : std::uint16_t(rng.range(10, 15) * 10);

        double speed = 0; // the series' typical speed, m/s
        switch (tab) {
        case Strength:
            base.material = rng.chance(0.2) ? kBrick : pick(rng, kConcrete);
            speed = base.material == kBrick ? rng.uniform(2700, 3300) : rng.uniform(3900, 4700);
            base.quantity = 0;
            base.unitIndex = std::uint8_t(rng.chance(0.25) ? 2 : rng.chance(0.1) ? 1 : 0);
            break;
        case Density:
            base.material = pick(rng, kHeavyConcrete);
            speed = rng.uniform(3900, 4600);
            base.quantity = 1;
            base.unitIndex = std::uint8_t(rng.chance(0.3) ? rng.range(1, 2) : 0);
            break;
        case Elastic:
            base.material = pick(rng, kHeavyConcrete);
            speed = rng.uniform(3900, 4600);
            base.quantity = 2;
            base.unitIndex = std::uint8_t(rng.chance(0.2) ? rng.range(1, 2) : 0);
            break;
        case SoundIndex:
            base.material = pick(rng, kAbrasives);
            speed = rng.uniform(4200, 6500);
            base.quantity = 3;
            break;
        case Speed:
            base.material = rng.chance(0.3) ? kBrick : pick(rng, kHeavyConcrete);
            speed = base.material == kBrick ? rng.uniform(2700, 3300) : rng.uniform(3800, 4700);
            base.quantity = 4;
            break;
        case Crack:
        case TabCount:
            base.material = pick(rng, kHeavyConcrete);
            speed = rng.uniform(3900, 4500);
            base.quantity = 4;
            base.sensorType = std::uint8_t(rng.range(0, 1));
            base.crackMethod = std::uint8_t(rng.range(0, 1));
            break;
        }

        // The cell keeps its material's coefficients; where the factory table leaves a quantity
        // without them, the instrument's operator would have entered realistic ones.
        base.coefficients = materials_[std::size_t(base.material)].coefficients;
        auto& c = base.coefficients;
        // Density coefficients c[4..6] count as missing only when all three are zero, and elastic
        // c[7..8] whenever c[7] is zero; the replacements are rounded to two decimals.
        if (c[4] == 0 && c[5] == 0 && c[6] == 0) {
            c[4] = float(rng.uniform(1400, 1600));
            c[5] = float(rng.uniform(0.18, 0.23));
            c[6] = float(-rng.uniform(0.5e-6, 3e-6));
        }
        if (c[7] == 0) {
            c[7] = float(std::round(rng.uniform(2.30, 2.45) * 100) / 100);
            c[8] = float(std::round(rng.uniform(0.80, 0.95) * 100) / 100);
        }
        if (tab == SoundIndex)
            c[9] = float(std::round(rng.uniform(1.0, 1.2) * 100) / 100);

        // Crack depth series: two times over the crack whose ratio gives a depth of 10..60 mm.
        const double depth = rng.uniform(10, 60);
        // b is in millimetres and the speed in m/s, so b / v × 1000 is in microseconds: 100 mm at
        // 4000 m/s gives 25 µs.
        const double b = base.baseMm;

        // Each plan takes the next used cell, and measurement numbers run on across series.
        for (int pos = 1; pos <= size; ++pos, ++next) {
            CellPlan p = base;
            p.cell = usedCells_[next];
            p.position = std::uint8_t(pos);
            p.number = number++;
            // Later measurements of a series come a further 12 to 75 seconds apart.
            if (pos > 1)
                when = when.addSecs(rng.range(12, 75));
            p.year = when.date().year();
            p.month = when.date().month();
            p.day = when.date().day();
            p.hour = when.time().hour();
            p.minute = when.time().minute();
            p.second = when.time().second();
            p.signalSeed = rng.next();

            // Each measurement's speed lies within ±2.5 % of the series speed.
            double v = speed * rng.uniform(0.975, 1.025);
            double t = b / v * 1000.0;
            if (tab == Crack) {
                const double direct = b / speed * 1000.0;
                // Method 0 lengthens the first time over the crack: with b = 100 and a depth of
                // 50, the factor is sqrt(1 + 1) ≈ 1.414, so 25 µs becomes about 35.4 µs, while the
                // second time stays direct.
                if (p.crackMethod == 0) {
                    // T1 over the crack, T2 beside it: depth = b/2 * sqrt((T1/T2)^2 - 1).
                    t = pos == 1 ? direct * std::sqrt(1 + std::pow(2 * depth / b, 2)) : direct;
                } else {
                    // T1 at the base, T2 at twice the base: depth = b * sqrt((4T1^2 - T2^2) / (T2^2 - T1^2)).
                    const double q = std::pow(depth / b, 2);
                    // With a depth equal to b, q = 1 and the second time is direct × sqrt(5/2),
                    // about 1.58 times the first.
                    t = pos == 1 ? direct : direct * std::sqrt((4 + q) / (1 + q));
                }
                // Crack measurements store the apparent speed from the base and this time, not the
                // drawn speed.
                v = b / t * 1000.0;
            }
            p.timeUs = float(t);
            p.speed = float(v);

            double r = v;
            switch (tab) {
            case Strength:
                // Floored at 1; unit 2 multiplies by kMpaToKgCm2, so 30 becomes about 305.9.
                r = std::max(1.0, strengthOf(c, v));
                if (p.unitIndex == 2)
                    r *= kMpaToKgCm2;
                break;
            case Density:
                // A quadratic in speed; every unit other than 0 divides the result by 1000.
                r = c[4] + c[5] * v + c[6] * v * v;
                if (p.unitIndex != 0)
                    r /= 1000.0;
                break;
            case Elastic:
                // At 4000 m/s with c[7] = 2.4 and c[8] = 0.9 this gives 2.4 × 16 × 0.9 = 34.56;
                // unit 1 multiplies by 1000 and unit 2 by kMpaToKgCm2 × 1000.
                r = c[7] * std::pow(v / 1000.0, 2) * c[8];
                if (p.unitIndex == 1)
                    r *= 1000.0;
                else if (p.unitIndex == 2)
                    r *= kMpaToKgCm2 * 1000.0;
                break;
            // Speed and crack series fall through to the default and keep the speed as their
            // result.
            case SoundIndex: r = c[9] * v / 100.0; break;
            default: break;
            }
            p.result = float(r);
            // Records the position this plan is about to take in plans_, so plan and record find
            // it by cell.
            planIndex_[std::size_t(p.cell)] = int(plans_.size());
            plans_.push_back(p);
        }
    }
}

std::span<const std::uint8_t> Archive::record(int cell)
{
    if (!used(cell))
        return {};
    return ensure(std::size_t(planIndex_[std::size_t(cell)])).bytes;
}

const Archive::Slot& Archive::ensure(std::size_t index)
{
    // records_ is read without a lock because it is filled in the constructor before the builder
    // starts and is never resized afterwards.
    Slot& slot = *records_[index];
    // call_once runs build once per slot, and a concurrent caller waits for it to finish, so the
    // bytes returned are always complete.
    std::call_once(slot.built, [&] { build(index, slot); });
    return slot;
}

void Archive::build(std::size_t index, Slot& slot) const
{
    const CellPlan& p = plans_[index];
    slot.bytes.fill(0);
    RecordWriter w{MutableRecordBytes(slot.bytes)};
    const ArchiveMaterial& m = materials_[std::size_t(p.material)];

    const std::uint16_t count = std::uint16_t(kMaxSignalSamples);
    // The markers come from a second generator derived from the signal seed, apart from the one
    // makeSignal seeds with signalSeed itself.
    Prng rng(p.signalSeed ^ 0xA5A5A5A5ull);
    const std::uint16_t start = std::uint16_t(rng.range(120, 260));
    // The arrival lies the measured time after the start: 25 µs is 1000 samples, so a start of 200
    // gives an arrival at 1200.
    const std::uint16_t arrival = std::uint16_t(start + std::lround(p.timeUs / kSamplePeriodUs));

    // The markers are also stored as times: sample 200 × 0.025 µs × 1000 gives 5000 ns. The signal
    // and the checksums are written last, so the checksums are stamped over the finished bytes.
    w.setSeriesKey(p.seriesKey)
        .setSeriesPosition(p.position)
        .setSeriesSize(p.seriesSize)
        .setMeasurementNumber(p.number)
        .setDate(p.day, p.month, p.year)
        .setTime(std::uint8_t(p.hour), std::uint8_t(p.minute), std::uint8_t(p.second))
        .setMaterialNameRu(QStringView(m.nameRu))
        .setMaterialNameEn(QStringView(m.nameEn))
        .setCoefficients(p.coefficients)
        .setWorkMode(p.workMode)
        .setSensorType(p.sensorType)
        .setQuantity(p.quantity)
        .setUnitIndex(p.unitIndex)
        .setCrackMethod(p.crackMethod)
        .setBaseMm(p.baseMm)
        .setHardwareDelayUs(p.hardwareDelayUs)
        .setPulseStartNs(float(start * kSamplePeriodUs * 1000.0))
        .setFirstArrivalStartNs(float(arrival * kSamplePeriodUs * 1000.0))
        .setGainCode(p.gainCode)
        .setMeasuredTimeUs(p.timeUs)
        .setMeasuredSpeed(p.speed)
        .setResultValue(p.result)
        .setStartMarker(start)
        .setFirstArrivalMarker(arrival);
    // The signal has kMaxSignalSamples samples, with its crosstalk and arrival at the same sample
    // indices as the markers written above.
    const auto samples = makeSignal(p, count, start, arrival);
    w.setSignal(samples);
    w.stampChecksums();
}

} // namespace ultrik2::emulator
