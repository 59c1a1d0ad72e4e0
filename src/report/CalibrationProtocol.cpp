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
#include <functional>
#include <memory>
#include <numeric>

namespace ultrik2 {

namespace {

using namespace pdf;

class ProtocolLayout : public DocumentLayout {
public:
    ProtocolLayout(const CalibrationDocument& document, const CalibrationResult& result, const ProtocolRequest& request,
                   QPaintDevice& device, double width, double height)
        : DocumentLayout(device, width, height)
        , document_(document)
        , result_(result)
        , request_(request)
    {
    }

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

        QList<QStringList> pairs = {{QStringLiteral("№"), text(Text::CalibColumnLabel), text(Text::CalibColumnSpeed),
                                     text(Text::CalibColumnStrength), text(Text::CalibColumnMethod),
                                     text(Text::CalibColumnDeviation), text(Text::CalibColumnRejection)}};
        for (std::size_t i = 0; i < document_.pairs.size(); ++i) {
            const CalibrationPair& p = document_.pairs[i];
            const PairOutcome& o = result_.pairs[i];
            const QString state = pairStateText(p, o, l, sep);
            pairs.append({QString::number(i + 1), p.label, formatFixed(p.speed, 0, sep),
                          formatFixed(p.strength, 2, sep), textFor(destructiveMethodText(p.method), l),
                          formatFixed(o.residual, 2, sep), state.isEmpty() ? text(Text::CalibRetainedMark) : state});
        }
        table(pairs, text(Text::CalibPairsTitle));

        flow_.skip(mm(5));
        line(text(Text::CalibFiguresTitle), reportFont(12, true), mm(2));
        labelled(text(Text::CalibProtocolForm), calibrationFormText(result_.degree), body);
        labelled(text(Text::CalibCoefficients), calibrationCoefficientTexts(result_, sep).join(QStringLiteral("   ")),
                 body);
        for (const CalibrationFigure& f : calibrationFigureTexts(result_, l, sep))
            labelled(f.name, f.value, body);

        QList<QStringList> checks = {{text(Text::CalibChecksTitle), QString(), QString()}};
        for (const CalibrationCheckText& c : calibrationCheckTexts(result_, l, sep))
            checks.append({c.name, c.value, c.verdict});
        table(checks, text(Text::CalibChecksTitle));

        const double chartHeight = mm(95);
        if (!flow_.fits(mm(6) + chartHeight))
            flow_.newPage();
        flow_.skip(mm(6));
        flow_.put(chartHeight, [this](QPainter& p, const QRectF& r) { drawChart(p, r.adjusted(0, 0, 0, -mm(3))); });
    }

private:
    QString text(Text t) const { return textFor(t, request_.language); }

    void drawChart(QPainter& p, const QRectF& area) const
    {
        const QChar sep = request_.decimalSeparator;
        const QFont small = reportFont(7);
        const double smallHeight = lineHeight(small);
        const QRectF plot(area.left() + mm(12), area.top() + mm(2), area.width() - mm(14),
                          area.height() - 2 * smallHeight - mm(4));
        const double st2 = 2 * result_.st;
        double v0 = result_.speedMin, v1 = result_.speedMax;
        double r0 = result_.strengthAtMin - st2, r1 = result_.strengthAtMax + st2;
        for (const CalibrationPair& pair : document_.pairs) {
            v0 = std::min(v0, pair.speed), v1 = std::max(v1, pair.speed);
            r0 = std::min(r0, pair.strength), r1 = std::max(r1, pair.strength);
        }
        const double dv = std::max((v1 - v0) * 0.05, 10.0), dr = std::max((r1 - r0) * 0.08, 1.0);
        v0 -= dv, v1 += dv, r0 -= dr, r1 += dr;
        auto px = [&](double v) { return plot.left() + (v - v0) / (v1 - v0) * plot.width(); };
        auto py = [&](double r) { return plot.bottom() - (r - r0) / (r1 - r0) * plot.height(); };

        p.fillRect(plot, Qt::white);
        p.setFont(small);
        for (int k = 0; k <= 5; ++k) {
            const double v = v0 + (v1 - v0) * k / 5, r = r0 + (r1 - r0) * k / 5;
            p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), mm(0.12)));
            p.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
            p.drawLine(QPointF(plot.left(), py(r)), QPointF(plot.right(), py(r)));
            p.setPen(Qt::black);
            p.drawText(QRectF(px(v) - mm(8), plot.bottom() + mm(0.5), mm(16), smallHeight), Qt::AlignCenter,
                       formatFixed(v, 0, sep));
            p.drawText(QRectF(area.left(), py(r) - smallHeight / 2, mm(11), smallHeight),
                       Qt::AlignRight | Qt::AlignVCenter, formatFixed(r, 1, sep));
        }
        p.drawText(QRectF(plot.left(), plot.bottom() + mm(0.5) + smallHeight, plot.width(), smallHeight),
                   Qt::AlignHCenter | Qt::AlignTop,
                   text(Text::CalibColumnSpeed) + QStringLiteral("   (") + text(Text::CalibColumnStrength) + u')');

        p.save();
        p.setClipRect(plot);
        QPolygonF curve, low, high;
        constexpr int steps = 120;
        for (int k = 0; k <= steps; ++k) {
            const double v = result_.speedMin + (result_.speedMax - result_.speedMin) * k / steps;
            const double r = result_.curve(v);
            curve << QPointF(px(v), py(r));
            low << QPointF(px(v), py(r - st2));
            high << QPointF(px(v), py(r + st2));
        }
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), mm(0.2), Qt::DashLine));
        p.drawPolyline(low);
        p.drawPolyline(high);
        p.setPen(QPen(Qt::black, mm(0.35)));
        p.drawPolyline(curve);
        const double radius = mm(0.9);
        for (std::size_t i = 0; i < document_.pairs.size(); ++i) {
            const QPointF at(px(document_.pairs[i].speed), py(document_.pairs[i].strength));
            if (result_.pairs[i].rejected) {
                p.setPen(QPen(QColor(0xc0, 0x20, 0x20), mm(0.3)));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius));
            } else {
                p.setPen(QPen(QColor(0x20, 0x40, 0xa0), mm(0.15)));
                p.setBrush(QColor(0x20, 0x40, 0xa0));
                p.drawEllipse(at, radius, radius);
            }
        }
        p.restore();
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), mm(0.15)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(plot);
    }

    const CalibrationDocument& document_;
    const CalibrationResult& result_;
    const ProtocolRequest& request_;
};

} // namespace

SaveOutcome writeCalibrationProtocol(const CalibrationDocument& document, const CalibrationResult& result,
                                     const ProtocolRequest& request, QIODevice& device)
{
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
    return savePages(path,
                     [&](QIODevice& device) { return writeCalibrationProtocol(document, result, request, device); });
}

QString protocolToPdf(const CalibrationDocument& document, const CalibrationResult& result,
                      const ProtocolRequest& request, const QString& calibrationPath, const QString& folder,
                      Prompts& prompts)
{
    const Language l = request.language;
    const QString suggested =
        QFileInfo(calibrationPath.isEmpty() ? textFor(Text::CalibUntitled, l) : calibrationPath).completeBaseName()
        + QStringLiteral(".pdf");
    QString path = prompts.chooseFileToSave(Text::CalibProtocolPdf, folder, suggested, Text::ReportPdfFilter);
    if (path.isEmpty())
        return {};
    path = withExtension(path, QStringLiteral(".pdf"));
    const SaveOutcome written = saveCalibrationProtocol(document, result, request, path);
    if (!written.saved()) {
        prompts.showFileMessage(Text::CalibProtocolWriteError, QFileInfo(path).fileName(),
                                fileCauseText(written.cause));
        return {};
    }
    return withFileName(textFor(Text::CalibProtocolSaved, l), path);
}

} // namespace ultrik2
