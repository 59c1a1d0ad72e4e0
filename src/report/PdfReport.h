#pragma once
// The printable report of a project: A4 portrait pages with a title block (device, project file,
// comment, date of the report), then for each result tab that has series its table with the
// texts of the screen, and, for the model that stores signals, a small chart of each series'
// signal with its first-arrival marker. Pages are numbered "Page n of N".

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace ultrik2 {

class ProjectStore;

struct ReportRequest {
    Language language = Language::Russian;
    std::optional<ResultTab> onlyTab; // every tab with series when unset
    QDateTime reportDate;
    QChar decimalSeparator = u'.';
};

// The tabs the report shows, in page order: those with series, or `onlyTab` alone when it has any.
std::vector<ResultTab> reportedTabs(const ProjectStore& store, std::optional<ResultTab> onlyTab);

// Writes the PDF into `device` (open for writing).
SaveOutcome writePdfReport(const ProjectStore& store, const ReportRequest& request, QIODevice& device);
// Writes the PDF to `path` through a temporary file: a failed write leaves what was there and
// tells its cause.
SaveOutcome savePdfReport(const ProjectStore& store, const ReportRequest& request, const QString& path);

} // namespace ultrik2
