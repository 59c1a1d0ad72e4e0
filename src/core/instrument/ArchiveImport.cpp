/*
 * Drives one archive read from an instrument and turns its outcome into view state and texts.
 * startArchiveRead resets state, builds an ArchiveReadJob, connects its signals and submits it.
 * The job's reports then arrive in the on... slots. A read that ended normally is checked and
 * handed to the ProjectStore at once. A failed or interrupted read that fetched cells offers them
 * instead, and keepFetchedCells imports them when the user agrees. The free functions build the
 * texts the read window shows.
 */
#include "core/instrument/ArchiveImport.h"

#include "core/project/ProjectStore.h"

#include "core/app/MessageLog.h"

#include <algorithm>
#include <vector>

namespace ultrik2 {

QString archiveResultText(int cellsRead, Language language)
{
    // The suffix follows the last decimal digit of the absolute count: 23 ends in 3 and reads Few,
    // 11 ends in 1 and reads One, and 15 reads Many.
    const int last = (cellsRead < 0 ? -cellsRead : cellsRead) % 10;
    const Text suffix = last == 1 ? Text::ReadSuffixOne
                                  : (last >= 2 && last <= 4 ? Text::ReadSuffixFew : Text::ReadSuffixMany);
    return textFor(Text::ReadResultPrefix, language) + QString::number(cellsRead) + textFor(suffix, language);
}

QString archiveMessageText(ArchiveOutcome outcome, Language language)
{
    switch (outcome) {
    case ArchiveOutcome::Failed: return textFor(Text::ReadErrorMessage, language);
    case ArchiveOutcome::Interrupted: return textFor(Text::ReadInterruptedMessage, language);
    case ArchiveOutcome::NoRoom: return textFor(Text::ReadNoRoomMessage, language);
    case ArchiveOutcome::Running:
    case ArchiveOutcome::Done: break;
    }
    // Running and Done have no message, so they read empty.
    return {};
}

QString archiveKeepCellsText(int cells, Language language)
{
    return textFor(Text::ReadKeepCellsQuestion, language).arg(cells);
}

QString archiveRepeatsText(int repeats, Language language)
{
    return textFor(Text::ReadRepeatedExchanges, language).arg(repeats);
}

QString archiveIncompleteText(int series, Language language)
{
    // Zero or a negative count gives an empty string, so no line is shown.
    return series > 0 ? textFor(Text::ReadIncompleteSeries, language).arg(series) : QString();
}

ArchiveImport::ArchiveImport(InstrumentAccess& instruments, ProjectStore& store, MessageLog& log, QObject* parent)
    : QObject(parent)
    , instruments_(instruments)
    , store_(store)
    , log_(log)
    , result_(std::make_shared<ArchiveReadResult>())
{
}

ArchiveImport::~ArchiveImport()
{
    // A job still queued or running reports to nobody.
    if (job_) {
        job_->disconnect(this);
        // The stop is only requested: the destructor does not wait for the job to end.
        job_->requestStop();
    }
}

ArchiveCell ArchiveImport::cellState(std::size_t cell) const noexcept
{
    // A cell past the end of the states, including every cell before the first read, reads as
    // Skip.
    return cell < result_->cellStates.size() ? result_->cellStates[cell] : ArchiveCell::Skip;
}

void ArchiveImport::logLine(Text text)
{
    log_.logDeviceMessage(text, sessionInstrument_);
}

void ArchiveImport::startArchiveRead(InstrumentId instrument)
{
    // Every field of an earlier read is cleared, so its view, offer or counts do not carry over
    // into this one.
    viewState_ = ArchiveView::Nothing;
    canClose_ = false;
    running_ = true;
    outcome_ = ArchiveOutcome::Running;
    progress_ = 0;
    cellsRead_ = 0;
    repeated_ = 0;
    offerOpen_ = false;
    incompleteAfterKeep_ = 0;
    result_ = std::make_shared<ArchiveReadResult>();
    sessionInstrument_ = instrument;
    // Cells the project holds would be dropped by the import: they are not fetched whole.
    KnownSeries known;
    // known stays empty when the project holds no cells of this instrument.
    if (store_.holdsCellsOf(instrument))
        known = store_.knownSeries();
    logLine(Text::LogArchiveOpened);
    // Late reports from an earlier job must not reach the state of the new read.
    if (job_)
        job_->disconnect(this);
    job_ = std::make_shared<ArchiveReadJob>(std::move(known), clock_, fetchCheck_);
    // Queued when the job runs on the worker: each report reaches this thread in order.
    connect(job_.get(), &ArchiveReadJob::informationRead, this, &ArchiveImport::onInformationRead);
    connect(job_.get(), &ArchiveReadJob::progressChanged, this, &ArchiveImport::onProgress);
    connect(job_.get(), &ArchiveReadJob::repeatsChanged, this, &ArchiveImport::onRepeats);
    connect(job_.get(), &ArchiveReadJob::finished, this, &ArchiveImport::onJobFinished);
    // The job is submitted only after the connections, so every report it emits has a receiver.
    instruments_.submit(job_, sessionInstrument_);
}

void ArchiveImport::abort()
{
    // This only asks the job to stop; the outcome still arrives through onJobFinished.
    if (job_)
        job_->requestStop();
}

bool ArchiveImport::closeButton()
{
    // While the read runs, closing is refused and nothing is logged.
    if (!canClose_)
        return false;
    logLine(Text::LogArchiveClosed);
    return true;
}

QString ArchiveImport::viewText(Language language) const
{
    if (viewState_ == ArchiveView::Result)
        return archiveResultText(cellsRead_, language);
    if (viewState_ == ArchiveView::Message)
        return archiveMessageText(outcome_, language);
    return {};
}

int ArchiveImport::cellsOffered() const noexcept
{
    return offerOpen_ ? cellsRead_ : 0;
}

bool ArchiveImport::keepFetchedCells()
{
    // After the offer is taken, further calls do nothing and return false.
    if (!offerOpen_)
        return false;
    offerOpen_ = false;
    // This imports the cells that onJobFinished kept in result_.
    const bool imported = checkAndImport() == ImportStep::Imported;
    outcome_ = imported ? ArchiveOutcome::Done : ArchiveOutcome::NoRoom;
    // A series cut by the failure is in the project in part: the user is told to read again.
    incompleteAfterKeep_ = imported ? store_.incompleteSeriesCount() : 0;
    // The message view is on show already: the label changes without a new view.
    if (imported)
        showArchiveView(ArchiveView::Result);
    else
        emit viewChanged(viewState_);
    return true;
}

void ArchiveImport::onInformationRead(int cells)
{
    // Information reporting zero cells leaves the view as it is.
    if (cells > 0)
        showArchiveView(ArchiveView::Progress);
}

void ArchiveImport::onProgress(int percent)
{
    // A repeated percentage is not emitted again.
    if (percent == progress_)
        return;
    progress_ = percent;
    emit progressChanged(progress_);
}

void ArchiveImport::onRepeats(int repeats)
{
    repeated_ = repeats;
    emit repeatsChanged(repeated_);
}

void ArchiveImport::onJobFinished(const std::shared_ptr<ArchiveReadResult>& result)
{
    result_ = result;
    running_ = false;
    canClose_ = true;
    // At this point the count is of cells fetched; a successful import later replaces it with the
    // count actually copied.
    cellsRead_ = std::uint16_t(result_->cells.size());
    switch (result_->end) {
    case ArchiveJobEnd::NotOpened:
        logLine(Text::LogArchiveReadError);
        logLine(Text::LogArchiveClosed);
        outcome_ = ArchiveOutcome::Failed;
        // No offer is opened here, whatever cells the result holds.
        emit finished();
        showArchiveView(ArchiveView::Message);
        return;
    case ArchiveJobEnd::Failed:
    case ArchiveJobEnd::Interrupted: {
        const bool interrupted = result_->end == ArchiveJobEnd::Interrupted;
        logLine(interrupted ? Text::LogArchiveInterrupted : Text::LogArchiveReadError);
        outcome_ = interrupted ? ArchiveOutcome::Interrupted : ArchiveOutcome::Failed;
        // The cells fetched so far are not thrown away silently: the window offers them.
        offerOpen_ = cellsRead_ != 0;
        showArchiveView(ArchiveView::Message);
        emit finished();
        return;
    }
    case ArchiveJobEnd::Done: {
        // A completed read is imported without asking the user.
        const bool imported = checkAndImport() == ImportStep::Imported;
        outcome_ = imported ? ArchiveOutcome::Done : ArchiveOutcome::NoRoom;
        showArchiveView(imported ? ArchiveView::Result : ArchiveView::Message);
        emit finished();
        return;
    }
    }
}

ArchiveImport::ImportStep ArchiveImport::checkAndImport()
{
    std::vector<std::unique_ptr<MeasurementCell>>& cells = result_->cells;
    // The records fetched whole are in cell order, as their states are.
    std::size_t next = 0;
    // States and cells are walked together: the k-th Fetched state owns cells[k]. For example,
    // states Fetched, Skip, Fetched map to cells[0] and cells[1]. An invalid record turns its
    // state to Skip and nulls its cell.
    for (ArchiveCell& state : result_->cellStates) {
        if (state != ArchiveCell::Fetched)
            continue;
        std::unique_ptr<MeasurementCell>& fetched = cells[next++];
        const RecordView view(fetched->record);
        if (!headerValid(view) || !signalValid(view)) {
            state = ArchiveCell::Skip;
            fetched.reset();
        }
    }
    // The nulled cells are removed, and the remaining ones keep their order.
    std::erase(cells, nullptr);
    const ImportResult imported = store_.adoptCells(cells, sessionInstrument_);
    // Once tried, the records are the project's or gone: no second copy stays here.
    cells.clear();
    cells.shrink_to_fit();
    // On a refusal cellsRead_ keeps the fetched count, and the caller shows the message view.
    if (imported.refused)
        return ImportStep::NoRoom;
    // The copied count can be lower than the number of cells handed over.
    cellsRead_ = std::uint16_t(imported.copied);
    return ImportStep::Imported;
}

void ArchiveImport::showArchiveView(ArchiveView view)
{
    // Asking for the current view again emits nothing and leaves progress untouched.
    if (view == viewState_)
        return;
    viewState_ = view;
    // Entering the progress view starts the bar from 0.
    if (view == ArchiveView::Progress && progress_ != 0) {
        progress_ = 0;
        emit progressChanged(0);
    }
    emit viewChanged(view);
}

} // namespace ultrik2
