/*
 * Lays out a calibration protocol as PDF pages. ProtocolLayout, built on DocumentLayout, puts the
 * following into the page flow in this order: a title, the lab fields, a table of pairs, the
 * fitted figures, a table of checks and a chart. writeCalibrationProtocol gives writePages a
 * factory that makes and builds one layout for the writer it is handed. saveCalibrationProtocol
 * routes that through savePages to a file. protocolToPdf asks the user for the file, saves it, and
 * returns a log line, or an empty string on cancel or failure.
 */
#include "report/CalibrationProtocol.h"

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ResultLabels.h"
#include "core/results/SignalPlot.h"
#include "core/results/TableTexts.h"
#include "report/DocumentLayout.h"

#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationTexts.h"
#include "core/instrument/DeviceList.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

namespace ultrik2 {

namespace {

using namespace pdf;

// Holds only references to the document, result and request, so all three must outlive the layout
// and anything that still draws through it.
class ProtocolLayout : public DocumentLayout {
public:
    // The device and page size go to DocumentLayout; the three inputs are bound by reference,
    // never copied.
    ProtocolLayout(const CalibrationDocument& document, const CalibrationResult& result, const ProtocolRequest& request,
                   QPaintDevice& device, double width, double height)
        : DocumentLayout(device, width, height)
        , document_(document)
        , result_(result)
        , request_(request)
    {
    }

    // The order of the calls is the order on the page. Pair rows read document_.pairs[i] and
    // result_.pairs[i] together, so the result must have an entry for every pair.
    void build()
    {
        const Language l = request_.language;
        const QChar sep = request_.decimalSeparator;
        line(text(Text::CalibProtocolTitle), reportFont(14, true), mm(1));
        line(text(Text::AppTitle), reportFont(10), mm(4));
        const QFont body = reportFont(9.5);
        labelled(text(Text::CalibProtocolDate), dateTimeText(request_.date), body);
        const CalibrationLab& lab = request_.lab;
        const std::pair<Text, QString> fields[] = {
            {Text::CalibLabOrganization, lab.organization},
            {Text::CalibLabObject, lab.object},
            {Text::CalibLabStructure, lab.structure},
            {Text::CalibLabConcrete, lab.concrete},
            {Text::CalibLabMethod, lab.method},
            {Text::CalibLabInstrument, lab.instrument},
        };
        for (const auto& [name, value] : fields)
            labelled(text(name), value, body);
        rule();

        // The first row holds the column heads; each pair then gets a row numbered from 1.
        QList<QStringList> pairs = {{QStringLiteral("№"), text(Text::CalibColumnLabel), text(Text::CalibColumnSpeed),
                                     text(Text::CalibColumnStrength), text(Text::CalibColumnMethod),
                                     text(Text::CalibColumnDeviation), text(Text::CalibColumnRejection)}};
        for (std::size_t i = 0; i < document_.pairs.size(); ++i) {
            const CalibrationPair& p = document_.pairs[i];
            const PairOutcome& o = result_.pairs[i];
            // An empty state text means the pair was kept, and it is shown as the retained mark
            // instead.
            const QString state = pairStateText(p, o, l, sep);
            // Speed is shown with no decimals, strength and residual with two, all with the
            // request's decimal separator.
            pairs.append({QString::number(i + 1), p.label, formatFixed(p.speed, 0, sep),
                          formatFixed(p.strength, 2, sep), textFor(destructiveMethodText(p.method), l),
                          formatFixed(o.residual, 2, sep), state.isEmpty() ? text(Text::CalibRetainedMark) : state});
        }
        table(pairs, text(Text::CalibPairsTitle));

        // The figures stay together under their heading: a new page rather than a split list.
        const QFont headingFont = reportFont(12, true);
        const auto figures = calibrationFigureTexts(result_, l, sep);
        // Keeps the figures block whole. If the gap, the heading and one body line per figure plus
        // three more will not fit in what is left of the page, the block starts on a new page.
        if (!flow_.fits(mm(5) + lineHeight(headingFont) + mm(2) + double(figures.size() + 3) * lineHeight(body)))
            flow_.newPage();
        flow_.skip(mm(5));
        line(text(Text::CalibFiguresTitle), headingFont, mm(2));
        labelled(text(Text::CalibProtocolForm), calibrationFormText(result_.degree), body);
        labelled(text(Text::CalibCoefficients), calibrationCoefficientTexts(result_, sep).join(QStringLiteral("   ")),
                 body);
        for (const CalibrationFigure& f : figures)
            labelled(f.name, f.value, body);

        QList<QStringList> checks = {
            {text(Text::CalibColumnCheck), text(Text::CalibColumnValue), text(Text::CalibColumnVerdict)}};
        for (const CalibrationCheckText& c : calibrationCheckTexts(result_, l, sep))
            checks.append({c.name, c.value, c.verdict});
        table(checks, text(Text::CalibChecksTitle));

        // The chart keeps its heading and stays whole: on the page where both fit, else on the next.
        const double chartHeight = mm(125);
        // The same test for the chart: its gap, heading and 125 mm of drawing must fit together,
        // or all of them move to the next page.
        if (!flow_.fits(mm(6) + lineHeight(headingFont) + mm(2) + chartHeight))
            flow_.newPage();
        flow_.skip(mm(6));
        line(text(Text::CalibChartTitle), headingFont, mm(2));
        // put reserves chartHeight and draws the chart through the callback into the rectangle it
        // gives.
        flow_.put(chartHeight, [this](QPainter& p, const QRectF& r) { drawChart(p, r); });
    }

private:
    QString text(Text t) const { return textFor(t, request_.language); }

    // Round grid lines: a step of 1, 2, 2.5 or 5 times a power of ten, about `parts` to the span.
    static double gridStep(double span, int parts)
    {
        // Example: span 170 in 8 parts gives raw 21.25 and power 10. The multiples 1 and 2 are too
        // small, so 2.5 wins and the step is 25. A raw of 9.5 passes all four multiples and
        // returns 10. The 1e-9 slack lets a raw that is exactly a round value, give or take
        // rounding, keep that value.
        const double raw = span / parts;
        const double power = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : {1.0, 2.0, 2.5, 5.0})
            if (m * power >= raw * (1 - 1e-9))
                return m * power;
        return 10 * power;
    }
    // The decimals a grid label needs to show its step exactly.
    static int stepDecimals(double step)
    {
        int d = 0;
        // Scales the step by ten until it is whole, to at most 3 decimals. For example, 25 gives
        // 0, 2.5 gives 1 and 0.25 gives 2. The tolerance is relative to the scaled value.
        for (double scaled = step; d < 3 && std::abs(scaled - std::round(scaled)) > 1e-6 * scaled; scaled *= 10)
            ++d;
        return d;
    }

    void drawChart(QPainter& p, const QRectF& area) const
    {
        const QChar sep = request_.decimalSeparator;
        const QFont small = reportFont(7.5);
        const double smallHeight = lineHeight(small);
        const double legendHeight = smallHeight + mm(3);
        // The plot's left side leaves one text height for the upright strength title and 14 mm for
        // tick labels. Its bottom leaves two small lines with gaps, for tick labels and the speed
        // title, plus the legend.
        const QRectF plot(area.left() + smallHeight + mm(14), area.top() + mm(2), area.width() - smallHeight - mm(16),
                          area.height() - mm(2) - 2 * (smallHeight + mm(1)) - legendHeight);
        const double st2 = 2 * result_.st;
        // The axes span the fitted speed range and the curve's end strengths widened by two st,
        // and then grow to include every pair point.
        double v0 = result_.speedMin, v1 = result_.speedMax;
        double r0 = result_.strengthAtMin - st2, r1 = result_.strengthAtMax + st2;
        for (const CalibrationPair& pair : document_.pairs) {
            v0 = std::min(v0, pair.speed), v1 = std::max(v1, pair.speed);
            r0 = std::min(r0, pair.strength), r1 = std::max(r1, pair.strength);
        }
        // The margins have minimums of 5 in speed and 0.5 in strength, so a single point or a flat
        // range still gives a nonzero span and px/py never divide by zero.
        const double dv = std::max((v1 - v0) * 0.03, 5.0), dr = std::max((r1 - r0) * 0.05, 0.5);
        const double vStep = gridStep(v1 - v0 + 2 * dv, 8), rStep = gridStep(r1 - r0 + 2 * dr, 8);
        // The ends are snapped outward to whole steps so the grid starts and ends on the frame.
        // Example: 3000–4500 with dv 45 gives a step of 200, and the axis becomes 2800–4600.
        v0 = std::floor((v0 - dv) / vStep) * vStep, v1 = std::ceil((v1 + dv) / vStep) * vStep;
        r0 = std::floor((r0 - dr) / rStep) * rStep, r1 = std::ceil((r1 + dr) / rStep) * rStep;
        auto px = [&](double v) { return plot.left() + (v - v0) / (v1 - v0) * plot.width(); };
        auto py = [&](double r) { return plot.bottom() - (r - r0) / (r1 - r0) * plot.height(); };

        p.fillRect(plot, Qt::white);
        p.setFont(small);
        const QPen grid(QColor(0xd8, 0xd8, 0xd8), mm(0.12));
        // The 1e-6 step slack keeps the last line at v1 from being lost to rounding.
        for (int k = 0; v0 + k * vStep <= v1 + vStep * 1e-6; ++k) {
            const double v = v0 + k * vStep;
            p.setPen(grid);
            p.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
            p.setPen(Qt::black);
            p.drawText(QRectF(px(v) - mm(10), plot.bottom() + mm(1), mm(20), smallHeight), Qt::AlignCenter,
                       formatFixed(v, stepDecimals(vStep), sep));
        }
        const QFontMetricsF metrics(small, p.device());
        // The widest strength label is measured so the upright title can sit just left of the
        // labels.
        double labelWidth = 0;
        for (int k = 0; r0 + k * rStep <= r1 + rStep * 1e-6; ++k) {
            const double r = r0 + k * rStep;
            const QString label = formatFixed(r, stepDecimals(rStep), sep);
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
            p.setPen(grid);
            p.drawLine(QPointF(plot.left(), py(r)), QPointF(plot.right(), py(r)));
            p.setPen(Qt::black);
            p.drawText(QRectF(plot.left() - mm(13), py(r) - smallHeight / 2, mm(12), smallHeight),
                       Qt::AlignRight | Qt::AlignVCenter, label);
        }
        // The axis titles: speed under the plot, strength upright along its left side.
        p.drawText(QRectF(plot.left(), plot.bottom() + mm(2) + smallHeight, plot.width(), smallHeight),
                   Qt::AlignHCenter | Qt::AlignTop, text(Text::CalibColumnSpeed));
        p.save();
        // Moves the origin left of the labels by one text height, but never outside the area.
        // After the -90° turn the title runs bottom to top, centred on the plot's height.
        p.translate(std::max(area.left(), plot.left() - mm(2.5) - labelWidth - smallHeight), plot.center().y());
        p.rotate(-90);
        p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), smallHeight), Qt::AlignHCenter | Qt::AlignTop,
                   text(Text::CalibColumnStrength));
        p.restore();

        p.save();
        // The clip keeps the band and curve inside the frame. restore lifts the clip again before
        // the frame is drawn on top.
        p.setClipRect(plot);
        QPolygonF curve, low, high;
        constexpr int steps = 120;
        for (int k = 0; k <= steps; ++k) {
            // The curve is sampled at 121 points over the fitted speed range only, not over the
            // widened axis.
            const double v = result_.speedMin + (result_.speedMax - result_.speedMin) * k / steps;
            const double r = result_.curve(v);
            curve << QPointF(px(v), py(r));
            // The band lines lie two st below and above the curve.
            low << QPointF(px(v), py(r - st2));
            high << QPointF(px(v), py(r + st2));
        }
        p.setPen(bandPen());
        p.drawPolyline(low);
        p.drawPolyline(high);
        p.setPen(curvePen());
        p.drawPolyline(curve);
        // Each point's look follows the rejected flag of the result entry at the same index.
        for (std::size_t i = 0; i < document_.pairs.size(); ++i)
            drawPoint(p, QPointF(px(document_.pairs[i].speed), py(document_.pairs[i].strength)),
                      result_.pairs[i].rejected);
        p.restore();
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), mm(0.15)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot);

        // The legend under the axis title: a mark and its name for each kind of line and point.
        const double legendTop = area.bottom() - legendHeight + mm(2);
        double x = plot.left();
        // Draws each mark 4 mm right of x and its name 9 mm right of x, then moves x past the name
        // plus 7 mm. All entries share one row, with no wrapping.
        auto entry = [&](const QString& name, const std::function<void(const QPointF&)>& mark) {
            mark(QPointF(x + mm(4), legendTop + smallHeight / 2));
            x += mm(9);
            p.setPen(Qt::black);
            p.drawText(QRectF(x, legendTop, metrics.horizontalAdvance(name) + mm(1), smallHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, name);
            x += metrics.horizontalAdvance(name) + mm(7);
        };
        // The returned callable copies the pen and draws a 7 mm line centred on the mark point.
        auto stroke = [&](const QPen& pen) {
            return [&p, pen](const QPointF& at) {
                p.setPen(pen);
                p.drawLine(at - QPointF(mm(3.5), 0), at + QPointF(mm(3.5), 0));
            };
        };
        entry(text(Text::CalibChartRetained), [&](const QPointF& at) { drawPoint(p, at, false); });
        entry(text(Text::CalibChartRejected), [&](const QPointF& at) { drawPoint(p, at, true); });
        entry(text(Text::CalibChartCurve), stroke(curvePen()));
        entry(text(Text::CalibChartBand), stroke(bandPen()));
    }

    static QPen curvePen() { return QPen(Qt::black, mm(0.35)); }
    static QPen bandPen() { return QPen(QColor(0x70, 0x70, 0x70), mm(0.2), Qt::DashLine); }

    // A retained pair as a filled dot, a rejected one as an open red square.
    static void drawPoint(QPainter& p, const QPointF& at, bool rejected)
    {
        // The same radius serves as the dot's radius and the square's half side.
        const double radius = mm(0.9);
        if (rejected) {
            p.setPen(QPen(QColor(0xc0, 0x20, 0x20), mm(0.3)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius));
        } else {
            p.setPen(QPen(QColor(0x20, 0x40, 0xa0), mm(0.15)));
            p.setBrush(QColor(0x20, 0x40, 0xa0));
            p.drawEllipse(at, radius, radius);
        }
    }

    const CalibrationDocument& document_;
    const CalibrationResult& result_;
    const ProtocolRequest& request_;
};

} // namespace

SaveOutcome writeCalibrationProtocol(const CalibrationDocument& document, const CalibrationResult& result,
                                     const ProtocolRequest& request, QIODevice& device)
{
    // The factory makes a layout for the writer and page size that writePages supplies, builds it
    // at once, and hands it back as its owner.
    return writePages(device, textFor(Text::CalibProtocolTitle, request.language), request.language,
                      [&](QPaintDevice& writer, double width, double height) {
                          auto layout =
                              std::make_unique<ProtocolLayout>(document, result, request, writer, width, height);
                          layout->build();
                          return layout;
                      });
}

SaveOutcome saveCalibrationProtocol(const CalibrationDocument& document, const CalibrationResult& result,
                                    const ProtocolRequest& request, const QString& path)
{
    // savePages supplies the device, and the protocol is written into it.
    return savePages(path,
                     [&](QIODevice& device) { return writeCalibrationProtocol(document, result, request, device); });
}

QString protocolToPdf(const CalibrationDocument& document, const CalibrationResult& result,
                      const ProtocolRequest& request, const QString& calibrationPath, const QString& folder,
                      Prompts& prompts)
{
    const Language l = request.language;
    // The suggestion is the calibration file's name with only its last suffix replaced by .pdf, so
    // "a.b.cal" becomes "a.b.pdf". An unsaved calibration uses the untitled text instead.
    const QString suggested =
        QFileInfo(calibrationPath.isEmpty() ? textFor(Text::CalibUntitled, l) : calibrationPath).completeBaseName()
        + QStringLiteral(".pdf");
    QString path = prompts.chooseFileToSave(Text::CalibProtocolPdf, folder, suggested, Text::ReportPdfFilter);
    // A cancelled dialog returns an empty string and shows no message.
    if (path.isEmpty())
        return {};
    path = withExtension(path, QStringLiteral(".pdf"));
    const SaveOutcome written = saveCalibrationProtocol(document, result, request, path);
    // On failure the user sees the file name and the cause, and the empty result tells the caller
    // nothing was saved.
    if (!written.saved()) {
        prompts.showFileMessage(Text::CalibProtocolWriteError, QFileInfo(path).fileName(),
                                fileCauseText(written.cause));
        return {};
    }
    // On success the result is the saved text followed by the file name and two apostrophes, as
    // withFileName builds it.
    return withFileName(textFor(Text::CalibProtocolSaved, l), path);
}

} // namespace ultrik2
