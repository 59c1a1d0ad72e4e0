/*
 * Turns measurement series into calibration inputs and applies a calibration to them.
 * seriesMeanSpeed decides which speed a series stands for, and pairFromSeries,
 * offersCalibrationSpeed and strengthsOfSeries build on it. strengthFormEvidence checks each of
 * the open project's strength cells against its own stored polynomial. seriesOfProjectFile reads a
 * project file apart from the open project and builds its series as a load would;
 * strengthsOfProjectFile then applies a calibration to them.
 */
#include "core/calibration/CalibrationApply.h"

#include "core/common/SafeFile.h"
#include "core/project/ProjectStore.h"
#include "core/project/SeriesBuilding.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <memory>

namespace ultrik2 {

std::optional<double> seriesMeanSpeed(const SeriesRecord& series)
{
    // No speed for an unused series, a series with no found measurements or one in crack-depth
    // mode; for a speed series the mean result is itself the speed, otherwise the separately kept
    // mean speed is used.
    if (!series.used || series.foundCount == 0 || series.workMode == kWorkModeCrackDepth)
        return std::nullopt;
    if (series.quantity == kQuantitySpeed)
        return double(series.meanResult);
    return double(series.meanSpeed);
}

CalibrationPair pairFromSeries(const SeriesRecord& series, const QString& projectFileName)
{
    CalibrationPair p;
    // The speed falls back to 0 when the series has none; label, strength and method keep their
    // defaults for the user to fill in.
    p.speed = seriesMeanSpeed(series).value_or(0.0);
    p.source.projectFile = projectFileName;
    // Date and time are kept only when valid, so a month of 0, for example, leaves the source
    // without a date.
    const QDate date(2000 + series.year, series.month, series.day);
    if (date.isValid())
        p.source.date = date;
    const QTime time(series.hour, series.minute, series.second);
    if (time.isValid())
        p.source.time = time;
    p.source.seriesNumber = series.measurementNumber;
    p.source.measurements = series.foundCount;
    return p;
}

FormEvidence strengthFormEvidence(const ProjectStore& store)
{
    FormEvidence out;
    for (std::size_t i = 0; i < store.cellSlotCount(); ++i) {
        const MeasurementCell* cell = store.cell(i);
        if (!cell)
            continue;
        const RecordView r(cell->record);
        const double value = r.resultValue();
        // Only strength cells in the first unit, outside crack-depth mode and with a result above
        // 1 are counted; the negated test also skips NaN.
        if (r.quantity() != kQuantityStrength || r.workMode() == kWorkModeCrackDepth || r.unitIndex() != 0
            || !(value > 1.0))
            continue;
        const double v = r.measuredSpeed();
        // Sums c0 + c1·v + c2·v² + c3·v³ power by power, while `magnitude` adds |value| and each
        // |term| to scale the rounding allowed.
        double polynomial = 0.0, magnitude = std::abs(value), power = 1.0;
        for (std::size_t k = 0; k < 4; ++k, power *= v) {
            const double term = double(r.coefficient(k)) * power;
            polynomial += term;
            magnitude += std::abs(term);
        }
        // The instrument sums the terms in float: a few units of float rounding of the largest.
        const bool agrees = std::abs(polynomial - value)
                            <= 8 * double(std::numeric_limits<float>::epsilon()) * magnitude;
        ++(agrees ? out.agreeing : out.disagreeing);
    }
    return out;
}

ProjectStrengths strengthsOfSeries(std::span<const SeriesRecord> series, const CalibrationResult& calibration)
{
    ProjectStrengths out;
    out.outcome = ProjectLoadOutcome::Loaded;
    for (const SeriesRecord& s : series) {
        const auto speed = seriesMeanSpeed(s);
        const auto tab = tabOfSeries(s);
        // Series without a mean speed or a result tab are left out, so the output can be shorter
        // than the input.
        if (!speed || !tab)
            continue;
        SeriesStrength r;
        r.tab = *tab;
        r.seriesKey = s.seriesKey;
        r.number = s.measurementNumber;
        r.day = s.day, r.month = s.month, r.year = s.year;
        r.hour = s.hour, r.minute = s.minute, r.second = s.second;
        r.speed = *speed;
        r.strength = calibration.curve(*speed);
        // Strength is still computed outside the calibration's range, and the series is only
        // flagged.
        r.outOfRange = !calibration.inRange(*speed);
        out.series.push_back(r);
    }
    return out;
}

bool offersCalibrationSpeed(const SeriesRecord& series)
{
    const auto tab = tabOfSeries(series);
    // Offered only for a series on the Strength or Speed tab that also has a mean speed.
    return tab && (*tab == ResultTab::Strength || *tab == ResultTab::Speed) && seriesMeanSpeed(series);
}

ProjectFileSeries seriesOfProjectFile(const QString& path)
{
    ProjectFileSeries out;
    QFile file;
    if (const FileCause cause = openRegularFile(file, path); cause != FileCause::None) {
        out.fault = projectFaultOf(cause);
        return out;
    }
    // The series and their statistics are built as the open project's are, apart from it.
    std::vector<std::unique_ptr<MeasurementCell>> staged;
    // This is the same staged read as a project load, but the cells stay local and are released
    // when the function returns.
    const ProjectLoadResult checked = readProject(file, ProjectCells::Skip, [&staged](std::size_t) {
        return staged.emplace_back(std::make_unique<MeasurementCell>(kForOverwrite))->record.bytes.data();
    });
    if (checked.outcome != ProjectLoadOutcome::Loaded) {
        out.outcome = checked.outcome;
        out.fault = checked.fault;
        return out;
    }
    out.outcome = ProjectLoadOutcome::Loaded;
    // Speeds are the same in every unit choice.
    out.series = buildSeries(staged, UnitSelection{}).series;
    return out;
}

ProjectStrengths strengthsOfProjectFile(const QString& path, const CalibrationResult& calibration)
{
    const ProjectFileSeries read = seriesOfProjectFile(path);
    // A failed read passes on its outcome and fault with no series.
    if (read.outcome != ProjectLoadOutcome::Loaded)
        return {read.outcome, read.fault, {}};
    return strengthsOfSeries(read.series, calibration);
}

} // namespace ultrik2
