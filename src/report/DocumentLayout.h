#pragma once
// What the PDF report and the calibration protocol are made of: blocks placed on A4 pages one
// below the other (PageFlow), the lines, values, tables and drawings a layout puts there
// (DocumentLayout), and the writing of the pages into a PDF. Used by src/report only.

#include "core/common/Format.h"
#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QPaintDevice;

namespace ultrik2::pdf {

// Device pixels per inch of the PDF; fonts are given in points, lengths in millimetres.
inline constexpr int kDpi = 300;
inline constexpr double kMarginMm = 15.0;

inline constexpr double mm(double millimetres) noexcept
{
    return millimetres * kDpi / 25.4;
}

inline const QString kFontFamily = QStringLiteral("DejaVu Sans");

inline QFont reportFont(double points, bool bold = false)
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

inline QString dateTimeText(const QDateTime& when)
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

using LayoutFactory = std::function<std::unique_ptr<DocumentLayout>(QPaintDevice&, double width, double height)>;

// A4 pages of the layout `make` builds, numbered "Page n of N".
SaveOutcome writePages(QIODevice& device, const QString& title, Language language, const LayoutFactory& make);

// The PDF writer does not report a failed write of its device (a full disk), so the document is
// made in memory and its bytes are written, and checked, in one piece.
SaveOutcome savePages(const QString& path, const std::function<SaveOutcome(QIODevice&)>& write);

} // namespace ultrik2::pdf
