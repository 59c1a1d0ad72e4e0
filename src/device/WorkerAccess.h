#pragma once
// The use cases' way to the worker: its job queue, its discovery pause and its device list's
// selection, as one InstrumentAccess. Every window and the command-line tool make theirs here.

#include "device/DeviceWorker.h"

#include "core/instrument/InstrumentAccess.h"

namespace ultrik2 {

inline InstrumentAccess workerAccess(DeviceWorker& worker)
{
    return {[&worker](std::shared_ptr<DeviceJob> job) { worker.submit(std::move(job)); },
            [&worker](bool paused) { worker.setDiscoveryPaused(paused); },
            [&worker] { return worker.selectedDevice(); }};
}

} // namespace ultrik2
