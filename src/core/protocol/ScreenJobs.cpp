/*
 * Fetches one screen image as a chain of pieces. Each request asks for pixels from a start index,
 * the answer is decoded into the pixel array handed in, and the next request starts where that
 * piece ended. The chain ends when the image is complete, a close is requested, or an exchange or
 * piece fails. The result, with the pixels, travels back through the finished signal; ClosePortJob
 * only closes the port and signals.
 */
#include "core/protocol/ScreenJobs.h"

#include "core/protocol/Frame.h"

namespace ultrik2 {

ScreenImageJob::ScreenImageJob(std::unique_ptr<ScreenPixels> pixels, bool openPort, QObject* parent)
    : QObject(parent)
    , result_(std::make_shared<ScreenImageResult>())
    , openPort_(openPort)
{
    result_->pixels = std::move(pixels);
}

void ScreenImageJob::run(JobLink& link)
{
    // Moving result_ into the signal hands the result to its receivers and leaves the job without
    // it.
    result_->end = fetch(link);
    emit finished(std::move(result_));
}

void ScreenImageJob::reportRefusal()
{
    result_->end = ScreenImageEnd::NotOpened;
    emit finished(std::move(result_));
}

ScreenImageEnd ScreenImageJob::fetch(JobLink& link)
{
    if (openPort_ && !link.openPort())
        return ScreenImageEnd::NotOpened;
    std::uint32_t start = 0;
    for (;;) {
        // A close asked for during the image needs no further piece.
        if (stopRequested())
            return ScreenImageEnd::Stopped;
        // The start is recorded before the exchange, so `starts` also holds the piece whose
        // exchange failed.
        result_->starts.push_back(start);
        std::vector<std::uint8_t> request = frame::makeScreenImageRequest(start);
        const SessionOutcome outcome = link.exchange(request, request.size());
        if (outcome == SessionOutcome::Stopped)
            return ScreenImageEnd::Stopped;
        if (outcome != SessionOutcome::Success)
            return ScreenImageEnd::Failed;
        const ScreenPieceResult piece = decodeScreenPiece(link.response(), *result_->pixels);
        // A piece that does not continue the chain, or does not decode, ends the fetching like a
        // failed exchange.
        if (!piece.decoded() || piece.next <= start)
            return ScreenImageEnd::Malformed;
        if (piece.imageComplete())
            return ScreenImageEnd::Complete;
        // Example: a first piece covering 4000 pixels makes the next request start at 4000; the
        // check above ensures start grows on every round, so no piece is asked for twice.
        start = piece.next;
    }
}

void ClosePortJob::run(JobLink& link)
{
    link.closePort();
    emit finished();
}

} // namespace ultrik2
