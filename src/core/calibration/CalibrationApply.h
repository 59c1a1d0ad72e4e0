#pragma once
// A calibration applied to the series of a project file: each series' strength by the dependency
// from its mean speed, the speed its result table shows, with the flag of a speed outside the
// calibrated range. The project file is read on its own, apart from any open project.

#include "core/project/ProjectFile.h"
#include "core/project/SeriesRecord.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"

#include <QString>

#include <optional>
#include <vector>

namespace ultrik2 {

class ProjectStore;

// The mean speed of a series as its result table shows it in the column "V, m/s": the mean of
// its measured speeds rounded to whole m/s, and on the speed tab the mean of its results (which
// are speeds). Crack depth series and series without a measurement have none.
std::optional<double> seriesMeanSpeed(const SeriesRecord& series);

// A pair whose speed is that of `series`, with its origin; the strength is left to the user.
CalibrationPair pairFromSeries(const SeriesRecord& series, const QString& projectFileName);

// Whether a series can give a pair its speed: a strength or speed tab series with a mean speed.
bool offersCalibrationSpeed(const SeriesRecord& series);

// The series of a project file, read and built on their own: no open project is touched. On a
// refusal, the outcome and the fault a load of the file into the project would report.
struct ProjectFileSeries {
    ProjectLoadOutcome outcome = ProjectLoadOutcome::ReadError;
    ProjectFault fault = ProjectFault::None;
    std::vector<SeriesRecord> series; // in series key order
};
ProjectFileSeries seriesOfProjectFile(const QString& path);

struct SeriesStrength {
    ResultTab tab = ResultTab::Strength;
    std::uint32_t seriesKey = 0;
    std::uint16_t number = 0;
    std::uint8_t day = 0, month = 0, year = 0; // year minus 2000
    std::uint8_t hour = 0, minute = 0, second = 0;
    double speed = 0.0;    // m/s
    double strength = 0.0; // MPa, by the dependency
    bool outOfRange = false;
};

struct ProjectStrengths {
    ProjectLoadOutcome outcome = ProjectLoadOutcome::ReadError;
    ProjectFault fault = ProjectFault::None;
    std::vector<SeriesStrength> series; // in series key order
};

// Whether the instrument that measured a project computes strength by R = A0 + A1*V + A2*V^2 +
// A3*V^3: its strength cells in MPa whose result is their own coefficients' polynomial at their own
// speed (within float rounding), and those whose result is not. Results of 1 MPa or less prove
// nothing either way (the instrument clamps small strengths) and are not counted.
struct FormEvidence {
    int agreeing = 0;
    int disagreeing = 0;
};
FormEvidence strengthFormEvidence(const ProjectStore& store);

ProjectStrengths strengthsOfSeries(std::span<const SeriesRecord> series, const CalibrationResult& calibration);
ProjectStrengths strengthsOfProjectFile(const QString& path, const CalibrationResult& calibration);

} // namespace ultrik2
