// A stop request during any job ends it within one answer wait, with its stopped or failed
// outcome, and the port it opened is closed: every job runs over the link the worker hands it,
// here on a scripted transport and the fake clock.
#include "core/protocol/ClockJob.h"
#include "core/protocol/DeviceJobLink.h"
#include "core/protocol/IdentifyJob.h"
#include "core/protocol/MaterialsJob.h"
#include "core/protocol/ScreenJobs.h"

#include "ScriptedTransport.h"
#include "core/instrument/ArchiveReadJob.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace ultrik2;
using namespace ultrik2::test;
using namespace std::chrono_literals;

namespace {

const QString kPort = QStringLiteral("COM5");

// The worker's link on a scripted port: its sleeps move the fake clock, and the local time is
// `localStart` plus the time passed on it.
struct Bench {
    ScriptedTransport transport;
    QDateTime localStart{QDate(2024, 5, 6), QTime(7, 8, 9, 0)};
    std::function<void()> onSleep;
    DeviceLink link{transport,
                    LinkEnvironment{[this] { return localStart.addMSecs(transport.clock.sinceStart().count()); },
                                    [this](std::chrono::milliseconds ms) {
                                        transport.clock.advance(ms);
                                        if (onSleep)
                                            onSleep();
                                    },
                                    [] { return 70u; }, // the longest pause between write attempts
                                    &transport.clock}};
};

// A job and what its `finished` said, as a word.
struct Made {
    std::shared_ptr<DeviceJob> job;
    std::shared_ptr<std::string> outcome = std::make_shared<std::string>("none");
};

template <typename Job, typename Signal, typename Describe>
Made made(std::shared_ptr<Job> job, Signal signal, Describe describe)
{
    Made m{job};
    QObject::connect(job.get(), signal,
                     [outcome = m.outcome, describe](auto&&... args) { *outcome = describe(args...); });
    return m;
}

Made clockJob()
{
    return made(std::make_shared<ClockJob>(), &ClockJob::finished, [](bool set) { return set ? "set" : "not set"; });
}

Made identifyJob()
{
    return made(std::make_shared<IdentifyJob>(kPort), &IdentifyJob::finished,
                [](const std::optional<InstrumentId>& id) { return id ? "found" : "nothing"; });
}

Made materialsJob(MaterialsJob::Kind kind)
{
    auto request = kind == MaterialsJob::Kind::Read ? frame::makeMaterialsReadRequest()
                                                    : frame::makeMaterialsWriteRequest({});
    return made(std::make_shared<MaterialsJob>(kind, request), &MaterialsJob::finished,
                [](MaterialsJob::Kind, bool ok, const std::vector<std::uint8_t>&) { return ok ? "ok" : "failed"; });
}

Made archiveJob(Bench& bench)
{
    auto job = std::make_shared<ArchiveReadJob>(KnownSeries{}, [&bench] { return bench.transport.clock.sinceStart(); });
    return made(job, &ArchiveReadJob::finished, [](const std::shared_ptr<ArchiveReadResult>& r) {
        return r->end == ArchiveJobEnd::Interrupted ? "interrupted" : "other";
    });
}

Made screenJob()
{
    return made(std::make_shared<ScreenImageJob>(std::make_unique<ScreenPixels>(), true), &ScreenImageJob::finished,
                [](const std::shared_ptr<ScreenImageResult>& r) {
                    return r->end == ScreenImageEnd::Stopped ? "stopped" : "other";
                });
}

// The archive information of an archive with cell 1 used.
Step archiveWithOneCell()
{
    return [](const Frame& request) {
        ArchiveInformation info;
        info.capacity = kArchiveCapacity;
        info.archiveCount = info.usedCount = 1;
        info.recordSize = std::uint16_t(kRecordSize);
        info.maxPiece = 4000;
        info.usedBitmap[0] = 1;
        return Reply{Reply::Kind::Deliver, {encodeArchiveInformation(decodeFrameHeader(request)->sequence, info)}};
    };
}

} // namespace

TEST(JobStop, EndsEveryJobWithinOneAnswerWaitAndClosesItsPort)
{
    enum class StopAt { Request, Sleep };
    struct Case {
        const char* what;
        std::function<Made(Bench&)> make;
        std::deque<Step> answersBeforeStop; // answered in turn; the request after them brings the stop
        StopAt stopAt;
        std::string outcome;
        bool portStaysOpen = false; // the screen window keeps its port between images
        QTime localTime = QTime(7, 8, 9, 0);
    };
    const auto read = [](Bench&) { return materialsJob(MaterialsJob::Kind::Read); };
    const auto write = [](Bench&) { return materialsJob(MaterialsJob::Kind::Write); };
    const Case cases[] = {
        {"identify", [](Bench&) { return identifyJob(); }, {}, StopAt::Request, "nothing"},
        {"clock", [](Bench&) { return clockJob(); }, {}, StopAt::Request, "not set"},
        {"clock, waiting for the next second",
         [](Bench&) { return clockJob(); },
         {},
         StopAt::Sleep,
         "not set",
         false,
         QTime(7, 8, 9, 500)},
        {"materials read", read, {}, StopAt::Request, "failed"},
        {"materials write", write, {}, StopAt::Request, "failed"},
        {"materials write, second attempt", write, {answer(0)}, StopAt::Request, "failed"},
        {"materials write, pause while busy", write, {answer(0)}, StopAt::Sleep, "failed"},
        {"archive information", archiveJob, {}, StopAt::Request, "interrupted"},
        {"archive piece", archiveJob, {archiveWithOneCell()}, StopAt::Request, "interrupted"},
        {"screen image", [](Bench&) { return screenJob(); }, {}, StopAt::Request, "stopped", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench;
        bench.localStart.setTime(c.localTime);
        const Made m = c.make(bench);
        std::optional<Deadline> stoppedAt;
        const auto stop = [&] {
            if (!stoppedAt)
                stoppedAt = bench.transport.clock.now();
            m.job->requestStop();
        };
        bench.transport.script = c.answersBeforeStop;
        // The instrument falls silent; the stop comes while the job waits for its answer.
        if (c.stopAt == StopAt::Request)
            bench.transport.script.push_back([&stop](const Frame&) {
                stop();
                return Reply{};
            });
        else
            bench.onSleep = stop;
        const std::size_t sentBeforeStop = c.answersBeforeStop.size() + (c.stopAt == StopAt::Request ? 1 : 0);

        DeviceJobLink link(bench.link, kPort, m.job->stopFlag());
        m.job->run(link);

        EXPECT_EQ(*m.outcome, c.outcome);
        ASSERT_TRUE(stoppedAt);
        EXPECT_LE(bench.transport.clock.now() - *stoppedAt, kResponseWait);
        EXPECT_EQ(bench.transport.written.size(), sentBeforeStop);
        EXPECT_EQ(bench.transport.isOpen(), c.portStaysOpen);
    }
}
