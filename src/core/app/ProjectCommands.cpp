/*
 * Runs the project menu commands against the store: new, open, save, save as, reading the archive
 * and the close check. A command that would replace a modified project with cells first goes
 * through offerToSave or mayClose. These ask and then save through saveOnRequest, which falls back
 * to runSaveAs for a project with no file. Outcomes are reported through the message log and the
 * prompts. The hooks supply the clock, the selected device and the start of an archive read.
 */
#include "core/app/ProjectCommands.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QFileInfo>

#include <utility>

namespace ultrik2 {

QString defaultProjectFileName(const QDateTime& moment, std::uint16_t serial)
{
    // The moment as yyMMdd.HHmm, an underscore, the device number and the project extension.
    return moment.toString(QStringLiteral("yyMMdd.HHmm")) + u'_' + formatDeviceNumber(serial)
           + QLatin1String(kProjectExtension);
}

QString withProjectExtension(const QString& path)
{
    const QLatin1String extension(kProjectExtension);
    // The check is case-sensitive, so a name ending in the extension in another letter case gets
    // it appended again.
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

ProjectCommands::ProjectCommands(ProjectStore& store, ProjectFolders& folders, QString documentsFolder, MessageLog& log,
                                 Prompts& prompts, Hooks hooks)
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
    return hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
}

bool ProjectCommands::projectHasSeriesToLose() const
{
    // Nothing is at risk unless the store has cells and is modified.
    return store_.cellCount() != 0 && store_.projectState().modified;
}

void ProjectCommands::logSaveFailure(const SaveOutcome& result, const QString& path)
{
    log_.logMessage(fileFailureText(Text::LogFileWriteError, QFileInfo(path).fileName(), fileCauseText(result.cause),
                                    log_.language()));
}

void ProjectCommands::reportSave(const SaveOutcome& result, const QString& path)
{
    // An outcome that is neither saved nor failed, such as a cancelled dialog, reports nothing.
    if (result.saved()) {
        log_.logMessage(withFileName(textFor(Text::LogFileSaved, log_.language()), path));
        prompts_.showMessage(Text::MsgProjectSaved);
    } else if (result.failed()) {
        logSaveFailure(result, path);
        prompts_.showFileMessage(Text::MsgProjectWriteError, QFileInfo(path).fileName(), fileCauseText(result.cause));
    }
}

void ProjectCommands::runSaveAs()
{
    if (store_.cellCount() == 0) {
        prompts_.showMessage(Text::MsgNoDataToSave);
        saveAsResult_ = SaveOutcome::nothingToSave();
        // saveAsReports_ lets a caller silence the report for one call. It is set back to true on
        // every exit.
        saveAsReports_ = true;
        return;
    }
    const QString suggested = defaultProjectFileName(now(), store_.deviceSerial());
    QString path =
        prompts_.chooseFileToSave(Text::DialogSaveAs, folders_.projectsFolder, suggested, Text::ProjectFileFilter);
    if (path.isEmpty()) {
        saveAsResult_ = SaveOutcome::cancelled();
    } else {
        path = withProjectExtension(path);
        // saveAsPath_ keeps the chosen path for callers that report or log the outcome themselves.
        saveAsPath_ = path;
        saveAsResult_ = saveProjectFile(store_, folders_, path, now());
        if (saveAsReports_)
            reportSave(saveAsResult_, path);
    }
    saveAsReports_ = true;
}

SaveOutcome ProjectCommands::saveOnRequest(Caller caller)
{
    const ProjectState& work = store_.projectState();
    if (work.hasFile) {
        saveAsPath_ = work.projectPath;
        return saveProjectFile(store_, folders_, work.projectPath, now());
    }
    // For a read or a close, the dialog opens in the projects folder as it was before the last
    // device choice.
    if (caller == Caller::Read || caller == Caller::Close)
        folders_.projectsFolder = folders_.previousProjectsFolder;
    saveAsReports_ = false;
    runSaveAs();
    return saveAsResult_;
}

bool ProjectCommands::offerToSave(Caller caller, bool* answeredNo)
{
    if (!projectHasSeriesToLose())
        return true;
    // Declining counts as permission to go on without saving.
    if (!prompts_.askYesNo(Text::QuestionSaveProject)) {
        if (answeredNo)
            *answeredNo = true;
        return true;
    }
    const SaveOutcome result = saveOnRequest(caller);
    if (result.failed())
        logSaveFailure(result, saveAsPath_);
    else if (result.saved())
        log_.logMessage(withFileName(textFor(Text::LogFileSaved, log_.language()), store_.projectState().projectPath));
    // A cancelled dialog is neither logged nor saved, and it stops the command.
    return result.saved();
}

void ProjectCommands::newProject()
{
    if (store_.cellCount() == 0 && store_.comment().isEmpty())
        return;
    // A store with no cells but a comment is reset without a question.
    if (store_.cellCount() != 0 && !offerToSave(Caller::New))
        return;
    store_.resetStore();
    log_.logMessage(textFor(Text::LogNewProject, log_.language()));
}

void ProjectCommands::openProject()
{
    if (store_.cellCount() != 0 && !offerToSave(Caller::Open))
        return;
    // The save question comes before the file choice, so cancelling the choice leaves a just-saved
    // project open.
    const QString path = prompts_.chooseFileToOpen(Text::DialogOpen, folders_.projectsFolder, Text::ProjectFileFilter);
    if (path.isEmpty())
        return;
    loadProjectFile(store_, folders_, path, log_, prompts_);
}

void ProjectCommands::openProjectFile(const QString& path)
{
    openProjectFile(path, prompts_);
}

void ProjectCommands::openProjectFile(const QString& path, Prompts& loadMessages)
{
    // The save question still goes through the commands' own prompts. Only the load's messages go
    // to loadMessages.
    if (store_.cellCount() != 0 && !offerToSave(Caller::Open))
        return;
    loadProjectFile(store_, folders_, path, log_, loadMessages);
}

void ProjectCommands::saveProject()
{
    if (store_.cellCount() == 0) {
        prompts_.showMessage(Text::MsgNoDataToSave);
        return;
    }
    const ProjectState& work = store_.projectState();
    SaveOutcome result;
    QString path = work.projectPath;
    if (work.hasFile) {
        result = saveProjectFile(store_, folders_, path, now());
    } else {
        // With no file, save as runs silently and its outcome is reported once below.
        saveAsReports_ = false;
        runSaveAs();
        result = saveAsResult_;
        path = saveAsPath_;
    }
    reportSave(result, path);
}

void ProjectCommands::saveProjectAs()
{
    runSaveAs();
}

void ProjectCommands::readArchive()
{
    auto selection = [this] { return hooks_.selectedDevice ? hooks_.selectedDevice() : SelectedDevice{}; };
    SelectedDevice selected = selection();
    if (!selected.connected()) {
        prompts_.showMessage(Text::MsgDeviceNotConnected);
        return;
    }
    // Cells of another instrument are replaced: after a save question when the project is
    // modified, otherwise at once. Cells of the selected instrument stay.
    const bool otherDevice = store_.holdsCellsOfAnother(selected.instrument);
    if (otherDevice && store_.projectState().modified) {
        bool answeredNo = false;
        if (!offerToSave(Caller::Read, &answeredNo))
            return;
        if (answeredNo) {
            // The question may have been open for a while: read from what is selected now.
            selected = selection();
            if (!selected.connected())
                return;
        }
        store_.resetStore();
    } else if (otherDevice) {
        store_.resetStore();
    }
    if (hooks_.startArchiveRead)
        hooks_.startArchiveRead(selected);
    // The projects folder switches to the instrument's folder after the read is started, or to the
    // home folder when that folder cannot be made.
    folders_.projectsFolder = ensureDeviceFolder(documentsFolder_, selected.instrument.serial, DeviceFolder::Projects);
}

bool ProjectCommands::mayClose()
{
    // This works like offerToSave, but the outcome is shown as a message instead of being logged.
    if (!projectHasSeriesToLose() || !prompts_.askYesNo(Text::QuestionSaveProject))
        return true;
    const SaveOutcome result = saveOnRequest(Caller::Close);
    if (result.saved())
        prompts_.showMessage(Text::MsgProjectSaved);
    else if (result.failed())
        prompts_.showFileMessage(Text::MsgProjectWriteError, QFileInfo(saveAsPath_).fileName(),
                                 fileCauseText(result.cause));
    return result.saved();
}

} // namespace ultrik2
