/*
 * Fits strength against speed by least squares and judges the result. calibrate checks every pair
 * and fits all of them. It then rejects each pair whose residual exceeds kCalibrationRejectRatio
 * times the residual standard deviation, unless the pair is put back, and refits the kept pairs.
 * The result holds the speed range, the checks, and how far rounding the coefficients to float
 * moves the curve. The fit uses t = (V - m)/s and is solved by Householder QR; CalibrationCurve
 * expands its coefficients into powers of V once, on construction.
 */
#include "core/calibration/CalibrationFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ultrik2 {

namespace {

// Row j holds the binomial coefficients C(j, i) of (x + y)^j, used to expand (V - m)^j.
constexpr std::array<std::array<double, 4>, 4> kBinomial = {{
    {1, 0, 0, 0},
    {1, 1, 0, 0},
    {1, 2, 1, 0},
    {1, 3, 3, 1},
}};

// Residuals this small against the strengths are rounding, not scatter: the fit is exact.
constexpr double kExactFitRelative = 1e-10;
constexpr double kFlatRelative = 1e-9;

// The vector is taken by value, so sorting leaves the caller's speeds untouched. Duplicates are
// decided by exact equality.
int distinctCount(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return int(std::unique(values.begin(), values.end()) - values.begin());
}

} // namespace

CalibrationCurve::CalibrationCurve(std::array<double, 4> centred, double centre, double scale) noexcept
    : centred_(centred)
    , centre_(centre)
    , scale_(scale)
{
    // (V - m)^j / s^j expanded into powers of V.
    for (std::size_t i = 0; i < 4; ++i) {
        // power_[i] sums, over every term j >= i, c_j / s^j · C(j, i) · (-m)^(j - i). Example: c =
        // {0, 1, 0, 0}, m = 4000, s = 500 gives power_ = {-8, 0.002, 0, 0}.
        double a = 0.0;
        for (std::size_t j = i; j < 4; ++j)
            a += centred_[j] / std::pow(scale_, double(j)) * kBinomial[j][i] * std::pow(-centre_, double(j - i));
        power_[i] = a;
    }
}

double CalibrationCurve::operator()(double speed) const noexcept
{
    // Horner's rule in t uses the centred form, not the expanded powers of V.
    const double t = (speed - centre_) / scale_;
    return ((centred_[3] * t + centred_[2]) * t + centred_[1]) * t + centred_[0];
}

double CalibrationCurve::derivative(double speed) const noexcept
{
    const double t = (speed - centre_) / scale_;
    // The slope in t is divided by s by the chain rule, since dt/dV = 1/s.
    return ((3.0 * centred_[3] * t + 2.0 * centred_[2]) * t + centred_[1]) / scale_;
}

double CalibrationCurve::smallestSlope(double from, double to) const noexcept
{
    // The slope is a quadratic in t, so its least value on a range lies at an end or at its one
    // stationary point, t = -c2/(3c3), when that point lies strictly inside.
    double smallest = std::min(derivative(from), derivative(to));
    // The slope is at most quadratic in t; its one turning point may lie inside the range.
    if (centred_[3] != 0.0) {
        const double t = -centred_[2] / (3.0 * centred_[3]);
        const double v = centre_ + t * scale_;
        if (v > from && v < to)
            smallest = std::min(smallest, derivative(v));
    }
    return smallest;
}

std::optional<CalibrationCurve> leastSquaresCurve(std::span<const double> speeds, std::span<const double> strengths,
                                                  int degree)
{
    const std::size_t n = speeds.size();
    const std::size_t m = std::size_t(degree) + 1;
    // Refuses a degree outside the allowed range, unequal lengths, fewer points than coefficients,
    // or fewer distinct speeds than coefficients.
    if (degree < kCalibrationMinDegree || degree > kCalibrationMaxDegree || strengths.size() != n || n < m)
        return std::nullopt;
    if (distinctCount({speeds.begin(), speeds.end()}) < int(m))
        return std::nullopt;

    // m is the mean speed and s the largest distance from it, so every t lies in [-1, 1]. Speeds
    // 3800, 4000, 4200 give m = 4000, s = 200 and t = -1, 0, 1.
    double centre = 0.0;
    for (double v : speeds)
        centre += v;
    centre /= double(n);
    double scale = 0.0;
    for (double v : speeds)
        scale = std::max(scale, std::abs(v - centre));
    // The negated test also refuses a NaN scale.
    if (!(scale > 0.0))
        return std::nullopt;

    // Columns t^0..t^degree, t in [-1, 1]; Householder reflections make them triangular and are
    // applied to the strengths on the way.
    std::vector<std::array<double, 4>> a(n);
    std::vector<double> b(strengths.begin(), strengths.end());
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (speeds[i] - centre) / scale;
        double p = 1.0;
        for (std::size_t j = 0; j < m; ++j, p *= t)
            a[i][j] = p;
    }
    std::array<double, 4> diagonal{};
    for (std::size_t j = 0; j < m; ++j) {
        double norm = 0.0;
        // hypot builds the column norm without overflowing on the squares.
        for (std::size_t i = j; i < n; ++i)
            norm = std::hypot(norm, a[i][j]);
        if (norm == 0.0)
            return std::nullopt;
        // alpha takes the sign opposite to the diagonal element, so a[j][j] - alpha adds
        // magnitudes instead of cancelling them.
        const double alpha = a[j][j] > 0 ? -norm : norm;
        // v = x - alpha*e1, kept in place of the column; H = I - 2 v v^T / (v^T v).
        a[j][j] -= alpha;
        double vv = 0.0;
        for (std::size_t i = j; i < n; ++i)
            vv += a[i][j] * a[i][j];
        // Applies H to one column, given as an accessor, over rows j and below. It is used for
        // every later column of a and for b.
        auto reflect = [&](auto&& element) {
            double dot = 0.0;
            for (std::size_t i = j; i < n; ++i)
                dot += a[i][j] * element(i);
            const double f = 2.0 * dot / vv;
            for (std::size_t i = j; i < n; ++i)
                element(i) -= f * a[i][j];
        };
        for (std::size_t k = j + 1; k < m; ++k)
            reflect([&](std::size_t i) -> double& { return a[i][k]; });
        reflect([&](std::size_t i) -> double& { return b[i]; });
        // a[j][j] now holds the reflector v, so the triangle's diagonal, which equals alpha, is
        // kept here.
        diagonal[j] = alpha;
    }
    std::array<double, 4> c{};
    // Back substitution over the first m rows of the triangle. The entries of b from row m on are
    // the residual components and are not needed.
    for (std::size_t j = m; j-- > 0;) {
        double s = b[j];
        for (std::size_t k = j + 1; k < m; ++k)
            s -= a[j][k] * c[k];
        c[j] = s / diagonal[j];
    }
    return CalibrationCurve(c, centre, scale);
}

double floatCoefficientDifference(const std::array<double, 4>& coefficients, double from, double to) noexcept
{
    std::array<double, 4> d{};
    for (std::size_t i = 0; i < 4; ++i)
        d[i] = double(float(coefficients[i])) - coefficients[i];
    auto at = [&](double v) { return std::abs(((d[3] * v + d[2]) * v + d[1]) * v + d[0]); };
    double largest = std::max(at(from), at(to));
    // Inside the range the difference peaks where its slope d1 + 2 d2 V + 3 d3 V^2 vanishes.
    auto consider = [&](double v) {
        if (v > from && v < to)
            largest = std::max(largest, at(v));
    };
    const double qa = 3.0 * d[3], qb = 2.0 * d[2], qc = d[1];
    if (qa == 0.0) {
        if (qb != 0.0)
            consider(-qc / qb);
    } else {
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc >= 0.0) {
            // The stable quadratic formula gives the roots as q/qa and qc/q, which avoids
            // subtracting nearly equal numbers.
            const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
            consider(q / qa);
            if (q != 0.0)
                consider(qc / q);
        }
    }
    return largest;
}

QString calibrationRefusalText(const CalibrationRefused& refused, Language language)
{
    switch (refused.reason) {
    case CalibrationRefusal::TooFewPairs: return textFor(Text::CalibRefusedTooFewPairs, language);
    case CalibrationRefusal::TooFewSpeeds: return textFor(Text::CalibRefusedTooFewSpeeds, language);
    case CalibrationRefusal::BadSpeed:
        // The pair is shown 1-based: index 0 appears as 1.
        return textFor(Text::CalibRefusedBadSpeed, language) + QString::number(refused.pair + 1);
    case CalibrationRefusal::BadStrength:
        return textFor(Text::CalibRefusedBadStrength, language) + QString::number(refused.pair + 1);
    }
    return {};
}

std::vector<int> CalibrationResult::rejectedPairs() const
{
    std::vector<int> out;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].rejected)
            out.push_back(int(i));
    return out;
}

namespace {

struct SubsetFit {
    CalibrationCurve curve;
    // fitted holds the curve's value at each pair of the subset, in subset order. st is the
    // residual standard deviation with n - k - 1 degrees of freedom. r is the correlation of
    // fitted with measured strengths. mean is the mean measured strength.
    std::vector<double> fitted; // R_H of each pair of the subset
    double st = 0.0;
    double r = 0.0;
    double mean = 0.0;
    bool exact = false;
};

std::variant<SubsetFit, CalibrationRefusal> fitSubset(const CalibrationDocument& doc, const std::vector<int>& subset)
{
    const int k = doc.degree;
    // k + 2 pairs keep n - k - 1 at 1 or more for st, so a degree-1 fit needs 3 pairs.
    if (int(subset.size()) < k + 2)
        return CalibrationRefusal::TooFewPairs;
    std::vector<double> v, r;
    for (int i : subset) {
        v.push_back(doc.pairs[std::size_t(i)].speed);
        r.push_back(doc.pairs[std::size_t(i)].strength);
    }
    const auto curve = leastSquaresCurve(v, r, k);
    // Degree, lengths and pair count were checked above, so a refused curve comes from too few
    // distinct speeds or dependent columns.
    if (!curve)
        return CalibrationRefusal::TooFewSpeeds;

    SubsetFit fit;
    fit.curve = *curve;
    const std::size_t n = v.size();
    double squares = 0.0, meanFitted = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        fit.fitted.push_back((*curve)(v[i]));
        const double e = fit.fitted[i] - r[i];
        squares += e * e;
        fit.mean += r[i];
        meanFitted += fit.fitted[i];
    }
    fit.mean /= double(n);
    meanFitted /= double(n);
    fit.st = std::sqrt(squares / double(int(n) - k - 1));
    // Example: a mean of 30 MPa makes every st up to 3e-9 MPa exact.
    fit.exact = fit.st <= kExactFitRelative * std::abs(fit.mean);

    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = fit.fitted[i] - meanFitted, y = r[i] - fit.mean;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    // Without scatter in R_H or in R the correlation is undefined; it then counts as none.
    fit.r = sxx > 0.0 && syy > 0.0 ? std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0) : 0.0;
    return fit;
}

} // namespace

CalibrationOutcome calibrate(const CalibrationDocument& document)
{
    const int k = document.degree;
    // A degree outside the allowed range is reported as TooFewPairs, with no pair named (-1).
    if (k < kCalibrationMinDegree || k > kCalibrationMaxDegree)
        return CalibrationRefused{CalibrationRefusal::TooFewPairs, -1};
    for (std::size_t i = 0; i < document.pairs.size(); ++i) {
        // The first bad pair is reported, and its speed is checked before its strength.
        const CalibrationPair& p = document.pairs[i];
        if (!std::isfinite(p.speed) || p.speed <= 0.0)
            return CalibrationRefused{CalibrationRefusal::BadSpeed, int(i)};
        if (!std::isfinite(p.strength) || p.strength <= 0.0)
            return CalibrationRefused{CalibrationRefusal::BadStrength, int(i)};
    }

    std::vector<int> all(document.pairs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    auto first = fitSubset(document, all);
    if (auto* refused = std::get_if<CalibrationRefusal>(&first))
        return CalibrationRefused{*refused, -1};
    const SubsetFit& whole = std::get<SubsetFit>(first);

    CalibrationResult result;
    result.degree = k;
    result.pairs.resize(document.pairs.size());
    std::vector<int> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
        PairOutcome& o = result.pairs[i];
        // After an exact fit every ratio would be rounding over rounding: nothing is rejected.
        o.ratio = whole.exact ? 0.0 : std::abs(whole.fitted[i] - document.pairs[i].strength) / whole.st;
        // A pair marked putBack is kept whatever its ratio.
        o.rejected = o.ratio > kCalibrationRejectRatio && !document.pairs[i].putBack;
        if (!o.rejected)
            kept.push_back(int(i));
    }

    // When nothing was rejected the first fit is reused. Otherwise the refit can itself be refused
    // when too few pairs or speeds remain.
    auto second = kept.size() == all.size() ? first : fitSubset(document, kept);
    if (auto* refused = std::get_if<CalibrationRefusal>(&second))
        return CalibrationRefused{*refused, -1};
    const SubsetFit& fit = std::get<SubsetFit>(second);

    result.curve = fit.curve;
    result.retained = int(kept.size());
    result.st = fit.st;
    result.r = fit.r;
    result.meanStrength = fit.mean;
    // Strengths were checked positive, so the mean here is positive.
    result.stRatio = fit.st / fit.mean;
    result.exactFit = fit.exact;
    result.speedMin = std::numeric_limits<double>::infinity();
    result.speedMax = -std::numeric_limits<double>::infinity();
    // The speed range covers kept pairs only, while residuals below are computed for every pair,
    // rejected ones included, against the refitted curve.
    for (int i : kept) {
        result.speedMin = std::min(result.speedMin, document.pairs[std::size_t(i)].speed);
        result.speedMax = std::max(result.speedMax, document.pairs[std::size_t(i)].speed);
    }
    for (std::size_t i = 0; i < result.pairs.size(); ++i)
        result.pairs[i].residual = fit.curve(document.pairs[i].speed) - document.pairs[i].strength;
    result.strengthAtMin = fit.curve(result.speedMin);
    result.strengthAtMax = fit.curve(result.speedMax);
    result.floatDifference = floatCoefficientDifference(fit.curve.coefficients(), result.speedMin, result.speedMax);

    // Each check is its own flag, and the result is returned even when some of them fail.
    result.checks.pairs = result.retained >= kCalibrationMinPairs;
    result.checks.correlation = result.r >= kCalibrationMinCorrelation;
    result.checks.spread = result.stRatio <= kCalibrationMaxSpreadRatio;
    // A slope that moves R by less than a billionth of its mean over the whole speed scale is flat,
    // whatever sign its rounding left it.
    result.checks.increasing = fit.curve.smallestSlope(result.speedMin, result.speedMax) * result.speedMax
                               > kFlatRelative * fit.mean;
    return result;
}

} // namespace ultrik2
