#pragma once
// The export as an .xlsx workbook, written with libxlsxwriter: numbers as numeric cells with the
// screen's decimals as their number format, dates and times as date cells, the header row frozen
// with an autofilter on it, and every column wide enough for its texts.

#include "export/ExportSheets.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ultrik2 {

enum class ExportOutcome : std::uint8_t { Written, WriteFailed };

// Writes the sheets to `path` through a temporary file in the same folder, moved over `path`
// only when the workbook is complete: a failed write leaves what was there.
ExportOutcome saveWorkbook(const std::vector<ExportSheet>& sheets, const QString& path);

// The projects' workbook (workbookSheets) saved to `path`.
ExportOutcome saveWorkbook(const std::vector<ExportProject>& projects, const ExportRequest& request,
                           const QString& path);

} // namespace ultrik2
