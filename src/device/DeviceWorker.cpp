#include "device/DeviceWorker.h"

#include "core/protocol/DeviceJobLink.h"
#include "device/Discovery.h"
#include "device/SerialTransport.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDeviceWorker, "ultrik2.device.worker")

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
    // A language switch: the list's texts again, announced once.
    connect(&deviceList_, &DeviceList::viewChanged, this, &DeviceWorker::deviceListChanged);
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

namespace {

std::uint32_t instrumentKey(InstrumentId instrument)
{
    return std::uint32_t(instrument.model) << 16 | instrument.serial;
}

} // namespace

void DeviceWorker::submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument)
{
    enqueue({std::move(job), instrument});
}

void DeviceWorker::submitUnaimed(std::shared_ptr<DeviceJob> job)
{
    enqueue({std::move(job), std::nullopt});
}

void DeviceWorker::enqueue(QueuedJob queued)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(queued));
        ++generation_;
    }
    condition_.notify_all();
}

std::optional<DeviceWorker::QueuedJob> DeviceWorker::takeJob()
{
    std::lock_guard lock(mutex_);
    if (jobs_.empty())
        return std::nullopt;
    QueuedJob queued = std::move(jobs_.front());
    jobs_.pop_front();
    return queued;
}

QString DeviceWorker::foundPort(InstrumentId instrument) const
{
    for (std::size_t n = 0; n < foundCount_; ++n)
        if (found_[n].instrument == instrument)
            return found_[n].portName;
    return noPortName();
}

DeviceWorker::JobTarget DeviceWorker::targetOf(const QueuedJob& queued) const
{
    if (!queued.instrument)
        return {};
    std::lock_guard lock(mutex_);
    if (const QString port = foundPort(*queued.instrument); port != noPortName())
        return {port, std::nullopt};
    // Not found by the last pass: another instrument on the port it was last found on replaced
    // it, else it is gone.
    if (const auto seen = lastSeenOn_.find(instrumentKey(*queued.instrument)); seen != lastSeenOn_.end())
        for (std::size_t n = 0; n < foundCount_; ++n)
            if (found_[n].portName == seen->second)
                return {noPortName(), JobRefusal::InstrumentReplaced};
    return {noPortName(), JobRefusal::InstrumentGone};
}

void DeviceWorker::runJob(DeviceLink& link, const QueuedJob& queued)
{
    // No discovery while a job holds the worker; its hold is released when the job ends, however
    // it ended.
    const DiscoveryHold hold = holdDiscovery();
    const JobTarget target = targetOf(queued);
    if (target.refusal) {
        // A port a window left open belongs to no job now.
        link.closeDevicePort();
        qCInfo(lcDeviceWorker) << "job refused: instrument"
                               << (*target.refusal == JobRefusal::InstrumentGone ? "gone" : "replaced") << "model"
                               << queued.instrument->model << "serial" << queued.instrument->serial;
        queued.job->refuse(*target.refusal);
        return;
    }
    runOnPort(link, *queued.job, target.port);
}

void DeviceWorker::runOnPort(DeviceLink& link, DeviceJob& job, const QString& port)
{
    // The link's shutdown flag is the worker's stop; the job's own stop request goes with it.
    DeviceJobLink jobLink(link, port, job.stopFlag());
    job.run(jobLink);
}

std::shared_ptr<DiscoveryJob> DeviceWorker::discoveryJob()
{
    // The constructor is the worker's alone: no pass can leave the list out.
    return std::shared_ptr<DiscoveryJob>(
        new DiscoveryJob([this] { return portLister_ ? portLister_() : QStringList(); },
                         [this](const DiscoveryResult& found) {
                             // Where each instrument is now: the jobs taken from here on run there.
                             {
                                 std::lock_guard lock(mutex_);
                                 found_ = found.devices;
                                 foundCount_ = found.deviceCount;
                                 for (std::size_t n = 0; n < foundCount_; ++n)
                                     lastSeenOn_[instrumentKey(found_[n].instrument)] = found_[n].portName;
                             }
                             updateDeviceListOnMainThread(found);
                         }));
}

void DeviceWorker::acquireDiscoveryHold()
{
    discoveryHolds_.fetch_add(1, std::memory_order_acq_rel);
}

void DeviceWorker::releaseDiscoveryHold() noexcept
{
    // The last hold's release wakes the worker, whose countdown goes on where it stood.
    if (discoveryHolds_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        wake();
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
        if (const std::optional<QueuedJob> queued = takeJob()) {
            runJob(link, *queued);
            continue;
        }
        const bool discovering = !discoveryHeld();
        if (discovering && --control_.discoveryCountdown == 0) {
            runOnPort(link, *discoveryJob(), noPortName());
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
