#pragma once
// The points of a measurement's signal as the charts plot them: the 2000-sample window of the
// main window's charts, the whole signal of the graph window, the first-arrival marker, the point
// under the cursor and the graph window's labels.

#include "core/common/Texts.h"
#include "core/project/MeasurementRecord.h"

#include <QChar>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <span>

namespace ultrik2 {

class ProjectView;

inline constexpr int kSignalSampleCount = int(kMaxSignalSamples);
inline constexpr int kSignalWindowSamples = 2000;
inline constexpr double kSampleStepUs = 0.05;
// Maps the 12-bit range 0..4095 onto about -100..+100.
inline constexpr double kSampleScale = 0.0488400479301099;
inline constexpr double kMarkerLow = -100.0;
inline constexpr double kMarkerHigh = 100.0;

// Samples [start, end) of the main window's chart: the first arrival in the middle when it lies
// more than 1000 samples after the start marker, else the 2000 samples from the start marker;
// never past the end of the buffer.
struct SampleWindow {
    int start = 0;
    int end = 0;
};
SampleWindow signalWindow(int startMarker, int firstArrival) noexcept;

// Time of sample `index` after the start marker, in microseconds (negative before it).
constexpr double sampleTimeUs(int index, int startMarker) noexcept
{
    return (index - startMarker) * kSampleStepUs;
}

// A 12-bit sample as the charts plot it: 0..4095 onto about -100..+100.
constexpr float sampleLevel(std::uint16_t sample) noexcept
{
    return float(sample * kSampleScale - 100.0);
}

// The waveform of samples [start, end) at x = (j - startMarker) x 0.05 us, and the first-arrival
// marker as a vertical line from -100 to +100 at its x (no points when the first arrival lies
// outside the samples plotted).
struct SignalPoints {
    QList<QPointF> wave;
    QList<QPointF> marker;
};
SignalPoints signalPoints(std::span<const std::uint16_t> samples, int startMarker, int firstArrival, int start,
                          int end);

// The line hit test of the graph window's read-out, in pixels: `pixelsPerUnit` converts value
// distances along x and y into pixels of the plot. The distance from `cursor` to the drawn line,
// measured to the segments that reach within `reachPixels` of the cursor's x; infinity when none
// does (the cursor beyond either end of the line by more than the reach, or an empty line).
double pixelDistanceToLine(std::span<const QPointF> wave, QPointF cursor, QPointF pixelsPerUnit,
                           double reachPixels) noexcept;

// Index of the point of `wave` (x ascending) whose x lies nearest to `x`; -1 for an empty wave.
int nearestPointByX(std::span<const QPointF> wave, double x) noexcept;

// The sample the read-out marks: when the line passes within `reachPixels` of the cursor, the
// point nearest the cursor's time; -1 when the cursor is not on the line.
int pointUnderCursor(std::span<const QPointF> wave, QPointF cursor, QPointF pixelsPerUnit, double reachPixels) noexcept;

// "Маркер начала первого вступления: 580" and "Измеренное время: 123,46 мкс" for the signal on
// show; the value reads "---" when none is.
QString firstArrivalLabelText(const ProjectView& view, Language language);
QString measuredTimeLabelText(const ProjectView& view, Language language, QChar separator);

} // namespace ultrik2
