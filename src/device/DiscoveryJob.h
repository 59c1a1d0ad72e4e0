#pragma once
// One discovery pass as a job: each candidate port identified in turn (an IdentifyJob each), at
// most kMaxDevices instruments, ended early by the job's stop request or the worker's shutdown.
// The worker runs one between jobs about every 232 ms; the command-line tool submits one. Every
// pass is made by DeviceWorker::discoveryJob, so the device list takes the table of each pass that
// ran to its end before the job's own receivers hear `finished`, and the list and the selection
// never disagree with what a pass found.

#include "core/protocol/DeviceJob.h"

#include "core/instrument/DeviceList.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace ultrik2 {

class DeviceWorker;

struct DiscoveryResult {
    DeviceTable devices; // entries 0..deviceCount-1 are the instruments that answered, the rest absent
    std::uint16_t deviceCount = 0;
    bool stopped = false; // a stop ended the pass; the list did not take its table
};

class DiscoveryJob : public QObject, public DeviceJob {
    Q_OBJECT
public:
    using PortLister = std::function<QStringList()>;
    using ListUpdate = std::function<void(const DiscoveryResult&)>;

    void run(JobLink& link) override;

signals:
    // The pass ended: its table by value, after the device list took it.
    void finished(const ultrik2::DiscoveryResult& result);

protected:
    // A pass is aimed at no instrument and is never refused; were it, it would end as stopped.
    void reportRefusal() override { emit finished(DiscoveryResult{{}, 0, true}); }

private:
    friend class DeviceWorker;
    // `candidates` is asked on the worker thread at the start of the pass; `updateList` hands the
    // table of a pass that was not stopped to the device list, before `finished`.
    DiscoveryJob(PortLister candidates, ListUpdate updateList);

    PortLister candidates_;
    ListUpdate updateList_;
};

} // namespace ultrik2
