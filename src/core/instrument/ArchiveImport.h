#pragma once
// One read of the instrument's archive as the read window sees it: the session hands the worker
// an archive read job and decides from its progress and its result what the window shows, what
// is logged, and what goes into the project. The exchanges themselves run on the worker (see
// ArchiveReadJob); the checks of the fetched records and the import run here, on the UI thread.
//
// The project changes only in the hand-over, after the end exchange, or when the user keeps the
// cells fetched before a failure or an abort.

#include "core/common/Texts.h"
#include "core/project/MeasurementRecord.h"

#include "core/instrument/ArchiveReadJob.h"
#include "core/instrument/InstrumentAccess.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ultrik2 {

class MessageLog;
class ProjectStore;

// What the read window shows.
enum class ArchiveView : std::uint8_t { Nothing = 0, Message = 1, Progress = 2, Result = 3 };

// How a read ended.
enum class ArchiveOutcome : std::uint8_t {
    Running,
    Done,        // the result view: cellsRead cells were added
    Failed,      // "Ошибка чтения данных из прибора"
    Interrupted, // "Прервано чтение данных из прибора"
    NoRoom,      // "Нет места для сохранения считанных ячеек"; nothing was added
};

// "Считано: 21 ячейка", "Считано: 22 ячейки", "Считано: 25 ячеек" (by the last digit only);
// "Read: 21 cells".
QString archiveResultText(int cellsRead, Language language);
// The message view's text for a failed, interrupted or refused read; empty otherwise.
QString archiveMessageText(ArchiveOutcome outcome, Language language);
// "Добавить считанные ячейки (N) в проект?" / "Add the N cells read to the project?"
QString archiveKeepCellsText(int cells, Language language);
// "Повторено обменов: N" / "Repeated exchanges: N"
QString archiveRepeatsText(int repeats, Language language);
// "N series are incomplete; read the device again to complete them"; empty for 0.
QString archiveIncompleteText(int series, Language language);

class ArchiveImport : public QObject {
    Q_OBJECT
public:
    using Clock = ArchiveReadJob::Clock;
    using FetchCheck = ArchiveReadJob::FetchCheck;

    // The read job goes to `instruments`; discovery waits while it runs.
    ArchiveImport(InstrumentAccess& instruments, ProjectStore& store, MessageLog& log, QObject* parent = nullptr);
    // Another clock than the steady clock for the budget of a failed exchange (tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Asked on the worker thread with the number of cells to fetch once the archive information
    // is in; a false ends the read as interrupted before any piece is asked for (a project file
    // that cannot take them).
    void setFetchCheck(FetchCheck check) { fetchCheck_ = std::move(check); }
    ~ArchiveImport() override;

    // Starts a read of `instrument`: logs the opening line and hands the worker the read job.
    // Nothing is shown yet.
    void startArchiveRead(InstrumentId instrument);

    // The Abort button: the running or next exchange ends as stopped.
    void abort();
    // The job of the last read started (nullptr before the first); it lives until the next start.
    DeviceJob* runningJob() const noexcept { return job_.get(); }
    // The Close button: logs the closing line. Returns false (nothing logged) while the read runs.
    bool closeButton();
    // Cells fetched completely before a failure or an abort, offered to the project; 0 when there
    // is nothing to offer (the read completed, nothing was fetched, or they were kept already).
    int cellsOffered() const noexcept;
    // Hands the offered cells to the project as a completed read would (checks, known series
    // left out); the window then shows the result or the no-room message. False when nothing
    // was offered.
    bool keepFetchedCells();
    // Series of the project left incomplete once the offered cells were kept; 0 before or
    // without a keep.
    int incompleteAfterKeep() const noexcept { return incompleteAfterKeep_; }
    // Exchanges sent again in this read: every try after an exchange's first.
    int repeatedExchanges() const noexcept { return repeated_; }
    // Whether the window may close now.
    bool canClose() const noexcept { return canClose_; }

    ArchiveView viewState() const noexcept { return viewState_; }
    ArchiveOutcome outcome() const noexcept { return outcome_; }
    // The label of the message or result view in `language`; empty in the other views.
    QString viewText(Language language) const;
    int progress() const noexcept { return progress_; }
    // True from the start until the job has ended (the port is closed or was never opened).
    bool running() const noexcept { return running_; }

    InstrumentId sessionInstrument() const noexcept { return sessionInstrument_; }
    // The archive information of the last read that has ended.
    const ArchiveReadResult& information() const noexcept { return *result_; }
    // Cells fetched so far; after the hand-over, the cells added to the project.
    std::uint16_t cellsRead() const noexcept { return cellsRead_; }
    // Where cell `cell` (0-based) stands once the read has ended; Skip beyond the archive.
    ArchiveCell cellState(std::size_t cell) const noexcept;

signals:
    // The window is to show `view` (the first one of a read opens it).
    void viewChanged(ultrik2::ArchiveView view);
    void progressChanged(int percent);
    // The count of repeated exchanges went up.
    void repeatsChanged(int repeats);
    // The job has ended: the port is closed or was never opened.
    void finished();

private:
    // Whether the checked records went into the project.
    enum class ImportStep : std::uint8_t { Imported, NoRoom };

    void onInformationRead(int cells);
    void onProgress(int percent);
    void onRepeats(int repeats);
    void onJobFinished(const std::shared_ptr<ArchiveReadResult>& result);
    ImportStep checkAndImport();
    void showArchiveView(ArchiveView view);
    void logLine(Text text);

    InstrumentAccess& instruments_;
    ProjectStore& store_;
    MessageLog& log_;
    Clock clock_;
    FetchCheck fetchCheck_;
    std::shared_ptr<ArchiveReadJob> job_;

    ArchiveView viewState_ = ArchiveView::Nothing;
    bool canClose_ = false;
    bool running_ = false;
    ArchiveOutcome outcome_ = ArchiveOutcome::Running;
    int progress_ = 0;
    InstrumentId sessionInstrument_;
    std::uint16_t cellsRead_ = 0;
    int repeated_ = 0;
    bool offerOpen_ = false;
    int incompleteAfterKeep_ = 0;
    // The job's result: the information, the cell states and the records fetched whole, which
    // move into the project on import.
    std::shared_ptr<ArchiveReadResult> result_;
};

} // namespace ultrik2
