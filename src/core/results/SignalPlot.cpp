#include "core/results/SignalPlot.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"

#include <algorithm>
#include <cmath>

namespace ultrik2 {

SampleWindow signalWindow(int startMarker, int firstArrival) noexcept
{
    SampleWindow w;
    if (firstArrival - startMarker > 1000)
        w.start = firstArrival - 1000;
    else
        w.start = std::max(0, startMarker);
    w.end = w.start + kSignalWindowSamples;
    if (w.end > kSignalSampleCount) {
        w.end = kSignalSampleCount;
        w.start = kSignalSampleCount - kSignalWindowSamples;
    }
    return w;
}

SignalPoints signalPoints(std::span<const std::uint16_t> samples, int startMarker, int firstArrival, int start,
                          int end)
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
        const double x = (firstArrival - startMarker) * kSampleStepUs;
        out.marker = {QPointF(x, kMarkerLow), QPointF(x, kMarkerHigh)};
    }
    return out;
}

int pointUnderCursor(std::span<const QPointF> wave, double xLow, double xHigh, double y, double yTolerance) noexcept
{
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto it = std::lower_bound(wave.begin(), wave.end(), xLow, byX);
    int best = -1;
    double bestDistance = yTolerance;
    for (; it != wave.end() && it->x() <= xHigh; ++it) {
        const double d = std::abs(it->y() - y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = int(it - wave.begin());
        }
    }
    return best;
}

QString firstArrivalLabelText(const ProjectStore& store, Language language)
{
    const MeasurementCell* c = store.cell(store.signalCell());
    const QString prefix = textFor(Text::DetailsFirstArrivalMarker, language);
    if (!c)
        return prefix + QStringLiteral("---");
    const RecordView r(c->record);
    return prefix + QString::number(int(r.firstArrivalMarker()) - int(r.startMarker()));
}

QString measuredTimeLabelText(const ProjectStore& store, Language language, QChar separator)
{
    const MeasurementCell* c = store.cell(store.signalCell());
    const QString value = c ? formatFixed(RecordView(c->record).measuredTimeUs(), 2, separator) : QStringLiteral("---");
    return textFor(Text::DetailsMeasuredTime, language) + value + textFor(Text::DetailsUsSuffix, language);
}

} // namespace ultrik2
