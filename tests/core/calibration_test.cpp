// The calibration: the fit and its statistics against figures computed independently, the
// rejection, the refusals, the calibration file, the CSV of pairs and the dependency applied to the
// series of a project file.
#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"

#include "StoreFixture.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationCsv.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationFit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

using namespace ultrik2;

namespace {

// Builds a document whose pairs keep the order of the speeds, labelled S1, S2 and so on, each
// marked as cores, not put back and with an empty source. The strengths are read at the same
// index, so they must have at least as many entries as the speeds. Index i in the tests is
// therefore pair i + 1 in the refusal texts.
CalibrationDocument documentOf(const std::vector<double>& speeds, const std::vector<double>& strengths, int degree)
{
    CalibrationDocument doc;
    doc.degree = degree;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        doc.pairs.push_back(
            {QStringLiteral("S%1").arg(i + 1), speeds[i], strengths[i], DestructiveMethod::Cores, false, {}});
    return doc;
}

// Unwraps an outcome. A refusal records a non-fatal failure with its English text and returns a
// default result, so the test goes on and its later expectations report the mismatch.
CalibrationResult resultOf(const CalibrationOutcome& outcome)
{
    if (const auto* refused = std::get_if<CalibrationRefused>(&outcome)) {
        ADD_FAILURE() << "refused: " << calibrationRefusalText(*refused, Language::English).toStdString();
        return {};
    }
    return std::get<CalibrationResult>(outcome);
}

// An arithmetic run of count speeds. For example, speedsFrom(3500, 90, 15) gives 3500, 3590, …,
// 4760, and 4760 is the speedMax expected of the one-outlier cases. A count of zero gives an empty
// vector.
std::vector<double> speedsFrom(double first, double step, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + step * i);
    return v;
}

// Data and expected figures. The expected values come from an exact rational least-squares fit
// (Python's fractions: normal equations solved without rounding, the rejection rule written
// afresh, S_T and r taken to 40 digits with decimal), printed to 17 significant digits. The strengths
// are the heavy-concrete line -27.3 + 0.016 V, or material 4's cubic, plus hand-written noise,
// rounded to 0.1 (0.01 for the cubic). calibration_reference.py beside this file prints them again.
struct FitCase {
    const char* name;
    std::vector<double> speeds;
    std::vector<double> strengths;
    int degree;
    // Zero-based indices of pairs flagged putBack before fitting, which keeps them in the fit
    // whatever their ratio.
    std::vector<int> putBack;
    // Zero-based indices expected from rejectedPairs(), in the same order.
    std::vector<int> rejected;
    // A0 to A3 in plain m/s powers. Entries above the degree are zero, and the test then demands
    // an exact zero.
    std::array<double, 4> coefficients;
    // floatDifference is a sampled reference, so it is only a lower bound for the exact peak.
    double st, r, mean, stRatio, speedMin, speedMax, atMin, atMax, floatDifference;
};

const std::vector<FitCase>& fitCases()
{
    // Twelve speeds with uneven steps, so the fit is not tested only on an even grid.
    static const std::vector<double> noisyV = {3620, 3710, 3790, 3850, 3930, 4010, 4080, 4150, 4240, 4310, 4390, 4460};
    static const std::vector<double> oneV = speedsFrom(3500, 90, 15);
    // Entry 7 (46.8) is the outlier; its speed 3500 + 90 × 7 = 4130 lies inside the range.
    static const std::vector<double> oneR = {29.1, 29.8, 32.1, 32.5, 34.7, 35.8, 37.6, 46.8,
                                             39.8, 41.8, 42.9, 45.0, 45.7, 47.6, 48.5};
    // Fourteen speeds, 3500 to 4800 in steps of 100; the cubic and the quadratic cases share them.
    static const std::vector<double> cubicV = speedsFrom(3500, 100, 14);
    static const std::vector<double> cubicR = {18.59, 20.67, 23.73, 26.99, 29.92, 33.85, 37.62,
                                               42.61, 47.22, 52.78, 58.28, 64.88, 71.13, 78.6};
    // Each brace list fills FitCase in declaration order: name, speeds, strengths, degree,
    // putBack, rejected, coefficients, then the nine figures.
    static const std::vector<FitCase> cases = {
        {"noisy line",
         noisyV,
         {31.8, 31.3, 33.8, 32.8, 36.5, 36.6, 39.7, 38.0, 40.7, 41.1, 43.9, 42.9},
         1,
         {},
         {},
         {-24.878627904147915, 0.015402627417589101, 0, 0},
         1.087507716054374,
         0.97099333702582025,
         37.424999999999997,
         0.029058322406262497,
         3620,
         4460,
         30.878883347524631,
         43.817090378299476,
         9.43586e-07},
        // Pair 8 lies 3.44 S_T above the first line.
        {"one outlier",
         oneV,
         oneR,
         1,
         {},
         {7},
         {-26.678650793650792, 0.015849206349206349, 0, 0},
         0.36377648815355473,
         0.99860922885818626,
         38.778571428571432,
         0.0093808635736779625,
         3500,
         4760,
         28.793571428571429,
         48.763571428571431,
         2.06896e-06},
        {"one outlier put back",
         oneV,
         oneR,
         1,
         {7},
         {},
         {-26.143888888888888, 0.015849206349206349, 0, 0},
         2.1775385169208814,
         0.94992962111150214,
         39.313333333333333,
         0.055389312792628834,
         3500,
         4760,
         29.328333333333333,
         49.298333333333332,
         1.59303e-06},
        // Pairs 6 and 14 lie 2.86 and 2.93 S_T off the first line, on either side.
        {"two outliers",
         speedsFrom(3500, 60, 20),
         {29.0, 29.5, 31.0, 31.2, 32.6, 40.0, 34.7, 35.1, 36.9, 37.2,
          38.5, 38.8, 40.5, 34.7, 42.2, 43.5, 43.9, 45.3, 45.6, 47.1},
         1,
         {},
         {5, 13},
         {-27.1363726868119, 0.015971831810728507, 0, 0},
         0.31432181537258042,
         0.99864193894014452,
         37.922222222222224,
         0.0082885916740498798,
         3500,
         4640,
         28.765038650737878,
         46.972926914968376,
         2.49849e-07},
        // V^6 reaches 1e22 here: normal equations in m/s powers would keep no digit of A3.
        {"cubic over 3500..4800",
         cubicV,
         cubicR,
         3,
         {},
         {},
         {-8.0618531468531476, 0.027518882588000237, -1.5706896045131338e-05, 2.8609625668449198e-09},
         0.21712868470681801,
         0.99995178031726684,
         43.347857142857144,
         0.0050089831197710419,
         3500,
         4800,
         18.508529411764705,
         78.541470588235299,
         2.21702e-05},
        {"quadratic over the cubic's data",
         cubicV,
         cubicR,
         2,
         {},
         {},
         {192.97169230769231, -0.11946879120879121, 1.9912087912087913e-05, 0},
         0.26250190998781847,
         0.99992247283014046,
         43.347857142857144,
         0.0060557067243881858,
         3500,
         4800,
         18.754000000000001,
         78.296000000000006,
         1.13062e-05},
    };
    // The static vector is built once on the first call and shared by reference afterwards.
    return cases;
}

// Relative closeness for figures whose size varies over many decades.
void expectClose(double got, double want, double relative, const char* what)
{
    // The tolerance is relative × |want|. For example, want 0.0154 at 1e-9 allows 1.54e-11. The
    // 1e-300 floor keeps the tolerance positive when want is zero, which then demands a near-exact
    // match.
    EXPECT_NEAR(got, want, relative * std::max(std::abs(want), 1e-300)) << what;
}

} // namespace

TEST(CalibrationFit, MatchesTheExactReference)
{
    for (const FitCase& c : fitCases()) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so the putBack flags of one case never reach another.
        CalibrationDocument doc = documentOf(c.speeds, c.strengths, c.degree);
        // In "one outlier put back", pair 8 stays in. Only the intercept and the figures move; the
        // slope matches the rejecting case.
        for (int i : c.putBack)
            doc.pairs[std::size_t(i)].putBack = true;
        const CalibrationResult r = resultOf(calibrate(doc));
        // The rejected indices are compared as a whole vector, so both their order and their count
        // must match.
        EXPECT_EQ(r.rejectedPairs(), c.rejected);
        // Retained counts the speeds not rejected. For example, "two outliers" keeps 20 − 2 = 18.
        EXPECT_EQ(r.retained, int(c.speeds.size() - c.rejected.size()));
        for (std::size_t i = 0; i < 4; ++i) {
            // A fit of lower degree must leave the higher coefficients exactly zero, not merely
            // tiny.
            if (c.coefficients[i] == 0.0)
                EXPECT_EQ(r.coefficients()[i], 0.0) << "A" << i;
            else
                expectClose(r.coefficients()[i], c.coefficients[i], 1e-9, "coefficient");
        }
        // The tolerances follow how finely each figure is conditioned. The mean, a plain average,
        // is held to 1e-14.
        expectClose(r.st, c.st, 1e-9, "S_T");
        expectClose(r.r, c.r, 1e-12, "r");
        expectClose(r.meanStrength, c.mean, 1e-14, "mean");
        expectClose(r.stRatio, c.stRatio, 1e-9, "S_T / R");
        // The range ends are input speeds, so they are compared bit for bit.
        EXPECT_EQ(r.speedMin, c.speedMin);
        EXPECT_EQ(r.speedMax, c.speedMax);
        expectClose(r.strengthAtMin, c.atMin, 1e-12, "f(Vmin)");
        expectClose(r.strengthAtMax, c.atMax, 1e-12, "f(Vmax)");
        // The reference samples 4001 points; the exact peak may lie a little higher.
        EXPECT_GE(r.floatDifference, c.floatDifference * (1 - 1e-5));
        EXPECT_LE(r.floatDifference, c.floatDifference * 1.01);
        // The figures are the final fit's, and so are the residuals of every pair.
        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            // The residual is fitted minus measured, and every pair is checked, rejected ones
            // included, against the final curve.
            const double fitted = r.curve(c.speeds[i]);
            EXPECT_NEAR(r.pairs[i].residual, fitted - c.strengths[i], 1e-12);
            // Rebuilds the curve as A0 + A1 V + A2 V² + A3 V³, with vk holding V^k. The
            // coefficients() form must agree with curve to 1e-9 relative, even at the cubic's
            // large powers.
            double power = 0, vk = 1;
            for (double a : r.coefficients())
                power += a * vk, vk *= c.speeds[i];
            EXPECT_NEAR(power, fitted, 1e-9 * std::abs(fitted)) << "power form at pair " << i + 1;
        }
        // Each rejected pair must lie more than 2 S_T from the final line.
        for (int i : c.rejected)
            EXPECT_GT(r.pairs[std::size_t(i)].ratio, 2.0);
    }
}

// The factory heavy-concrete line: every pair on it. Rounding leaves residuals of 1e-14, which must
// not reject pairs by chance, nor divide by zero when they vanish.
TEST(CalibrationFit, ExactLineKeepsEveryPairAndMeetsEveryCheck)
{
    std::vector<double> strengths;
    // Twenty-seven speeds, 3500 to 4800 in steps of 50; the strengths come from the line itself.
    const std::vector<double> speeds = speedsFrom(3500, 50, 27);
    for (double v : speeds)
        strengths.push_back(-27.3 + 0.016 * v);
    const CalibrationResult r = resultOf(calibrate(documentOf(speeds, strengths, 1)));
    // exactFit marks residuals at rounding level, where ratios to S_T would be noise.
    EXPECT_TRUE(r.exactFit);
    EXPECT_TRUE(r.rejectedPairs().empty());
    EXPECT_NEAR(r.coefficients()[0], -27.3, 1e-11);
    EXPECT_NEAR(r.coefficients()[1], 0.016, 1e-15);
    EXPECT_NEAR(r.curve(4000.0), 36.7, 1e-11);
    EXPECT_NEAR(r.st, 0.0, 1e-12);
    EXPECT_NEAR(r.r, 1.0, 1e-12);
    // With residuals at rounding level the ratio must be exactly zero, not a quotient of two tiny
    // numbers.
    for (const PairOutcome& p : r.pairs)
        EXPECT_EQ(p.ratio, 0.0);
    EXPECT_TRUE(r.checks.allMet());
    // -27.3 and 0.016 are not floats: f32 - f differs by 7.63e-7 + 7.60e-10 V (exact rationals),
    // 4.4107e-6 MPa at 4800 m/s.
    EXPECT_NEAR(r.floatDifference, 4.4107437e-6, 1e-11);
}

// Equal strengths at every speed: S_T and the scatter of R_H are both zero. Nothing is rejected,
// no figure is NaN, and a flat line is neither correlated nor increasing.
TEST(CalibrationFit, FlatExactDataDividesByNothing)
{
    // Fourteen speeds, 3600 to 4120, fitted by a quadratic to a constant 30 MPa.
    const std::vector<double> speeds = speedsFrom(3600, 40, 14);
    const CalibrationResult r = resultOf(calibrate(documentOf(speeds, std::vector<double>(14, 30.0), 2)));
    EXPECT_TRUE(r.rejectedPairs().empty());
    // r is exactly zero, not NaN, when the strengths do not vary.
    EXPECT_EQ(r.r, 0.0);
    EXPECT_NEAR(r.st, 0.0, 1e-12);
    for (const PairOutcome& p : r.pairs)
        EXPECT_TRUE(std::isfinite(p.ratio));
    // A flat line still passes the pair-count and spread checks.
    EXPECT_TRUE(r.checks.pairs && r.checks.spread);
    EXPECT_FALSE(r.checks.correlation);
    EXPECT_FALSE(r.checks.increasing);
}

// Each check fails on its own: too few pairs, weak correlation, wide spread, a turn inside the range
// that both ends would miss.
TEST(CalibrationFit, ChecksFailOneByOne)
{
    // Eleven pairs, 3600 to 4600. Eleven fails the pair check, while the twelve below pass it.
    const std::vector<double> v11 = speedsFrom(3600, 100, 11);
    std::vector<double> line;
    for (double v : v11)
        line.push_back(-27.3 + 0.016 * v + (int(v) / 100 % 2 ? 0.3 : -0.3));
    CalibrationChecks c = resultOf(calibrate(documentOf(v11, line, 1))).checks;
    EXPECT_FALSE(c.pairs);
    EXPECT_TRUE(c.correlation && c.spread && c.increasing);

    // Scatter as large as the trend: r is near 0.5 and S_T some 20 % of the mean.
    const std::vector<double> v12 = speedsFrom(3600, 100, 12);
    // Strength swings of up to 20 MPa between neighbouring speeds defeat both the correlation and
    // the spread checks.
    const std::vector<double> scattered = {20, 32, 18, 30, 24, 36, 22, 34, 28, 38, 24, 30};
    c = resultOf(calibrate(documentOf(v12, scattered, 1))).checks;
    EXPECT_TRUE(c.pairs && c.increasing);
    EXPECT_FALSE(c.correlation);
    EXPECT_FALSE(c.spread);

    // A cubic that rises at both ends and falls in the middle: slope -2 + 12 t^2 over t in [-1, 1].
    std::vector<double> wavy;
    for (double v : v12) {
        // t runs from −1 at 3600 to +1 at 4700. The slope in t is −2 + 12t²: 10 at both ends and
        // −2 at t = 0. It is negative for |t| below about 0.41.
        const double t = (v - 4150) / 550;
        wavy.push_back(40 - 2 * t + 4 * t * t * t);
    }
    const CalibrationResult w = resultOf(calibrate(documentOf(v12, wavy, 3)));
    // Both ends rise, so the increasing check must search inside the range to fail.
    EXPECT_GT(w.curve.derivative(w.speedMin), 0.0);
    EXPECT_GT(w.curve.derivative(w.speedMax), 0.0);
    EXPECT_FALSE(w.checks.increasing);
}

TEST(CalibrationFit, RefusesWithTheReason)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // pair is the zero-based index of the offending pair, or −1 when the refusal concerns the
    // whole set. english is nullptr where only the reason and the pair are checked.
    struct Case {
        const char* name;
        std::vector<double> speeds, strengths;
        int degree;
        CalibrationRefusal reason;
        int pair;
        const char* english;
    };
    // The texts count pairs from 1: index 2 is "pair 3". The infinite-speed and NaN-strength cases
    // have three pairs, enough for a line, so their refusal comes from the value rather than the
    // count.
    const std::vector<Case> cases = {
        {"two pairs for a line",
         {3800, 4200},
         {30, 40},
         1,
         CalibrationRefusal::TooFewPairs,
         -1,
         "Too few pairs for the chosen degree of the dependency"},
        {"four pairs for a cubic",
         {3800, 3900, 4000, 4200},
         {30, 32, 35, 40},
         3,
         CalibrationRefusal::TooFewPairs,
         -1,
         nullptr},
        {"two distinct speeds for a quadratic",
         {4000, 4000, 4100, 4100, 4000},
         {30, 31, 33, 34, 32},
         2,
         CalibrationRefusal::TooFewSpeeds,
         -1,
         "Too few distinct speeds for the chosen degree of the dependency"},
        {"one speed for a line", {4000, 4000, 4000}, {30, 31, 33}, 1, CalibrationRefusal::TooFewSpeeds, -1, nullptr},
        {"zero speed",
         {3800, 3900, 0, 4200},
         {30, 32, 35, 40},
         1,
         CalibrationRefusal::BadSpeed,
         2,
         "The speed must be a positive number, pair 3"},
        {"infinite speed", {inf, 3900, 4000}, {30, 32, 35}, 1, CalibrationRefusal::BadSpeed, 0, nullptr},
        {"NaN strength",
         {3800, 3900, 4000},
         {30, nan, 35},
         1,
         CalibrationRefusal::BadStrength,
         1,
         "The strength must be a positive number, pair 2"},
        {"negative strength",
         {3800, 3900, 4000, 4100},
         {30, 32, 35, -1},
         1,
         CalibrationRefusal::BadStrength,
         3,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalibrationOutcome outcome = calibrate(documentOf(c.speeds, c.strengths, c.degree));
        const auto* refused = std::get_if<CalibrationRefused>(&outcome);
        // An accepted case aborts the whole test, since the lines after it would dereference null.
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->reason, c.reason);
        EXPECT_EQ(refused->pair, c.pair);
        if (c.english) {
            EXPECT_EQ(calibrationRefusalText(*refused, Language::English), QString::fromUtf8(c.english));
        }
    }
    // The least that is fitted: degree + 2 pairs over degree + 1 speeds.
    EXPECT_TRUE(std::holds_alternative<CalibrationResult>(
        calibrate(documentOf({3800, 3900, 4000, 4000, 4200}, {30, 32, 35, 34, 40}, 3))));
}

TEST(CalibrationFile, RoundTripKeepsEveryField)
{
    // 0.1 + 0.2 is not the double nearest 0.3, and 1e-300 is tiny. Both survive only if every bit
    // of a double is written. No fit is made, so three pairs with degree 3 are fine.
    CalibrationDocument doc = documentOf({3712.5, 4010, 0.1 + 0.2}, {31.25, 36.7, 1e-300}, 3);
    doc.pairs[0].method = DestructiveMethod::PullOut;
    doc.pairs[0].putBack = true;
    // A Cyrillic label with embedded quotes exercises escaping and non-ASCII text.
    doc.pairs[0].label = QStringLiteral("Колонна К-3, ось \"Б\"");
    doc.pairs[1].method = DestructiveMethod::Other;
    doc.pairs[1].source = {QStringLiteral("корпус 2.ultrik2"), QDate(2023, 3, 5), QTime(9, 7, 45), 12, 10};
    doc.pairs[2].method = DestructiveMethod::Specimens;
    doc.pairs[2].source.seriesNumber = 0;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("beton.ultrik2cal"));
    // The save must report done before the load is meaningful.
    ASSERT_EQ(saveCalibrationFile(path, doc), SaveOutcome::done());
    const CalibrationLoadResult loaded = loadCalibrationFile(path);
    ASSERT_TRUE(loaded.ok()) << calibrationLoadFailureText(path, loaded, Language::English).toStdString();
    // The whole document is compared, every pair field included.
    EXPECT_EQ(*loaded.document, doc);
}

TEST(CalibrationFile, RefusesDamagedOrForeignFilesNamingTheCause)
{
    // The cases are made by textual edits of real output, so they rely on its spacing, such as
    // "\"version\": 1".
    const QByteArray good = calibrationJson(documentOf({3800, 4000}, {30, 35}, 1));
    // QByteArray::replace changes every occurrence. The method and putBack edits hit both pairs,
    // and the fault then names the first, pairs[0]. The EXPECT catches a format change that would
    // leave the bytes unedited.
    auto edited = [&](const char* from, const char* to) {
        QByteArray b = good;
        EXPECT_TRUE(b.contains(from)) << from;
        return b.replace(from, to);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        CalibrationFault fault;
        const char* field;
    };
    // field is empty for faults that belong to no single field.
    const std::vector<Case> cases = {
        {"cut short", good.left(good.size() / 2), CalibrationFault::NotJson, ""},
        {"empty", QByteArray(), CalibrationFault::NotJson, ""},
        {"another JSON", QByteArray(R"({"name": "x", "pairs": []})"), CalibrationFault::Foreign, ""},
        {"a JSON array", QByteArray("[1, 2]"), CalibrationFault::Foreign, ""},
        {"newer version", edited("\"version\": 1", "\"version\": 2"), CalibrationFault::NewerVersion, ""},
        {"version as text", edited("\"version\": 1", "\"version\": \"1\""), CalibrationFault::BadField, "version"},
        {"degree 4", edited("\"degree\": 1", "\"degree\": 4"), CalibrationFault::BadField, "degree"},
        {"degree 1.5", edited("\"degree\": 1", "\"degree\": 1.5"), CalibrationFault::BadField, "degree"},
        {"speed missing", edited("\"speed\": 4000,", ""), CalibrationFault::BadField, "pairs[1].speed"},
        {"strength as text", edited("\"strength\": 30", "\"strength\": \"30\""), CalibrationFault::BadField,
         "pairs[0].strength"},
        {"strength overflows", edited("\"strength\": 30", "\"strength\": 1e999"), CalibrationFault::NotJson, ""},
        {"unknown method", edited("\"method\": \"cores\"", "\"method\": \"hammer\""), CalibrationFault::BadField,
         "pairs[0].method"},
        {"pair not an object", edited("\"pairs\": [", "\"pairs\": [7,"), CalibrationFault::BadField, "pairs[0]"},
        {"bad date", edited("\"putBack\": false,", "\"putBack\": false, \"source\": {\"date\": \"2023-13-01\"},"),
         CalibrationFault::BadField, "pairs[0].source.date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalibrationLoadResult r = parseCalibration(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(r.field, QString::fromLatin1(c.field));
    }
    // cases[8] is "speed missing"; reordering the list would change this message. The path is
    // wrapped in doubled single quotes.
    EXPECT_EQ(calibrationLoadFailureText(QStringLiteral("a.ultrik2cal"), parseCalibration(cases[8].bytes),
                                         Language::English),
              QStringLiteral("Error reading calibration file ''a.ultrik2cal'': bad field pairs[1].speed"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name inside the new empty directory cannot exist, which gives the File fault with the
    // NotFound cause.
    const CalibrationLoadResult missing = loadCalibrationFile(dir.filePath(QStringLiteral("none.ultrik2cal")));
    EXPECT_EQ(missing.fault, CalibrationFault::File);
    EXPECT_EQ(missing.fileCause, FileCause::NotFound);
}

TEST(CalibrationCsv, ReadsEverySeparatorAndDecimalForm)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    // Every case encodes the same two pairs, K-1 3712.5 31.25 and K-2 4010 36.7, so the same
    // checks apply.
    const std::vector<Case> cases = {
        {"semicolons, decimal commas, header", "Участок;V, м/с;R, МПа\r\nK-1;3712,5;31,25\r\nK-2;4010;36,7\r\n"},
        {"commas, decimal points", "label,speed,strength\nK-1,3712.5,31.25\nK-2,4010,36.7"},
        {"tabs, no header, blank lines", "\nK-1\t3712,5\t31.25\n\n  \nK-2\t4 010\t36,7\n"},
        {"quoted label with separators", "\"K-1\";3712.5;31.25\n\"K-2; ось \"\"Б\"\"\";4010;36.7\n"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFK-1;3712.5;31.25\nK-2;4010;36.7\n"},
        {"trailing separators", "K-1;3712.5;31.25;;\nK-2;4010;36.7;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Speeds and strengths are compared exactly, so the parser must give the nearest double.
        const auto parsed = parseCalibrationCsv(c.text);
        const auto* pairs = std::get_if<CsvPairs>(&parsed);
        ASSERT_NE(pairs, nullptr) << csvErrorText(std::get<CsvError>(parsed), Language::English).toStdString();
        ASSERT_EQ(pairs->pairs.size(), 2u);
        EXPECT_EQ(pairs->pairs[0].speed, 3712.5);
        EXPECT_EQ(pairs->pairs[0].strength, 31.25);
        EXPECT_EQ(pairs->pairs[1].speed, 4010.0);
        EXPECT_EQ(pairs->pairs[1].strength, 36.7);
        EXPECT_EQ(pairs->pairs[0].label, QStringLiteral("K-1"));
    }
    const auto quoted = std::get<CsvPairs>(parseCalibrationCsv(cases[3].text));
    EXPECT_EQ(quoted.pairs[1].label, QStringLiteral("K-2; ось \"Б\""));
    EXPECT_EQ(std::get<CsvPairs>(parseCalibrationCsv(cases[2].text)).lines, (std::vector<int>{2, 5}));

    // A spreadsheet on a Russian system writes Windows-1251.
    const auto cp1251 = parseCalibrationCsv(QByteArray("\xCA\xEE\xEB\xEE\xED\xED\xE0;4000;35\n"));
    EXPECT_EQ(std::get<CsvPairs>(cp1251).pairs[0].label, QStringLiteral("Колонна"));
}

TEST(CalibrationCsv, NamesTheLineAndTheCause)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* english;
    };
    // The messages count lines from 1. A first-line header is skipped but still counted, as in
    // "zero strength".
    const std::vector<Case> cases = {
        {"not a number", "K-1;3800;30\nK-2;40OO;35\n", "line 2: not a number: 40OO"},
        {"two columns", "K-1;3800;30\nK-2;4000\n", "line 2: three columns expected: label, speed, strength"},
        {"decimal commas between commas", "K-1,3800,30,5\n",
         "line 1: the comma separates both columns and decimals: use ; or a tab between columns"},
        {"header in the middle", "K-1;3800;30\nlabel;speed;strength\n", "line 2: not a number: speed"},
        {"zero strength", "header;V;R\nK-1;3800;0\n", "line 2: not a positive number: 0"},
        {"negative speed", "K-1;-3800;30\n", "line 1: not a positive number: -3800"},
        {"infinite speed", "K-1;inf;30\n", "line 1: not a number: inf"},
        {"header only", "label;speed;strength\n", "the file holds no pair"},
        {"empty", "", "the file holds no pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseCalibrationCsv(c.text);
        const auto* error = std::get_if<CsvError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(csvErrorText(*error, Language::English), QString::fromUtf8(c.english));
    }
}

// Series of a project file, each with the speed its table shows, valued by the factory line fitted
// over 3500..4800 m/s.
TEST(CalibrationApply, ValuesEverySeriesOfAProjectFileWithTheRangeFlag)
{
    using test::CellFields;
    // Builds a cell with the given series key, position, quantity, speed and value. The remaining
    // fields are fixed for every cell.
    auto speedCell = [](std::uint32_t key, std::uint8_t position, std::uint8_t quantity, float speed, float value) {
        return CellFields{key, position, 2, 0, quantity, 0, value, 50.0f, speed};
    };
    // Series 1 shows strength, series 2 speed, series 3 density; series 4 holds no speed and
    // yields no series.
    const std::vector<CellFields> cells = {
        speedCell(1, 1, 0, 4000.0f, 36.0f),    speedCell(1, 2, 0, 4011.0f, 37.0f),   // mean 4005.5 -> 4006
        speedCell(2, 1, 4, 5000.0f, 4990.0f),  speedCell(2, 2, 4, 5000.0f, 5001.0f), // speed tab: 4995.5
        speedCell(3, 1, 1, 3500.0f, 2300.0f),  speedCell(3, 2, 1, 3500.0f, 2310.0f), // density, at the end
        {4, 1, 2, 2, 0, 0, 0.0f, 40.0f, 0.0f},                                       // crack depth: no speed
    };
    // makeRecords turns the fields into records, and each one is copied into a cell of the image
    // with state 1.
    const test::Records records = test::makeRecords(cells);
    ProjectImage image;
    image.deviceModel = 1;
    image.deviceSerial = 5;
    for (const auto& record : records.owned) {
        MeasurementCell& cell = image.cells.emplace_back();
        cell.state = 1;
        cell.record = *record;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.ultrik2"));
    ASSERT_EQ(saveProjectImage(path, image, QDateTime(QDate(2023, 4, 20), QTime(15, 30))), SaveOutcome::done());

    // Fourteen speeds, 3500 to 4800, fitted by the exact line, so the calibrated range is 3500 to
    // 4800.
    std::vector<double> speeds = speedsFrom(3500, 100, 14), strengths;
    for (double v : speeds)
        strengths.push_back(-27.3 + 0.016 * v);
    const CalibrationResult calibration = resultOf(calibrate(documentOf(speeds, strengths, 1)));

    const ProjectStrengths got = strengthsOfProjectFile(path, calibration);
    ASSERT_EQ(got.outcome, ProjectLoadOutcome::Loaded);
    // Three series: the crack-depth series is left out.
    ASSERT_EQ(got.series.size(), 3u);
    struct Want {
        std::uint32_t key;
        ResultTab tab;
        double speed;
        bool outOfRange;
    };
    // The strength series gets its mean rounded, 4005.5 → 4006, while the speed series keeps
    // 4995.5. That lies above 4800 and is flagged. Density at 3500 sits on the lower bound and is
    // not flagged.
    const Want want[] = {
        {1, ResultTab::Strength, 4006.0, false},
        {2, ResultTab::Speed, 4995.5, true},
        {3, ResultTab::Density, 3500.0, false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.series[i].seriesKey, want[i].key);
        EXPECT_EQ(got.series[i].tab, want[i].tab);
        EXPECT_DOUBLE_EQ(got.series[i].speed, want[i].speed);
        // For example, series 1 gives −27.3 + 0.016 × 4006 = 36.796 MPa.
        EXPECT_NEAR(got.series[i].strength, -27.3 + 0.016 * want[i].speed, 1e-9);
        EXPECT_EQ(got.series[i].outOfRange, want[i].outOfRange);
        // Every series carries the same day and year from the helper's records.
        EXPECT_EQ(got.series[i].day, 5);
        EXPECT_EQ(got.series[i].year, 23);
    }

    // A pair taken from a series carries its speed and where it came from.
    ProjectStore store;
    test::importCellFields(store, cells);
    // The pair takes the series' rounded mean, 4006, and the file name passed in.
    const CalibrationPair pair = pairFromSeries(store.series()[0], QStringLiteral("p.ultrik2"));
    EXPECT_EQ(pair.speed, 4006.0);
    EXPECT_EQ(pair.source, (PairSource{QStringLiteral("p.ultrik2"), QDate(2023, 3, 5), QTime(9, 7, 45), 0, 2}));

    // One overwritten byte at offset 300 must make the whole file refused, with no partial series.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(300);
    damaged.write("x");
    damaged.close();
    const ProjectStrengths refused = strengthsOfProjectFile(path, calibration);
    EXPECT_EQ(refused.outcome, ProjectLoadOutcome::NotAccepted);
    EXPECT_TRUE(refused.series.empty());
}

// Cells whose strength is their own polynomial at their own speed agree; another result, another
// unit, a result of 1 MPa or less and other quantities are not counted as agreeing.
TEST(CalibrationApply, CountsTheStrengthCellsThatFollowTheirOwnPolynomial)
{
    // Only A0 to A3 are given; the other six floats are zero.
    const std::array<float, 10> a = {-26.7f, 0.0158f, 1.0e-7f, -2.0e-11f};
    auto withCoefficients = [&](RecordWriter& w) { w.setCoefficients(a); };
    // Evaluates the cubic in double from the float coefficients, then rounds to float, the
    // precision a cell stores.
    auto own = [&](float v) {
        const double x = v;
        return float(a[0] + a[1] * x + a[2] * x * x + a[3] * x * x * x);
    };
    ProjectStore store;
    // Keys 1 and 2 agree and key 3 is 0.5 MPa off. Key 4 has another unit, key 5 holds 0.9 MPa,
    // and key 6 is a density; none of these three is counted.
    test::importCellFields(store,
                           {
                               {.key = 1, .value = own(4000), .speed = 4000, .more = withCoefficients},
                               {.key = 2, .value = own(4500), .speed = 4500, .more = withCoefficients},
                               {.key = 3, .value = own(4200) + 0.5f, .speed = 4200, .more = withCoefficients},
                               {.key = 4, .unit = 2, .value = own(4100), .speed = 4100, .more = withCoefficients},
                               {.key = 5, .value = 0.9f, .speed = 1500, .more = withCoefficients},
                               {.key = 6, .quantity = kQuantityDensity, .value = 2400, .speed = 4000},
                           });
    const FormEvidence e = strengthFormEvidence(store);
    // Two agree and one disagrees: keys 4, 5 and 6 fall in neither count.
    EXPECT_EQ(e.agreeing, 2);
    EXPECT_EQ(e.disagreeing, 1);
}
