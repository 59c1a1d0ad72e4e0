#pragma once
// The emulator's transmit side: answers leave in order, each when it is due (late answers,
// gaps between the chunks of a split answer), at most at the throttled rate, and without
// blocking: whatever the pseudo-terminal does not take now goes out when it can.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace ultrik2::emulator {

using Clock = std::chrono::steady_clock;

class Link {
public:
    struct Settings {
        long long rateBytesPerSecond = 0; // 0: unthrottled
        // Output the client has not taken for this long is thrown away, so that a client that
        // went away does not get stale answers when it opens the port again.
        std::chrono::milliseconds staleAfter{1000};
    };

    explicit Link(Settings settings)
        : settings_(settings)
    {
    }

    // Queues `bytes` to go out no earlier than `due`, and no earlier than `gap` after the
    // previous entry has gone out completely.
    void send(std::vector<std::uint8_t> bytes, Clock::time_point due,
              std::chrono::milliseconds gap = std::chrono::milliseconds(0));

    enum class Result { Ok, Gone };
    // Writes what may go out now; Gone when the descriptor failed for good.
    Result pump(int fd, Clock::time_point now);

    bool empty() const noexcept { return queue_.empty(); }
    // True while the descriptor refused bytes: wait for it to become writable.
    bool waitingForWritable() const noexcept { return blockedSince_.has_value(); }
    // When pump() must run again without any event on the descriptor.
    std::optional<Clock::time_point> nextWake() const noexcept;
    std::uint64_t bytesWritten() const noexcept { return bytesWritten_; }
    std::uint64_t bytesDiscarded() const noexcept { return bytesDiscarded_; }

private:
    struct Entry {
        std::vector<std::uint8_t> bytes;
        std::size_t done = 0;
        Clock::time_point due;
        std::chrono::milliseconds gap{0};
    };

    Settings settings_;
    std::deque<Entry> queue_;
    std::optional<Clock::time_point> blockedSince_;
    std::optional<Clock::time_point> throttledUntil_;
    double tokens_ = 0;
    Clock::time_point refilled_{};
    std::uint64_t bytesWritten_ = 0;
    std::uint64_t bytesDiscarded_ = 0;
};

} // namespace ultrik2::emulator
