/*
 * Builds the project's printable report and writes it as a PDF. ReportLayout places the title
 * block and then, for each reported tab, its result table and, when the store shows signals, its
 * signal charts, as blocks stacked on pages. writePages opens a QPdfWriter, asks the factory for
 * the finished layout and paints each page's blocks followed by its footer. savePages draws the
 * whole document into a memory buffer and hands the bytes to the atomic save only after drawing
 * succeeds. The layout has to stay alive until painting ends, because its paint steps run only
 * then.
 */
#include "report/PdfReport.h"

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ResultLabels.h"
#include "core/results/SignalPlot.h"
#include "core/results/TableTexts.h"
#include "report/DocumentLayout.h"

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

namespace pdf {

SaveOutcome writePages(QIODevice& device, const QString& title, Language language, const LayoutFactory& make)
{
    QPdfWriter writer(&device);
    // The resolution is set before any width or height is read, so lengths from mm() and font
    // metrics agree with the writer's device pixels.
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(textFor(Text::AppTitle, language));

    // Width and height are the paintable area inside the margins, in device pixels. The footer
    // band, one 8-point line plus 3 mm above it, is taken off the body height so that no block
    // reaches it.
    const double width = writer.width();
    const QFont footerFont = reportFont(8);
    const double footerHeight = QFontMetricsF(footerFont, &writer).height() + mm(3);
    const double bodyHeight = writer.height() - footerHeight;

    // The layout is measured against this same writer, so text has the metrics at layout time that
    // it will have when painted. It is kept in `layout` until the end because many paint steps use
    // it.
    const std::unique_ptr<DocumentLayout> layout = make(writer, width, bodyHeight);
    const auto& pages = layout->pages();

    QPainter painter;
    if (!painter.begin(&writer))
        return SaveOutcome::failed(FileCause::WriteFailed);
    // The flow always starts with one page, so even a layout with no blocks yields one page that
    // carries its footer.
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The first page exists once the painter begins, and each later one is started before its
        // blocks are painted. If the writer refuses a new page, the painter is ended before the
        // failure is returned.
        if (n > 0 && !writer.newPage()) {
            painter.end();
            return SaveOutcome::failed(FileCause::WriteFailed);
        }
        for (const Placed& item : pages[n])
            item.paint(painter, QRectF(0, item.top, width, item.height));
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        // The footer is drawn in the band below the body, 3 mm under its top edge. For example,
        // the second of three pages gets the ReportPage text filled with 2 and 3.
        painter.drawText(QRectF(0, writer.height() - footerHeight + mm(3), width, footerHeight - mm(3)),
                         Qt::AlignHCenter | Qt::AlignTop,
                         textFor(Text::ReportPage, language).arg(n + 1).arg(pages.size()));
    }
    return painter.end() ? SaveOutcome::done() : SaveOutcome::failed(FileCause::WriteFailed);
}

SaveOutcome savePages(const QString& path, const std::function<SaveOutcome(QIODevice&)>& write)
{
    // Nothing is drawn that could not be saved there.
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return SaveOutcome::failed(refused);
    // The whole PDF goes into memory first, so only a complete document reaches saveAtomically. A
    // failure while drawing is returned as it is, and nothing is written to `path`.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (const SaveOutcome drawn = write(buffer); !drawn.saved())
        return drawn;
    return saveAtomically(path, buffer.data());
}

} // namespace pdf

namespace {

using namespace pdf;

// The report's layout: build() places every block before painting starts. store_ and request_ are
// references, so both must outlive the painting done later in writePages.
class ReportLayout : public DocumentLayout {
public:
    ReportLayout(const ProjectStore& store, const ReportRequest& request, QPaintDevice& device, double width,
                 double height)
        : DocumentLayout(device, width, height)
        , store_(store)
        , request_(request)
    {
    }

    // Build order is page order: the title block, then each reported tab's table followed directly
    // by that tab's charts when the store shows signals.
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
        // A table holding only its header row has no series, so the tab gets neither a heading nor
        // a table.
        if (table.size() < 2)
            return;
        // On paper no unit selector stands beside the table: the result column names its unit.
        table.front() = resultHeaderTextsWithUnit(tab, store_.seriesUnits(), request_.language);
        // `this->` is required because the local `table` hides the member function of the same
        // name.
        this->table(table, resultTabTitle(tab, request_.language));
    }

    void titleBlock()
    {
        const Language l = request_.language;
        line(text(Text::ReportTitle), reportFont(16, true), mm(1));
        line(text(Text::AppTitle), reportFont(10), mm(4));
        const QFont body = reportFont(9.5);
        labelled(text(Text::CaptionDevice), deviceIdentity(store_.instrument(), l), body);
        const ProjectState& work = store_.projectState();
        // A saved project shows its file name without the folder; an unsaved one shows the
        // unsaved-project text instead.
        labelled(text(Text::ReportProjectFile),
                 work.hasFile ? QFileInfo(work.projectPath).fileName() : text(Text::ReportUnsavedProject), body);
        labelled(text(Text::ReportDate), dateTimeText(request_.reportDate), body);
        // An empty comment still gets its label, followed by a blank value.
        labelled(text(Text::TabDescription), store_.comment(), body);
        rule();
    }

    // The first measurement of a series that has a cell: its position and cell index.
    std::optional<std::pair<int, std::size_t>> chartedCell(const SeriesRecord& s) const
    {
        // Positions run from 1 to kSeriesPositions. An entry counts only when it is used, has a
        // non-negative cell index and that cell exists in the store. The first match wins: if
        // position 1 is unused and position 2 has a cell, the result is {2, that index}.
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
        // Rows are numbered from 1 as in the tab's list. A missing series, or one without a
        // charted cell, is skipped, but the other charts keep their own row numbers.
        for (int row = 1; row <= int(list.count()); ++row) {
            const SeriesRecord* s = store_.seriesAtRow(tab, row);
            const auto charted = s ? chartedCell(*s) : std::nullopt;
            if (!charted)
                continue;
            // %1 takes the row; the three-string arg fills %2 to %4 with the date, the time and
            // the number-in-series label; the final arg fills %5 with the position, printed
            // directly after that label.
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
        // The heading is kept with the first chart row: if the 5 mm gap, the heading and one chart
        // do not all fit, a new page is started first.
        if (!flow_.fits(mm(5) + headingHeight + chartHeight))
            flow_.newPage();
        flow_.skip(mm(5));
        line(resultTabTitle(tab, request_.language) + QStringLiteral(": ") + text(Text::ChartSignalTitle), headingFont,
             mm(2));
        const double gap = mm(6);
        // Charts go two to a row with a 6 mm gap between them. Five charts, for example, give rows
        // of 2, 2 and 1, and the last chart sits at the left.
        const double chartWidth = (width_ - gap) / 2;
        for (std::size_t i = 0; i < charts.size(); i += 2) {
            std::vector<Chart> pair(charts.begin() + std::ptrdiff_t(i),
                                    charts.begin() + std::ptrdiff_t(std::min(i + 2, charts.size())));
            // Each row is a single 52 mm block, so a row never splits across pages, and each chart
            // leaves 4 mm blank below it. The pair is captured by value because the step runs only
            // at painting time.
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
        // The cell is looked up again at paint time; without it the chart's area is left blank.
        const MeasurementCell* cell = store_.cell(cellIndex);
        if (!cell)
            return;
        const RecordView record(cell->record);
        // The gain label of the screen's chart strip.
        const QString gain = gainLabelText(record.gainDb(), request_.language);
        // samples_ is shared by every chart, so it is cleared first. Anything decodeSignal leaves
        // unwritten then reads as zero rather than as the previous chart's samples.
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
        // Plot area: 9 mm on the left for the level labels and 2 mm on the right. Below it there
        // is room for the time labels, the axis caption and a further 2 mm.
        const QRectF plot(area.left() + mm(9), area.top() + titleHeight, area.width() - mm(11),
                          area.height() - titleHeight - 2 * smallHeight - mm(2));

        p.setFont(titleFont);
        p.setPen(Qt::black);
        const QFontMetricsF titleMetrics(titleFont, p.device());
        const double gainWidth = QFontMetricsF(small, p.device()).horizontalAdvance(gain);
        // The title is elided so that it stops 2 mm short of the gain label, which is drawn
        // right-aligned on the same line.
        p.drawText(QRectF(area.left(), area.top(), area.width() - gainWidth - mm(2), titleHeight),
                   Qt::AlignLeft | Qt::AlignTop,
                   titleMetrics.elidedText(title, Qt::ElideRight, area.width() - gainWidth - mm(2)));
        p.setFont(small);
        p.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::AlignRight | Qt::AlignTop, gain);

        const double x0 = sampleTimeUs(window.start, z);
        const double x1 = sampleTimeUs(window.end - 1, z);
        // The window's first sample time maps to the plot's left edge and its last sample time to
        // the right edge.
        auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
        // Levels from -105 to 105 fill the plot height, so the ±100 grid lines sit just inside it.
        // Level 0 lands at mid-height, and level 100 lies 5/210 of the height below the top.
        auto py = [&](double y) { return plot.bottom() - (y + 105.0) / 210.0 * plot.height(); };

        p.fillRect(plot, Qt::white);
        p.setFont(small);
        // Five grey level lines, at -100, -50, 0, 50 and 100, each labelled in the 8 mm strip left
        // of the plot.
        for (int level = -100; level <= 100; level += 50) {
            p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), mm(0.12)));
            p.drawLine(QPointF(plot.left(), py(level)), QPointF(plot.right(), py(level)));
            p.setPen(Qt::black);
            p.drawText(QRectF(area.left(), py(level) - smallHeight / 2, mm(8), smallHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
        }
        // Five time lines mark the quarters of the window. The end labels are aligned inward so
        // they stay within the plot: at k = 0 the 16 mm label box starts at the line, and at k = 4
        // it ends there.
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
        // One point per sample in the window, placed at its time relative to z and at its level.
        for (int j = window.start; j < window.end; ++j)
            wave << QPointF(px(sampleTimeUs(j, z)), py(sampleLevel(samples_[std::size_t(j)])));
        // The clip holds only for the trace and the marker, so levels beyond ±105 are cut at the
        // plot edge. The frame, drawn after restore, is not clipped.
        p.save();
        p.setClipRect(plot);
        p.setPen(QPen(QColor(60, 46, 233), mm(0.2)));
        p.drawPolyline(wave);
        // The red first-arrival line is drawn only when `a` falls inside the window, and it spans
        // the ±100 levels.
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
    // A single buffer of kMaxSignalSamples reused by every chart; it is mutable because drawChart
    // is const.
    mutable std::vector<std::uint16_t> samples_ = std::vector<std::uint16_t>(kMaxSignalSamples);
};

} // namespace

// Tabs follow the order of kResultTabs. An onlyTab that has no series yields an empty list, not
// every tab.
std::vector<ResultTab> reportedTabs(const ProjectStore& store, std::optional<ResultTab> onlyTab)
{
    std::vector<ResultTab> out;
    for (ResultTab tab : kResultTabs)
        if ((!onlyTab || *onlyTab == tab) && store.tabHasSeries(tab))
            out.push_back(tab);
    return out;
}

SaveOutcome writePdfReport(const ProjectStore& store, const ReportRequest& request, QIODevice& device)
{
    // The factory runs inside writePages, so capturing store and request by reference is enough.
    // build() has placed every block before the layout is returned.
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

} // namespace ultrik2
