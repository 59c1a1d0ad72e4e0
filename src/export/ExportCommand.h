#pragma once
// File > "Экспорт в Excel…": the file is chosen through the prompts (the project's name with
// ".xlsx" suggested, in the projects folder), written, and the outcome logged and shown. A name
// ending in ".csv" writes the result table of one tab as CSV, as the command line does; any other
// name a workbook.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;

// An empty project shows "Нет данных для сохранения" and asks nothing (NothingToSave). A name
// typed without an extension gets the extension of the filter it was chosen under. The CSV holds
// `tabOnShow`, or the first tab with series when no result tab is on show. A failed write keeps
// any file that was there, logs and shows "Ошибка записи файла экспорта" with the file and the cause.
SaveOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                std::optional<ResultTab> tabOnShow = std::nullopt,
                                const QDateTime& now = QDateTime::currentDateTime());

} // namespace ultrik2
