#include "ui/SignalChart.h"

#include <QChart>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

namespace ultrik2 {

namespace {
const QColor kWaveColour(60, 46, 233);
const QColor kReadOutColour(255, 255, 128);
constexpr double kAxisLow = -105.0;
constexpr double kAxisHigh = 105.0;
// How far from the cursor, in pixels, a point of the line still counts as under it.
constexpr double kHitPixels = 6.0;
} // namespace

SignalChart::SignalChart(QWidget* parent)
    : QChartView(parent)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    wave_ = new QLineSeries(chart);
    wave_->setObjectName(QStringLiteral("Series1"));
    wave_->setPen(QPen(kWaveColour, 2));
    wave_->setUseOpenGL(false);
    marker_ = new QLineSeries(chart);
    marker_->setObjectName(QStringLiteral("Series2"));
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
    for (QLineSeries* s : {wave_, marker_}) {
        s->attachAxis(timeAxis_);
        s->attachAxis(valueAxis_);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
    setLanguage(Language::Russian);
}

void SignalChart::setLanguage(Language language)
{
    chart()->setTitle(textFor(Text::ChartSignalTitle, language));
    timeAxis_->setTitleText(textFor(Text::ChartTimeAxis, language));
}

void SignalChart::plot(const SignalPoints& points)
{
    points_ = points.wave;
    wave_->replace(points.wave);
    marker_->replace(points.marker);
    if (!points.wave.isEmpty())
        timeAxis_->setRange(points.wave.front().x(), points.wave.back().x());
}

void SignalChart::clear()
{
    points_.clear();
    wave_->clear();
    marker_->clear();
}

void SignalChart::enableCursorReadout()
{
    readOut_ = new QScatterSeries(chart());
    readOut_->setObjectName(QStringLiteral("Series3"));
    readOut_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    readOut_->setMarkerSize(10);
    readOut_->setColor(kReadOutColour);
    readOut_->setBorderColor(Qt::black);
    readOut_->setPointLabelsVisible(true);
    readOut_->setPointLabelsFormat(QStringLiteral("@xPoint"));
    readOut_->setPointLabelsClipping(false);
    chart()->addSeries(readOut_);
    readOut_->attachAxis(timeAxis_);
    readOut_->attachAxis(valueAxis_);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

bool SignalChart::readOutAt(const QPointF& viewPosition)
{
    const QRectF area = chart()->plotArea();
    const QPointF scenePosition = mapToScene(viewPosition.toPoint());
    const QPointF chartPosition = chart()->mapFromScene(scenePosition);
    if (!readOut_ || points_.isEmpty() || !area.contains(chartPosition))
        return false;
    const QPointF value = chart()->mapToValue(chartPosition, wave_);
    const double xPerPixel = (timeAxis_->max() - timeAxis_->min()) / area.width();
    const double yPerPixel = (valueAxis_->max() - valueAxis_->min()) / area.height();
    const int hit = pointUnderCursor(points_, value.x() - kHitPixels * xPerPixel, value.x() + kHitPixels * xPerPixel,
                                     value.y(), kHitPixels * yPerPixel);
    if (hit < 0)
        return false;
    readOut_->replace(QList<QPointF>{points_[hit]});
    return true;
}

void SignalChart::mouseMoveEvent(QMouseEvent* event)
{
    QChartView::mouseMoveEvent(event);
    if (readOut_)
        readOutAt(event->position());
}

} // namespace ultrik2
