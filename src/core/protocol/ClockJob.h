#pragma once
// The clock setting as a job: one clock exchange with its instrument (open, a reading of the
// local clock early in a second, up to three tries, close), reported by `finished`. A stop ends
// it at its next answer wait or sleep, as not set.

#include "core/protocol/DeviceJob.h"

#include <QObject>

namespace ultrik2 {

class ClockJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    using QObject::QObject;
    void run(JobLink& link) override;

signals:
    // True when the instrument took the time.
    void finished(bool set);

protected:
    void reportRefusal() override { emit finished(false); }
};

} // namespace ultrik2
