/*
 * Sends queued answers in order. pump writes the entry at the front once it is due, limits the
 * rate with a token bucket when a rate is set, and marks the link blocked when a write is refused.
 * If the link stays blocked for staleAfter, the whole queue is dropped. When an entry finishes,
 * the next one is moved to at least its gap after that moment. nextWake and waitingForWritable
 * tell the poll loop when to call pump again.
 */
#include "Link.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace ultrik2::emulator {

void Link::send(std::vector<std::uint8_t> bytes, Clock::time_point due, std::chrono::milliseconds gap)
{
    if (bytes.empty())
        return;
    queue_.push_back({std::move(bytes), 0, due, gap});
}

std::optional<Clock::time_point> Link::nextWake() const noexcept
{
    if (queue_.empty())
        return std::nullopt;
    // While blocked, the stale deadline is the wake, so the queue can be dropped even if POLLOUT
    // never comes.
    if (blockedSince_)
        return *blockedSince_ + settings_.staleAfter;
    if (throttledUntil_)
        return std::max(*throttledUntil_, queue_.front().due);
    return queue_.front().due;
}

Link::Result Link::pump(int fd, Clock::time_point now)
{
    const long long rate = settings_.rateBytesPerSecond;
    // A burst of at most 10 ms worth of bytes keeps a throttled link smooth.
    const double burst = std::max(1.0, double(rate) / 100.0);
    // Cleared on each call and set again only if this call stops for lack of tokens.
    throttledUntil_.reset();

    while (!queue_.empty()) {
        Entry& head = queue_.front();
        if (head.due > now)
            return Result::Ok;

        std::size_t allowed = head.bytes.size() - head.done;
        if (rate > 0) {
            // The first throttled write starts with a full bucket.
            if (refilled_ == Clock::time_point{})
                refilled_ = now, tokens_ = burst;
            // For example, at 9600 bytes per second, 5 ms adds 48 tokens, capped at the burst.
            tokens_ = std::min(burst, tokens_ + double(rate) * std::chrono::duration<double>(now - refilled_).count());
            refilled_ = now;
            // Wait for a whole burst (or the rest of the entry) rather than trickling single bytes.
            const double need = std::min(burst, double(allowed));
            // For example, with 30 tokens and a need of 96 at 9600 bytes per second, pump waits
            // 66/9600 s, about 6.9 ms.
            if (tokens_ < need) {
                throttledUntil_ = now
                                  + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>((need - tokens_) / double(rate)));
                return Result::Ok;
            }
            // Fractional tokens are cut down to whole bytes, and since need is at least 1, allowed
            // is at least 1 here.
            allowed = std::min(allowed, std::size_t(tokens_));
        }

        const ssize_t n = ::write(fd, head.bytes.data() + head.done, allowed);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!blockedSince_)
                    blockedSince_ = now;
                // The bytes still queued are counted as discarded before the queue is cleared.
                if (now - *blockedSince_ >= settings_.staleAfter) {
                    for (const Entry& e : queue_)
                        bytesDiscarded_ += e.bytes.size() - e.done;
                    queue_.clear();
                    blockedSince_.reset();
                }
                return Result::Ok;
            }
            // Any other write error is final for the link.
            return Result::Gone;
        }
        blockedSince_.reset();
        head.done += std::size_t(n);
        bytesWritten_ += std::uint64_t(n);
        if (rate > 0)
            tokens_ -= double(n);
        if (head.done < head.bytes.size())
            continue;
        queue_.pop_front();
        if (!queue_.empty()) {
            Entry& next = queue_.front();
            // The gap counts from the moment the entry before it finished. With a 20 ms gap, an
            // entry finishing at t makes the next one due no earlier than t plus 20 ms.
            next.due = std::max(next.due, now + next.gap);
        }
    }
    return Result::Ok;
}

} // namespace ultrik2::emulator
