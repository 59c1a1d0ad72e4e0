/*
 * Holds the calibration being edited and routes every edit through change(). change() compares the
 * new document with the current one, pushes the old one onto a bounded undo stack, refits the
 * pairs and emits changed. The file commands replace the document whole, clear the undo stack and
 * record the saved copy, so modified() is a comparison of the document with saved_. Before new or
 * open, mayDiscard offers to save, and a wanted save that does not happen stops the command.
 */
#include "core/app/CalibrationSession.h"

#include "core/common/SafeFile.h"

#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationCsv.h"
#include "core/calibration/CalibrationFile.h"

#include <QFileInfo>

#include <algorithm>

namespace ultrik2 {

namespace {

// A table of pairs is read whole; no lab's table comes near it.
constexpr qint64 kCsvLimit = 64 * 1024 * 1024;

QString named(Text text, const QString& path, Language l)
{
    return textFor(text, l) + QFileInfo(path).fileName() + QStringLiteral("''");
}

QString withCalibrationExtension(QString path)
{
    // The check ignores case, so a name that already ends in the extension in capitals is not
    // extended twice.
    if (!path.endsWith(QLatin1String(kCalibrationExtension), Qt::CaseInsensitive))
        path += QLatin1String(kCalibrationExtension);
    return path;
}

} // namespace

CalibrationSession::CalibrationSession(Prompts& prompts, QObject* parent)
    : QObject(parent)
    , prompts_(prompts)
    , outcome_(calibrate(document_))
{
}

void CalibrationSession::change(CalibrationDocument next)
{
    // An equal document adds no undo step and emits nothing, so setting a value to what it already
    // is leaves the history alone.
    if (next == document_)
        return;
    undo_.push_back(std::move(document_));
    // The stack holds at most kUndoDepth documents: the 101st change drops the oldest.
    if (undo_.size() > kUndoDepth)
        undo_.erase(undo_.begin());
    document_ = std::move(next);
    outcome_ = calibrate(document_);
    emit changed();
}

void CalibrationSession::addPairs(const std::vector<CalibrationPair>& pairs)
{
    CalibrationDocument next = document_;
    next.pairs.insert(next.pairs.end(), pairs.begin(), pairs.end());
    change(std::move(next));
}

void CalibrationSession::editPair(int pair, const std::function<void(CalibrationPair&)>& edit)
{
    if (pair < 0 || std::size_t(pair) >= document_.pairs.size())
        return;
    // The edit works on a copy, so change() can compare it with the current document.
    CalibrationDocument next = document_;
    edit(next.pairs[std::size_t(pair)]);
    change(std::move(next));
}

void CalibrationSession::setLabel(int pair, const QString& label)
{
    editPair(pair, [&](CalibrationPair& p) { p.label = label; });
}

void CalibrationSession::setSpeed(int pair, double speed)
{
    editPair(pair, [&](CalibrationPair& p) { p.speed = speed; });
}

void CalibrationSession::setStrength(int pair, double strength)
{
    editPair(pair, [&](CalibrationPair& p) { p.strength = strength; });
}

void CalibrationSession::setMethod(int pair, DestructiveMethod method)
{
    editPair(pair, [&](CalibrationPair& p) { p.method = method; });
}

void CalibrationSession::setPutBack(int pair, bool putBack)
{
    editPair(pair, [&](CalibrationPair& p) { p.putBack = putBack; });
}

void CalibrationSession::deletePairs(std::vector<int> pairs)
{
    // Deleting from the highest index down keeps the lower indices valid, and duplicates are
    // dropped first: {1, 3, 3} becomes {3, 1}, which removes the original pairs 3 and 1. All the
    // deletions form one undo step, and indices out of range are skipped.
    std::sort(pairs.begin(), pairs.end(), std::greater<>());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    CalibrationDocument next = document_;
    for (int i : pairs)
        if (i >= 0 && std::size_t(i) < next.pairs.size())
            next.pairs.erase(next.pairs.begin() + i);
    change(std::move(next));
}

void CalibrationSession::setDegree(int degree)
{
    CalibrationDocument next = document_;
    next.degree = std::clamp(degree, kCalibrationMinDegree, kCalibrationMaxDegree);
    change(std::move(next));
}

bool CalibrationSession::undo()
{
    if (undo_.empty())
        return false;
    // saved_ is untouched, so undoing back to the saved state clears modified(). There is no redo.
    document_ = std::move(undo_.back());
    undo_.pop_back();
    outcome_ = calibrate(document_);
    emit changed();
    return true;
}

QString CalibrationSession::importCsv(const QString& folder, Language l)
{
    const QString path = prompts_.chooseFileToOpen(Text::CalibImportCsv, folder, Text::CalibCsvFilter);
    if (path.isEmpty())
        return {};
    // Both failures below leave the document as it is and share a prefix naming the file.
    const FileContent content = readRegularFile(path, kCsvLimit);
    const QString prefix = textFor(Text::CalibCsvReadError, l) + QStringLiteral(" ''") + QFileInfo(path).fileName()
                           + QStringLiteral("'': ");
    if (!content.ok())
        return prefix + textFor(fileCauseText(content.cause), l);
    auto parsed = parseCalibrationCsv(content.bytes);
    if (const auto* error = std::get_if<CsvError>(&parsed))
        return prefix + csvErrorText(*error, l);
    const CsvPairs& csv = std::get<CsvPairs>(parsed);
    // The pairs are appended as one undo step. The count shown is the number of pairs parsed, zero
    // included.
    addPairs(csv.pairs);
    return textFor(Text::CalibCsvImported, l) + QString::number(csv.pairs.size());
}

QString CalibrationSession::newCalibration(Language l)
{
    QString status;
    // When the user wanted a save that did not happen, the reset is skipped and the save's status
    // is returned.
    if (!mayDiscard(QFileInfo(path_).absolutePath(), l, &status))
        return status;
    // saved_ is reset together with the document, so a new calibration is unmodified, and the undo
    // stack is cleared so edits cannot be undone into the previous file.
    document_ = saved_ = CalibrationDocument{};
    path_.clear();
    undo_.clear();
    outcome_ = calibrate(document_);
    emit changed();
    return status;
}

QString CalibrationSession::open(const QString& folder, Language l)
{
    QString status;
    if (!mayDiscard(folder, l, &status))
        return status;
    const QString path = prompts_.chooseFileToOpen(Text::DialogOpen, folder, Text::CalibFileFilter);
    if (path.isEmpty())
        return status;
    CalibrationLoadResult loaded = loadCalibrationFile(path);
    // A failed load leaves the current document, file and undo stack unchanged.
    if (!loaded.ok())
        return calibrationLoadFailureText(QFileInfo(path).fileName(), loaded, l);
    document_ = saved_ = std::move(*loaded.document);
    path_ = path;
    undo_.clear();
    outcome_ = calibrate(document_);
    emit changed();
    return named(Text::CalibFileOpened, path, l);
}

QString CalibrationSession::saveTo(const QString& path, Language l)
{
    const SaveOutcome outcome = saveCalibrationFile(path, document_);
    // On failure saved_ and path_ keep their values, so the document stays modified.
    if (outcome.failed())
        return textFor(Text::CalibFileWriteError, l) + QStringLiteral(" ''") + QFileInfo(path).fileName()
               + QStringLiteral("'': ") + textFor(fileCauseText(outcome.cause), l);
    saved_ = document_;
    path_ = path;
    emit changed();
    return named(Text::CalibFileSaved, path, l);
}

QString CalibrationSession::save(const QString& folder, Language l)
{
    if (path_.isEmpty())
        return saveAs(folder, l);
    return saveTo(path_, l);
}

QString CalibrationSession::saveAs(const QString& folder, Language l)
{
    const QString suggested = path_.isEmpty() ? textFor(Text::CalibUntitled, l) + QLatin1String(kCalibrationExtension)
                                              : QFileInfo(path_).fileName();
    const QString path = prompts_.chooseFileToSave(Text::DialogSaveAs,
                                                   path_.isEmpty() ? folder : QFileInfo(path_).absolutePath(),
                                                   suggested, Text::CalibFileFilter);
    if (path.isEmpty())
        return {};
    // The extension is appended when the chosen name lacks it, so path_ always ends with it.
    return saveTo(withCalibrationExtension(path), l);
}

std::optional<CalibrationSession::FileSeries> CalibrationSession::seriesOfOtherProject(const QString& folder,
                                                                                       Language l, QString* status)
{
    const QString path = prompts_.chooseFileToOpen(Text::CalibAddFileSeries, folder, Text::ProjectFileFilter);
    if (path.isEmpty())
        return std::nullopt;
    const QString fileName = QFileInfo(path).fileName();
    ProjectFileSeries read = seriesOfProjectFile(path);
    if (read.outcome != ProjectLoadOutcome::Loaded) {
        const Text cause = projectFaultCause(read.fault);
        prompts_.showFileMessage(Text::MsgProjectReadError, fileName, cause);
        if (status)
            *status = fileFailureText(Text::MsgProjectReadError, fileName, cause, l);
        return std::nullopt;
    }
    FileSeries out{fileName, {}};
    // Only series that offersCalibrationSpeed accepts are kept. They are moved out of the read
    // result, which is discarded.
    for (SeriesRecord& s : read.series)
        if (offersCalibrationSpeed(s))
            out.series.push_back(std::move(s));
    return out;
}

bool CalibrationSession::mayDiscard(const QString& folder, Language l, QString* status)
{
    // No question is asked when nothing is modified, when the document has no pairs (a changed
    // degree alone is dropped) or when the user declines.
    if (!modified() || document_.pairs.empty() || !prompts_.askYesNo(Text::CalibQuestionSave))
        return true;
    const QString said = save(folder, l);
    if (status)
        *status = said;
    // Success is judged by the modified state afterwards, so a cancelled save dialog or a failed
    // write returns false.
    return !modified();
}

} // namespace ultrik2
