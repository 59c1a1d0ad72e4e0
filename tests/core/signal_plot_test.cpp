// The parts of the result tabs that need no display: the chart's sample window and points, the
// point under the cursor, the graph window's labels, the series grid's texts and deviation bar,
// and the width of the whole-table command.

#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "core/results/SeriesGridTexts.h"
#include "core/results/SignalPlot.h"
#include "core/results/TableTexts.h"

#include "QtPrinters.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ultrik2;
using test::CellFields;
using test::importCellFields;
using namespace Qt::StringLiterals;

namespace {

struct WindowCase {
    int startMarker;
    int firstArrival;
    int start;
    int end;
    double firstX;
    double lastX;
};

constexpr WindowCase kWindowCases[] = {
    {20, 600, 20, 2020, 0.0, 99.95},            // first arrival near the start: from the start marker
    {20, 5000, 4000, 6000, 199.0, 298.95},      // first arrival in the middle
    {100, 20500, 19090, 21090, 949.5, 1049.45}, // held at the end of the buffer
    {20500, 20600, 19090, 21090, -70.5, 29.45}, // a start marker near the end is held there too
    {20, 1020, 20, 2020, 0.0, 99.95},           // exactly 1000 samples apart: still from the start marker
};

} // namespace

TEST(SignalWindow, ChoosesTheTwoThousandSamplesAroundTheFirstArrival)
{
    const std::vector<std::uint16_t> samples(kSignalSampleCount, 2048);
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(testing::Message() << c.startMarker << " / " << c.firstArrival);
        const SampleWindow w = signalWindow(c.startMarker, c.firstArrival);
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.end, c.end);
        const SignalPoints p = signalPoints(samples, c.startMarker, c.firstArrival, w.start, w.end);
        ASSERT_EQ(p.wave.size(), 2000);
        EXPECT_NEAR(p.wave.front().x(), c.firstX, 1e-9);
        EXPECT_NEAR(p.wave.back().x(), c.lastX, 1e-9);
        ASSERT_EQ(p.marker.size(), 2);
        const double markerX = (c.firstArrival - c.startMarker) * 0.05;
        EXPECT_NEAR(p.marker[0].x(), markerX, 1e-9);
        EXPECT_NEAR(p.marker[1].x(), markerX, 1e-9);
        EXPECT_EQ(p.marker[0].y(), -100.0);
        EXPECT_EQ(p.marker[1].y(), 100.0);
    }
}

TEST(SignalPoints, ScaleSamplesAndLeaveOutAMarkerOutsideTheWindow)
{
    std::vector<std::uint16_t> samples(kSignalSampleCount, 0);
    samples[21] = 4095;
    samples[22] = 2048;
    const SignalPoints p = signalPoints(samples, 20, 600, 20, 23);
    ASSERT_EQ(p.wave.size(), 3);
    EXPECT_FLOAT_EQ(float(p.wave[0].y()), -100.0f);
    EXPECT_FLOAT_EQ(float(p.wave[1].y()), float(4095 * 0.0488400479301099 - 100.0));
    EXPECT_NEAR(p.wave[1].y(), 100.0, 0.01);
    EXPECT_NEAR(p.wave[2].y(), 0.02, 0.01);
    EXPECT_TRUE(p.marker.isEmpty());

    // The graph window plots from the start marker to the end of the buffer.
    const SignalPoints whole = signalPoints(samples, 20, 600, 20, kSignalSampleCount);
    EXPECT_EQ(whole.wave.size(), 21070);
    EXPECT_NEAR(whole.wave.back().x(), 1053.45, 1e-9);
    ASSERT_EQ(whole.marker.size(), 2);
    EXPECT_NEAR(whole.marker[0].x(), 29.0, 1e-9);
}

// A line of five points drawn at 10 pixels per unit of x and 2 per unit of y: flat, rising,
// flat, then a steep fall. The cursor counts as on the line within 5 pixels of any segment.
struct HitCase {
    const char* what;
    QPointF cursor;
    double distance; // pixels; infinity when no segment comes near
    int index;       // the point the read-out marks, -1 for none
};

TEST(PointUnderCursor, DistanceToTheDrawnLineAndThePointAtTheCursorsTime)
{
    const QList<QPointF> wave = {{0.0, 0.0}, {1.0, 0.0}, {2.0, 10.0}, {3.0, 10.0}, {4.0, -10.0}};
    const QPointF scale(10.0, 2.0);
    constexpr double kReach = 5.0;
    const double none = std::numeric_limits<double>::infinity();
    const HitCase cases[] = {
        {"just above the flat start", {0.4, 1.0}, 2.0, 0},
        {"on the rising segment between two points", {1.6, 6.0}, 0.0, 2},
        {"on the steep fall, nearer the later point", {3.7, -4.0}, 0.0, 4},
        {"beside the steep fall, far from both of its points", {3.5, 0.0}, 0.0, 3},
        {"beside the rise, just beyond reach", {1.2, 8.0}, 120.0 / std::sqrt(500.0), -1},
        {"above the second plateau within reach", {2.4, 12.0}, 4.0, 2},
        {"high above the flat start", {0.4, 5.0}, 10.0, -1},
        {"left of the first point within reach", {-0.3, 0.0}, 3.0, 0},
        {"left of the first point beyond reach", {-1.0, 0.0}, none, -1},
        {"right of the last point within reach", {4.3, -10.0}, 3.0, 4},
        {"right of the last point beyond reach", {4.6, -10.0}, none, -1},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double d = pixelDistanceToLine(wave, c.cursor, scale, kReach);
        if (std::isinf(c.distance))
            EXPECT_TRUE(std::isinf(d)) << d;
        else
            EXPECT_NEAR(d, c.distance, 1e-6);
        EXPECT_EQ(pointUnderCursor(wave, c.cursor, scale, kReach), c.index);
    }
    EXPECT_TRUE(std::isinf(pixelDistanceToLine({}, {0.0, 0.0}, scale, kReach)));
    EXPECT_EQ(pointUnderCursor({}, {0.0, 0.0}, scale, kReach), -1);
    EXPECT_EQ(nearestPointByX(wave, 2.6), 3);
    EXPECT_EQ(nearestPointByX(wave, 9.0), 4);
}

TEST(SignalGraphLabels, FirstArrivalDistanceAndMeasuredTime)
{
    ProjectStore store;
    ProjectView view(store);
    EXPECT_EQ(firstArrivalLabelText(view, Language::Russian), QStringLiteral("Маркер начала первого вступления: ---"));
    const std::vector<std::uint16_t> samples(3000, 100);
    importCellFields(store, {{.key = 1, .timeUs = 123.456f, .more = [&](RecordWriter& w) {
                                  w.setStartMarker(20).setFirstArrivalMarker(600).setSignal(samples);
                              }}});
    ASSERT_TRUE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(firstArrivalLabelText(view, Language::Russian), QStringLiteral("Маркер начала первого вступления: 580"));
    EXPECT_EQ(firstArrivalLabelText(view, Language::English), QStringLiteral("First intro start marker: 580"));
    EXPECT_EQ(measuredTimeLabelText(view, Language::Russian, QLatin1Char(',')),
              QStringLiteral("Измеренное время: 123,46 мкс"));
    EXPECT_EQ(measuredTimeLabelText(view, Language::English, QLatin1Char('.')),
              QStringLiteral("Measured time: 123.46 uS"));
}

TEST(SeriesGrid, HeadersAndTextsOfEveryTab)
{
    EXPECT_EQ(seriesGridHeaderTexts(ResultTab::Strength, Language::Russian),
              (QStringList{u"№"_s, u"Т, мкс"_s, u"V, м/с"_s, u"R"_s, u"ΔR, %"_s, u"ΔR"_s}));
    EXPECT_EQ(seriesGridHeaderTexts(ResultTab::Density, Language::English),
              (QStringList{u"#"_s, u"T, uS"_s, u"V, m/s"_s, u"ρ"_s, u"Δρ, %"_s, u"Δρ"_s}));
    EXPECT_EQ(seriesGridHeaderTexts(ResultTab::Speed, Language::Russian),
              (QStringList{u"№"_s, u"Т, мкс"_s, u"V, м/с"_s, u"ΔV, %"_s, u"ΔV"_s}));
    EXPECT_EQ(seriesGridHeaderTexts(ResultTab::CrackDepth, Language::Russian), (QStringList{u"№"_s, u"Т, мкс"_s}));
    for (ResultTab tab : kResultTabs)
        EXPECT_EQ(seriesGridHeaderTexts(tab, Language::Russian).size(), seriesGridColumnCount(tab));

    ProjectStore store;
    // Strength series of size 3 with position 2 missing; values 30 and 34 (mean 32).
    importCellFields(store, {{.key = 1, .position = 1, .size = 3, .value = 30, .timeUs = 40, .speed = 4000},
                             {.key = 1, .position = 3, .size = 3, .value = 34, .timeUs = 41, .speed = 3900}});
    const SeriesRecord& s = *store.seriesAtRow(ResultTab::Strength, 1);
    const UnitSelection units;
    const auto row = [&](int position) {
        QStringList out;
        for (int c = 0; c < seriesGridColumnCount(ResultTab::Strength); ++c)
            out << seriesGridCellText(s, position, c, ResultTab::Strength, units, QLatin1Char('.'));
        return out;
    };
    EXPECT_EQ(row(1), (QStringList{u"1"_s, u"40.00"_s, u"4000"_s, u"30.0"_s, u"-6.25"_s, QString()}));
    EXPECT_EQ(row(2), (QStringList{u"2"_s, u"---"_s, u"---"_s, u"---"_s, u"---"_s, u"---"_s}));
    EXPECT_FALSE(seriesGridRowSelectable(s, 2));
    EXPECT_TRUE(seriesGridRowSelectable(s, 3));
    EXPECT_DOUBLE_EQ(entryDeviationPct(s, 3), 6.25);
}

TEST(DeviationBar, HalfTheInsetPerTenPercent)
{
    struct Case {
        double deviation;
        int fillLeft;
        int fillRight;
        bool negative;
    };
    // Inset 10..50 (41 pixels): centre 30, half width 20 pixels.
    const Case cases[] = {
        {12.5, 31, 51, false},                               // held at +10 %: the full right half
        {-3.0, 24, 30, true},                                // 0.3 x half the inset, left of the centre line
        {0.0, 31, 31, false},                                // nothing to fill
        {-50.0, 10, 30, true}, {std::nan(""), 10, 30, true}, // not a number counts as -10 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviation);
        const DeviationBar bar = deviationBar(10, 41, c.deviation);
        EXPECT_EQ(bar.centre, 30);
        EXPECT_EQ(bar.fillLeft, c.fillLeft);
        EXPECT_EQ(bar.fillRight, c.fillRight);
        EXPECT_EQ(bar.negative, c.negative);
    }
}

TEST(WholeTableWidth, GridLinesPerTabAndTheScrollBar)
{
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::Strength, 875, false, 17, 1), 875 + 11 + 5);
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::Strength, 875, true, 17, 1), 875 + 17 + 11 + 5);
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::Density, 820, false, 17, 1), 820 + 10 + 5);
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::Speed, 770, false, 17, 1), 770 + 9 + 5);
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::CrackDepth, 810, false, 17, 1), 810 + 7 + 5);
    EXPECT_EQ(wholeTablePanelWidth(ResultTab::CrackDepth, 810, true, 17, 1), 810 + 17 + 9 + 5);
}
