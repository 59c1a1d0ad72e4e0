#pragma once
// One read of the instrument's archive, driven by the worker's archive outcomes:
// open the port, ask for the archive information, fetch every used cell piece by piece, end the
// session on the instrument, close the port, check the fetched records and hand the good ones to
// the project. The read window only shows what this class decides: its view, progress and text.
//
// An exchange that fails its three tries is asked again (the port re-opened first when a broken
// link closed it) until it has failed kReadRetryRounds rounds in a row or the instrument has given
// no good answer for kReadRetryWithoutAnswer; a port that cannot be opened again fails at once.
// Every failure or abort asks the worker to close the port before anything is reported; the
// project changes only in the hand-over, after the end exchange, or when the user keeps the cells
// fetched before a failure or an abort.
//
// When the project already holds cells of this instrument, a cell is fetched only as far as its
// series key when the project holds that series: the import would drop it anyway.

#include "core/common/Texts.h"
#include "core/project/MeasurementRecord.h"
#include "core/protocol/DeviceLink.h"
#include "core/protocol/ExchangeSlot.h"
#include "core/protocol/Messages.h"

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

// The budget of a failed exchange: rounds of three tries in a row, and time without a good answer.
inline constexpr int kReadRetryRounds = 5;
inline constexpr std::chrono::milliseconds kReadRetryWithoutAnswer{10000};

// Where a cell of the instrument's archive stands in a read.
enum class ArchiveCell : std::uint8_t {
    Skip = 0, // not to fetch, or dropped by the check of its record
    ToFetch = 1,
    Fetched = 2,     // every byte of its record is in
    AtSeriesKey = 3, // left at its series key: the project holds that series
};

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

class ArchiveReadSession : public QObject {
    Q_OBJECT
public:
    // Switches the worker between the archive mode (true) and discovery (false).
    using SetArchiveMode = std::function<void(bool archive)>;
    // A monotonic time, for the budget of a failed exchange.
    using Clock = std::function<std::chrono::milliseconds()>;

    // The read buffer of 2000 cells is allocated here, once.
    ArchiveReadSession(ExchangeSlot& slot, SetArchiveMode setArchiveMode, ProjectStore& store, MessageLog& log,
                       QObject* parent = nullptr);
    // Another clock than the steady clock (tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Asked with the number of cells to fetch once the archive information is in; a false ends
    // the read as interrupted before any piece is asked for (a project file that cannot take them).
    using FetchCheck = std::function<bool(std::size_t cells)>;
    void setFetchCheck(FetchCheck check) { fetchCheck_ = std::move(check); }
    ~ArchiveReadSession() override;

    // Starts a read of the instrument (model, serial): logs the opening line, switches the worker
    // to the archive mode and asks it to open the port. Nothing is shown yet.
    void startArchiveRead(std::uint8_t model, std::uint16_t serial);

    // The worker's answer: the request code it answers and its outcome.
    void onArchiveAnswered(std::uint8_t code, ultrik2::SessionOutcome outcome);

    // The Abort button: the running or next exchange ends as stopped.
    void abort();
    // The Close button: logs the closing line. Returns false (nothing logged) while the read runs.
    bool closeButton();
    // Cells fetched completely before a failure or an abort, offered to the project; 0 when there
    // is nothing to offer (the read completed, nothing was fetched, or they were kept already).
    int cellsOffered() const noexcept;
    // Hands the offered cells to the project as a completed read would (checks, known series
    // left out); the window then shows the result or the no-room message. False when nothing
    // was offered.
    bool keepFetchedCells();
    // Exchanges sent again in this read: every try after an exchange's first.
    int repeatedExchanges() const noexcept { return repeated_; }
    // Cells not fetched beyond their series key because the project holds their series.
    // Whether the window may close now.
    bool canClose() const noexcept { return canClose_; }

    ArchiveView viewState() const noexcept { return viewState_; }
    ArchiveOutcome outcome() const noexcept { return outcome_; }
    // The label of the message or result view in `language`; empty in the other views.
    QString viewText(Language language) const;
    int progress() const noexcept { return progress_; }
    // True from the start until the worker is back in discovery.
    bool running() const noexcept { return running_; }

    std::uint8_t sessionModel() const noexcept { return sessionModel_; }
    std::uint16_t sessionSerial() const noexcept { return sessionSerial_; }
    std::uint16_t capacity() const noexcept { return capacity_; }
    std::uint16_t archiveCount() const noexcept { return archiveCount_; }
    std::uint16_t usedCount() const noexcept { return usedCount_; }
    std::uint16_t recordSize() const noexcept { return recordSize_; }
    std::uint16_t maxPiece() const noexcept { return maxPiece_; }
    // Cells fetched so far; after the hand-over, the cells added to the project.
    std::uint16_t cellsRead() const noexcept { return cellsRead_; }
    // Where cell `cell` (0-based) stands; Skip beyond the archive.
    ArchiveCell cellState(std::size_t cell) const noexcept;
    // The record bytes of a cell (0-based) as fetched; meaningful once it is Fetched.
    MutableRecordBytes record(std::size_t cell) const noexcept;

signals:
    // The window is to show `view` (the first one of a read opens it).
    void viewChanged(ultrik2::ArchiveView view);
    void progressChanged(int percent);
    // The count of repeated exchanges went up.
    void repeatsChanged(int repeats);
    // The worker is back in discovery: the port is closed or was never opened.
    void finished();

private:
    // What a piece answer leads to.
    enum class PieceStep : std::uint8_t { Refused, NextPiece, LastPiece };
    // Whether the checked records went into the project.
    enum class ImportStep : std::uint8_t { Imported, NoRoom };

    void request(std::uint8_t code);
    void countTries();
    bool retryFailedExchange(std::uint8_t code);
    bool knownSeries(std::size_t cell) const;
    void requestBytes(Bytes frame, std::uint8_t code);
    void fail(ArchiveOutcome outcome);
    bool acceptInformation();
    bool requestNextCell();
    void prepareCurrentPiece();
    PieceStep acceptPiece();
    ImportStep checkAndImport();
    void updateGauge();
    void showArchiveView(ArchiveView view);
    void logLine(Text text);

    ExchangeSlot& slot_;
    SetArchiveMode setArchiveMode_;
    ProjectStore& store_;
    MessageLog& log_;

    ArchiveView viewState_ = ArchiveView::Nothing;
    bool canClose_ = false;
    bool running_ = false;
    ArchiveOutcome outcome_ = ArchiveOutcome::Running;
    int progress_ = 0;
    std::uint8_t sessionModel_ = 0;
    std::uint16_t sessionSerial_ = 0;
    std::uint16_t capacity_ = 0;
    std::uint16_t archiveCount_ = 0;
    std::uint16_t usedCount_ = 0;
    std::uint16_t recordSize_ = 0;
    std::uint16_t maxPiece_ = 0;
    std::uint16_t cellsRead_ = 0;
    std::uint16_t currentCell_ = 0;
    std::uint16_t remaining_ = 0;
    std::uint16_t pieceOffset_ = 0;
    std::uint16_t pieceSize_ = 0;
    std::size_t scanFrom_ = 0;   // cells below it are never to fetch again in this read
    std::uint8_t retryCode_ = 0; // the exchange asked again once the port is open
    bool reasking_ = false;      // the exchange in progress is such a repeat
    int failedRounds_ = 0;
    std::function<std::chrono::milliseconds()> clock_;
    FetchCheck fetchCheck_;
    std::chrono::milliseconds lastGoodAnswer_{0};
    int repeated_ = 0;
    int known_ = 0;
    bool offerOpen_ = false;
    std::vector<std::uint32_t> projectKeys_; // sorted; empty unless the project is this instrument's
    // The read buffer: a state per cell and room for every record. A record is used only once
    // all its bytes were fetched, so the room is left uninitialised and grows into memory as
    // cells arrive.
    std::array<ArchiveCell, kArchiveCapacity> cellStates_{};
    std::unique_ptr<std::uint8_t[]> records_;
};

} // namespace ultrik2
