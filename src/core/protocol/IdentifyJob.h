#pragma once
// Identifying the instrument on one named port as a job: open, the identify exchange (up to three
// tries), close, reported by `finished`. The port is the job's own, not an instrument's (it is
// submitted aimed at none), so a discovery pass asks each candidate with one. A stop ends it at
// its next answer wait, as nothing found.

#include "core/common/InstrumentId.h"
#include "core/protocol/DeviceJob.h"

#include <QObject>
#include <QString>

#include <optional>

namespace ultrik2 {

class IdentifyJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    explicit IdentifyJob(QString port, QObject* parent = nullptr);
    const QString& port() const { return port_; }
    void run(JobLink& link) override;
    // What the last run found, for a caller that ran the job on its own thread.
    const std::optional<InstrumentId>& identity() const { return identity_; }

signals:
    // The instrument's model and serial number; nothing when the port did not open or answer.
    void finished(const std::optional<ultrik2::InstrumentId>& identity);

protected:
    void reportRefusal() override
    {
        identity_.reset();
        emit finished(identity_);
    }

private:
    QString port_;
    std::optional<InstrumentId> identity_;
};

} // namespace ultrik2
