#pragma once
// A LinkTime for tests: it starts at the clock's epoch and moves only when told, or when a
// transport's read or the worker's wait would have waited.

#include "core/protocol/Transport.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace ultrik2::test {

// A clock that stands still until a wait or a sleep moves it.
class FakeLinkTime final : public LinkTime {
public:
    Deadline now() const override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void advance(std::chrono::milliseconds by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    void advanceTo(Deadline to)
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, to);
    }
    // Nothing sleeps: a wait not already over moves the clock by its whole duration.
    void waitFor(std::unique_lock<std::mutex>&, std::condition_variable&, std::chrono::milliseconds duration,
                 const std::function<bool()>& woken) override
    {
        if (!woken())
            advance(duration);
    }
    std::chrono::milliseconds sinceStart() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now() - Deadline{});
    }

private:
    mutable std::mutex mutex_;
    Deadline now_{};
};

} // namespace ultrik2::test
