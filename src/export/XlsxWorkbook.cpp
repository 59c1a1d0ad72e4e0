#include "export/XlsxWorkbook.h"

#include "core/common/AtomicSave.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <xlsxwriter.h>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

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

// 0 when the library made the file; otherwise the errno it left, which tells the cause of a
// failed write of the file itself, or -1.
int writeWorkbookFile(const std::vector<ExportSheet>& sheets, const QString& fileName, const QString& scratch)
{
    // The library's scratch files go into our private folder, on the disk whose room was measured.
    QByteArray scratchName = QFile::encodeName(scratch);
    lxw_workbook_options options{};
    options.tmpdir = scratchName.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!book)
        return -1;
    Formats formats(book);
    bool ok = true;
    for (const ExportSheet& sheet : sheets)
        ok = ok && writeSheet(book, formats, sheet);
    // Closing writes the file and frees the workbook, also after a failed sheet.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int error = errno;
    if (ok && closed == LXW_NO_ERROR)
        return 0;
    return error != 0 ? error : -1;
}

std::uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// The largest part of the workbook as the zip container lists it, before compression; none when
// the container's directory is not whole.
std::optional<std::uint64_t> largestPart(const QByteArray& zip)
{
    constexpr qsizetype kEndRecord = 22;
    constexpr qsizetype kEntryHeader = 46;
    if (zip.size() < kEndRecord || littleEndian(zip, zip.size() - kEndRecord, 4) != 0x06054b50u)
        return std::nullopt;
    const qsizetype end = zip.size() - kEndRecord;
    const std::uint32_t entries = littleEndian(zip, end + 10, 2);
    qsizetype at = littleEndian(zip, end + 16, 4);
    std::uint64_t largest = 0;
    for (std::uint32_t n = 0; n < entries; ++n) {
        if (at < 0 || at + kEntryHeader > end || littleEndian(zip, at, 4) != 0x02014b50u)
            return std::nullopt;
        largest = std::max<std::uint64_t>(largest, littleEndian(zip, at + 24, 4));
        at += kEntryHeader + littleEndian(zip, at + 28, 2) + littleEndian(zip, at + 30, 2)
              + littleEndian(zip, at + 32, 2);
    }
    return largest;
}

#ifdef Q_OS_UNIX
// While it lives, what is written to standard error is kept aside; at its end the library's own
// "[ERROR]" and "[WARNING]" lines are dropped and anything else (another thread's) is passed on.
class QuietLibrary {
public:
    QuietLibrary()
    {
        std::fflush(stderr);
        kept_ = ::memfd_create("ultrik2-stderr", MFD_CLOEXEC);
        saved_ = kept_ >= 0 ? ::dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || ::dup2(kept_, STDERR_FILENO) < 0) {
            release();
            kept_ = saved_ = -1;
        }
    }
    ~QuietLibrary()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        QFile caught;
        QByteArray others;
        if (caught.open(kept_, QIODevice::ReadOnly) && caught.seek(0))
            for (const QByteArray& line : caught.readAll().split('\n'))
                if (!line.isEmpty() && !line.startsWith("[ERROR]") && !line.startsWith("[WARNING]"))
                    others += line + '\n';
        caught.close();
        release();
        for (qsizetype done = 0; done < others.size();) {
            const ssize_t n = ::write(STDERR_FILENO, others.constData() + done, std::size_t(others.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    void release()
    {
        if (kept_ >= 0)
            ::close(kept_);
        if (saved_ >= 0)
            ::close(saved_);
    }
    int kept_ = -1;
    int saved_ = -1;
};

// The library takes a failed write of its scratch files for done and packs the part cut short.
// A part or container that reached the process's size limit was cut by it; a scratch disk that
// had no room for what was packed filled up. A failure of the container itself leaves its errno.
FileCause scratchCause(const QByteArray& zip, std::uint64_t freeBefore, int failure)
{
    const std::optional<std::uint64_t> part = largestPart(zip);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && (std::uint64_t(zip.size()) >= limit.rlim_cur || (part && *part >= limit.rlim_cur)))
        return FileCause::SizeLimit;
    if (const FileCause cause = writeCause(failure); cause == FileCause::SizeLimit || cause == FileCause::NoSpace)
        return cause;
    // Room for the container with its largest part beside it, and a margin for the file system.
    constexpr std::uint64_t kMargin = 64 * 1024;
    if (std::uint64_t(zip.size()) + part.value_or(0) + kMargin >= freeBefore)
        return FileCause::NoSpace;
    return failure == 0 && part ? FileCause::None : FileCause::WriteFailed;
}

std::uint64_t freeSpace(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(disk.f_bavail) * disk.f_frsize;
}
#else
class QuietLibrary {};

FileCause scratchCause(const QByteArray& zip, std::uint64_t, int failure)
{
    if (const FileCause cause = writeCause(failure); cause == FileCause::SizeLimit || cause == FileCause::NoSpace)
        return cause;
    return failure == 0 && largestPart(zip) ? FileCause::None : FileCause::WriteFailed;
}

std::uint64_t freeSpace(const QString&)
{
    return std::numeric_limits<std::uint64_t>::max();
}
#endif

} // namespace

SaveOutcome saveWorkbook(const std::vector<ExportSheet>& sheets, const QString& path)
{
    // Nothing is made that could not be saved there.
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return SaveOutcome::failed(refused);
    // The library writes to a name and tells no cause of a failure, so the workbook is made in a
    // private scratch folder, checked, and then saved as every user file is.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return SaveOutcome::failed(writeCause(errno, true));
    const QString made = scratch.filePath(QStringLiteral("workbook.xlsx"));
    const std::uint64_t freeBefore = freeSpace(scratch.path());
    int failure = 0;
    {
        const QuietLibrary quiet;
        failure = writeWorkbookFile(sheets, made, scratch.path());
    }
    QFile workbook(made);
    const QByteArray bytes = workbook.open(QIODevice::ReadOnly) ? workbook.readAll() : QByteArray();
    if (workbook.error() != QFileDevice::NoError && workbook.isOpen())
        return SaveOutcome::failed(FileCause::InputOutput);
    if (const FileCause cause = scratchCause(bytes, freeBefore, failure); cause != FileCause::None)
        return SaveOutcome::failed(cause);
    return saveAtomically(path, bytes);
}

SaveOutcome saveWorkbook(const std::vector<ExportProject>& projects, const ExportRequest& request, const QString& path)
{
    if (const FileCause refused = roomForFile(path, 0); refused != FileCause::None)
        return SaveOutcome::failed(refused);
    return saveWorkbook(workbookSheets(projects, request), path);
}

} // namespace ultrik2
