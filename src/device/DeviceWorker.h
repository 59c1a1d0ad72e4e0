#pragma once
// The worker thread that alone talks to the instruments, inside InstrumentService (nothing outside
// src/device uses it). It runs the jobs handed to it one at a time (see DeviceJob), each on the
// port where discovery last found the job's instrument, and, between jobs and while no discovery
// hold is out, runs a discovery pass of its own (DiscoveryJob) about every 232 ms; each pass has
// the device list updated on the main thread.
//
// The worker sleeps on a condition between jobs (woken by a job, the last hold's release, or
// stop) instead of turning every millisecond. Its waits for answers and its sleeps end at once
// on stop(), which joins the thread; the worker never waits on the main thread (discovery results
// and jobs' reports travel by value in queued calls).

#include "core/protocol/DeviceJob.h"
#include "core/protocol/DeviceLink.h"
#include "core/protocol/Transport.h"
#include "device/Discovery.h"
#include "device/DiscoveryJob.h"

#include "core/instrument/DeviceList.h"
#include "core/instrument/InstrumentAccess.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ultrik2 {

inline constexpr std::uint8_t kDiscoveryPeriodTurns = 232; // one turn is a millisecond

// The worker's control record: the countdown to the next discovery pass. The sequence counter and
// the receive buffer live in the worker's DeviceLink; the selection and the list in DeviceList.
struct WorkerControl {
    std::uint8_t discoveryCountdown = 1;
};

class DeviceWorker : public QObject, public InstrumentAccess {
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<Transport>()>;
    using PortLister = std::function<QStringList()>;

    // The serial port and the ports of this machine.
    explicit DeviceWorker(QObject* parent = nullptr);
    // Another transport (made on the worker thread) and another source of candidate ports.
    DeviceWorker(TransportFactory transportFactory, PortLister portLister, QObject* parent = nullptr);
    ~DeviceWorker() override;

    // Shows the not-connected list (one update on this thread) and starts
    // the worker. Connect the signals first.
    void start();
    // Stops the running exchange at its next wait and joins. Safe at any moment and more than once.
    void stop();
    bool isRunning() const;
    // The clock of the link's deadlines and sleeps and of the discovery wait (default: the
    // steady clock). Set before start().
    void setTime(LinkTime& time) { time_ = &time; }

    // Whether a hold (a window's, or the running job's own) keeps discovery from running.
    bool discoveryHeld() const { return discoveryHolds_.load(std::memory_order_acquire) > 0; }

    // Hands the worker a job for `instrument`: it runs after the exchange or job in progress, on
    // the port where discovery last found that instrument, or is refused (DeviceJob::refuse) when
    // the instrument is gone or another one answers on its port. Any thread.
    void submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument) override;
    // A job aimed at no instrument (a discovery pass, an identify of its own port): its link's
    // port is "None". Any thread.
    void submitUnaimed(std::shared_ptr<DeviceJob> job);
    // A discovery pass over this worker's candidate ports, as the worker runs between jobs: its
    // table reaches the device list before the job's `finished`. Submit it with submitUnaimed.
    std::shared_ptr<DiscoveryJob> discoveryJob();

    // The device list, the selection and the user's choice: main thread (selection: any thread).
    DeviceList& deviceList() { return deviceList_; }
    SelectedDevice selectedDevice() const override { return deviceList_.selectedDevice(); }
    void selectDeviceByIndex(int index) { deviceList_.selectDeviceByIndex(index); }

    // True while a discovery result is queued for the main thread.
    bool listUpdatePending() const;

signals:
    // The drop-down is to show `view` (closed and dropped down again if it was open).
    void deviceListChanged(const ultrik2::DeviceListView& view);
    // A log line with a device identity.
    void deviceLogged(const ultrik2::DeviceLogLine& line);
    // A discovery result was taken over by the list (emitted after the two above).
    void discoveryFinished(int deviceCount);
    // A port named in ULTRIK2_PORTS cannot be an instrument's; once per port and cause in a run.
    // Emitted on the worker thread.
    void portUnusable(const QString& name, ultrik2::PortProblem problem);

protected:
    void acquireDiscoveryHold() override;
    void releaseDiscoveryHold() noexcept override;

private:
    friend class InstrumentService; // counts its holds here
    struct QueuedJob {
        std::shared_ptr<DeviceJob> job;
        std::optional<InstrumentId> instrument; // none: aimed at no instrument
    };
    // The port a job runs on, or why it may not run.
    struct JobTarget {
        QString port = noPortName();
        std::optional<JobRefusal> refusal;
    };

    void run();
    void wake();
    void waitForWork(bool discovering, std::uint64_t seen);
    void updateDeviceListOnMainThread(const DiscoveryResult& found);
    void applyDiscovery(const DeviceTable& devices, std::uint16_t deviceCount);
    void applyUpdate(const DeviceListUpdate& update);
    void enqueue(QueuedJob queued);
    std::optional<QueuedJob> takeJob();
    QString foundPort(InstrumentId instrument) const; // with mutex_ held
    JobTarget targetOf(const QueuedJob& queued) const;
    void runJob(DeviceLink& link, const QueuedJob& queued);
    void runOnPort(DeviceLink& link, DeviceJob& job, const QString& port);
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

    TransportFactory transportFactory_;
    PortLister portLister_;
    LinkTime* time_ = &steadyLinkTime();

    WorkerControl control_;
    std::atomic<int> discoveryHolds_{0};
    DeviceList deviceList_;
    DeviceTable found_;            // the last pass that ran to its end; guarded by mutex_
    std::uint16_t foundCount_ = 0; // guarded by mutex_
    // The port each instrument was last found on, by model and serial; guarded by mutex_.
    std::map<std::uint32_t, QString> lastSeenOn_;

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t generation_ = 0;       // bumped by every wake
    std::deque<QueuedJob> jobs_;         // guarded by mutex_
    std::atomic<int> pendingUpdates_{0}; // discovery results queued for the main thread
    std::atomic<bool> stopping_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace ultrik2
