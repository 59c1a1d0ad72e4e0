#pragma once
// File > "Экспорт в Excel…": the workbook file is chosen through the prompts (the project's name
// with ".xlsx" suggested, in the projects folder), written, and the outcome logged and shown.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;

// An empty project shows "Нет данных для сохранения" and asks nothing (NothingToSave). A name
// typed without an extension gets ".xlsx". A failed write keeps any file that was there, logs and
// shows "Ошибка записи файла экспорта" with the file and the cause.
SaveOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                const QDateTime& now = QDateTime::currentDateTime());

} // namespace ultrik2
