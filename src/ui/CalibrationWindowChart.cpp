// The calibration window's chart: the pairs, the curve and its 2 S_T band, in the theme's colours.
#include "core/common/Format.h"
#include "core/common/LanguageState.h"
#include "core/project/ProjectStore.h"
#include "core/results/TableTexts.h"
#include "ui/CalibrationWindow.h"
#include "ui/ObjectNames.h"
#include "report/CalibrationProtocol.h"

#include "core/app/CalibrationSession.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationTexts.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

namespace ultrik2 {

namespace names = ui::names;

namespace {
// The number of segments along the fitted curve. Because k runs from 0 to kCurvePoints inclusive,
// the curve and both band lines each get 121 evenly spaced points.
constexpr int kCurvePoints = 120;
} // namespace

// Creates the chart, both value axes and the five series, all owned by the chart. Each series is
// attached to both axes, and followPalette runs last because it uses every series and axis created
// here.
void CalibrationWindow::buildChart()
{
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QString::fromLatin1(names::calibrationChart));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(260);
    // speedAxis_ runs along the bottom and strengthAxis_ up the left side; both label their values
    // without decimals.
    speedAxis_ = new QValueAxis(chart_);
    strengthAxis_ = new QValueAxis(chart_);
    speedAxis_->setLabelFormat(QStringLiteral("%.0f"));
    strengthAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(speedAxis_, Qt::AlignBottom);
    chart_->addAxis(strengthAxis_, Qt::AlignLeft);
    // A series has to be in the chart before attachAxis can bind it, which is why addSeries comes
    // first. The hidden legend marker below also relies on bandHigh_ having been added already.
    auto attach = [this](QXYSeries* series, const char* name) {
        series->setObjectName(QString::fromLatin1(name));
        chart_->addSeries(series);
        series->attachAxis(speedAxis_);
        series->attachAxis(strengthAxis_);
    };
    bandLow_ = new QLineSeries(chart_);
    bandHigh_ = new QLineSeries(chart_);
    curve_ = new QLineSeries(chart_);
    retained_ = new QScatterSeries(chart_);
    retained_->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    retained_->setMarkerSize(9);
    rejected_ = new QScatterSeries(chart_);
    rejected_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    rejected_->setMarkerSize(11);
    attach(bandLow_, names::calibrationBandLowSeries);
    attach(bandHigh_, names::calibrationBandHighSeries);
    attach(curve_, names::calibrationCurveSeries);
    attach(retained_, names::calibrationRetainedSeries);
    attach(rejected_, names::calibrationRejectedSeries);
    // One legend entry for the band.
    chart_->legend()->markers(bandHigh_).front()->setVisible(false);
    // Sets the first colours only after every series and axis pointer exists.
    followPalette();
}

// Only sets colours and pens from the current palette, so it can be called again at any time
// without changing the data.
void CalibrationWindow::followPalette()
{
    // Every colour comes from the theme's palette, so the chart reads on dark themes too.
    const QPalette p = palette();
    chart_->setBackgroundBrush(p.color(QPalette::Base));
    chart_->setTitleBrush(p.color(QPalette::Text));
    chart_->legend()->setLabelColor(p.color(QPalette::Text));
    chartView_->setBackgroundBrush(p.color(QPalette::Window));
    for (QValueAxis* axis : {speedAxis_, strengthAxis_}) {
        axis->setLabelsBrush(p.color(QPalette::Text));
        axis->setTitleBrush(p.color(QPalette::Text));
        axis->setGridLineColor(p.color(QPalette::Mid));
        axis->setLinePenColor(p.color(QPalette::Mid));
    }
    curve_->setPen(QPen(p.color(QPalette::Text), 2));
    // The band in the text colour, thinned and dashed, so it reads on light and dark themes alike.
    QColor bandColour = p.color(QPalette::Text);
    // An alpha of 170 out of 255 draws the band lines partly see-through.
    bandColour.setAlpha(170);
    const QPen band(bandColour, 1.5, Qt::DashLine);
    bandLow_->setPen(band);
    bandHigh_->setPen(band);
    retained_->setColor(p.color(QPalette::Highlight));
    retained_->setBorderColor(p.color(QPalette::Text));
    // Rejected pairs are drawn as squares filled with the background colour and a heavier outline,
    // while retained pairs are filled circles in the highlight colour.
    rejected_->setColor(p.color(QPalette::Base));
    rejected_->setBorderColor(p.color(QPalette::Text));
    rejected_->setPen(QPen(p.color(QPalette::Text), 2));
}

// Clears all five series and refills them from the session's document and result. It tracks the
// extent of every finite point it plots, so the axes can be set to cover them all.
void CalibrationWindow::refreshChart()
{
    for (QXYSeries* s : std::initializer_list<QXYSeries*>{retained_, rejected_, curve_, bandLow_, bandHigh_})
        s->clear();
    const CalibrationDocument& document = session_->document();
    const CalibrationResult* result = session_->result();
    double vMin = 0, vMax = 0, rMin = 0, rMax = 0;
    bool any = false;
    // The first finite point sets both the minimum and the maximum, and later points only widen
    // them. NaN or infinite values never reach the range, although they are still appended to the
    // series.
    auto extend = [&](double v, double r) {
        if (!std::isfinite(v) || !std::isfinite(r))
            return;
        vMin = any ? std::min(vMin, v) : v, vMax = any ? std::max(vMax, v) : v;
        rMin = any ? std::min(rMin, r) : r, rMax = any ? std::max(rMax, r) : r;
        any = true;
    };
    for (std::size_t i = 0; i < document.pairs.size(); ++i) {
        const CalibrationPair& p = document.pairs[i];
        // Pairs with a strength of zero or less are neither plotted nor counted in the axis
        // ranges.
        if (p.strength <= 0)
            continue;
        // result->pairs is read at the same index as document.pairs, so it must hold at least as
        // many entries. Without a result, every pair is drawn as retained.
        const bool dropped = result && result->pairs[i].rejected;
        (dropped ? rejected_ : retained_)->append(p.speed, p.strength);
        extend(p.speed, p.strength);
    }
    // A fit whose speed span is zero or reversed gets no curve and no band.
    if (result && result->speedMax > result->speedMin) {
        for (int k = 0; k <= kCurvePoints; ++k) {
            // For example, with speedMin 3500, speedMax 4700 and k 60, the speed is 3500 +
            // 1200·60/120 = 4100; the product is a double, so nothing is truncated.
            const double v = result->speedMin + (result->speedMax - result->speedMin) * k / kCurvePoints;
            const double r = result->curve(v);
            curve_->append(v, r);
            bandLow_->append(v, r - 2 * result->st);
            bandHigh_->append(v, r + 2 * result->st);
            // Both band edges, which sit 2·st below and above the curve, are counted in the range,
            // so the band is never clipped.
            extend(v, r - 2 * result->st);
            extend(v, r + 2 * result->st);
        }
    }
    // When nothing was plotted, fixed default ranges are used.
    if (!any) {
        speedAxis_->setRange(3000, 5000);
        strengthAxis_->setRange(0, 50);
        return;
    }
    // Each axis is padded by 5% of the speed span (at least 10) and 8% of the strength span (at
    // least 1). For speeds 3800 to 4600, dv is 40 and the axis runs from 3760 to 4640; a single
    // point still gets ±10.
    const double dv = std::max((vMax - vMin) * 0.05, 10.0);
    const double dr = std::max((rMax - rMin) * 0.08, 1.0);
    speedAxis_->setRange(vMin - dv, vMax + dv);
    strengthAxis_->setRange(rMin - dr, rMax + dr);
    // Rounds each range outward to tidy tick values, so the final limits can lie a little beyond
    // the padded ones.
    speedAxis_->applyNiceNumbers();
    strengthAxis_->applyNiceNumbers();
}

} // namespace ultrik2
