#pragma once
// A calibration of a material's strength dependency: the sections a lab measured twice, each
// giving the ultrasonic speed (the mean speed of one series) and the destructive strength, with the
// user's choice of degree and the pairs the user put back after the rejection. The figures of the
// fit are derived from this document (CalibrationFit), never stored in it.

#include "core/common/Texts.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace ultrik2 {

// How the strength of a section was found destructively.
enum class DestructiveMethod : std::uint8_t { Cores, PullOut, Specimens, Other };

Text destructiveMethodText(DestructiveMethod method) noexcept;

// Where a pair's speed came from: one series of a project file. Every part is optional, since a
// pair typed in or read from CSV has none of it.
struct PairSource {
    QString projectFile; // file name, no folder
    std::optional<QDate> date;
    std::optional<QTime> time;
    std::optional<int> seriesNumber;
    std::optional<int> measurements; // measurements the series' mean was taken over

    bool operator==(const PairSource&) const = default;
};

struct CalibrationPair {
    QString label;         // section or specimen
    double speed = 0.0;    // V, m/s: a copy, so the pair outlives its project
    double strength = 0.0; // R, MPa
    DestructiveMethod method = DestructiveMethod::Cores;
    bool putBack = false; // kept by the user although the rejection would drop it
    PairSource source;

    bool operator==(const CalibrationPair&) const = default;
};

inline constexpr int kCalibrationMinDegree = 1;
inline constexpr int kCalibrationMaxDegree = 3;

struct CalibrationDocument {
    std::vector<CalibrationPair> pairs;
    int degree = 1; // 1..3

    bool operator==(const CalibrationDocument&) const = default;
};

} // namespace ultrik2
