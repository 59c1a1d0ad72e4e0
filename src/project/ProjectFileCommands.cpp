#include "project/ProjectFileCommands.h"

#include "app/MessageLog.h"
#include "app/Prompts.h"
#include "common/Checksum.h"
#include "common/Win1251.h"
#include "device/Folders.h"
#include "project/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <vector>

namespace ultrik2 {

namespace {

// Takes the accepted file's cells into the store one at a time, reading the body once more
// through the checksum so that a file changed since it was checked is noticed.
bool placeCheckedCells(QFile& file, const ProjectHeader& header, TStructureForm1Base& store)
{
    if (!file.seek(qint64(kProjectHeaderSize)))
        return false;
    ChecksumStream sum;
    std::uint64_t left = std::uint64_t(header.fileLength) - kProjectHeaderSize;
    auto take = [&](std::uint8_t* dest, std::size_t n) {
        if (n > left || file.read(reinterpret_cast<char*>(dest), qint64(n)) != qint64(n))
            return false;
        sum.feed(Bytes(dest, n));
        left -= n;
        return true;
    };

    std::vector<std::uint8_t> buffer(std::max<std::size_t>(kRecordSize, kProjectReadPiece));
    if (!take(buffer.data(), header.commentLength))
        return false;
    for (std::size_t i = 0; i < header.cellCount; ++i) {
        if (!take(buffer.data(), kRecordSize))
            return false;
        const RecordView record(RecordBytes(buffer.data(), kRecordSize));
        if (!store.placeCells(std::span<const RecordView>(&record, 1)))
            return false;
    }
    while (left > 0) {
        if (!take(buffer.data(), std::size_t(std::min<std::uint64_t>(left, kProjectReadPiece))))
            return false;
    }
    return sum.value() == header.bodyChecksum;
}

// What the file holds besides the cells: identity, comment and the notes in use, in store order.
ProjectImage projectImageOf(const TStructureForm1Base& store)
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

ProjectSaveOutcome saveProjectFile(TStructureForm1Base& store, ProjectFolders& folders, const QString& path,
                                   const QDateTime& savedAt)
{
    // The cells are written from where the store keeps them, in store order.
    std::vector<const MeasurementCell*> cells;
    cells.reserve(store.cellCount());
    for (std::size_t i = 0; i < store.cellSlotCount(); ++i) {
        if (const MeasurementCell* c = store.cell(i))
            cells.push_back(c);
    }
    if (saveProjectImage(path, projectImageOf(store), cells, savedAt) != ProjectSaveOutcome::Done)
        return ProjectSaveOutcome::Failed;
    TStructureForm1WorkControl& work = store.workControl();
    work.modified = false;
    work.hasFile = true;
    work.projectPath = path;
    folders.projectsFolder = folderOfFile(path);
    store.updateCaption();
    return ProjectSaveOutcome::Done;
}

ProjectLoadOutcome loadProjectFile(TStructureForm1Base& store, ProjectFolders& folders, const QString& path,
                                   MessageLog& log, Prompts& prompts)
{
    const Language language = log.language();
    const QString readError = textFor(Text::LogFileReadError, language);
    auto fail = [&](ProjectLoadOutcome outcome) {
        log.logMessage(outcome == ProjectLoadOutcome::NotAccepted ? withFileName(readError + QStringLiteral(" ''"), path)
                                                                  : readError);
        prompts.showMessage(Text::MsgProjectReadError);
        return outcome;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ProjectLoadOutcome::ReadError);
    // The whole file is checked before the open project is touched; its cells are taken only
    // afterwards, so the project and the file are never both held in memory.
    const ProjectLoadResult checked = readProject(file, ProjectCells::Skip);
    if (checked.outcome != ProjectLoadOutcome::Loaded)
        return fail(checked.outcome);

    const ProjectHeader& header = checked.header;
    store.resetStore();
    if (!placeCheckedCells(file, header, store)) {
        // The file changed between the check and the reading: nothing of it is kept.
        store.resetStore();
        return fail(ProjectLoadOutcome::ReadError);
    }
    file.close();

    store.setComment(fromWindows1251(checked.image.comment));
    for (const ProjectNote& note : checked.image.notes)
        store.placeNote(note.seriesKey, fromWindows1251(note.text));
    store.setDeviceIdentity(header.deviceModel, header.deviceSerial);
    TStructureForm1WorkControl& work = store.workControl();
    work.hasFile = true;
    work.projectPath = path;
    folders.projectsFolder = folderOfFile(path);

    store.rebuildSeries();
    store.refreshViews();
    work.modified = false;
    log.logMessage(withFileName(textFor(Text::LogFileRead, language), path));
    store.updateCaption();
    return ProjectLoadOutcome::Loaded;
}

} // namespace ultrik2
