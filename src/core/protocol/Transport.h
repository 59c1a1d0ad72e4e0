#pragma once
// The byte stream to one instrument port. The device link never opens a port itself: it is handed
// a Transport, so tests can script bytes and faults and the serial port stays on the worker thread.

#include "core/common/Bytes.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ultrik2 {

using LinkClock = std::chrono::steady_clock;
using Deadline = LinkClock::time_point;

// Where the link and the worker read the time: the machine's steady clock, or in tests a clock
// that moves only when a wait or a sleep asks it to.
class LinkTime {
public:
    virtual ~LinkTime() = default;
    virtual Deadline now() const = 0;
    // Waits on `condition` (its mutex held by `lock`) until `woken` holds or `duration` has
    // passed on this clock.
    virtual void waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                         std::chrono::milliseconds duration, const std::function<bool()>& woken)
    {
        condition.wait_for(lock, duration, woken);
    }
};

// The steady clock of the machine.
LinkTime& steadyLinkTime();

enum class ReadStatus : std::uint8_t {
    Data,     // `count` bytes were placed at the start of the buffer
    TimedOut, // nothing arrived before the deadline
    Failed,   // the port broke (unplugged device, closed pseudo-terminal, read error)
};

struct ReadResult {
    ReadStatus status = ReadStatus::TimedOut;
    std::size_t count = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // True when the port of that name is open afterwards; a port open under another name is
    // closed first. Never reports anything itself.
    virtual bool open(const QString& portName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString portName() const = 0;

    // Writes all bytes; false when the port is closed or broke.
    virtual bool write(Bytes data) = 0;
    // Returns as soon as some bytes are in (at most into.size()), or at the deadline.
    virtual ReadResult read(MutableBytes into, Deadline deadline) = 0;
    // Drops every byte received and not yet read.
    virtual void clearInput() = 0;
};

} // namespace ultrik2
