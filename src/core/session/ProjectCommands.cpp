/*
 * Carries out the project menu commands (new, open, save, save as, read from the instrument) and
 * the check before the window closes, all over one ProjectStore. A command that would drop a
 * modified project holding cells first goes through offerToSave or mayClose, which ask and, on
 * Yes, save to the project's own file or through the Save As dialog. runSaveAs shares two fields
 * with its silent callers: a caller clears saveAsReports_, runs runSaveAs, reads saveAsResult_ and
 * reports the outcome itself. The time comes from the now hook when one is set.
 */
#include "core/session/ProjectCommands.h"

#include "core/session/MessageLog.h"
#include "core/session/Prompts.h"
#include "core/common/Format.h"
#include "core/session/Folders.h"
#include "core/session/ProjectFileCommands.h"
#include "core/project/ProjectStore.h"

#include <utility>

namespace ultrik2 {

// The name is the moment as year, month and day, a dot, hour and minute, then an underscore, the
// formatted serial and the project extension.
QString defaultProjectFileName(const QDateTime& moment, std::uint16_t serial)
{
    return moment.toString(QStringLiteral("yyMMdd.HHmm")) + u'_' + formatDeviceNumber(serial)
           + QLatin1String(kProjectExtension);
}

QString withProjectExtension(const QString& path)
{
    const QLatin1String extension(kProjectExtension);
    // The match is case-sensitive, so a path ending in the extension with other letter case gets
    // the extension appended a second time.
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

ProjectCommands::ProjectCommands(ProjectStore& store, ProjectFolders& folders, QString documentsFolder,
                                 MessageLog& log, Prompts& prompts, Hooks hooks)
    : store_(store)
    , folders_(folders)
    , documentsFolder_(std::move(documentsFolder))
    , log_(log)
    , prompts_(prompts)
    , hooks_(std::move(hooks))
{
}

QDateTime ProjectCommands::now() const
{
    // The hook lets a caller fix the time that names and stamps saved files.
    return hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
}

bool ProjectCommands::projectHasSeriesToLose() const
{
    // Only a modified project with cells counts: an unmodified one is already on disk, and an
    // empty one has nothing to lose.
    return store_.cellCount() != 0 && store_.projectState().modified;
}

void ProjectCommands::reportSave(SaveResult result, const QString& path)
{
    const Language language = log_.language();
    if (result == SaveResult::Saved) {
        log_.logMessage(withFileName(textFor(Text::LogFileSaved, language), path));
        prompts_.showMessage(Text::MsgProjectSaved);
    } else if (result == SaveResult::Failed) {
        log_.logMessage(textFor(Text::LogFileWriteError, language));
        prompts_.showMessage(Text::MsgProjectWriteError);
    }
}

void ProjectCommands::runSaveAs()
{
    // The flag is still reset here, so a silent caller's next Save As reports again.
    if (store_.cellCount() == 0) {
        prompts_.showMessage(Text::MsgNoDataToSave);
        saveAsResult_ = SaveResult::Cancelled;
        saveAsReports_ = true;
        return;
    }
    const QString suggested = defaultProjectFileName(now(), store_.deviceSerial());
    QString path = prompts_.chooseFileToSave(Text::DialogSaveAs, folders_.projectsFolder, suggested,
                                             Text::ProjectFileFilter);
    if (path.isEmpty()) {
        saveAsResult_ = SaveResult::Cancelled;
    } else {
        path = withProjectExtension(path);
        saveAsResult_ = saveProjectFile(store_, folders_, path, now()) == ProjectSaveOutcome::Done ? SaveResult::Saved
                                                                                                    : SaveResult::Failed;
        // When a silent caller cleared the flag, that caller reports the outcome instead.
        if (saveAsReports_)
            reportSave(saveAsResult_, path);
    }
    // The flag returns to true after every run, so only the one call that cleared it stays silent.
    saveAsReports_ = true;
}

SaveResult ProjectCommands::saveOnRequest(Caller caller)
{
    const ProjectState& work = store_.projectState();
    if (work.hasFile) {
        // A project that has its own file is saved there without a dialog and without a report;
        // the caller reports.
        return saveProjectFile(store_, folders_, work.projectPath, now()) == ProjectSaveOutcome::Done
                   ? SaveResult::Saved
                   : SaveResult::Failed;
    }
    if (caller == Caller::Read || caller == Caller::Close)
        folders_.projectsFolder = folders_.previousProjectsFolder;
    saveAsReports_ = false;
    runSaveAs();
    return saveAsResult_;
}

// Returns true when the caller may go on: nothing to lose, No answered (flagged through
// answeredNo), or saved. Returns false when the dialog was cancelled or the save failed, so the
// caller keeps the project.
bool ProjectCommands::offerToSave(Caller caller, bool* answeredNo)
{
    if (!projectHasSeriesToLose())
        return true;
    if (!prompts_.askYesNo(Text::QuestionSaveProject)) {
        if (answeredNo)
            *answeredNo = true;
        return true;
    }
    const Language language = log_.language();
    switch (saveOnRequest(caller)) {
    case SaveResult::Cancelled:
        return false;
    case SaveResult::Failed:
        // A failed save is only logged here; no message box is shown.
        log_.logMessage(textFor(Text::LogFileWriteError, language));
        return false;
    case SaveResult::Saved:
        log_.logMessage(withFileName(textFor(Text::LogFileSaved, language), store_.projectState().projectPath));
        return true;
    }
    return false;
}

void ProjectCommands::newProject()
{
    // An empty project with no comment is left as it is, and no log line is written.
    if (store_.cellCount() == 0 && store_.comment().isEmpty())
        return;
    // A project holding only a comment is reset without a question.
    if (store_.cellCount() != 0 && !offerToSave(Caller::New))
        return;
    store_.resetStore();
    log_.logMessage(textFor(Text::LogNewProject, log_.language()));
}

void ProjectCommands::openProject()
{
    if (store_.cellCount() != 0 && !offerToSave(Caller::Open))
        return;
    const QString path = prompts_.chooseFileToOpen(Text::DialogOpen, folders_.projectsFolder, Text::ProjectFileFilter);
    // Cancelling the dialog keeps the current project.
    if (path.isEmpty())
        return;
    loadProjectFile(store_, folders_, path, log_, prompts_);
}

void ProjectCommands::openProjectFile(const QString& path)
{
    if (store_.cellCount() != 0 && !offerToSave(Caller::Open))
        return;
    loadProjectFile(store_, folders_, path, log_, prompts_);
}

void ProjectCommands::saveProject()
{
    if (store_.cellCount() == 0) {
        prompts_.showMessage(Text::MsgNoDataToSave);
        return;
    }
    const ProjectState& work = store_.projectState();
    SaveResult result;
    if (work.hasFile) {
        result = saveProjectFile(store_, folders_, work.projectPath, now()) == ProjectSaveOutcome::Done
                     ? SaveResult::Saved
                     : SaveResult::Failed;
    } else {
        saveAsReports_ = false;
        runSaveAs();
        result = saveAsResult_;
    }
    // work is a reference, so the reported path is the one the store holds after the save.
    reportSave(result, work.projectPath);
}

void ProjectCommands::saveProjectAs()
{
    runSaveAs();
}

void ProjectCommands::readArchive()
{
    // The lambda calls the hook anew on each use; with no hook it yields a default SelectedDevice.
    auto selection = [this] { return hooks_.selectedDevice ? hooks_.selectedDevice() : SelectedDevice{}; };
    SelectedDevice selected = selection();
    if (!selected.connected()) {
        prompts_.showMessage(Text::MsgDeviceNotConnected);
        return;
    }
    // A project of the same instrument is kept, and the read adds to it; a project holding another
    // instrument's cells must go first.
    const bool otherDevice = store_.cellCount() != 0 && !store_.holdsCellsOf(selected.instrument());
    if (otherDevice && store_.projectState().modified) {
        bool answeredNo = false;
        if (!offerToSave(Caller::Read, &answeredNo))
            return;
        if (answeredNo) {
            // The question may have been open for a while: read from what is selected now.
            selected = selection();
            // If the device is gone by then, the read is dropped and the project is kept.
            if (!selected.connected())
                return;
        }
        store_.resetStore();
    } else if (otherDevice) {
        store_.resetStore();
    }
    if (hooks_.startArchiveRead)
        hooks_.startArchiveRead(selected);
    // The projects folder becomes the device's folder only after the read was handed to the hook.
    folders_.projectsFolder = ensureDeviceFolder(documentsFolder_, selected.serial, DeviceFolder::Projects);
}

bool ProjectCommands::mayClose()
{
    // Unlike offerToSave, the outcome is shown in a message box and not logged; a failed save
    // keeps the window open.
    if (!projectHasSeriesToLose() || !prompts_.askYesNo(Text::QuestionSaveProject))
        return true;
    switch (saveOnRequest(Caller::Close)) {
    case SaveResult::Cancelled:
        return false;
    case SaveResult::Saved:
        prompts_.showMessage(Text::MsgProjectSaved);
        return true;
    case SaveResult::Failed:
        prompts_.showMessage(Text::MsgProjectWriteError);
        return false;
    }
    return false;
}

} // namespace ultrik2
