/*
 * Draws a signal as a Qt chart: a waveform series and a marker series share one time axis and one
 * fixed value axis. plot replaces both series, keeps a copy of the waveform for hit tests and fits
 * the time axis to the first and last sample. The tick step is worked out again on each plot and
 * resize. followPalette runs at construction and on each palette change. Once enableCursorReadout
 * has added the scatter series, each mouse move runs readOutAt, which moves that dot to the sample
 * near the cursor.
 */
#include "ui/SignalChart.h"

#include "ui/ObjectNames.h"

#include <QChart>
#include <QEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace ultrik2 {

namespace names = ui::names;

namespace {
const QColor kWaveColour(60, 46, 233);
const QColor kReadOutColour(255, 255, 128);
constexpr double kAxisLow = -105.0;
constexpr double kAxisHigh = 105.0;
// How far from the drawn line, in pixels, the cursor still counts as on it.
constexpr double kHitPixels = 4.5;
} // namespace

SignalChart::SignalChart(QWidget* parent)
    : QChartView(parent)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    // The series are given the chart as parent, so they are deleted with it.
    wave_ = new QLineSeries(chart);
    wave_->setObjectName(QString::fromLatin1(names::signalWave));
    wave_->setPen(QPen(kWaveColour, 2));
    wave_->setUseOpenGL(false);
    marker_ = new QLineSeries(chart);
    marker_->setObjectName(QString::fromLatin1(names::signalMarker));
    marker_->setPen(QPen(Qt::red, 2));
    chart->addSeries(wave_);
    chart->addSeries(marker_);

    timeAxis_ = new QValueAxis(chart);
    timeAxis_->setLabelFormat(QStringLiteral("%.0f"));
    valueAxis_ = new QValueAxis(chart);
    valueAxis_->setRange(kAxisLow, kAxisHigh);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    valueAxis_->setTickAnchor(0.0);
    valueAxis_->setTickInterval(20.0);
    valueAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    // Both series attach to both axes, so the marker is drawn on the same scale as the waveform.
    for (QLineSeries* s : {wave_, marker_}) {
        s->attachAxis(timeAxis_);
        s->attachAxis(valueAxis_);
    }
    // The view made a chart of its own and hands it back, unowned, when given another.
    QChart* madeByTheView = this->chart();
    setChart(chart);
    delete madeByTheView;
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
    // Russian until the owner calls setLanguage.
    setLanguage(Language::Russian);
    followPalette();
}

void SignalChart::setLanguage(Language language)
{
    chart()->setTitle(textFor(Text::ChartSignalTitle, language));
    timeAxis_->setTitleText(textFor(Text::ChartTimeAxis, language));
}

void SignalChart::plot(const SignalPoints& points)
{
    // Kept as a plain list for readOutAt, which searches it without going through the series.
    points_ = points.wave;
    // A read-out belongs to the signal it was taken on.
    if (readOut_)
        readOut_->clear();
    wave_->replace(points.wave);
    marker_->replace(points.marker);
    // An empty waveform leaves the time axis at its last range.
    if (points.wave.isEmpty())
        return;
    timeAxis_->setRange(points.wave.front().x(), points.wave.back().x());
    updateTimeTicks();
}

void SignalChart::updateTimeTicks()
{
    // Labels at round times (1, 2 or 5 times a power of ten), one per 80 pixels or so.
    const int labels = std::clamp(width() / 80, 3, 12);
    // The floor of 0.01 keeps log10 away from zero when the range is empty. For example, 800
    // pixels give 10 labels; a range of 0..1000 gives rough = 100, power = 100 and r = 1, so the
    // step is 100. At 400 pixels and a range of 0..37, rough = 7.4 and r = 7.4, so the step rounds
    // up to 10.
    const double rough = std::max((timeAxis_->max() - timeAxis_->min()) / labels, 0.01);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double r = rough / power;
    // r lies in (1, 10]; it is rounded up to the next of 1, 2, 5 or 10, so labels never come
    // closer than the rough spacing.
    const double step = (r <= 1.0 ? 1.0 : r <= 2.0 ? 2.0 : r <= 5.0 ? 5.0 : 10.0) * power;
    timeAxis_->setTickType(QValueAxis::TicksDynamic);
    timeAxis_->setTickAnchor(0.0);
    timeAxis_->setTickInterval(step);
    // Steps below 1 need one decimal, or neighbouring labels would print the same number.
    timeAxis_->setLabelFormat(step < 1.0 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
}

void SignalChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The label count depends on the width, so the step follows every resize.
    updateTimeTicks();
}

void SignalChart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void SignalChart::followPalette()
{
    // The chart takes the theme's colours; the waveform and marker keep theirs.
    const QPalette p = palette();
    chart()->setBackgroundBrush(p.color(QPalette::Base));
    chart()->setTitleBrush(p.color(QPalette::Text));
    setBackgroundBrush(p.color(QPalette::Window));
    for (QValueAxis* axis : {timeAxis_, valueAxis_}) {
        axis->setLabelsBrush(p.color(QPalette::Text));
        axis->setTitleBrush(p.color(QPalette::Text));
        axis->setGridLineColor(p.color(QPalette::Mid));
        axis->setLinePenColor(p.color(QPalette::Mid));
    }
    // The read-out's number is written on the chart's background, so in the text colour.
    if (readOut_)
        readOut_->setPointLabelsColor(p.color(QPalette::Text));
}

void SignalChart::clear()
{
    // With points_ empty, readOutAt finds nothing until the next plot.
    points_.clear();
    if (readOut_)
        readOut_->clear();
    wave_->clear();
    marker_->clear();
}

void SignalChart::enableCursorReadout()
{
    readOut_ = new QScatterSeries(chart());
    readOut_->setObjectName(QString::fromLatin1(names::signalCursorPoint));
    readOut_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    readOut_->setMarkerSize(10);
    readOut_->setColor(kReadOutColour);
    readOut_->setBorderColor(Qt::black);
    readOut_->setPointLabelsVisible(true);
    // Qt's @xPoint format labels the dot with its x value, which is the time.
    readOut_->setPointLabelsFormat(QStringLiteral("@xPoint"));
    readOut_->setPointLabelsClipping(false);
    chart()->addSeries(readOut_);
    readOut_->attachAxis(timeAxis_);
    readOut_->attachAxis(valueAxis_);
    // Sets the label colour of the new series, which did not exist when the constructor ran
    // followPalette.
    followPalette();
    setMouseTracking(true);
    // Mouse events reach a graphics view through its viewport, so the viewport must track moves as
    // well, not only the view.
    viewport()->setMouseTracking(true);
}

bool SignalChart::readOutAt(const QPointF& viewPosition)
{
    const QRectF area = chart()->plotArea();
    // The view position goes to scene coordinates and then to the chart's, where plotArea is
    // measured.
    const QPointF scenePosition = mapToScene(viewPosition.toPoint());
    const QPointF chartPosition = chart()->mapFromScene(scenePosition);
    // Gives false before enableCursorReadout, with no plotted signal, or outside the plot area.
    if (!readOut_ || points_.isEmpty() || !area.contains(chartPosition))
        return false;
    const QPointF value = chart()->mapToValue(chartPosition, wave_);
    // Pixels per axis unit in each direction, so pointUnderCursor can measure the cursor's
    // distance from the line in pixels.
    const QPointF pixelsPerUnit(area.width() / (timeAxis_->max() - timeAxis_->min()),
                                area.height() / (valueAxis_->max() - valueAxis_->min()));
    const int hit = pointUnderCursor(points_, value, pixelsPerUnit, kHitPixels);
    if (hit < 0)
        return false;
    readOut_->replace(QList<QPointF>{points_[hit]});
    return true;
}

void SignalChart::mouseMoveEvent(QMouseEvent* event)
{
    // The base view handles the move first.
    QChartView::mouseMoveEvent(event);
    if (readOut_)
        readOutAt(event->position());
}

} // namespace ultrik2
