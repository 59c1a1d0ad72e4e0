#include "report/PdfReport.h"

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ResultLabels.h"
#include "core/results/SignalPlot.h"
#include "core/results/TableTexts.h"
#include "core/session/DeviceList.h"
#include "report/CalibrationProtocol.h"

#include "core/calibration/CalibrationTexts.h"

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

// Device pixels per inch of the PDF; fonts are given in points, lengths in millimetres.
constexpr int kDpi = 300;
constexpr double kMarginMm = 15.0;

constexpr double mm(double millimetres) noexcept
{
    return millimetres * kDpi / 25.4;
}

const QString kFontFamily = QStringLiteral("DejaVu Sans");

QFont reportFont(double points, bool bold = false)
{
    QFont font(kFontFamily);
    // No ligatures: text copied or extracted from the PDF reads "file", not "ﬁle".
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

using PaintStep = std::function<void(QPainter&, const QRectF&)>;

struct Placed {
    double top = 0;
    double height = 0;
    PaintStep paint;
};

// Blocks placed one below the other, a new page when the next one does not fit.
class PageFlow {
public:
    explicit PageFlow(double pageHeight)
        : pageHeight_(pageHeight)
    {
        pages_.emplace_back();
    }

    bool fits(double height) const { return y_ + height <= pageHeight_; }
    bool atPageTop() const { return y_ == 0; }
    void newPage()
    {
        pages_.emplace_back();
        y_ = 0;
    }
    void put(double height, PaintStep paint)
    {
        if (!fits(height) && !atPageTop())
            newPage();
        pages_.back().push_back({y_, height, std::move(paint)});
        y_ += height;
    }
    void skip(double height)
    {
        if (!atPageTop())
            y_ = std::min(y_ + height, pageHeight_);
    }
    const std::vector<std::vector<Placed>>& pages() const { return pages_; }

private:
    double pageHeight_;
    double y_ = 0;
    std::vector<std::vector<Placed>> pages_;
};

QString dateTimeText(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return formatDate(d.day(), d.month(), d.year() - 2000) + u' ' + formatTime(t.hour(), t.minute(), t.second());
}

// Lines, labelled values, tables and drawings placed on pages: what the report and the calibration
// protocol are both made of.
class DocumentLayout {
public:
    DocumentLayout(QPaintDevice& device, double width, double height)
        : device_(device)
        , width_(width)
        , flow_(height)
    {
    }
    virtual ~DocumentLayout() = default;

    const std::vector<std::vector<Placed>>& pages() const { return flow_.pages(); }

protected:
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &device_).height(); }

    // One line of text; elided at the right when it does not fit.
    void line(const QString& content, const QFont& font, double spaceAfter = 0)
    {
        const double h = lineHeight(font) + spaceAfter;
        flow_.put(h, [content, font](QPainter& p, const QRectF& r) {
            p.setFont(font);
            p.setPen(Qt::black);
            const QString shown = QFontMetricsF(font, p.device()).elidedText(content, Qt::ElideRight, r.width());
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        });
    }

    // A label and a value that wraps, the value's lines split over pages as needed.
    void labelled(const QString& label, const QString& value, const QFont& font)
    {
        const QFont bold = reportFont(font.pointSizeF(), true);
        const QFontMetricsF boldMetrics(bold, &device_);
        const QString head = label + QStringLiteral(": ");
        const double indent = boldMetrics.horizontalAdvance(head);
        const QStringList lines = wrapped(value.isEmpty() ? QStringLiteral(" ") : value, font, width_ - indent);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString content = lines[i];
            const bool first = i == 0;
            flow_.put(lineHeight(font), [=](QPainter& p, const QRectF& r) {
                p.setPen(Qt::black);
                if (first) {
                    p.setFont(bold);
                    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, head);
                }
                p.setFont(font);
                p.drawText(r.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, content);
            });
        }
    }

    // `content` broken into lines that fit `width`, at spaces where it can, inside a word where it must.
    QStringList wrapped(const QString& content, const QFont& font, double width) const
    {
        const QFontMetricsF metrics(font, &device_);
        QStringList out;
        for (const QString& paragraph : content.split(u'\n')) {
            QString current;
            for (const QString& word : paragraph.split(u' ')) {
                QString candidate = current.isEmpty() ? word : current + u' ' + word;
                if (metrics.horizontalAdvance(candidate) <= width) {
                    current = candidate;
                    continue;
                }
                if (!current.isEmpty())
                    out << current;
                current = word;
                while (current.size() > 1 && metrics.horizontalAdvance(current) > width) {
                    qsizetype fit = current.size() - 1;
                    while (fit > 1 && metrics.horizontalAdvance(current.left(fit)) > width)
                        --fit;
                    out << current.left(fit);
                    current = current.mid(fit);
                }
            }
            out << current;
        }
        return out;
    }

    // Column widths that fit the page: each column as wide as its widest cell and its header (its
    // longest header word when the header is long), scaled to the page width.
    std::vector<double> columnWidths(const QList<QStringList>& table, const QFont& font, const QFont& headerFont) const
    {
        const QFontMetricsF metrics(font, &device_);
        const QFontMetricsF headerMetrics(headerFont, &device_);
        const double padding = mm(1.6);
        const qsizetype columns = table.front().size();
        std::vector<double> widths(std::size_t(columns), 0.0);
        for (qsizetype c = 0; c < columns; ++c) {
            double w = headerMetrics.horizontalAdvance(table.front()[c]);
            if (w > mm(16)) {
                w = 0;
                for (const QString& word : table.front()[c].split(u' '))
                    w = std::max(w, headerMetrics.horizontalAdvance(word));
            }
            for (qsizetype r = 1; r < table.size(); ++r)
                if (c < table[r].size())
                    w = std::max(w, metrics.horizontalAdvance(table[r][c]));
            widths[std::size_t(c)] = w + padding;
        }
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        for (double& w : widths)
            w *= width_ / total;
        return widths;
    }

    // A table under its heading; the first row is the header, repeated on every page it runs over.
    void table(const QList<QStringList>& rows, const QString& heading)
    {
        // The widest tables get a smaller type before anything is elided.
        QFont font = reportFont(7.5);
        QFont headerFont = reportFont(7.5, true);
        for (double points : {7.5, 7.0, 6.5, 6.0, 5.5}) {
            font = reportFont(points);
            headerFont = reportFont(points, true);
            const QFontMetricsF m(font, &device_);
            std::vector<double> natural = columnWidths(rows, font, headerFont);
            double needed = 0;
            for (qsizetype c = 0; c < rows.front().size(); ++c) {
                double w = 0;
                for (qsizetype r = 1; r < rows.size(); ++r)
                    if (c < rows[r].size())
                        w = std::max(w, m.horizontalAdvance(rows[r][c]));
                needed = std::max(needed, (w + mm(1.6)) / natural[std::size_t(c)]);
            }
            if (needed <= 1.0)
                break;
        }
        const std::vector<double> widths = columnWidths(rows, font, headerFont);

        double headerHeight = 0;
        for (qsizetype c = 0; c < rows.front().size(); ++c)
            headerHeight =
                std::max(headerHeight,
                         double(wrapped(rows.front()[c], headerFont, widths[std::size_t(c)] - mm(1.2)).size()));
        headerHeight = headerHeight * lineHeight(headerFont) + mm(1.6);
        const double rowHeight = lineHeight(font) + mm(1.2);

        const QFont headingFont = reportFont(12, true);
        const double headingHeight = lineHeight(headingFont) + mm(2);
        if (!flow_.fits(mm(6) + headingHeight + headerHeight + rowHeight))
            flow_.newPage();
        flow_.skip(mm(6));
        line(heading, headingFont, mm(2));

        const QStringList header = rows.front();
        auto putHeader = [&] {
            flow_.put(headerHeight, [=, this](QPainter& p, const QRectF& r) {
                p.fillRect(r, QColor(0xe4, 0xea, 0xf3));
                drawRow(p, r, header, widths, headerFont, true);
            });
        };
        putHeader();
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (!flow_.fits(rowHeight)) {
                flow_.newPage();
                putHeader();
            }
            const QStringList row = rows[i];
            const bool shaded = i % 2 == 0;
            flow_.put(rowHeight, [=, this](QPainter& p, const QRectF& r) {
                if (shaded)
                    p.fillRect(r, QColor(0xf4, 0xf6, 0xf9));
                drawRow(p, r, row, widths, font, false);
            });
        }
    }

    void drawRow(QPainter& p, const QRectF& r, const QStringList& cells, const std::vector<double>& widths,
                 const QFont& font, bool header) const
    {
        p.setFont(font);
        p.setPen(QPen(QColor(0xa0, 0xa8, 0xb4), mm(0.15)));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        if (header)
            p.drawLine(r.topLeft(), r.topRight());
        p.setPen(Qt::black);
        const QFontMetricsF metrics(font, p.device());
        double x = r.left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QRectF cell(x + mm(0.6), r.top() + mm(0.6), widths[c] - mm(1.2), r.height() - mm(1.2));
            const QString content = qsizetype(c) < cells.size() ? cells[qsizetype(c)] : QString();
            if (header) {
                const QStringList lines = wrapped(content, font, cell.width());
                p.drawText(cell, Qt::AlignHCenter | Qt::AlignVCenter, lines.join(u'\n'));
            } else {
                p.drawText(cell, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                           metrics.elidedText(content, Qt::ElideRight, cell.width()));
            }
            x += widths[c];
        }
    }

    // A thin grey rule across the page.
    void rule()
    {
        flow_.put(mm(4), [](QPainter& p, const QRectF& r) {
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), mm(0.3)));
            p.drawLine(QPointF(r.left(), r.top() + mm(1.5)), QPointF(r.right(), r.top() + mm(1.5)));
        });
    }

    QPaintDevice& device_;
    double width_;
    PageFlow flow_;
};

class ReportLayout : public DocumentLayout {
public:
    ReportLayout(const ProjectStore& store, const ReportRequest& request, QPaintDevice& device, double width,
                 double height)
        : DocumentLayout(device, width, height)
        , store_(store)
        , request_(request)
    {
    }

    void build()
    {
        titleBlock();
        for (ResultTab tab : reportedTabs(store_, request_.onlyTab)) {
            seriesTable(tab);
            if (store_.showsSignals())
                signalCharts(tab);
        }
    }

private:
    QString text(Text t) const { return textFor(t, request_.language); }

    void seriesTable(ResultTab tab)
    {
        QList<QStringList> table = resultTableTexts(store_, tab, request_.language, request_.decimalSeparator);
        if (table.size() < 2)
            return;
        // On paper no unit selector stands beside the table: the result column names its unit.
        table.front() = resultHeaderTextsWithUnit(tab, store_.units(), request_.language);
        this->table(table, resultTabTitle(tab, request_.language));
    }

    void titleBlock()
    {
        const Language l = request_.language;
        line(text(Text::ReportTitle), reportFont(16, true), mm(1));
        line(text(Text::AppTitle), reportFont(10), mm(4));
        const QFont body = reportFont(9.5);
        labelled(text(Text::CaptionDevice), deviceIdentity(store_.deviceSerial(), store_.deviceModel(), l), body);
        const ProjectState& work = store_.projectState();
        labelled(text(Text::ReportProjectFile),
                 work.hasFile ? QFileInfo(work.projectPath).fileName() : text(Text::ReportUnsavedProject), body);
        labelled(text(Text::ReportDate), dateTimeText(request_.reportDate), body);
        labelled(text(Text::TabDescription), store_.comment(), body);
        rule();
    }

    // The first measurement of a series that has a cell: its position and cell index.
    std::optional<std::pair<int, std::size_t>> chartedCell(const SeriesRecord& s) const
    {
        for (int position = 1; position <= int(kSeriesPositions); ++position) {
            const SeriesEntry* e = s.entryAt(position);
            if (e->used && e->cellIndex >= 0 && store_.cell(std::size_t(e->cellIndex)))
                return std::pair{position, std::size_t(e->cellIndex)};
        }
        return std::nullopt;
    }

    void signalCharts(ResultTab tab)
    {
        struct Chart {
            QString title;
            std::size_t cellIndex;
        };
        std::vector<Chart> charts;
        const TabList& list = store_.tabList(tab);
        for (int row = 1; row <= int(list.count()); ++row) {
            const SeriesRecord* s = store_.seriesAtRow(tab, row);
            const auto charted = s ? chartedCell(*s) : std::nullopt;
            if (!charted)
                continue;
            charts.push_back({QStringLiteral("%1. %2 %3, %4%5")
                                  .arg(row)
                                  .arg(formatDate(s->day, s->month, s->year), formatTime(s->hour, s->minute, s->second),
                                       text(Text::DetailsNumberInSeries))
                                  .arg(charted->first),
                              charted->second});
        }
        if (charts.empty())
            return;
        const QFont headingFont = reportFont(10.5, true);
        const double headingHeight = lineHeight(headingFont) + mm(2);
        const double chartHeight = mm(52);
        if (!flow_.fits(mm(5) + headingHeight + chartHeight))
            flow_.newPage();
        flow_.skip(mm(5));
        line(resultTabTitle(tab, request_.language) + QStringLiteral(": ") + text(Text::ChartSignalTitle), headingFont,
             mm(2));
        const double gap = mm(6);
        const double chartWidth = (width_ - gap) / 2;
        for (std::size_t i = 0; i < charts.size(); i += 2) {
            std::vector<Chart> pair(charts.begin() + std::ptrdiff_t(i),
                                    charts.begin() + std::ptrdiff_t(std::min(i + 2, charts.size())));
            flow_.put(chartHeight, [=, this](QPainter& p, const QRectF& r) {
                for (std::size_t k = 0; k < pair.size(); ++k) {
                    const QRectF area(r.left() + double(k) * (chartWidth + gap), r.top(), chartWidth,
                                      r.height() - mm(4));
                    drawChart(p, area, pair[k].title, pair[k].cellIndex);
                }
            });
        }
    }

    void drawChart(QPainter& p, const QRectF& area, const QString& title, std::size_t cellIndex) const
    {
        const MeasurementCell* cell = store_.cell(cellIndex);
        if (!cell)
            return;
        const RecordView record(cell->record);
        // The gain label of the screen's chart strip.
        const QString gain = gainLabelText(record.gainDb(), request_.language);
        std::fill(samples_.begin(), samples_.end(), std::uint16_t(0));
        decodeSignal(record, samples_);
        const std::uint16_t z = record.startMarker();
        const std::uint16_t a = record.firstArrivalMarker();
        const SampleWindow window = signalWindow(z, a);
        const QChar sep = request_.decimalSeparator;

        const QFont titleFont = reportFont(7.5, true);
        const QFont small = reportFont(6.5);
        const double titleHeight = lineHeight(titleFont) + mm(1);
        const double smallHeight = lineHeight(small);
        const QRectF plot(area.left() + mm(9), area.top() + titleHeight, area.width() - mm(11),
                          area.height() - titleHeight - 2 * smallHeight - mm(2));

        p.setFont(titleFont);
        p.setPen(Qt::black);
        const QFontMetricsF titleMetrics(titleFont, p.device());
        const double gainWidth = QFontMetricsF(small, p.device()).horizontalAdvance(gain);
        p.drawText(QRectF(area.left(), area.top(), area.width() - gainWidth - mm(2), titleHeight),
                   Qt::AlignLeft | Qt::AlignTop,
                   titleMetrics.elidedText(title, Qt::ElideRight, area.width() - gainWidth - mm(2)));
        p.setFont(small);
        p.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::AlignRight | Qt::AlignTop, gain);

        const double x0 = sampleTimeUs(window.start, z);
        const double x1 = sampleTimeUs(window.end - 1, z);
        auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
        auto py = [&](double y) { return plot.bottom() - (y + 105.0) / 210.0 * plot.height(); };

        p.fillRect(plot, Qt::white);
        p.setFont(small);
        for (int level = -100; level <= 100; level += 50) {
            p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), mm(0.12)));
            p.drawLine(QPointF(plot.left(), py(level)), QPointF(plot.right(), py(level)));
            p.setPen(Qt::black);
            p.drawText(QRectF(area.left(), py(level) - smallHeight / 2, mm(8), smallHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
        }
        for (int k = 0; k <= 4; ++k) {
            const double x = x0 + (x1 - x0) * k / 4;
            p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), mm(0.12)));
            p.drawLine(QPointF(px(x), plot.top()), QPointF(px(x), plot.bottom()));
            p.setPen(Qt::black);
            const Qt::Alignment align = k == 0 ? Qt::AlignLeft : k == 4 ? Qt::AlignRight : Qt::AlignHCenter;
            const double w = mm(16);
            const double left = k == 0 ? px(x) : k == 4 ? px(x) - w : px(x) - w / 2;
            p.drawText(QRectF(left, plot.bottom() + mm(0.5), w, smallHeight), align | Qt::AlignTop,
                       formatFixed(x, 1, sep));
        }
        p.drawText(QRectF(plot.left(), plot.bottom() + mm(0.5) + smallHeight, plot.width(), smallHeight),
                   Qt::AlignHCenter | Qt::AlignTop, text(Text::ChartTimeAxis));

        QPolygonF wave;
        wave.reserve(qsizetype(window.end - window.start));
        for (int j = window.start; j < window.end; ++j)
            wave << QPointF(px(sampleTimeUs(j, z)), py(sampleLevel(samples_[std::size_t(j)])));
        p.save();
        p.setClipRect(plot);
        p.setPen(QPen(QColor(60, 46, 233), mm(0.2)));
        p.drawPolyline(wave);
        if (a >= window.start && a < window.end) {
            p.setPen(QPen(Qt::red, mm(0.35)));
            const double x = px(sampleTimeUs(a, z));
            p.drawLine(QPointF(x, py(-100)), QPointF(x, py(100)));
        }
        p.restore();
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), mm(0.15)));
        p.drawRect(plot);
    }

    const ProjectStore& store_;
    const ReportRequest& request_;
    mutable std::vector<std::uint16_t> samples_ = std::vector<std::uint16_t>(kMaxSignalSamples);
};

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

std::vector<ResultTab> reportedTabs(const ProjectStore& store, std::optional<ResultTab> onlyTab)
{
    std::vector<ResultTab> out;
    for (ResultTab tab : kResultTabs)
        if ((!onlyTab || *onlyTab == tab) && store.tabHasSeries(tab))
            out.push_back(tab);
    return out;
}

namespace {

using LayoutFactory = std::function<std::unique_ptr<DocumentLayout>(QPaintDevice&, double width, double height)>;

// A4 pages of the layout `make` builds, numbered "Page n of N".
SaveOutcome writePages(QIODevice& device, const QString& title, Language language, const LayoutFactory& make)
{
    QPdfWriter writer(&device);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(textFor(Text::AppTitle, language));

    const double width = writer.width();
    const QFont footerFont = reportFont(8);
    const double footerHeight = QFontMetricsF(footerFont, &writer).height() + mm(3);
    const double bodyHeight = writer.height() - footerHeight;

    const std::unique_ptr<DocumentLayout> layout = make(writer, width, bodyHeight);
    const auto& pages = layout->pages();

    QPainter painter;
    if (!painter.begin(&writer))
        return SaveOutcome::failed(FileCause::WriteFailed);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        if (n > 0 && !writer.newPage()) {
            painter.end();
            return SaveOutcome::failed(FileCause::WriteFailed);
        }
        for (const Placed& item : pages[n])
            item.paint(painter, QRectF(0, item.top, width, item.height));
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, writer.height() - footerHeight + mm(3), width, footerHeight - mm(3)),
                         Qt::AlignHCenter | Qt::AlignTop,
                         textFor(Text::ReportPage, language).arg(n + 1).arg(pages.size()));
    }
    return painter.end() ? SaveOutcome::done() : SaveOutcome::failed(FileCause::WriteFailed);
}

// The PDF writer does not report a failed write of its device (a full disk), so the document is
// made in memory and its bytes are written, and checked, in one piece.
SaveOutcome savePages(const QString& path, const std::function<SaveOutcome(QIODevice&)>& write)
{
    // Nothing is drawn that could not be saved there.
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return SaveOutcome::failed(refused);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (const SaveOutcome drawn = write(buffer); !drawn.saved())
        return drawn;
    return saveAtomically(path, buffer.data());
}

} // namespace

SaveOutcome writePdfReport(const ProjectStore& store, const ReportRequest& request, QIODevice& device)
{
    return writePages(device, textFor(Text::ReportTitle, request.language), request.language,
                      [&](QPaintDevice& writer, double width, double height) {
                          auto layout = std::make_unique<ReportLayout>(store, request, writer, width, height);
                          layout->build();
                          return layout;
                      });
}

SaveOutcome savePdfReport(const ProjectStore& store, const ReportRequest& request, const QString& path)
{
    return savePages(path, [&](QIODevice& device) { return writePdfReport(store, request, device); });
}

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

} // namespace ultrik2
