/*
 * Checksums records on a worker thread that the constructor starts. add() writes record pointers
 * into a preallocated list and publishes the new count through one atomic, which the worker waits
 * on. finish() or abandon() set a flag bit in that same atomic and join the thread. The destructor
 * abandons, so the sum is only available through finish().
 */
#include "core/common/TrailingChecksum.h"

#include <algorithm>

namespace ultrik2 {

TrailingChecksum::TrailingChecksum(const ChecksumStream& from, std::size_t recordSize, std::size_t recordCount)
    : sum_(from)
    , recordSize_(recordSize)
    , records_(recordCount)
{
    thread_ = std::thread([this] { run(); });
}

TrailingChecksum::~TrailingChecksum()
{
    abandon();
}

void TrailingChecksum::add(const std::uint8_t* record) noexcept
{
    add(std::span<const std::uint8_t* const>(&record, 1));
}

void TrailingChecksum::add(std::span<const std::uint8_t* const> records) noexcept
{
    // The flag bits are masked off to get the count, and the min drops records beyond the
    // capacity; for example, with 10 slots and 8 published, handing over 5 copies only 2.
    const std::size_t n = published_.load(std::memory_order_relaxed) & ~kFlags;
    const std::size_t count = std::min(records.size(), records_.size() - n);
    if (count == 0)
        return;
    std::copy_n(records.begin(), count, records_.begin() + std::ptrdiff_t(n));
    // The release store makes the copied pointers visible to the worker's acquire load before it
    // reads them.
    published_.store(n + count, std::memory_order_release);
    published_.notify_one();
}

ChecksumStream TrailingChecksum::finish()
{
    stop(kClosed);
    return sum_;
}

void TrailingChecksum::abandon()
{
    stop(kAbandoned);
}

void TrailingChecksum::stop(std::size_t flag)
{
    // After a join the thread is no longer joinable, so a second stop, such as the destructor's
    // after finish(), does nothing.
    if (!thread_.joinable())
        return;
    published_.fetch_or(flag, std::memory_order_release);
    published_.notify_one();
    thread_.join();
}

void TrailingChecksum::run() noexcept
{
    std::size_t done = 0;
    for (;;) {
        const std::size_t state = published_.load(std::memory_order_acquire);
        if (state & kAbandoned)
            return;
        const std::size_t ready = state & ~kFlags;
        while (done < ready) {
            sum_.feed(std::span<const std::uint8_t>(records_[done], recordSize_));
            ++done;
            // The flag is checked after each record, so an abandon ends the work at a record
            // boundary without waiting for the rest.
            if (published_.load(std::memory_order_relaxed) & kAbandoned)
                return;
        }
        if (state & kClosed)
            return;
        // The worker sleeps until published_ differs from the state it last saw, whether through a
        // new count or a flag.
        published_.wait(state, std::memory_order_acquire);
    }
}

} // namespace ultrik2
