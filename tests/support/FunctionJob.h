#pragma once
// A job whose body the test writes: it runs on the worker thread like any other job, and the test
// waits for done() before it reads what the body recorded.

#include "core/protocol/DeviceJob.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ultrik2::test {

class FunctionJob final : public DeviceJob {
public:
    explicit FunctionJob(std::function<void(JobLink&)> body)
        : body_(std::move(body))
    {
    }
    void run(JobLink& link) override
    {
        body_(link);
        done_.store(true, std::memory_order_release);
    }
    bool done() const { return done_.load(std::memory_order_acquire); }

protected:
    // A refused job is done without its body having run.
    void reportRefusal() override { done_.store(true, std::memory_order_release); }

private:
    std::function<void(JobLink&)> body_;
    std::atomic<bool> done_{false};
};

inline std::shared_ptr<FunctionJob> makeJob(std::function<void(JobLink&)> body)
{
    return std::make_shared<FunctionJob>(std::move(body));
}

} // namespace ultrik2::test
