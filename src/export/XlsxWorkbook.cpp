#include "export/XlsxWorkbook.h"

#include "core/common/AtomicSave.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <xlsxwriter.h>

namespace ultrik2 {

namespace {

// Columns never grow past this many characters; longer texts (notes) wrap in the spreadsheet.
constexpr double kMaxColumnWidth = 60.0;
constexpr double kMinColumnWidth = 6.0;

// The spreadsheet's day number: days since 30 December 1899, the time as the day's fraction.
double serialDate(const ExportCell& cell)
{
    double value = 0.0;
    if (cell.kind == ExportCellKind::Date || cell.kind == ExportCellKind::DateTime)
        value = double(QDate(1899, 12, 30).daysTo(QDate(cell.parts[2], cell.parts[1], cell.parts[0])));
    if (cell.kind == ExportCellKind::Time || cell.kind == ExportCellKind::DateTime)
        value += double(cell.parts[3] * 3600 + cell.parts[4] * 60 + cell.parts[5]) / 86400.0;
    return value;
}

class Formats {
public:
    explicit Formats(lxw_workbook* book)
        : book_(book)
    {
        header_ = workbook_add_format(book);
        format_set_bold(header_);
        date_ = numberFormat("dd.mm.yy");
        time_ = numberFormat("hh:mm:ss");
        dateTime_ = numberFormat("dd.mm.yy hh:mm:ss");
    }
    lxw_format* header() const { return header_; }
    lxw_format* forCell(const ExportCell& cell)
    {
        switch (cell.kind) {
        case ExportCellKind::Date: return date_;
        case ExportCellKind::Time: return time_;
        case ExportCellKind::DateTime: return dateTime_;
        case ExportCellKind::Number: return decimals(cell.decimals);
        default: return nullptr;
        }
    }

private:
    lxw_format* numberFormat(const char* code)
    {
        lxw_format* f = workbook_add_format(book_);
        format_set_num_format(f, code);
        return f;
    }
    // "0", "0.0", "0.00"...; scientific notation with five significant digits for -1.
    lxw_format* decimals(int count)
    {
        auto it = byDecimals_.find(count);
        if (it != byDecimals_.end())
            return it->second;
        const QByteArray code = count < 0    ? QByteArrayLiteral("0.0000E+00")
                                : count == 0 ? QByteArrayLiteral("0")
                                             : QByteArrayLiteral("0.") + QByteArray(count, '0');
        return byDecimals_[count] = numberFormat(code.constData());
    }

    lxw_workbook* book_;
    lxw_format* header_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* time_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    std::map<int, lxw_format*> byDecimals_;
};

bool writeSheet(lxw_workbook* book, Formats& formats, const ExportSheet& sheet)
{
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
    if (!ws)
        return false;
    std::vector<double> widths;
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QList<ExportCell>& row = sheet.rows[r];
        if (widths.size() < std::size_t(row.size()))
            widths.resize(std::size_t(row.size()), kMinColumnWidth);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const ExportCell& cell = row[c];
            const auto rr = lxw_row_t(r);
            const auto cc = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            switch (cell.kind) {
            case ExportCellKind::Empty: continue;
            case ExportCellKind::Text:
                e = worksheet_write_string(ws, rr, cc, cell.text.toUtf8().constData(),
                                           r == 0 ? formats.header() : nullptr);
                break;
            case ExportCellKind::Number:
                e = worksheet_write_number(ws, rr, cc, cell.text.toDouble(), formats.forCell(cell));
                break;
            case ExportCellKind::Date:
            case ExportCellKind::Time:
            case ExportCellKind::DateTime:
                e = worksheet_write_number(ws, rr, cc, serialDate(cell), formats.forCell(cell));
                break;
            }
            if (e != LXW_NO_ERROR)
                return false;
            // A bold header needs a little more room than its characters.
            const double width = double(cell.text.size()) + (r == 0 ? 3.0 : 2.0);
            widths[std::size_t(c)] = std::clamp(width, widths[std::size_t(c)], kMaxColumnWidth);
        }
    }
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    worksheet_freeze_panes(ws, 1, 0);
    if (!widths.empty())
        worksheet_autofilter(ws, 0, 0, lxw_row_t(std::max<qsizetype>(sheet.rows.size() - 1, 0)),
                             lxw_col_t(widths.size() - 1));
    return true;
}

bool writeWorkbookFile(const std::vector<ExportSheet>& sheets, const QString& fileName)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(fileName).constData());
    if (!book)
        return false;
    Formats formats(book);
    bool ok = true;
    for (const ExportSheet& sheet : sheets)
        ok = ok && writeSheet(book, formats, sheet);
    // Closing writes the file and frees the workbook, also after a failed sheet.
    const lxw_error closed = workbook_close(book);
    return ok && closed == LXW_NO_ERROR;
}

} // namespace

SaveOutcome saveWorkbook(const std::vector<ExportSheet>& sheets, const QString& path)
{
    // The library writes to a name and tells no cause of a failure, so the workbook is made in a
    // private scratch folder and then saved as every user file is, with the cause of a failure.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return SaveOutcome::failed(FileCause::WriteFailed);
    const QString made = scratch.filePath(QStringLiteral("workbook.xlsx"));
    if (!writeWorkbookFile(sheets, made))
        return SaveOutcome::failed(FileCause::WriteFailed);
    QFile workbook(made);
    if (!workbook.open(QIODevice::ReadOnly))
        return SaveOutcome::failed(FileCause::WriteFailed);
    const QByteArray bytes = workbook.readAll();
    if (workbook.error() != QFileDevice::NoError)
        return SaveOutcome::failed(FileCause::InputOutput);
    return saveAtomically(path, bytes);
}

SaveOutcome saveWorkbook(const std::vector<ExportProject>& projects, const ExportRequest& request, const QString& path)
{
    return saveWorkbook(workbookSheets(projects, request), path);
}

} // namespace ultrik2
