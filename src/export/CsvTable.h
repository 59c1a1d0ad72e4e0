#pragma once
// One export sheet as CSV for scripts (RFC 4180): comma-separated fields, CR LF line ends, a
// field holding a comma, a quote or a line end enclosed in quotes with its quotes doubled,
// UTF-8 text, numbers with "." as the decimal separator.

#include "core/common/SaveOutcome.h"
#include "export/ExportSheets.h"
#include "export/XlsxWorkbook.h"

#include <QByteArray>
#include <QString>

namespace ultrik2 {

QByteArray csvText(const ExportSheet& sheet);

// Written through the atomic save: a failed write leaves what was there.
SaveOutcome saveCsv(const ExportSheet& sheet, const QString& path);

} // namespace ultrik2
