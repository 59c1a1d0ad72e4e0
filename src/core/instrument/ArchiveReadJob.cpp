#include "core/instrument/ArchiveReadJob.h"

#include <algorithm>

namespace ultrik2 {

namespace {

std::chrono::milliseconds steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

ArchiveReadJob::ArchiveReadJob(KnownSeries known, Clock clock, FetchCheck fetchCheck)
    : known_(std::move(known))
    , clock_(clock ? std::move(clock) : Clock(steadyNow))
    , fetchCheck_(std::move(fetchCheck))
{
}

void ArchiveReadJob::run(JobLink& link)
{
    result_ = std::make_shared<ArchiveReadResult>();
    const ArchiveJobEnd end = read(link);
    // Whatever happened after the opening, the port is closed before anyone hears of it.
    if (end != ArchiveJobEnd::NotOpened)
        link.closePort();
    current_.reset();
    result_->end = end;
    emit finished(std::move(result_));
}

ArchiveJobEnd ArchiveReadJob::read(JobLink& link)
{
    if (!link.openPort())
        return ArchiveJobEnd::NotOpened;
    lastGoodAnswer_ = clock_();
    const auto failure = [](Asked asked) {
        return asked == Asked::Stopped ? ArchiveJobEnd::Interrupted : ArchiveJobEnd::Failed;
    };

    if (const Asked a = exchangeWithinBudget(link, frame::makeArchiveInformationRequest()); a != Asked::Answered)
        return failure(a);
    if (!acceptInformation(link.response()))
        return ArchiveJobEnd::Failed;
    const auto toFetch =
        std::size_t(std::count(result_->cellStates.begin(), result_->cellStates.end(), ArchiveCell::ToFetch));
    if (fetchCheck_ && !fetchCheck_(toFetch))
        return ArchiveJobEnd::Interrupted;
    emit informationRead(int(toFetch));
    // An empty archive needs no session end.
    if (!requestNextCell())
        return ArchiveJobEnd::Done;

    for (;;) {
        if (const Asked a = exchangeWithinBudget(link, pieceRequest(), true); a != Asked::Answered)
            return failure(a);
        const PieceStep step = acceptPiece(link.response());
        if (step == PieceStep::Refused)
            return ArchiveJobEnd::Failed;
        if (step == PieceStep::LastPiece)
            break;
    }
    if (const Asked a = exchangeWithinBudget(link, frame::makeArchiveEndRequest()); a != Asked::Answered)
        return failure(a);
    return ArchiveJobEnd::Done;
}

ArchiveReadJob::Asked ArchiveReadJob::exchangeWithinBudget(JobLink& link, Bytes request, bool pieceExchange)
{
    // The budget counts failed tries: a failed exchange spends its three, a misplaced answer one.
    constexpr int budget = kReadRetryRounds * kExchangeTries;
    int failedTries = 0;
    bool reasking = false;
    for (;;) {
        request_.assign(request.begin(), request.end());
        const SessionOutcome outcome = link.exchange(request_, request_.size());
        if (outcome == SessionOutcome::Stopped)
            return Asked::Stopped;
        countTries(link.lastTries(), reasking);
        const bool misplaced = outcome == SessionOutcome::Success && pieceExchange
                               && classifyPiece(link.response()) == PieceAnswer::Misplaced;
        if (outcome == SessionOutcome::Success && !misplaced) {
            lastGoodAnswer_ = clock_();
            return Asked::Answered;
        }
        failedTries += misplaced ? 1 : kExchangeTries;
        if (link.shuttingDown() || failedTries > budget || clock_() - lastGoodAnswer_ >= kReadRetryWithoutAnswer)
            return Asked::Failed;
        // The port is opened first in case a broken link closed it; a port gone fails at once.
        const bool opened = misplaced || link.openPort();
        if (stopRequested())
            return Asked::Stopped;
        if (!opened)
            return Asked::Failed;
        reasking = true;
    }
}

void ArchiveReadJob::countTries(int lastTries, bool reasking)
{
    // A repeated exchange counts all its tries, a first one all but its first.
    const int tries = std::max(lastTries, 1);
    const int more = reasking ? tries : tries - 1;
    if (more <= 0)
        return;
    result_->repeatedExchanges += more;
    emit repeatsChanged(result_->repeatedExchanges);
}

bool ArchiveReadJob::acceptInformation(Bytes answer)
{
    // An answer too short for the bitmap would leave cells marked from stale bytes.
    const std::optional<ArchiveInformation> info = decodeArchiveInformation(answer);
    if (!info)
        return false;
    ArchiveReadResult& r = *result_;
    r.capacity = info->capacity;
    r.archiveCount = info->archiveCount;
    r.usedCount = info->usedCount;
    r.recordSize = info->recordSize;
    r.maxPiece = info->maxPiece;

    if (r.capacity != kArchiveCapacity || r.archiveCount > r.capacity || r.usedCount > r.capacity
        || r.recordSize != kRecordSize || info->status != 0 || info->reserved != 0)
        return false;
    // A largest piece of 0 would never finish a record; one above 4079 cannot come back in one answer.
    if (r.maxPiece == 0 || r.maxPiece > kLargestPieceInAnswer)
        return false;

    for (std::size_t k = 0; k < kArchiveCapacity; ++k)
        r.cellStates[k] = info->cellUsed(k) ? ArchiveCell::ToFetch : ArchiveCell::Skip;
    r.cells.reserve(std::size_t(std::count(r.cellStates.begin(), r.cellStates.end(), ArchiveCell::ToFetch)));
    scanFrom_ = 0;
    return true;
}

bool ArchiveReadJob::requestNextCell()
{
    // Fetched cells are never to fetch again, so the scan goes on where the last one ended.
    const auto& states = result_->cellStates;
    while (scanFrom_ < result_->capacity && states[scanFrom_] != ArchiveCell::ToFetch)
        ++scanFrom_;
    if (scanFrom_ >= result_->capacity)
        return false;
    currentCell_ = std::uint16_t(scanFrom_);
    pieceOffset_ = 0;
    // A cell left at its series key hands its room on to the next one.
    if (!current_)
        current_ = std::make_unique<MeasurementCell>();
    return true;
}

Bytes ArchiveReadJob::pieceRequest()
{
    // With cells of this instrument in the project, a piece ends at the series place until it is in.
    const bool toPlace = !known_.empty() && pieceOffset_ < kSeriesPlaceEnd;
    const std::uint16_t limit = toPlace ? kSeriesPlaceEnd : result_->recordSize;
    pieceSize_ = std::min<std::uint16_t>(result_->maxPiece, std::uint16_t(limit - pieceOffset_));
    pieceFrame_ = frame::makeArchivePieceRequest(std::uint16_t(currentCell_ + 1), pieceOffset_, pieceSize_);
    return pieceFrame_;
}

ArchiveReadJob::PieceAnswer ArchiveReadJob::classifyPiece(Bytes answer) const
{
    // The decoder finds the data inside the answer; it must also lie inside the record.
    const std::optional<ArchivePiece> piece = decodeArchivePiece(answer);
    if (piece && piece->status == archive_piece::statusPiece && piece->cell != 0 && piece->cell == currentCell_ + 1
        && piece->offset == pieceOffset_ && piece->count == pieceSize_
        && std::size_t(piece->offset) + piece->count <= kRecordSize)
        return PieceAnswer::Fits;
    // Only a status other than the piece's is the instrument's refusal; anything else it says
    // with a piece's status answers some other request.
    const Bytes content = frameContent(answer);
    const bool pieceStatus = content.size() > archive_piece::status
                             && content[archive_piece::status] == archive_piece::statusPiece;
    return pieceStatus ? PieceAnswer::Misplaced : PieceAnswer::Refused;
}

ArchiveReadJob::PieceStep ArchiveReadJob::acceptPiece(Bytes answer)
{
    ArchiveReadResult& r = *result_;
    const std::optional<ArchivePiece> piece = classifyPiece(answer) == PieceAnswer::Fits ? decodeArchivePiece(answer)
                                                                                         : std::nullopt;

    PieceStep result = PieceStep::Refused;
    if (piece) {
        const std::uint16_t count = piece->count;
        std::copy(piece->data.begin(), piece->data.end(),
                  current_->record.bytes.begin() + std::ptrdiff_t(piece->offset));
        const bool placeArrived = pieceOffset_ < kSeriesPlaceEnd && pieceOffset_ + count >= kSeriesPlaceEnd;
        pieceOffset_ = std::uint16_t(pieceOffset_ + count);
        const bool whole = pieceOffset_ >= r.recordSize;
        if (!whole && placeArrived && !known_.adds(RecordView(current_->record))) {
            r.cellStates[currentCell_] = ArchiveCell::AtSeriesPlace;
            ++r.leftAtSeriesPlace;
            result = requestNextCell() ? PieceStep::NextPiece : PieceStep::LastPiece;
        } else if (!whole) {
            result = PieceStep::NextPiece;
        } else {
            r.cellStates[currentCell_] = ArchiveCell::Fetched;
            current_->state = 1;
            r.cells.push_back(std::move(current_));
            result = requestNextCell() ? PieceStep::NextPiece : PieceStep::LastPiece;
        }
    }
    updateGauge();
    return result;
}

void ArchiveReadJob::updateGauge()
{
    const ArchiveReadResult& r = *result_;
    if (r.usedCount == 0)
        return;
    // A cell left at its series place is as good as done; the next cell starts at offset 0.
    const bool atNewCell = r.cellStates[currentCell_] != ArchiveCell::ToFetch;
    const std::uint64_t done = std::uint64_t(r.cells.size() + std::size_t(r.leftAtSeriesPlace)) * kRecordSize
                               + (atNewCell ? 0 : pieceOffset_);
    const std::uint64_t percent = done * 100 / (std::uint64_t(r.usedCount) * kRecordSize);
    const int value = int(std::min<std::uint64_t>(percent, 100));
    if (value == progress_)
        return;
    progress_ = value;
    emit progressChanged(progress_);
}

} // namespace ultrik2
