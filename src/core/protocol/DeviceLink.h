#pragma once
// Exchanges with the instrument over a Transport: send a request, collect its answer, check it,
// repeat up to three tries. Used on the worker thread only.

#include "core/common/Bytes.h"
#include "core/common/InstrumentId.h"
#include "core/protocol/ExchangeRules.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Transport.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

Q_DECLARE_LOGGING_CATEGORY(lcDeviceLink)

namespace ultrik2 {

// What the link asks of the machine, replaceable in tests.
struct LinkEnvironment {
    std::function<QDateTime()> localTime;                 // default: the local date and time
    std::function<void(std::chrono::milliseconds)> sleep; // default: sleep on this thread (may end early)
    std::function<std::uint32_t()> random;                // default: a generator seeded once with the time
    LinkTime* time = nullptr;                             // the answer waits' deadlines; default: the steady clock
};

class DeviceLink {
public:
    explicit DeviceLink(Transport& transport, LinkEnvironment environment = {});

    // Port operations.
    bool openDevicePort(const QString& portName);
    void closeDevicePort();
    // Clears the input, then writes; false when the port is closed or broke.
    bool sendFrame(Bytes frame);

    // Waits up to 300 ms for one answer; true when a delivery came (it is in rxBuffer).
    bool waitForResponse();
    WaitOutcome waitForResponseOrStop(const std::atomic<bool>* stopRequest);
    // The same for the answer to a request of `command`: a stale answer (an earlier request's
    // sequence byte, or another command) is dropped and the wait goes on to the same deadline.
    WaitOutcome waitForAnswerOrStop(std::uint8_t command, const std::atomic<bool>* stopRequest);

    // The exchanges. Identify, clock and materials open and close the port themselves; a job runs
    // them through its JobLink (core/protocol/Exchanges.h), these run them without a stop request.
    std::optional<InstrumentId> identifyInstrument(const QString& portName);
    bool setInstrumentClock(const QString& portName);                                             // 1 set, 0 failed
    bool exchangeMaterials(const QString& portName, MutableBytes frame, std::size_t totalLength); // 1 success
    bool writeMaterialsWithRetry(const QString& portName, MutableBytes frame, std::size_t totalLength);
    SessionOutcome exchangeSessionFrame(MutableBytes frame, std::size_t totalLength,
                                        const std::atomic<bool>* stopRequest);

    // The machine, as the link's environment gives it. The sleep ends early, returning false, on
    // the worker's shutdown or on `stopRequest`, which it looks at every 20 ms.
    bool sleep(std::chrono::milliseconds duration, const std::atomic<bool>* stopRequest);
    QDateTime localTime() { return env_.localTime(); }
    std::uint32_t random() { return env_.random(); }

    // The sequence counter: advanced by every response that passes the tests.
    std::uint8_t sequenceNumber() const noexcept { return sequenceNumber_; }
    void setSequenceNumber(std::uint8_t value) noexcept { sequenceNumber_ = value; }

    // The last accepted delivery (byte 0 is byte 0 of the response frame).
    Bytes response() const noexcept { return {rxBuffer_.data(), rxLength_}; }
    // Test result of the last answer looked at (NoDelivery after a time-out with nothing dropped).
    ResponseCheck lastCheck() const noexcept { return lastCheck_; }
    // Frames sent by the last exchange: 1 when its first try was answered.
    int lastTries() const noexcept { return lastTries_; }
    // Stale answers dropped since the link was made.
    std::uint64_t staleAnswersDropped() const noexcept { return staleDropped_; }

    // Set by the worker when it shuts down: no further try, attempt or sleep is started.
    void setShutdownFlag(const std::atomic<bool>* flag) noexcept { shutdown_ = flag; }
    bool shuttingDown() const noexcept { return shutdown_ && shutdown_->load(std::memory_order_acquire); }

    Transport& transport() noexcept { return transport_; }

private:
    enum class Reception : std::uint8_t { Delivered, TimedOut, PortFailed };

    // Collects one delivery until `deadline`. With a command, stale answers are dropped on the way.
    Reception receive(Deadline deadline, std::optional<std::uint8_t> command);
    bool isStale(Bytes frame, std::uint8_t command);
    void failPort();
    bool validate(std::uint8_t command);
    // The one retry loop of every exchange: up to three tries of send, wait and test, ending
    // early on a valid answer, a broken port or the stop request.
    SessionOutcome exchangeWithTries(Bytes request, std::uint8_t command, const std::atomic<bool>* stopRequest);

    Transport& transport_;
    LinkEnvironment env_;
    std::mt19937 generator_;
    const std::atomic<bool>* shutdown_ = nullptr;
    std::uint8_t sequenceNumber_ = 0;
    std::uint16_t rxLength_ = 0;
    std::array<std::uint8_t, frame::kMaxFrameSize> rxBuffer_{};
    std::array<std::uint8_t, frame::kMaxFrameSize> readBuffer_{};
    FrameAssembler assembler_{frame::Direction::Response};
    ResponseCheck lastCheck_ = ResponseCheck::NoDelivery;
    Reception lastReception_ = Reception::TimedOut;
    int lastTries_ = 0;
    std::uint64_t staleDropped_ = 0;
};

} // namespace ultrik2
