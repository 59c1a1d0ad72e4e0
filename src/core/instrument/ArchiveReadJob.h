#pragma once
// The archive read as one job on the worker: open the port, ask for the archive information,
// fetch every used cell piece by piece, end the session on the instrument, close the port, and
// hand the fetched records over once, by move, with the way the read ended.
//
// An exchange that fails its three tries is asked again (the port re-opened first when a broken
// link closed it) until it has failed kReadRetryRounds rounds in a row or the instrument has given
// no good answer for kReadRetryWithoutAnswer; a port that cannot be opened again fails at once.
// An intact piece answer that carries another piece than the one asked (a late answer overtaken
// by its re-ask) answers nothing: it is one failed try of that budget, and the piece is asked
// again. Only an answer by which the instrument refuses the piece ends the read at once.
// The port is closed before the end of the read is reported.
//
// When the project holds cells of this instrument (known series given), the first piece of a cell
// asks only up to its series key and place; a cell the project holds already (its series whole,
// or its position of a series held in part) is left there, the import would drop it anyway, and
// any other cell is fetched on from there.

#include "core/project/KnownSeries.h"
#include "core/project/MeasurementRecord.h"
#include "core/protocol/DeviceJob.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ultrik2 {

// The budget of a failed exchange: rounds of three tries in a row, and time without a good answer.
inline constexpr int kReadRetryRounds = 5;
inline constexpr std::chrono::milliseconds kReadRetryWithoutAnswer{10000};

// The series key and the byte of position and size that follows it are in once the record's first
// bytes up to here are.
inline constexpr std::uint16_t kSeriesPlaceEnd = std::uint16_t(record_offset::seriesPlace + 1);
static_assert(record_offset::seriesPlace == record_offset::seriesKey + sizeof(std::uint32_t));

// Where a cell of the instrument's archive stands in a read.
enum class ArchiveCell : std::uint8_t {
    Skip = 0, // not to fetch, or dropped by the check of its record
    ToFetch = 1,
    Fetched = 2,       // every byte of its record is in
    AtSeriesPlace = 3, // left at its series place: the project holds that measurement
};

// How the job ended.
enum class ArchiveJobEnd : std::uint8_t {
    Done,        // the end exchange was answered
    NotOpened,   // the port did not open: nothing was asked
    Failed,      // an exchange ran out of its budget, an answer was refused, or the port is gone
    Interrupted, // stopped, or the fetch check refused the cells to fetch
};

// What the job hands over once, at its end.
struct ArchiveReadResult {
    ArchiveJobEnd end = ArchiveJobEnd::Failed;
    std::uint16_t capacity = 0;
    std::uint16_t archiveCount = 0;
    std::uint16_t usedCount = 0;
    std::uint16_t recordSize = 0;
    std::uint16_t maxPiece = 0;
    std::array<ArchiveCell, kArchiveCapacity> cellStates{};
    // Every record fetched whole, in the order of the cells (those marked Fetched).
    std::vector<std::unique_ptr<MeasurementCell>> cells;
    int repeatedExchanges = 0;
    int leftAtSeriesPlace = 0;
};

class ArchiveReadJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    // A monotonic time, for the budget of a failed exchange.
    using Clock = std::function<std::chrono::milliseconds()>;
    // Asked on the worker thread with the number of cells to fetch once the information is in;
    // false ends the read as interrupted before any piece is asked for.
    using FetchCheck = std::function<bool(std::size_t cells)>;

    // `known`: what the project holds when it holds cells of this instrument, else empty.
    explicit ArchiveReadJob(KnownSeries known, Clock clock = {}, FetchCheck fetchCheck = {});

    void run(JobLink& link) override;

signals:
    // The information is in and checked; `cells` are to be fetched.
    void informationRead(int cells);
    // The share of the used cells' bytes that is in, 0..100; only when it changes.
    void progressChanged(int percent);
    // The count of repeated exchanges went up.
    void repeatsChanged(int repeats);
    // The port is closed; the result moves to the receiver.
    void finished(std::shared_ptr<ultrik2::ArchiveReadResult> result);

protected:
    // As a port that did not open: nothing was asked.
    void reportRefusal() override
    {
        auto result = std::make_shared<ArchiveReadResult>();
        result->end = ArchiveJobEnd::NotOpened;
        emit finished(std::move(result));
    }

private:
    // What a piece answer leads to.
    enum class PieceStep : std::uint8_t { Refused, NextPiece, LastPiece };
    // How a piece answer stands to the piece asked.
    enum class PieceAnswer : std::uint8_t { Fits, Misplaced, Refused };
    // How an exchange asked within its budget ended.
    enum class Asked : std::uint8_t { Answered, Failed, Stopped };

    // One exchange with its budget: asked again until a good answer is in or the budget is spent.
    // A piece exchange also asks again after an answer for another piece.
    Asked exchangeWithinBudget(JobLink& link, Bytes request, bool pieceExchange = false);
    void countTries(int tries, bool reasking);
    ArchiveJobEnd read(JobLink& link);
    bool acceptInformation(Bytes answer);
    bool requestNextCell();
    Bytes pieceRequest();
    PieceAnswer classifyPiece(Bytes answer) const;
    PieceStep acceptPiece(Bytes answer);
    void updateGauge();

    KnownSeries known_;
    Clock clock_;
    FetchCheck fetchCheck_;
    std::shared_ptr<ArchiveReadResult> result_;
    std::chrono::milliseconds lastGoodAnswer_{0};
    std::vector<std::uint8_t> request_;        // the frame sent, stamped by the link
    std::vector<std::uint8_t> pieceFrame_;     // the next piece's request as built
    std::unique_ptr<MeasurementCell> current_; // the record being fetched
    std::uint16_t currentCell_ = 0;
    std::uint16_t pieceOffset_ = 0;
    std::uint16_t pieceSize_ = 0;
    std::size_t scanFrom_ = 0; // cells below it are never to fetch again in this read
    int progress_ = 0;
};

} // namespace ultrik2
