#pragma once
// A job's link played by the test on the job's own thread: every port opening, exchange and
// closing goes to a handler, which records it and answers with an outcome and the answer frame.

#include "core/protocol/DeviceJob.h"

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
    // The link of the exchanges that own their port handling (identify, clock, materials); a link
    // whose port never opens when unset.
    DeviceLink* ownLink = nullptr;

    QString portName() const override { return QStringLiteral("scripted"); }
    bool openPort() override { return onOpen(); }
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
    DeviceLink& deviceLink() override { return ownLink ? *ownLink : link_; }

private:
    struct NoPort final : Transport {
        bool open(const QString&) override { return false; }
        void close() override {}
        bool isOpen() const override { return false; }
        QString portName() const override { return {}; }
        bool write(Bytes) override { return false; }
        ReadResult read(MutableBytes, Deadline) override { return {ReadStatus::Failed, 0}; }
        void clearInput() override {}
    };
    std::vector<std::uint8_t> response_;
    int tries_ = 0;
    NoPort transport_;
    DeviceLink link_{transport_};
};

} // namespace ultrik2::test
