#pragma once
// What the use cases ask of the instrument service (InstrumentService, device): hand a job to the
// worker for one instrument, read the selection, and keep discovery from running while a window
// holds the instrument. The use cases live in core and know the service only through this.

#include "core/common/InstrumentId.h"
#include "core/common/InstrumentNames.h"
#include "core/protocol/DeviceJob.h"

#include <memory>
#include <utility>

namespace ultrik2 {

class InstrumentAccess;

// While one of these is held, no discovery pass starts (one already running ends first); jobs
// still run. Move-only; released when it is destroyed, so a forgotten release cannot stop
// discovery for good.
class DiscoveryHold {
public:
    DiscoveryHold() = default; // holds nothing
    DiscoveryHold(DiscoveryHold&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr))
    {
    }
    DiscoveryHold& operator=(DiscoveryHold&& other) noexcept
    {
        if (this != &other) {
            release();
            owner_ = std::exchange(other.owner_, nullptr);
        }
        return *this;
    }
    DiscoveryHold(const DiscoveryHold&) = delete;
    DiscoveryHold& operator=(const DiscoveryHold&) = delete;
    ~DiscoveryHold() { release(); }

    void release() noexcept;
    bool held() const noexcept { return owner_ != nullptr; }

private:
    friend class InstrumentAccess;
    explicit DiscoveryHold(InstrumentAccess& owner) noexcept
        : owner_(&owner)
    {
    }
    InstrumentAccess* owner_ = nullptr;
};

class InstrumentAccess {
public:
    virtual ~InstrumentAccess() = default;

    // Runs `job` on the port where discovery last found `instrument`. When that instrument is gone,
    // or another one answers on its port, the job ends without running and reports its failure
    // (DeviceJob::refuse); no other instrument is touched. Any thread.
    virtual void submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument) = 0;
    // The instrument the user selected in the device list; any thread.
    virtual SelectedDevice selectedDevice() const = 0;

    // Discovery stays paused until the returned hold (and every other) is released.
    [[nodiscard]] DiscoveryHold holdDiscovery()
    {
        acquireDiscoveryHold();
        return DiscoveryHold(*this);
    }

protected:
    virtual void acquireDiscoveryHold() = 0;
    virtual void releaseDiscoveryHold() noexcept = 0;

private:
    friend class DiscoveryHold;
};

inline void DiscoveryHold::release() noexcept
{
    if (InstrumentAccess* owner = std::exchange(owner_, nullptr))
        owner->releaseDiscoveryHold();
}

} // namespace ultrik2
