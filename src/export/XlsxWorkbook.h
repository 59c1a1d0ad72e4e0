#pragma once
// The export as an .xlsx workbook, written with libxlsxwriter: numbers as numeric cells with the
// screen's decimals as their number format, dates and times as date cells, the header row frozen
// with an autofilter on it, and every column wide enough for its texts.

#include "core/common/SaveOutcome.h"
#include "export/ExportSheets.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ultrik2 {

// Writes the sheets to `path` through a temporary file in the same folder, moved over `path`
// only when the workbook is complete: a failed write leaves what was there and tells its cause.
SaveOutcome saveWorkbook(const std::vector<ExportSheet>& sheets, const QString& path);

// The projects' workbook (workbookSheets) saved to `path`.
SaveOutcome saveWorkbook(const std::vector<ExportProject>& projects, const ExportRequest& request, const QString& path);

} // namespace ultrik2
