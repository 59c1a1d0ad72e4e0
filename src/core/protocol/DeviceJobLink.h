#pragma once
// The job link over the worker's DeviceLink: the port a job opens, and its stop request handed to
// every exchange and sleep. The worker runs each job with one; the link's own identify, clock and
// materials exchanges use one without a stop request.

#include "core/protocol/DeviceJob.h"
#include "core/protocol/DeviceLink.h"

#include <QString>

#include <atomic>

namespace ultrik2 {

class DeviceJobLink final : public JobLink {
public:
    // `stopRequest`: the job's stop request, or none.
    DeviceJobLink(DeviceLink& link, QString portName, const std::atomic<bool>* stopRequest);

    QString portName() const override { return port_; }
    bool openPort() override { return link_.openDevicePort(port_); }
    bool openPortNamed(const QString& portName) override { return link_.openDevicePort(portName); }
    void closePort() override { link_.closeDevicePort(); }
    SessionOutcome exchange(MutableBytes frame, std::size_t length) override
    {
        return link_.exchangeSessionFrame(frame, length, stop_);
    }
    Bytes response() const override { return link_.response(); }
    int lastTries() const override { return link_.lastTries(); }
    bool shuttingDown() const override { return link_.shuttingDown(); }
    bool sleep(std::chrono::milliseconds duration) override { return link_.sleep(duration, stop_); }
    QDateTime localTime() override { return link_.localTime(); }
    std::uint32_t random() override { return link_.random(); }

private:
    DeviceLink& link_;
    QString port_;
    const std::atomic<bool>* stop_;
};

} // namespace ultrik2
