#include "device/DeviceWorker.h"

#include "core/protocol/DeviceJobLink.h"
#include "device/Discovery.h"
#include "device/SerialTransport.h"

#include <algorithm>

namespace ultrik2 {

DeviceWorker::DeviceWorker(QObject* parent)
    : DeviceWorker([this] { return std::make_unique<SerialTransport>(&stopping_); },
                   [enumerator = std::make_shared<InstrumentPortEnumerator>(
                        [this](const QString& name, PortProblem problem) { emit portUnusable(name, problem); })] {
                       return enumerator->enumerateInstrumentPorts();
                   },
                   parent)
{
}

DeviceWorker::DeviceWorker(TransportFactory transportFactory, PortLister portLister, QObject* parent)
    : QObject(parent)
    , transportFactory_(std::move(transportFactory))
    , portLister_(std::move(portLister))
{
}

DeviceWorker::~DeviceWorker()
{
    stop();
}

void DeviceWorker::start()
{
    if (thread_)
        return;
    // The not-connected entry and the count 0 are shown before the first discovery.
    applyUpdate(deviceList_.updateDeviceList(DeviceTable{}, 0));
    stopping_.store(false, std::memory_order_release);
    control_.discoveryCountdown = 1;
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("DeviceWorker"));
    thread_->start();
}

void DeviceWorker::stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_.store(true, std::memory_order_release);
        ++generation_;
    }
    condition_.notify_all();
    thread_->wait();
    thread_.reset();
    // Jobs that never ran are dropped with the thread; their owners hear nothing more.
    std::lock_guard lock(mutex_);
    jobs_.clear();
}

bool DeviceWorker::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void DeviceWorker::wake()
{
    {
        std::lock_guard lock(mutex_);
        ++generation_;
    }
    condition_.notify_all();
}

void DeviceWorker::submit(std::shared_ptr<DeviceJob> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++generation_;
    }
    condition_.notify_all();
}

std::shared_ptr<DeviceJob> DeviceWorker::takeJob()
{
    std::lock_guard lock(mutex_);
    if (jobs_.empty())
        return nullptr;
    std::shared_ptr<DeviceJob> job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

void DeviceWorker::runJob(DeviceLink& link, DeviceJob& job)
{
    // The link's shutdown flag is the worker's stop; the job's own stop request goes with it.
    DeviceJobLink jobLink(link, deviceList_.selectedPort(), job.stopFlag());
    job.run(jobLink);
}

std::shared_ptr<DiscoveryJob> DeviceWorker::discoveryJob()
{
    // The constructor is the worker's alone: no pass can leave the list out.
    return std::shared_ptr<DiscoveryJob>(
        new DiscoveryJob([this] { return portLister_ ? portLister_() : QStringList(); },
                         [this](const DiscoveryResult& found) { updateDeviceListOnMainThread(found); }));
}

void DeviceWorker::setDiscoveryPaused(bool paused)
{
    discoveryPaused_.store(paused, std::memory_order_release);
    wake();
}

DeviceListView DeviceWorker::refillDeviceList()
{
    const DeviceListView view = deviceList_.refillDeviceList();
    emit deviceListChanged(view);
    return view;
}

bool DeviceWorker::listUpdatePending() const
{
    return pendingUpdates_.load(std::memory_order_acquire) > 0;
}

void DeviceWorker::run()
{
    const std::unique_ptr<Transport> transport = transportFactory_();
    LinkEnvironment environment;
    // The link's sleeps (toward the next second of a clock setting, between write attempts) end
    // at once on a stop request.
    environment.sleep = [this](std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex_);
        time_->waitFor(lock, condition_, duration, [this] { return stopping(); });
    };
    environment.time = time_;
    DeviceLink link(*transport, std::move(environment));
    link.setShutdownFlag(&stopping_);
    while (!stopping()) {
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        if (const std::shared_ptr<DeviceJob> job = takeJob()) {
            runJob(link, *job);
            continue;
        }
        const bool discovering = !discoveryPaused_.load(std::memory_order_acquire);
        if (discovering && --control_.discoveryCountdown == 0) {
            runJob(link, *discoveryJob());
            control_.discoveryCountdown = kDiscoveryPeriodTurns;
        }
        waitForWork(discovering, seen);
    }
    link.closeDevicePort();
}

void DeviceWorker::waitForWork(bool discovering, std::uint64_t seen)
{
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return generation_ != seen || stopping(); };
    if (!discovering) {
        condition_.wait(lock, woken);
        return;
    }
    // The countdown goes down by one per millisecond waited; the last turn is taken at the top.
    const auto budget = std::chrono::milliseconds(control_.discoveryCountdown);
    const auto begin = time_->now();
    time_->waitFor(lock, condition_, budget, woken);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(time_->now() - begin).count();
    const auto turns = std::min<long long>(waited, control_.discoveryCountdown - 1);
    control_.discoveryCountdown = static_cast<std::uint8_t>(control_.discoveryCountdown - std::max(turns, 0LL));
}

void DeviceWorker::updateDeviceListOnMainThread(const DiscoveryResult& found)
{
    // The tables travel by value: the worker goes on at once and never waits for the main thread.
    pendingUpdates_.fetch_add(1, std::memory_order_acq_rel);
    QMetaObject::invokeMethod(
        this, [this, devices = found.devices, count = found.deviceCount] { applyDiscovery(devices, count); },
        Qt::QueuedConnection);
}

void DeviceWorker::applyDiscovery(const DeviceTable& devices, std::uint16_t deviceCount)
{
    pendingUpdates_.fetch_sub(1, std::memory_order_acq_rel);
    // A result that arrives after a stop is stale: the list shows nothing of it.
    if (stopping())
        return;
    applyUpdate(deviceList_.updateDeviceList(devices, deviceCount));
    emit discoveryFinished(deviceCount);
}

void DeviceWorker::applyUpdate(const DeviceListUpdate& update)
{
    for (const DeviceLogLine& line : update.log)
        emit deviceLogged(line);
    if (update.refilled)
        emit deviceListChanged(update.view);
}

} // namespace ultrik2
