#pragma once
// The worker thread that alone talks to the instruments. It runs the jobs handed to it one at a
// time (see DeviceJob) and, between jobs, runs a discovery pass of its own (DiscoveryJob) about
// every 232 ms; each pass has the device list updated on the main thread.
//
// The worker sleeps on a condition between jobs (woken by a job, a pause or resume of discovery,
// or stop) instead of turning every millisecond. Its waits for answers and its sleeps end at once
// on stop(), which joins the thread; the worker never waits on the main thread (discovery results
// and jobs' reports travel by value in queued calls).

#include "core/protocol/DeviceJob.h"
#include "core/protocol/DeviceLink.h"
#include "core/protocol/Transport.h"
#include "device/Discovery.h"
#include "device/DiscoveryJob.h"

#include "core/instrument/DeviceList.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ultrik2 {

inline constexpr std::uint8_t kDiscoveryPeriodTurns = 232; // one turn is a millisecond

// The worker's control record: the countdown to the next discovery pass. The sequence counter and
// the receive buffer live in the worker's DeviceLink; the selection and the list in DeviceList.
struct WorkerControl {
    std::uint8_t discoveryCountdown = 1;
};

class DeviceWorker : public QObject {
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

    // While paused (a window's exchange and its message are under way), no discovery runs; jobs
    // still do.
    void setDiscoveryPaused(bool paused);
    bool discoveryPaused() const { return discoveryPaused_.load(std::memory_order_acquire); }

    // Hands the worker a job: it runs after the exchange or job in progress, on the port of the
    // instrument selected when it starts. Any thread.
    void submit(std::shared_ptr<DeviceJob> job);
    // A discovery pass over this worker's candidate ports, as the worker runs between jobs: its
    // table reaches the device list before the job's `finished`. Submit it like any job.
    std::shared_ptr<DiscoveryJob> discoveryJob();

    // The device list, the selection and the user's choice: main thread (selection: any thread).
    DeviceList& deviceList() { return deviceList_; }
    SelectedDevice selectedDevice() const { return deviceList_.selectedDevice(); }
    void selectDeviceByIndex(int index) { deviceList_.selectDeviceByIndex(index); }
    // After a language switch: the list texts again, also announced by deviceListChanged.
    DeviceListView refillDeviceList();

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

private:
    void run();
    void wake();
    void waitForWork(bool discovering, std::uint64_t seen);
    void updateDeviceListOnMainThread(const DiscoveryResult& found);
    void applyDiscovery(const DeviceTable& devices, std::uint16_t deviceCount);
    void applyUpdate(const DeviceListUpdate& update);
    std::shared_ptr<DeviceJob> takeJob();
    void runJob(DeviceLink& link, DeviceJob& job);
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

    TransportFactory transportFactory_;
    PortLister portLister_;
    LinkTime* time_ = &steadyLinkTime();

    WorkerControl control_;
    std::atomic<bool> discoveryPaused_{false};
    DeviceList deviceList_;

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t generation_ = 0;                // bumped by every wake
    std::deque<std::shared_ptr<DeviceJob>> jobs_; // guarded by mutex_
    std::atomic<int> pendingUpdates_{0};          // discovery results queued for the main thread
    std::atomic<bool> stopping_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace ultrik2
