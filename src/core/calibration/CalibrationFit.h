#pragma once
// The fit of R = A0 + A1*V + A2*V^2 + A3*V^3 (V in m/s, R in MPa: the form of the instrument's
// material table) to the pairs of a calibration by least squares, with the statistics of the
// calibration method: the residual standard deviation S_T, the correlation r, the rejection of the
// pairs beyond 2*S_T and the checks the dependency has to meet.
//
// The least squares run on speeds centred at their mean and scaled to their spread, solved by
// Householder QR, so a cubic over a narrow range keeps its digits; only the final coefficients are
// expanded into the power form of the instrument.

#include "core/common/Texts.h"

#include "core/calibration/Calibration.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace ultrik2 {

// A fitted polynomial, kept in both forms: the centred one for evaluation and the power form for
// the instrument.
class CalibrationCurve {
public:
    CalibrationCurve() = default;
    // Coefficients of t^j with t = (V - centre) / scale.
    CalibrationCurve(std::array<double, 4> centred, double centre, double scale) noexcept;

    double operator()(double speed) const noexcept;
    double derivative(double speed) const noexcept;
    // A0..A3 of R = A0 + A1*V + A2*V^2 + A3*V^3.
    const std::array<double, 4>& coefficients() const noexcept { return power_; }
    // The smallest slope dR/dV over [from, to].
    double smallestSlope(double from, double to) const noexcept;

private:
    std::array<double, 4> centred_{};
    double centre_ = 0.0;
    double scale_ = 1.0;
    std::array<double, 4> power_{};
};

// The polynomial of `degree` (1..3) nearest to the points in the least-squares sense; nullopt when
// fewer than degree + 1 distinct speeds make it undetermined.
std::optional<CalibrationCurve> leastSquaresCurve(std::span<const double> speeds, std::span<const double> strengths,
                                                  int degree);

// Largest |f32(V) - f(V)| over [from, to], where f32 is the curve with its power-form coefficients
// rounded to 32-bit floats, as they travel to the instrument.
double floatCoefficientDifference(const std::array<double, 4>& coefficients, double from, double to) noexcept;

enum class CalibrationRefusal : std::uint8_t {
    TooFewPairs,  // fewer than degree + 2 pairs (counted after the rejection too)
    TooFewSpeeds, // fewer than degree + 1 distinct speeds
    BadSpeed,     // not finite, zero or negative (pair named)
    BadStrength,
};

struct CalibrationRefused {
    CalibrationRefusal reason = CalibrationRefusal::TooFewPairs;
    int pair = -1; // 0-based pair the reason names; -1 for none
};

// The reason as the user reads it, naming the pair (1-based) where it has one.
QString calibrationRefusalText(const CalibrationRefused& refused, Language language);

inline constexpr int kCalibrationMinPairs = 12;
inline constexpr double kCalibrationMinCorrelation = 0.7;
inline constexpr double kCalibrationMaxSpreadRatio = 0.15;
inline constexpr double kCalibrationRejectRatio = 2.0;

struct PairOutcome {
    double ratio = 0.0;    // |R_H - R| / S_T of the fit on all pairs; 0 after an exact fit
    double residual = 0.0; // R_H - R of the final fit
    bool rejected = false;
};

struct CalibrationChecks {
    bool pairs = false;       // at least 12 retained pairs
    bool correlation = false; // r >= 0.7
    bool spread = false;      // S_T / mean R <= 15 %
    bool increasing = false;  // dR/dV > 0 over the whole retained range
    bool allMet() const noexcept { return pairs && correlation && spread && increasing; }
};

struct CalibrationResult {
    int degree = 1;
    CalibrationCurve curve;
    std::vector<PairOutcome> pairs; // in document order
    int retained = 0;
    double st = 0.0;           // S_T, MPa
    double r = 0.0;            // correlation of R_H and R
    double meanStrength = 0.0; // of the retained pairs, MPa
    double stRatio = 0.0;      // S_T / meanStrength (a fraction)
    double speedMin = 0.0;     // range of the retained pairs, m/s
    double speedMax = 0.0;
    double strengthAtMin = 0.0; // f at both ends of the range, MPa
    double strengthAtMax = 0.0;
    double floatDifference = 0.0; // MPa, see floatCoefficientDifference
    bool exactFit = false;        // S_T vanished: nothing could be rejected
    CalibrationChecks checks;

    const std::array<double, 4>& coefficients() const noexcept { return curve.coefficients(); }
    bool inRange(double speed) const noexcept { return speed >= speedMin && speed <= speedMax; }
    std::vector<int> rejectedPairs() const; // 0-based, ascending
};

using CalibrationOutcome = std::variant<CalibrationResult, CalibrationRefused>;

// Fits the document's pairs with its degree: a fit on all pairs, every pair (not put back) whose
// |R_H - R| exceeds 2*S_T rejected, then the fit on the rest, whose figures are the result's.
CalibrationOutcome calibrate(const CalibrationDocument& document);

} // namespace ultrik2
