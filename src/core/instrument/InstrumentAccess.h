#pragma once
// How a use case reaches the instruments: hands a job to the worker, holds the worker's discovery
// while an instrument is held, and reads the instrument picked in the device list. The one place
// the use cases meet the worker, so that the way jobs are submitted can change in one spot.

#include "core/common/InstrumentNames.h"
#include "core/protocol/DeviceJob.h"

#include <functional>
#include <memory>

namespace ultrik2 {

struct InstrumentAccess {
    // Hands a job to the worker; its signals report on the caller's thread.
    std::function<void(std::shared_ptr<DeviceJob> job)> submit;
    // Pauses (true) and resumes (false) the worker's own discovery passes.
    std::function<void(bool paused)> pauseDiscovery;
    // The instrument picked in the device list now.
    std::function<SelectedDevice()> selectedDevice;
};

} // namespace ultrik2
