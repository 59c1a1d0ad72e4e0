/*
 * Owns a DeviceWorker and forwards starting, stopping, jobs, discovery holds and device-list
 * access to it, re-emitting the worker's signals as its own. Destruction stops the worker and
 * joins its thread. With Discovery::OnRequest, a hold taken at construction is kept in
 * noPassesBetweenJobs_, so the worker runs no passes between jobs unless that hold is released;
 * passes then come only from submitDiscovery.
 */
#include "device/InstrumentService.h"

#include "core/common/LanguageState.h"
#include "device/DeviceWorker.h"

namespace ultrik2 {

InstrumentService::InstrumentService(QObject* parent)
    : QObject(parent)
    , worker_(std::make_unique<DeviceWorker>())
{
    connectWorker();
}

InstrumentService::InstrumentService(TransportFactory transportFactory, PortLister portLister, Discovery discovery,
                                     QObject* parent)
    : QObject(parent)
    , worker_(std::make_unique<DeviceWorker>(std::move(transportFactory), std::move(portLister)))
{
    connectWorker();
    // The constructor's hold keeps discoveryHeld() true from before start().
    if (discovery == Discovery::OnRequest)
        noPassesBetweenJobs_ = holdDiscovery();
}

InstrumentService::~InstrumentService()
{
    // Joins the worker thread before the worker itself is destroyed.
    worker_->stop();
}

void InstrumentService::connectWorker()
{
    connect(worker_.get(), &DeviceWorker::deviceListChanged, this, &InstrumentService::deviceListChanged);
    connect(worker_.get(), &DeviceWorker::deviceLogged, this, &InstrumentService::deviceLogged);
    connect(worker_.get(), &DeviceWorker::discoveryFinished, this, &InstrumentService::discoveryFinished);
    // Direct: a port problem is told as the pass finds it, on the worker's thread.
    connect(worker_.get(), &DeviceWorker::portUnusable, this, &InstrumentService::portUnusable, Qt::DirectConnection);
}

void InstrumentService::start()
{
    worker_->start();
}

void InstrumentService::stop()
{
    worker_->stop();
}

bool InstrumentService::isRunning() const
{
    return worker_->isRunning();
}

void InstrumentService::setTime(LinkTime& time)
{
    worker_->setTime(time);
}

void InstrumentService::followLanguage(LanguageState& language)
{
    worker_->deviceList().followLanguage(language);
}

void InstrumentService::submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument)
{
    worker_->submit(std::move(job), instrument);
}

SelectedDevice InstrumentService::selectedDevice() const
{
    return worker_->selectedDevice();
}

bool InstrumentService::discoveryHeld() const
{
    return worker_->discoveryHeld();
}

std::shared_ptr<DiscoveryJob> InstrumentService::discoveryJob()
{
    return worker_->discoveryJob();
}

void InstrumentService::submitDiscovery(std::shared_ptr<DiscoveryJob> pass)
{
    // Submitted unaimed, so the pass runs with no port and is never checked against discovery's
    // table.
    worker_->submitUnaimed(std::move(pass));
}

DeviceList& InstrumentService::deviceList()
{
    return worker_->deviceList();
}

void InstrumentService::selectDeviceByIndex(int index)
{
    worker_->selectDeviceByIndex(index);
}

bool InstrumentService::listUpdatePending() const
{
    return worker_->listUpdatePending();
}

void InstrumentService::acquireDiscoveryHold()
{
    // The worker counts every hold, its running job's among them.
    worker_->acquireDiscoveryHold();
}

void InstrumentService::releaseDiscoveryHold() noexcept
{
    // The worker wakes when its last hold is released, and its countdown resumes.
    worker_->releaseDiscoveryHold();
}

} // namespace ultrik2
