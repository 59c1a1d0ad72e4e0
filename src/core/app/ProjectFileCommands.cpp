#include "core/app/ProjectFileCommands.h"

#include "core/common/InstrumentNames.h"
#include "core/common/SafeFile.h"
#include "core/common/Win1251.h"
#include "core/project/ProjectStore.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace ultrik2 {

namespace {

// What the file holds besides the cells: identity, comment and the notes in use, in store order.
ProjectImage projectImageOf(const ProjectStore& store)
{
    ProjectImage image;
    image.deviceModel = store.deviceModel();
    image.deviceSerial = store.deviceSerial();
    image.comment = toWindows1251(store.comment()).bytes;
    for (const SeriesNote& n : store.notes()) {
        if (n.used)
            image.notes.push_back({n.seriesKey, toWindows1251(n.text).bytes});
    }
    return image;
}

} // namespace

QString folderOfFile(const QString& path)
{
    QString folder = QDir::fromNativeSeparators(QFileInfo(path).absolutePath());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString withFileName(const QString& logText, const QString& path)
{
    return logText + QFileInfo(path).fileName() + QStringLiteral("''");
}

QString withExtension(const QString& path, const QString& extension)
{
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

QString suggestedOutputName(const ProjectStore& store, Language language, const QString& extension)
{
    const ProjectState& work = store.projectState();
    if (work.hasFile)
        return QFileInfo(work.projectPath).completeBaseName() + extension;
    return deviceIdentity(store.instrument(), language) + extension;
}

QString fileFailureText(Text message, const QString& file, Text cause, Language language)
{
    return textFor(message, language) + QStringLiteral(" ''") + file + QStringLiteral("'': ")
           + textFor(cause, language);
}

std::uint64_t projectFileEstimate(const ProjectStore& store, std::size_t moreCells)
{
    // Every series of the new cells may bring a note; the notes are taken at their longest, tails
    // of long notes included.
    const std::size_t notes = std::min(store.notes().size() + moreCells, kStoreNoteCapacity);
    const std::size_t noteBytes = notes * (kNoteMaxChars + kLongNoteTailHeadSize) + kLongNoteAreaHeadSize;
    return projectFileLength(kCommentMaxChars, store.cellCount() + moreCells, noteBytes, notes);
}

SaveOutcome saveProjectFile(ProjectStore& store, ProjectFolders& folders, const QString& path, const QDateTime& savedAt)
{
    // The cells are written from where the store keeps them, in store order.
    std::vector<const MeasurementCell*> cells;
    cells.reserve(store.cellCount());
    for (std::size_t i = 0; i < store.cellSlotCount(); ++i) {
        if (const MeasurementCell* c = store.cell(i))
            cells.push_back(c);
    }
    if (const SaveOutcome written = saveProjectImage(path, projectImageOf(store), cells, savedAt); !written.saved())
        return written;
    folders.projectsFolder = folderOfFile(path);
    store.markSaved(path);
    return SaveOutcome::done();
}

ProjectLoadOutcome loadProjectFile(ProjectStore& store, ProjectFolders& folders, const QString& path, MessageLog& log,
                                   Prompts& prompts, ProjectFault* fault)
{
    const Language language = log.language();
    auto fail = [&](ProjectLoadOutcome outcome, ProjectFault why) {
        log.logMessage(
            fileFailureText(Text::LogFileReadError, QFileInfo(path).fileName(), projectFaultCause(why), language));
        prompts.showFileMessage(Text::MsgProjectReadError, QFileInfo(path).fileName(), projectFaultCause(why));
        if (fault)
            *fault = why;
        return outcome;
    };

    QFile file;
    if (const FileCause cause = openRegularFile(file, path); cause != FileCause::None)
        return fail(ProjectLoadOutcome::ReadError, projectFaultOf(cause));
    // The cells are read once, each straight into a cell the new document will own, and kept
    // aside until the whole file has been accepted; the read fills every record completely, so
    // none is cleared first.
    std::vector<std::unique_ptr<MeasurementCell>> staged;
    const ProjectLoadResult checked = readProject(file, ProjectCells::Skip, [&staged](std::size_t) {
        return staged.emplace_back(std::make_unique<MeasurementCell>(kForOverwrite))->record.bytes.data();
    });
    file.close();
    if (checked.outcome != ProjectLoadOutcome::Loaded)
        return fail(checked.outcome, checked.fault);

    // The new project is built whole beside the open one, which changes only when it is swapped in.
    ProjectDocument document;
    document.placeCells(staged);
    document.setComment(fromWindows1251(checked.image.comment));
    for (const ProjectNote& note : checked.image.notes)
        document.placeNote(note.seriesKey, fromWindows1251(note.text));
    document.setInstrument(checked.header.deviceModel, checked.header.deviceSerial);
    folders.projectsFolder = folderOfFile(path);
    store.loadDocument(std::move(document), path);
    log.logMessage(withFileName(textFor(Text::LogFileRead, language), path));
    if (fault)
        *fault = ProjectFault::None;
    return ProjectLoadOutcome::Loaded;
}

} // namespace ultrik2
