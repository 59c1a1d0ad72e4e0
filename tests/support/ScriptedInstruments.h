#pragma once
// The instrument service as a use case sees it, for tests without a worker: the jobs handed over
// (with the instrument each is for) are kept for the test to run, every hold and release of
// discovery is recorded, and the selection is the test's.

#include "core/instrument/InstrumentAccess.h"

#include <memory>
#include <vector>

namespace ultrik2::test {

class ScriptedInstruments final : public InstrumentAccess {
public:
    explicit ScriptedInstruments(SelectedDevice selection = {})
        : selected(std::move(selection))
    {
    }
    void submit(std::shared_ptr<DeviceJob> job, InstrumentId instrument) override
    {
        jobs.push_back(std::move(job));
        aimedAt.push_back(instrument);
    }
    SelectedDevice selectedDevice() const override { return selected; }

    std::vector<std::shared_ptr<DeviceJob>> jobs; // handed over, not yet run
    std::vector<InstrumentId> aimedAt;            // the instrument of each job, in order
    std::vector<bool> holds;                      // every change: true a hold taken, false released
    int held = 0;
    SelectedDevice selected;

protected:
    void acquireDiscoveryHold() override
    {
        ++held;
        holds.push_back(true);
    }
    void releaseDiscoveryHold() noexcept override
    {
        --held;
        holds.push_back(false);
    }
};

} // namespace ultrik2::test
