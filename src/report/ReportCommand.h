#pragma once
// File > "Отчёт в PDF…": the report file is chosen through the prompts (the project's name with
// ".pdf" suggested, in the projects folder), written, and the outcome logged and shown.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"

#include <QDateTime>
#include <QString>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;

// An empty project shows "Нет данных для сохранения" and asks nothing (NothingToSave). A failed
// write keeps any file that was there, logs and shows "Ошибка записи отчёта" with the file and
// the cause.
SaveOutcome reportToPdf(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                        const QDateTime& now = QDateTime::currentDateTime());

} // namespace ultrik2
