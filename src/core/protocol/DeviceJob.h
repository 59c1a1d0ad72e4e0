#pragma once
// A unit of work for the device worker. The UI and the command-line tool make a job, connect to its
// typed signals and hand it to the worker; the worker runs it as straight-line code on its own
// thread, between discovery passes, and its signals reach the receivers queued.

#include "core/common/Bytes.h"
#include "core/protocol/ExchangeRules.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ultrik2 {

// What a running job may do with the instrument, and all it may do: the worker's link to its
// instrument's port, with the job's stop request as the stop of every exchange and sleep. A stop
// ends the running exchange after its current answer wait, and a sleep within a slice of it.
class JobLink {
public:
    virtual ~JobLink() = default;

    // The port where discovery last found the job's instrument, when the job was taken.
    virtual QString portName() const = 0;
    virtual bool openPort() = 0;
    // Another port than the selected one: identify asks each candidate by its name.
    virtual bool openPortNamed(const QString& portName) = 0;
    virtual void closePort() = 0;
    // One exchange (stamped, three tries); Stopped once the job's stop request is set.
    virtual SessionOutcome exchange(MutableBytes frame, std::size_t length) = 0;
    // The accepted answer of the last successful exchange.
    virtual Bytes response() const = 0;
    // Frames the last exchange sent: 1 when its first try was answered.
    virtual int lastTries() const = 0;
    // The worker is shutting down: the job is to end without further tries.
    virtual bool shuttingDown() const = 0;
    // Sleeps for `duration`; false when the job's stop or the worker's shutdown ended it early.
    virtual bool sleep(std::chrono::milliseconds duration) = 0;
    // The computer's local date and time, as the clock setting sends it.
    virtual QDateTime localTime() = 0;
    // A random number, for the pause between materials write attempts.
    virtual std::uint32_t random() = 0;
};

// Why a job ended without running: its instrument is not where discovery last found it.
enum class JobRefusal : std::uint8_t {
    InstrumentGone = 1,     // no instrument answered with its model and serial number
    InstrumentReplaced = 2, // another instrument answers on the port it was found on
};

class DeviceJob {
public:
    virtual ~DeviceJob() = default;
    // Runs on the worker thread.
    virtual void run(JobLink& link) = 0;

    // Ends the job without running it; it reports as its first exchange failing would (a port
    // that did not open), so every window and the command-line tool tell the user as they do
    // then. Worker thread.
    void refuse(JobRefusal reason)
    {
        refusal_.store(std::uint8_t(reason), std::memory_order_release);
        reportRefusal();
    }
    // Why the job did not run; nothing when it ran (or has not yet). Any thread.
    std::optional<JobRefusal> refusal() const noexcept
    {
        const std::uint8_t reason = refusal_.load(std::memory_order_acquire);
        return reason == 0 ? std::nullopt : std::optional<JobRefusal>(JobRefusal(reason));
    }

    // Any thread: the running or next exchange or sleep of this job ends as stopped.
    void requestStop() noexcept { stopRequest_.store(true, std::memory_order_release); }
    bool stopRequested() const noexcept { return stopRequest_.load(std::memory_order_acquire); }
    const std::atomic<bool>* stopFlag() const noexcept { return &stopRequest_; }

protected:
    // The job's failure outcome, sent on the worker thread in place of run().
    virtual void reportRefusal() = 0;

private:
    std::atomic<bool> stopRequest_{false};
    std::atomic<std::uint8_t> refusal_{0};
};

} // namespace ultrik2
