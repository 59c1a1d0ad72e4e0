#pragma once
// The worker thread that alone talks to the instruments. In discovery mode it looks for
// instruments about every 232 ms and has the device list updated on the main thread; in a
// window's mode it serves that window's requests one at a time and reports each outcome as a
// queued signal typed by the kind of exchange.
//
// The worker sleeps on a condition between requests (woken by setMode, a request code, a clock
// request or stop) instead of turning every millisecond. Its waits for answers and its sleeps end
// at once on stop(), which joins the thread; the worker never waits on the main thread (discovery
// results travel by value in queued calls).

#include "core/protocol/DeviceLink.h"
#include "core/protocol/ExchangeSlot.h"
#include "core/protocol/Transport.h"
#include "core/session/DeviceList.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ultrik2 {

enum class WorkerMode : std::uint8_t {
    Discovery = 0,
    Screen = 1,
    Clock = 2,
    Materials = 3,
    Archive = 4,
};

inline constexpr std::uint8_t kDiscoveryPeriodTurns = 232; // one turn is a millisecond

// The worker's control record: mode, countdown and the discovery tables. The sequence counter and
// the receive buffer live in the worker's DeviceLink; the selection and the list in DeviceList.
struct WorkerControl {
    std::atomic<WorkerMode> mode{WorkerMode::Discovery};
    std::uint8_t discoveryCountdown = 1;
    std::uint16_t deviceCount = 0;
    DeviceTable devices;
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

    // Shows the not-connected list (one update on this thread), sets discovery mode and starts
    // the worker. Connect the signals first.
    void start();
    // Stops the running exchange at its next wait and joins. Safe at any moment and more than once.
    void stop();
    bool isRunning() const;

    void setMode(WorkerMode mode);
    WorkerMode mode() const;
    // Asks for one clock setting (served in the clock mode); set it before switching the mode.
    void requestClock();
    bool clockRequestPending() const;

    ExchangeSlot& screenSlot() { return screenSlot_; }
    ExchangeSlot& materialsSlot() { return materialsSlot_; }
    ExchangeSlot& archiveSlot() { return archiveSlot_; }

    // The device list, the selection and the user's choice: main thread (selection: any thread).
    DeviceList& deviceList() { return deviceList_; }
    SelectedDevice selectedDevice() const { return deviceList_.selectedDevice(); }
    void selectDeviceByIndex(int index) { deviceList_.selectDeviceByIndex(index); }
    // After a language switch: the list texts again, also announced by deviceListChanged.
    DeviceListView refillDeviceList();

    // True while a discovery result is queued for the main thread.
    bool listUpdatePending() const;

signals:
    // One per served request, in the order served. `request` is the slot's request code it
    // answers; opening a port reports Success or Failure, closing it always Success.
    void clockAnswered(bool set);
    void screenAnswered(std::uint8_t request, ultrik2::SessionOutcome outcome);
    void materialsAnswered(std::uint8_t request, bool ok);
    void archiveAnswered(std::uint8_t request, ultrik2::SessionOutcome outcome);

    // The drop-down is to show `view` (closed and dropped down again if it was open).
    void deviceListChanged(const ultrik2::DeviceListView& view);
    // A log line with a device identity.
    void deviceLogged(const ultrik2::DeviceLogLine& line);
    // A discovery result was taken over by the list (emitted after the two above).
    void discoveryFinished(int deviceCount);

private:
    void run();
    void wake();
    void waitForWork(WorkerMode mode, std::uint64_t seen);
    void discover(DeviceLink& link);
    void updateDeviceListOnMainThread();
    void applyDiscovery(const DeviceTable& devices, std::uint16_t deviceCount);
    void applyUpdate(const DeviceListUpdate& update);
    void serveScreen(DeviceLink& link);
    void serveClock(DeviceLink& link);
    void serveMaterials(DeviceLink& link);
    void serveArchive(DeviceLink& link);
    static void copyResponse(const DeviceLink& link, ExchangeSlot& slot);
    bool stopping() const { return stopping_.load(std::memory_order_acquire); }

    TransportFactory transportFactory_;
    PortLister portLister_;

    WorkerControl control_;
    std::atomic<std::uint8_t> clockRequest_{0};
    ExchangeSlot screenSlot_;
    ExchangeSlot materialsSlot_;
    ExchangeSlot archiveSlot_;
    DeviceList deviceList_;

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::uint64_t generation_ = 0;       // bumped by every wake
    std::atomic<int> pendingUpdates_{0}; // discovery results queued for the main thread
    std::atomic<bool> stopping_{false};
    std::unique_ptr<QThread> thread_;
};

} // namespace ultrik2
