#pragma once
// The open project and its file: saving the store (which then belongs to that file) and loading a
// file into it. A save never destroys the file that was there when it fails; a load changes the
// open project only once the whole file has been accepted.

#include "core/project/ProjectFile.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;
struct ProjectFolders;

// Writes the open project to `path`. On success the project is no longer modified, belongs to
// `path`, the file's folder becomes the projects folder and the caption is updated; on failure
// none of that changes and the outcome tells the cause. Reports nothing: the caller does.
SaveOutcome saveProjectFile(ProjectStore& store, ProjectFolders& folders, const QString& path,
                            const QDateTime& savedAt = QDateTime::currentDateTime());

// Replaces the open project with the file at `path`, or leaves it untouched when the file is not
// accepted. Logs "Считан файл ''name''" on success; on failure logs "Ошибка чтения файла ''name'': "
// and the cause, shows "Ошибка чтения файла проекта" and, when asked, tells the cause in `fault`.
// Only a regular file is read, and nothing waits on a pipe or a device.
ProjectLoadOutcome loadProjectFile(ProjectStore& store, ProjectFolders& folders, const QString& path, MessageLog& log,
                                   Prompts& prompts, ProjectFault* fault = nullptr);

// A failure line: the message, the file as the user named it, and the cause:
// "Ошибка чтения файла проекта ''a.ultrik2'': файл не найден".
QString fileFailureText(Text message, const QString& file, Text cause, Language language);

// The length of the file the open project would be saved to, with `moreCells` cells added (an
// archive read about to fetch them); notes are taken at their longest.
std::uint64_t projectFileEstimate(const ProjectStore& store, std::size_t moreCells);

// The folder of a file as the dialogs take it: absolute, with '/' separators and a final '/'.
QString folderOfFile(const QString& path);

// A log text followed by the file name without its folder and "''": "Сохранен файл ''a.ultrik2''".
QString withFileName(const QString& logText, const QString& path);

// `path` with `extension` (".pdf") appended unless it already ends in it, in any case: "a" and
// "a.b" give "a.pdf" and "a.b.pdf", "a.PDF" stays.
QString withExtension(const QString& path, const QString& extension);

// The name a save of the open project's results suggests: "Bridge.ultrik2" gives "Bridge" +
// `extension`; a project without a file gives "ULTRIK-2.2 №123" + `extension`.
QString suggestedOutputName(const ProjectStore& store, Language language, const QString& extension);

} // namespace ultrik2
