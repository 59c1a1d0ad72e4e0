#pragma once
// File > "Отчёт в PDF…": the report file is chosen through the prompts (the project's name with
// ".pdf" suggested, in the projects folder), written, and the outcome logged and shown.

#include "core/common/Texts.h"

#include <QDateTime>
#include <QString>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;

enum class ReportCommandOutcome : std::uint8_t { NothingToReport, Cancelled, Written, Failed };

// An empty project shows "Нет данных для сохранения" and asks nothing. A failed write keeps any
// file that was there, logs and shows "Ошибка записи отчёта".
ReportCommandOutcome reportToPdf(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                 const QDateTime& now = QDateTime::currentDateTime());

} // namespace ultrik2
