#pragma once
// A job's link played by the test on the job's own thread: every port opening, exchange and
// closing goes to a handler, which records it and answers with an outcome and the answer frame.
// Sleeps pass no time; the local time stands still.

#include "core/protocol/DeviceJob.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <vector>

namespace ultrik2::test {

class ScriptedJobLink final : public JobLink {
public:
    struct Answer {
        SessionOutcome outcome = SessionOutcome::Success;
        std::vector<std::uint8_t> frame; // the accepted answer, on success
        int tries = 1;
    };

    std::function<bool()> onOpen = [] { return true; };
    std::function<void()> onClose = [] {};
    std::function<Answer(Bytes request)> onExchange;
    bool stopping = false;
    QDateTime now{QDate(2024, 1, 1), QTime(12, 0)};

    QString portName() const override { return QStringLiteral("scripted"); }
    bool openPort() override { return onOpen(); }
    bool openPortNamed(const QString&) override { return onOpen(); }
    void closePort() override { onClose(); }
    SessionOutcome exchange(MutableBytes frame, std::size_t length) override
    {
        Answer a = onExchange(Bytes(frame.data(), length));
        tries_ = a.tries;
        if (a.outcome == SessionOutcome::Success)
            response_ = std::move(a.frame);
        return a.outcome;
    }
    Bytes response() const override { return response_; }
    int lastTries() const override { return tries_; }
    bool shuttingDown() const override { return stopping; }
    bool sleep(std::chrono::milliseconds) override { return !stopping; }
    QDateTime localTime() override { return now; }
    std::uint32_t random() override { return 0; }

private:
    std::vector<std::uint8_t> response_;
    int tries_ = 0;
};

} // namespace ultrik2::test
