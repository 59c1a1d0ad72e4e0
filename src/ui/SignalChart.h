#pragma once
// A signal chart: the waveform, the first-arrival marker as a red vertical line, a fixed
// -105..105 left axis with labels every 20 and the time axis fitted to the points. The graph
// window's chart also marks the waveform point under the cursor with its time.

#include "core/common/Texts.h"
#include "core/results/SignalPlot.h"

#include <QChartView>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace ultrik2 {

class SignalChart : public QChartView {
    Q_OBJECT
public:
    explicit SignalChart(QWidget* parent = nullptr);

    void setLanguage(Language language);
    // Replaces both series in one call each.
    void plot(const SignalPoints& points);
    void clear();

    // Marks the point under the cursor with a dot of its own as the mouse moves.
    void enableCursorReadout();
    // The read-out at a position of the view: the sample at the cursor's time when the cursor is
    // on the drawn line; false (the read-out left as it was) when it is not.
    bool readOutAt(const QPointF& viewPosition);

    QLineSeries* wave() const { return wave_; }
    QLineSeries* marker() const { return marker_; }
    QScatterSeries* readOut() const { return readOut_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followPalette();
    void updateTimeTicks();

    QLineSeries* wave_ = nullptr;
    QLineSeries* marker_ = nullptr;
    QScatterSeries* readOut_ = nullptr;
    QValueAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QList<QPointF> points_;
};

} // namespace ultrik2
