/*
 * Drives the reading of an instrument's archive through an exchange slot as a chain of requests:
 * open port, information, one or more pieces per used cell, end, close port. Each answer arrives
 * in onArchiveAnswered, which decodes it, updates the per-cell states and queues the next request
 * from there. Fetched records go into a buffer of kArchiveCapacity records, and a cell whose
 * series the project already holds is abandoned once its series key is in. At the end the fetched
 * records are checked and imported into the ProjectStore. Views, progress and repeat counts are
 * reported through signals.
 */
#include "core/session/ArchiveReadSession.h"

#include "core/project/ProjectStore.h"
#include "core/session/MessageLog.h"

#include <algorithm>
#include <vector>

namespace ultrik2 {

namespace {

// The session's use of the archive slot's request codes, echoed by the worker's answer.
constexpr std::uint8_t kOpenPort = kArchiveOpenPort;
constexpr std::uint8_t kInformation = kArchiveFirstExchange;
constexpr std::uint8_t kPiece = kArchiveFirstExchange + 1;
constexpr std::uint8_t kEnd = kArchiveLastExchange;
constexpr std::uint8_t kClosePort = kArchiveClosePort;
static_assert(kEnd == kPiece + 1);

// The series key is whole once the record's first bytes up to its end are in.
constexpr std::size_t kSeriesKeyEnd = record_offset::seriesKey + sizeof(std::uint32_t);

} // namespace

QString archiveResultText(int cellsRead, Language language)
{
    // The suffix is chosen by the last digit of the count: 21 takes the singular suffix, 23 the
    // few suffix, and 25 or 10 the many suffix. A negative count uses its absolute value.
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
    // Running and Done have no message, so their text is empty.
    case ArchiveOutcome::Running:
    case ArchiveOutcome::Done: break;
    }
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

ArchiveReadSession::ArchiveReadSession(ExchangeSlot& slot, SetArchiveMode setArchiveMode, ProjectStore& store,
                                       MessageLog& log, QObject* parent)
    : QObject(parent)
    , slot_(slot)
    , setArchiveMode_(std::move(setArchiveMode))
    , store_(store)
    , log_(log)
    , clock_([] {
        // Steady milliseconds, so the retry timeout is not moved by wall-clock changes.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    })
    , records_(new std::uint8_t[kArchiveCapacity * kRecordSize])
{
}

ArchiveReadSession::~ArchiveReadSession() = default;

ArchiveCell ArchiveReadSession::cellState(std::size_t cell) const noexcept
{
    // A cell past the state array reads as Skip.
    return cell < cellStates_.size() ? cellStates_[cell] : ArchiveCell::Skip;
}

MutableRecordBytes ArchiveReadSession::record(std::size_t cell) const noexcept
{
    // The index is clamped to the last cell, so a cell at or past capacity maps to the last
    // record, not past the buffer.
    return MutableRecordBytes(records_.get() + std::min<std::size_t>(cell, kArchiveCapacity - 1) * kRecordSize,
                              kRecordSize);
}

void ArchiveReadSession::logLine(Text text)
{
    // Every log line carries the model and serial of the session being read.
    log_.logDeviceMessage(text, sessionSerial_, sessionModel_);
}

void ArchiveReadSession::startArchiveRead(std::uint8_t model, std::uint16_t serial)
{
    // Every per-session value is reset before the first request, so a new read does not inherit
    // counters, states or an offer from the last one.
    viewState_ = ArchiveView::Nothing;
    canClose_ = false;
    // Clearing the flag keeps an abort from an earlier read from stopping this one.
    slot_.stopRequest.store(false, std::memory_order_release);
    running_ = true;
    outcome_ = ArchiveOutcome::Running;
    progress_ = 0;
    cellsRead_ = 0;
    cellStates_.fill(ArchiveCell::Skip);
    retryCode_ = 0;
    reasking_ = false;
    failedRounds_ = 0;
    lastGoodAnswer_ = clock_();
    repeated_ = 0;
    known_ = 0;
    offerOpen_ = false;
    sessionModel_ = model;
    sessionSerial_ = serial;
    // Cells of series the project holds would be dropped by the import: they are not fetched whole.
    projectKeys_.clear();
    // Keys are gathered only when the project holds cells of this instrument; otherwise the list
    // stays empty and no cell is cut short.
    if (store_.holdsCellsOf(InstrumentId::fromModelByte(model, serial))) {
        for (std::size_t i = 0; i < store_.cellSlotCount(); ++i)
            if (const MeasurementCell* c = store_.cell(i))
                projectKeys_.push_back(RecordView(c->record).seriesKey());
        // Sorted so knownSeries can use a binary search.
        std::sort(projectKeys_.begin(), projectKeys_.end());
    }
    logLine(Text::LogArchiveOpened);
    // The slot's old code is cleared and archive mode set before the open-port request starts the
    // chain.
    slot_.clearRequestCode();
    setArchiveMode_(true);
    request(kOpenPort);
}

void ArchiveReadSession::request(std::uint8_t code)
{
    slot_.setRequestCode(code);
}

void ArchiveReadSession::requestBytes(Bytes frame, std::uint8_t code)
{
    // The frame is placed in the slot before the code is set.
    slot_.prepareRequest(frame);
    request(code);
}

void ArchiveReadSession::abort()
{
    // Only the flag is set here. A Stopped answer, or the flag checked when a retry's open-port
    // answer arrives, ends the read as interrupted.
    slot_.stopRequest.store(true, std::memory_order_release);
}

bool ArchiveReadSession::closeButton()
{
    // Closing is refused while the read still runs.
    if (!canClose_)
        return false;
    logLine(Text::LogArchiveClosed);
    return true;
}

QString ArchiveReadSession::viewText(Language language) const
{
    if (viewState_ == ArchiveView::Result)
        return archiveResultText(cellsRead_, language);
    if (viewState_ == ArchiveView::Message)
        return archiveMessageText(outcome_, language);
    return {};
}

int ArchiveReadSession::cellsOffered() const noexcept
{
    return offerOpen_ ? cellsRead_ : 0;
}

bool ArchiveReadSession::keepFetchedCells()
{
    // Only meaningful after a failure that left fetched cells on offer; a second call returns
    // false.
    if (!offerOpen_)
        return false;
    offerOpen_ = false;
    const bool imported = checkAndImport() == ImportStep::Imported;
    outcome_ = imported ? ArchiveOutcome::Done : ArchiveOutcome::NoRoom;
    // The message view is on show already: the label changes without a new view.
    if (imported)
        showArchiveView(ArchiveView::Result);
    else
        emit viewChanged(viewState_);
    return true;
}

void ArchiveReadSession::fail(ArchiveOutcome outcome)
{
    // The port is asked to close; running_ stays true until the close-port answer clears it and
    // emits finished.
    request(kClosePort);
    logLine(outcome == ArchiveOutcome::Interrupted ? Text::LogArchiveInterrupted : Text::LogArchiveReadError);
    canClose_ = true;
    outcome_ = outcome;
    // The cells fetched so far are not thrown away silently: the window offers them.
    offerOpen_ = cellsRead_ != 0;
    showArchiveView(ArchiveView::Message);
}

void ArchiveReadSession::countTries()
{
    // A repeated exchange counts all its tries, a first one all but its first.
    const int tries = std::max<int>(slot_.tries, 1);
    const int more = reasking_ ? tries : tries - 1;
    reasking_ = false;
    if (more <= 0)
        return;
    repeated_ += more;
    emit repeatsChanged(repeated_);
}

bool ArchiveReadSession::retryFailedExchange(std::uint8_t code)
{
    ++failedRounds_;
    // Gives up after more than kReadRetryRounds failed rounds in a row, or once no good answer has
    // come for kReadRetryWithoutAnswer.
    if (failedRounds_ > kReadRetryRounds || clock_() - lastGoodAnswer_ >= kReadRetryWithoutAnswer)
        return false;
    // The request is still in the slot; the port is opened first in case a broken link closed it.
    retryCode_ = code;
    request(kOpenPort);
    return true;
}

bool ArchiveReadSession::knownSeries(std::size_t cell) const
{
    // The key is read from the partly fetched record, whose first bytes up to the key end are in.
    const std::uint32_t key = RecordView(RecordBytes(record(cell))).seriesKey();
    return std::binary_search(projectKeys_.begin(), projectKeys_.end(), key);
}

void ArchiveReadSession::onArchiveAnswered(std::uint8_t code, SessionOutcome outcome)
{
    switch (code) {
    case kOpenPort:
        // A pending retry code means this open-port answer belongs to a retry, not to the session
        // start.
        if (retryCode_ != 0) {
            const std::uint8_t again = retryCode_;
            retryCode_ = 0;
            if (slot_.stopRequest.load(std::memory_order_acquire))
                fail(ArchiveOutcome::Interrupted);
            else if (outcome != SessionOutcome::Success)
                fail(ArchiveOutcome::Failed); // the port is gone
            else {
                reasking_ = true;
                request(again);
            }
            return;
        }
        // A failed first open ends the session at once: no close request is sent, and finished is
        // emitted directly.
        if (outcome != SessionOutcome::Success) {
            setArchiveMode_(false);
            logLine(Text::LogArchiveReadError);
            logLine(Text::LogArchiveClosed);
            canClose_ = true;
            running_ = false;
            outcome_ = ArchiveOutcome::Failed;
            emit finished();
            showArchiveView(ArchiveView::Message);
            return;
        }
        requestBytes(frame::makeArchiveInformationRequest(), kInformation);
        return;

    case kInformation:
    case kPiece:
    case kEnd:
        // A stopped exchange ends the read as interrupted without counting its tries or retrying.
        if (outcome == SessionOutcome::Stopped) {
            fail(ArchiveOutcome::Interrupted);
            return;
        }
        countTries();
        if (outcome != SessionOutcome::Success) {
            if (!retryFailedExchange(code))
                fail(ArchiveOutcome::Failed);
            return;
        }
        // A good answer resets the run of failed rounds and the timeout base.
        failedRounds_ = 0;
        lastGoodAnswer_ = clock_();
        break;

    // The close-port answer ends the session whatever its outcome.
    case kClosePort:
        setArchiveMode_(false);
        canClose_ = true;
        running_ = false;
        emit finished();
        return;

    default: return;
    }

    if (code == kInformation) {
        if (!acceptInformation()) {
            fail(ArchiveOutcome::Failed);
            return;
        }
        // The optional check receives the number of cells to fetch; a false answer ends the read
        // as interrupted.
        if (fetchCheck_
            && !fetchCheck_(std::size_t(std::count(cellStates_.begin(), cellStates_.end(), ArchiveCell::ToFetch)))) {
            fail(ArchiveOutcome::Interrupted);
            return;
        }
        cellsRead_ = 0;
        // With no cell to fetch the port is closed and the result view shows 0 cells read.
        if (requestNextCell()) {
            request(kPiece);
            showArchiveView(ArchiveView::Progress);
        } else {
            request(kClosePort);
            canClose_ = true;
            outcome_ = ArchiveOutcome::Done;
            showArchiveView(ArchiveView::Result);
        }
    } else if (code == kPiece) {
        switch (acceptPiece()) {
        case PieceStep::Refused: fail(ArchiveOutcome::Failed); break;
        case PieceStep::NextPiece: request(kPiece); break;
        case PieceStep::LastPiece: requestBytes(frame::makeArchiveEndRequest(), kEnd); break;
        }
    } else {
        // The end answer triggers the check and import of every fetched record before the port is
        // closed.
        const bool imported = checkAndImport() == ImportStep::Imported;
        request(kClosePort);
        canClose_ = true;
        outcome_ = imported ? ArchiveOutcome::Done : ArchiveOutcome::NoRoom;
        showArchiveView(imported ? ArchiveView::Result : ArchiveView::Message);
    }
}

bool ArchiveReadSession::acceptInformation()
{
    // An answer too short for the bitmap would leave cells marked from stale bytes.
    const std::optional<ArchiveInformation> info = decodeArchiveInformation(slot_.received());
    if (!info)
        return false;
    capacity_ = info->capacity;
    archiveCount_ = info->archiveCount;
    usedCount_ = info->usedCount;
    recordSize_ = info->recordSize;
    maxPiece_ = info->maxPiece;

    // Rejects an answer that does not fit this buffer: capacity and record size must equal the
    // fixed constants, both counts must stay within capacity, and the status and reserved fields
    // must be 0.
    if (capacity_ != kArchiveCapacity || archiveCount_ > capacity_ || usedCount_ > capacity_
        || recordSize_ != kRecordSize || info->status != 0 || info->reserved != 0)
        return false;
    // A largest piece of 0 would never finish a record; one above 4079 cannot come back in one answer.
    if (maxPiece_ == 0 || maxPiece_ > kLargestPieceInAnswer)
        return false;

    // Each cell the bitmap marks as used starts as ToFetch; every other cell is Skip.
    for (std::size_t k = 0; k < kArchiveCapacity; ++k)
        cellStates_[k] = info->cellUsed(k) ? ArchiveCell::ToFetch : ArchiveCell::Skip;
    scanFrom_ = 0;
    return true;
}

bool ArchiveReadSession::requestNextCell()
{
    // Fetched cells are never to fetch again, so the scan goes on where the last one ended.
    while (scanFrom_ < capacity_ && cellStates_[scanFrom_] != ArchiveCell::ToFetch)
        ++scanFrom_;
    if (scanFrom_ >= capacity_)
        return false;
    // currentCell_ is 0-based, while piece requests and answers number cells from 1.
    currentCell_ = std::uint16_t(scanFrom_);
    remaining_ = recordSize_;
    pieceOffset_ = 0;
    prepareCurrentPiece();
    return true;
}

void ArchiveReadSession::prepareCurrentPiece()
{
    // The last piece of a record is shorter: with a largest piece of 40 and 100 bytes left, the
    // pieces are 40, 40 and 20.
    pieceSize_ = std::min(maxPiece_, remaining_);
    slot_.prepareRequest(frame::makeArchivePieceRequest(std::uint16_t(currentCell_ + 1), pieceOffset_, pieceSize_));
}

ArchiveReadSession::PieceStep ArchiveReadSession::acceptPiece()
{
    // The decoder finds the data inside the answer; it must also lie inside the record.
    const std::optional<ArchivePiece> piece = decodeArchivePiece(slot_.received());
    // The answer must echo the requested cell, offset and count; a cell number of 0 is refused.
    const bool matches = piece && piece->status == archive_piece::statusPiece && piece->cell != 0
                         && piece->cell == currentCell_ + 1 && piece->offset == pieceOffset_
                         && piece->count == pieceSize_ && std::size_t(piece->offset) + piece->count <= kRecordSize;

    PieceStep result = PieceStep::Refused;
    if (matches) {
        const std::uint16_t count = piece->count;
        std::copy(piece->data.begin(), piece->data.end(), record(currentCell_).begin() + std::ptrdiff_t(piece->offset));
        // True only for the piece that first covers the last byte of the series key.
        const bool keyArrived = pieceOffset_ < kSeriesKeyEnd && pieceOffset_ + count >= kSeriesKeyEnd;
        pieceOffset_ = std::uint16_t(pieceOffset_ + count);
        remaining_ = std::uint16_t(remaining_ - count);
        // A known series is left AtSeriesKey, does not count in cellsRead_, is never imported, and
        // its remaining bytes are not fetched. If the record completes in the same piece, it is
        // kept as Fetched instead.
        if (remaining_ != 0 && keyArrived && knownSeries(currentCell_)) {
            cellStates_[currentCell_] = ArchiveCell::AtSeriesKey;
            ++known_;
            result = requestNextCell() ? PieceStep::NextPiece : PieceStep::LastPiece;
        } else if (remaining_ != 0) {
            prepareCurrentPiece();
            result = PieceStep::NextPiece;
        } else {
            cellStates_[currentCell_] = ArchiveCell::Fetched;
            ++cellsRead_;
            result = requestNextCell() ? PieceStep::NextPiece : PieceStep::LastPiece;
        }
    }
    // The gauge is updated even when the piece is refused.
    updateGauge();
    return result;
}

void ArchiveReadSession::updateGauge()
{
    if (usedCount_ == 0)
        return;
    // A cell left at its series key is as good as done; the next cell starts at offset 0.
    const bool atNewCell = cellStates_[currentCell_] != ArchiveCell::ToFetch;
    // With 4 used cells, 1 read, none known and the next cell half fetched, done is 1.5 records,
    // giving 1.5 × 100 / 4 = 37 percent after integer division.
    const std::uint64_t done = std::uint64_t(cellsRead_ + known_) * kRecordSize + (atNewCell ? 0 : pieceOffset_);
    const std::uint64_t percent = done * 100 / (std::uint64_t(usedCount_) * kRecordSize);
    const int value = int(std::min<std::uint64_t>(percent, 100));
    if (value == progress_)
        return;
    progress_ = value;
    emit progressChanged(progress_);
}

ArchiveReadSession::ImportStep ArchiveReadSession::checkAndImport()
{
    std::vector<RecordView> good;
    good.reserve(cellsRead_);
    for (std::size_t k = 0; k < kArchiveCapacity; ++k) {
        if (cellStates_[k] != ArchiveCell::Fetched)
            continue;
        const RecordView fetched{RecordBytes(record(k))};
        // A record failing the header or signal check goes back to Skip and leaves the read count.
        if (!headerValid(fetched) || !signalValid(fetched)) {
            cellStates_[k] = ArchiveCell::Skip;
            --cellsRead_;
            continue;
        }
        good.push_back(fetched);
    }
    const ImportResult imported = store_.importCells(good, sessionModel_, sessionSerial_);
    // A refused import keeps the count as it was and reports NoRoom.
    if (imported.refused)
        return ImportStep::NoRoom;
    // Cells the store dropped are subtracted, so the result counts only the cells actually added.
    cellsRead_ = std::uint16_t(cellsRead_ - imported.dropped);
    return ImportStep::Imported;
}

void ArchiveReadSession::showArchiveView(ArchiveView view)
{
    if (view == viewState_)
        return;
    viewState_ = view;
    // Entering the progress view restarts the gauge from 0.
    if (view == ArchiveView::Progress && progress_ != 0) {
        progress_ = 0;
        emit progressChanged(0);
    }
    emit viewChanged(view);
}

} // namespace ultrik2
