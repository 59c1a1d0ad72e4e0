/*
 * Turns a decoded signal into chart points and hit-tests the cursor against them. signalWindow
 * picks the slice, and signalPoints maps samples to microseconds and levels and adds the
 * first-arrival marker. pointUnderCursor combines pixelDistanceToLine and nearestPointByX, both of
 * which need the wave in ascending x, as signalPoints produces it.
 */
#include "core/results/SignalPlot.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ultrik2 {

SampleWindow signalWindow(int startMarker, int firstArrival) noexcept
{
    SampleWindow w;
    // For example, start marker 500 and first arrival 1800 are 1300 apart, so the window starts at
    // 800 and ends at 2800 with the arrival in the middle. A first arrival at 1200 starts the
    // window at 500.
    if (firstArrival - startMarker > 1000)
        w.start = firstArrival - 1000;
    else
        w.start = std::max(0, startMarker);
    w.end = w.start + kSignalWindowSamples;
    // Shifting the start keeps the window 2000 samples long. A start of 20,000 would end past the
    // buffer, so the window becomes 19,090..21,090.
    if (w.end > kSignalSampleCount) {
        w.end = kSignalSampleCount;
        w.start = kSignalSampleCount - kSignalWindowSamples;
    }
    return w;
}

SignalPoints signalPoints(std::span<const std::uint16_t> samples, int startMarker, int firstArrival, int start, int end)
{
    SignalPoints out;
    start = std::max(start, 0);
    end = std::min(end, int(samples.size()));
    if (end <= start)
        return out;
    out.wave.resize(end - start);
    QPointF* p = out.wave.data();
    for (int j = start; j < end; ++j, ++p) {
        *p = QPointF(sampleTimeUs(j, startMarker), double(sampleLevel(samples[std::size_t(j)])));
    }
    if (firstArrival >= start && firstArrival < end) {
        // Same formula as sampleTimeUs, so the marker lines up with the wave point of that sample.
        const double x = (firstArrival - startMarker) * kSampleStepUs;
        out.marker = {QPointF(x, kMarkerLow), QPointF(x, kMarkerHigh)};
    }
    return out;
}

namespace {

// Distance from the origin to the segment a..b.
double distanceToSegment(QPointF a, QPointF b) noexcept
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    // t projects the origin onto the line through a and b, clamped to the segment; a zero-length
    // segment falls back to a.
    const double t = length2 > 0.0 ? std::clamp(-QPointF::dotProduct(a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(nearest.x(), nearest.y());
}

} // namespace

double pixelDistanceToLine(std::span<const QPointF> wave, QPointF cursor, QPointF pixelsPerUnit,
                           double reachPixels) noexcept
{
    double best = std::numeric_limits<double>::infinity();
    if (wave.empty() || pixelsPerUnit.x() <= 0.0 || pixelsPerUnit.y() <= 0.0)
        return best;
    // The reach becomes a time band. For example, 5 pixels at 10 pixels per microsecond is ±0.5 µs
    // around the cursor.
    const double xLow = cursor.x() - reachPixels / pixelsPerUnit.x();
    const double xHigh = cursor.x() + reachPixels / pixelsPerUnit.x();
    const auto toPixels = [&](const QPointF& p) {
        return QPointF((p.x() - cursor.x()) * pixelsPerUnit.x(), (p.y() - cursor.y()) * pixelsPerUnit.y());
    };
    // The segment that enters the band starts one point before the first point inside it.
    auto it = std::lower_bound(wave.begin(), wave.end(), xLow, [](const QPointF& p, double x) { return p.x() < x; });
    if (it != wave.begin())
        --it;
    if (wave.size() == 1)
        return std::hypot(toPixels(wave.front()).x(), toPixels(wave.front()).y());
    // Tests each segment from the one entering the band while its start point lies at or before
    // xHigh.
    for (; it + 1 != wave.end() && it->x() <= xHigh; ++it)
        best = std::min(best, distanceToSegment(toPixels(*it), toPixels(*(it + 1))));
    return best;
}

int nearestPointByX(std::span<const QPointF> wave, double x) noexcept
{
    if (wave.empty())
        return -1;
    const auto it = std::lower_bound(wave.begin(), wave.end(), x, [](const QPointF& p, double v) { return p.x() < v; });
    if (it == wave.begin())
        return 0;
    if (it == wave.end())
        return int(wave.size()) - 1;
    const auto before = it - 1;
    // A tie between the two neighbours goes to the earlier point.
    return int((x - before->x() <= it->x() - x ? before : it) - wave.begin());
}

int pointUnderCursor(std::span<const QPointF> wave, QPointF cursor, QPointF pixelsPerUnit, double reachPixels) noexcept
{
    // The line must pass within reach in pixels, but the marked point is then chosen by time
    // alone.
    if (pixelDistanceToLine(wave, cursor, pixelsPerUnit, reachPixels) > reachPixels)
        return -1;
    return nearestPointByX(wave, cursor.x());
}

QString firstArrivalLabelText(const ProjectView& view, Language language)
{
    const std::optional<RecordView> r = view.recordOnShow();
    const QString prefix = textFor(Text::DetailsFirstArrivalMarker, language);
    if (!r)
        return prefix + QStringLiteral("---");
    // Counts samples from the start marker: markers 500 and 1080 read 580. The value is negative
    // when the first arrival lies before the start marker.
    return prefix + QString::number(int(r->firstArrivalMarker()) - int(r->startMarker()));
}

QString measuredTimeLabelText(const ProjectView& view, Language language, QChar separator)
{
    const std::optional<RecordView> r = view.recordOnShow();
    const QString value = r ? formatFixed(r->measuredTimeUs(), 2, separator) : QStringLiteral("---");
    return textFor(Text::DetailsMeasuredTime, language) + value + textFor(Text::DetailsUsSuffix, language);
}

} // namespace ultrik2
