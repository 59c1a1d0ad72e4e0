#pragma once
// The project commands of the File and Device menus and the main window's close check: when the
// open project is saved, replaced or extended. A project whose results changed since it was last
// saved or loaded is never discarded without asking "Сохранить данные текущего проекта?".
// Everything the user is asked or told goes through Prompts; log lines through MessageLog.

#include "core/common/InstrumentNames.h"
#include "core/common/SaveOutcome.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace ultrik2 {

class MessageLog;
class Prompts;
class ProjectStore;
struct ProjectFolders;

inline constexpr char kProjectExtension[] = ".ultrik2";

// "230420.1530_123.ultrik2": year, month, day, a full stop, hour and minute, "_" and the device
// number.
QString defaultProjectFileName(const QDateTime& moment, std::uint16_t serial);

// The chosen path with ".ultrik2" appended unless it already ends in exactly that (case matters).
QString withProjectExtension(const QString& path);

class ProjectCommands {
public:
    struct Hooks {
        // The instrument selected in the device list.
        std::function<SelectedDevice()> selectedDevice;
        // Starts the archive read of that instrument (its window shows the rest).
        std::function<void(const SelectedDevice&)> startArchiveRead;
        // The local date and time; the current one when unset.
        std::function<QDateTime()> now;
    };

    // `documentsFolder` ends with '/'; the per-instrument project folders lie under it.
    ProjectCommands(ProjectStore& store, ProjectFolders& folders, QString documentsFolder, MessageLog& log,
                    Prompts& prompts, Hooks hooks);

    void newProject();
    void openProject();
    // Opens `path` without a dialog, as "Открыть проект" would (a project named at start-up).
    void openProjectFile(const QString& path);
    // The same, with the refusal of the file told through `loadMessages` (the question about the
    // open project is still asked through the prompts).
    void openProjectFile(const QString& path, Prompts& loadMessages);
    void saveProject();
    void saveProjectAs();
    void readArchive();
    // Whether the main window may close.
    bool mayClose();

    SaveOutcome saveAsResult() const noexcept { return saveAsResult_; }

private:
    enum class Caller : std::uint8_t { New, Open, Read, Close };

    // Saving on the user's Yes: to the project's file, else through Save As.
    SaveOutcome saveOnRequest(Caller caller);
    // Asks before the project is discarded; false when the calling command is to stop.
    bool offerToSave(Caller caller, bool* answeredNo = nullptr);
    void runSaveAs();
    // The log line and the message of a save; a failure names the file and its cause.
    void reportSave(const SaveOutcome& result, const QString& path);
    void logSaveFailure(const SaveOutcome& result, const QString& path);
    bool projectHasSeriesToLose() const;
    QDateTime now() const;

    ProjectStore& store_;
    ProjectFolders& folders_;
    QString documentsFolder_;
    MessageLog& log_;
    Prompts& prompts_;
    Hooks hooks_;
    SaveOutcome saveAsResult_ = SaveOutcome::cancelled();
    QString saveAsPath_; // the file the last save wrote or tried to write
    bool saveAsReports_ = true;
};

} // namespace ultrik2
