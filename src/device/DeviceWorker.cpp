#include "device/DeviceWorker.h"

#include "device/Discovery.h"
#include "device/SerialTransport.h"

#include <algorithm>

namespace ultrik2 {

DeviceWorker::DeviceWorker(QObject* parent)
    : DeviceWorker([this] { return std::make_unique<SerialTransport>(&stopping_); },
                   [enumerator = std::make_shared<InstrumentPortEnumerator>()] {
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
    for (ExchangeSlot* slot : {&screenSlot_, &materialsSlot_, &archiveSlot_})
        slot->setWake([this] { wake(); });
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
    applyUpdate(deviceList_.updateDeviceList(control_.devices, 0));
    stopping_.store(false, std::memory_order_release);
    control_.discoveryCountdown = 1;
    control_.mode.store(WorkerMode::Discovery, std::memory_order_release);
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

void DeviceWorker::setMode(WorkerMode mode)
{
    control_.mode.store(mode, std::memory_order_release);
    wake();
}

WorkerMode DeviceWorker::mode() const
{
    return control_.mode.load(std::memory_order_acquire);
}

void DeviceWorker::requestClock()
{
    clockRequest_.store(1, std::memory_order_release);
    wake();
}

bool DeviceWorker::clockRequestPending() const
{
    return clockRequest_.load(std::memory_order_acquire) != 0;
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
        condition_.wait_for(lock, duration, [this] { return stopping(); });
    };
    DeviceLink link(*transport, std::move(environment));
    link.setShutdownFlag(&stopping_);
    while (!stopping()) {
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        const WorkerMode mode = control_.mode.load(std::memory_order_acquire);
        switch (mode) {
        case WorkerMode::Discovery:
            if (--control_.discoveryCountdown == 0) {
                discover(link);
                control_.discoveryCountdown = kDiscoveryPeriodTurns;
            }
            break;
        case WorkerMode::Screen: serveScreen(link); break;
        case WorkerMode::Clock: serveClock(link); break;
        case WorkerMode::Materials: serveMaterials(link); break;
        case WorkerMode::Archive: serveArchive(link); break;
        }
        waitForWork(mode, seen);
    }
    link.closeDevicePort();
}

void DeviceWorker::waitForWork(WorkerMode mode, std::uint64_t seen)
{
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return generation_ != seen || stopping(); };
    if (mode != WorkerMode::Discovery) {
        condition_.wait(lock, woken);
        return;
    }
    // The countdown goes down by one per millisecond waited; the last turn is taken at the top.
    const auto budget = std::chrono::milliseconds(control_.discoveryCountdown);
    const auto begin = LinkClock::now();
    condition_.wait_for(lock, budget, woken);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(LinkClock::now() - begin).count();
    const auto turns = std::min<long long>(waited, control_.discoveryCountdown - 1);
    control_.discoveryCountdown = static_cast<std::uint8_t>(control_.discoveryCountdown - std::max(turns, 0LL));
}

void DeviceWorker::discover(DeviceLink& link)
{
    const QStringList candidates = portLister_ ? portLister_() : QStringList();
    control_.deviceCount = discoverInstruments(link, candidates, control_.devices, &stopping_);
    if (!stopping())
        updateDeviceListOnMainThread();
}

void DeviceWorker::updateDeviceListOnMainThread()
{
    // The tables travel by value: the worker goes on at once and never waits for the main thread.
    pendingUpdates_.fetch_add(1, std::memory_order_acq_rel);
    QMetaObject::invokeMethod(
        this, [this, devices = control_.devices, count = control_.deviceCount] { applyDiscovery(devices, count); },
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

void DeviceWorker::copyResponse(const DeviceLink& link, ExchangeSlot& slot)
{
    const Bytes r = link.response();
    std::copy(r.begin(), r.end(), slot.receivedFrame.begin());
    slot.receivedLength = static_cast<std::uint16_t>(r.size());
}

namespace {
SessionOutcome portOutcome(bool opened)
{
    return opened ? SessionOutcome::Success : SessionOutcome::Failure;
}
} // namespace

void DeviceWorker::serveScreen(DeviceLink& link)
{
    ExchangeSlot& slot = screenSlot_;
    switch (const std::uint8_t c = slot.requestCode()) {
    case kScreenOpenPort:
        slot.clearRequestCode();
        emit screenAnswered(c, portOutcome(link.openDevicePort(deviceList_.selectedPort())));
        break;
    case kScreenExchange: {
        slot.clearRequestCode();
        const SessionOutcome r = link.exchangeSessionFrame(slot.requestFrame, slot.requestLength, &slot.stopRequest);
        if (r == SessionOutcome::Success)
            copyResponse(link, slot);
        emit screenAnswered(c, r);
        break;
    }
    case kScreenClosePort:
        slot.clearRequestCode();
        link.closeDevicePort();
        emit screenAnswered(c, SessionOutcome::Success);
        break;
    default: break;
    }
}

void DeviceWorker::serveClock(DeviceLink& link)
{
    if (clockRequest_.load(std::memory_order_acquire) != 1)
        return;
    clockRequest_.store(0, std::memory_order_release);
    const bool set = link.setInstrumentClock(deviceList_.selectedPort());
    emit clockAnswered(set);
}

void DeviceWorker::serveMaterials(DeviceLink& link)
{
    ExchangeSlot& slot = materialsSlot_;
    switch (const std::uint8_t c = slot.requestCode()) {
    case kMaterialsReadRequest: {
        slot.clearRequestCode();
        const bool ok = link.exchangeMaterials(deviceList_.selectedPort(), slot.requestFrame, slot.requestLength);
        if (ok)
            copyResponse(link, slot);
        emit materialsAnswered(c, ok);
        break;
    }
    case kMaterialsWriteRequest: {
        slot.clearRequestCode();
        const bool ok = link.writeMaterialsWithRetry(deviceList_.selectedPort(), slot.requestFrame, slot.requestLength);
        emit materialsAnswered(c, ok);
        break;
    }
    default: break;
    }
}

void DeviceWorker::serveArchive(DeviceLink& link)
{
    ExchangeSlot& slot = archiveSlot_;
    const std::uint8_t c = slot.requestCode();
    if (c == kArchiveOpenPort) {
        slot.clearRequestCode();
        emit archiveAnswered(c, portOutcome(link.openDevicePort(deviceList_.selectedPort())));
    } else if (c >= kArchiveFirstExchange && c <= kArchiveLastExchange) {
        slot.clearRequestCode();
        const SessionOutcome r = link.exchangeSessionFrame(slot.requestFrame, slot.requestLength, &slot.stopRequest);
        if (r == SessionOutcome::Success)
            copyResponse(link, slot);
        slot.tries = static_cast<std::uint8_t>(link.lastTries());
        emit archiveAnswered(c, r);
    } else if (c == kArchiveClosePort) {
        slot.clearRequestCode();
        link.closeDevicePort();
        emit archiveAnswered(c, SessionOutcome::Success);
    }
}

} // namespace ultrik2
