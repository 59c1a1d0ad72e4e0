// The worker thread against instruments simulated in memory: discovery and the device list,
// jobs and the pause of discovery, discovery and identify as submitted jobs, and stopping at any
// moment.
#include "core/protocol/ClockJob.h"
#include "core/protocol/IdentifyJob.h"
#include "core/protocol/MaterialsJob.h"
#include "core/protocol/Messages.h"
#include "core/protocol/ScreenJobs.h"
#include "device/DeviceWorker.h"

#include "CoreApplication.h"
#include "FakeLinkTime.h"
#include "FunctionJob.h"
#include "OutcomePrinters.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <deque>
#include <map>
#include <optional>
#include <thread>

using namespace ultrik2;
using namespace ultrik2::test;
using Frame = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

namespace {

struct FakeInstrument {
    std::uint16_t serial = 123;
    std::uint8_t model = 1;
    bool silent = false;
    std::uint8_t clockStatus = 0;
    std::deque<std::uint8_t> writeStatuses; // the last one repeats
    int answersToLose = 0;                  // the next requests go unanswered
};

// Instruments by port name, shared by the test and the worker's transport.
class Bench {
public:
    void plug(const QString& port, FakeInstrument instrument)
    {
        std::lock_guard lock(mutex_);
        instruments_[port] = std::move(instrument);
    }
    void unplug(const QString& port)
    {
        std::lock_guard lock(mutex_);
        instruments_.erase(port);
    }
    void setSilent(const QString& port, bool silent)
    {
        std::lock_guard lock(mutex_);
        instruments_.at(port).silent = silent;
    }
    void loseAnswers(const QString& port, int count)
    {
        std::lock_guard lock(mutex_);
        instruments_.at(port).answersToLose = count;
    }
    bool present(const QString& port) const
    {
        std::lock_guard lock(mutex_);
        return instruments_.count(port) != 0;
    }
    int requests(std::uint8_t command) const
    {
        std::lock_guard lock(mutex_);
        return counts_.count(command) ? counts_.at(command) : 0;
    }
    // With a fake clock, silence moves it to the read's deadline instead of sleeping, and the
    // time of every identify request is kept.
    void setClock(FakeLinkTime* clock)
    {
        std::lock_guard lock(mutex_);
        clock_ = clock;
    }
    FakeLinkTime* clock() const
    {
        std::lock_guard lock(mutex_);
        return clock_;
    }
    std::vector<Deadline> identifyTimes() const
    {
        std::lock_guard lock(mutex_);
        return identifyTimes_;
    }
    // Every opening of a port, present or not.
    void countOpen(const QString& port)
    {
        std::lock_guard lock(mutex_);
        ++opens_[port];
    }
    std::map<QString, int> opens() const
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    // Called with the port of every request as it arrives.
    void onRequest(std::function<void(const QString& port)> hook)
    {
        std::lock_guard lock(mutex_);
        onRequest_ = std::move(hook);
    }

    // The answer of the instrument at `port`, or nothing (absent or silent).
    std::optional<Frame> answer(const QString& port, Bytes request)
    {
        std::lock_guard lock(mutex_);
        const FrameHeader asked = decodeFrameHeader(request).value_or(FrameHeader{});
        ++counts_[asked.command];
        if (onRequest_)
            onRequest_(port);
        if (clock_ && asked.command == cmdIdentify)
            identifyTimes_.push_back(clock_->now());
        const auto it = instruments_.find(port);
        if (it == instruments_.end() || it->second.silent)
            return std::nullopt;
        FakeInstrument& ins = it->second;
        if (ins.answersToLose > 0) {
            --ins.answersToLose;
            return std::nullopt;
        }
        const std::uint8_t seq = asked.sequence, cmd = asked.command;
        switch (cmd) {
        case cmdIdentify: return encodeIdentifyAnswer(seq, {0, ins.model, ins.serial});
        case cmdSetClock: return encodeStatusAnswer(seq, cmd, ins.clockStatus);
        case cmdMaterials:
            if (asked.parameter == frame::kMaterialsRead)
                return encodeMaterialsReadAnswer(seq, 0, Frame(frame::kMaterialsBlockSize, 0x4D));
            else {
                const std::uint8_t s = ins.writeStatuses.empty() ? 1 : ins.writeStatuses.front();
                if (ins.writeStatuses.size() > 1)
                    ins.writeStatuses.pop_front();
                return encodeStatusAnswer(seq, cmd, s);
            }
        // Any other answer echoes the request's parameter as its status.
        default: return frame::makeResponse(seq, cmd, asked.parameter, Frame(100, cmd));
        }
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, FakeInstrument> instruments_;
    std::map<std::uint8_t, int> counts_;
    std::map<QString, int> opens_;
    FakeLinkTime* clock_ = nullptr;
    std::vector<Deadline> identifyTimes_;
    std::function<void(const QString&)> onRequest_;
};

// One port at a time, answered by the bench; silence really waits for the deadline.
class BenchTransport : public Transport {
public:
    explicit BenchTransport(Bench& bench)
        : bench_(bench)
    {
    }
    bool open(const QString& name) override
    {
        if (open_ && name == name_)
            return true;
        bench_.countOpen(name);
        open_ = bench_.present(name);
        name_ = name;
        return open_;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QString portName() const override { return name_; }
    bool write(Bytes data) override
    {
        if (!open_ || !bench_.present(name_))
            return false;
        if (auto a = bench_.answer(name_, data))
            pending_ = std::move(*a);
        return true;
    }
    ReadResult read(MutableBytes into, Deadline deadline) override
    {
        if (!bench_.present(name_))
            return {ReadStatus::Failed, 0};
        if (pending_.empty()) {
            if (FakeLinkTime* clock = bench_.clock())
                clock->advanceTo(deadline);
            else
                std::this_thread::sleep_until(deadline);
            return {ReadStatus::TimedOut, 0};
        }
        const std::size_t n = std::min(pending_.size(), into.size());
        std::copy_n(pending_.begin(), n, into.begin());
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n));
        return {ReadStatus::Data, n};
    }
    void clearInput() override { pending_.clear(); }

private:
    Bench& bench_;
    QString name_;
    bool open_ = false;
    Frame pending_;
};

// A served request: the code it answered and its outcome.
using MaterialsAnswer = std::pair<MaterialsJob::Kind, bool>;

struct Recorder {
    std::vector<DeviceListView> lists;
    std::vector<DeviceLogLine> log;
    std::vector<LinkClock::time_point> discoveries;
    std::vector<bool> clock;
    std::vector<MaterialsAnswer> materials;

    void attach(DeviceWorker& w)
    {
        QObject::connect(&w, &DeviceWorker::deviceListChanged, [this](const DeviceListView& v) { lists.push_back(v); });
        QObject::connect(&w, &DeviceWorker::deviceLogged, [this](const DeviceLogLine& l) { log.push_back(l); });
        QObject::connect(&w, &DeviceWorker::discoveryFinished,
                         [this](int) { discoveries.push_back(LinkClock::now()); });
    }
};

constexpr int kLongWait = 10000;
constexpr InstrumentId kP1{
    1, 123}; // the instrument the rig plugs into p1 // generous for a loaded machine; a pass is usually far quicker

struct Rig {
    Bench bench;
    QStringList ports{QStringLiteral("p1")};
    std::mutex portsMutex;
    Recorder rec;
    DeviceWorker worker{[this] { return std::make_unique<BenchTransport>(bench); },
                        [this] {
                            std::lock_guard lock(portsMutex);
                            return ports;
                        }};

    Rig()
    {
        bench.plug(QStringLiteral("p1"), {});
        rec.attach(worker);
    }
    // Hands the worker a job for the instrument on p1.
    void submit(std::shared_ptr<DeviceJob> job) { worker.submit(std::move(job), kP1); }
    void setPorts(QStringList p)
    {
        std::lock_guard lock(portsMutex);
        ports = std::move(p);
    }
    // Starts and waits until the first discovery has been taken over by the list.
    void startAndDiscover()
    {
        worker.start();
        ASSERT_TRUE(waitUntil([&] { return !rec.discoveries.empty(); }, kLongWait));
    }
    // Runs `body` as a job on the worker and waits for its end.
    bool runJob(std::function<void(JobLink&)> body)
    {
        const auto job = makeJob(std::move(body));
        submit(job);
        return waitUntil([&] { return job->done(); }, kLongWait);
    }
    // Hands the worker a clock setting; its outcome goes to rec.clock.
    void setClock()
    {
        auto job = std::make_shared<ClockJob>();
        QObject::connect(job.get(), &ClockJob::finished, [this](bool set) { rec.clock.push_back(set); });
        submit(std::move(job));
    }
    // Hands the worker a materials exchange; its outcome goes to rec.materials.
    void materials(MaterialsJob::Kind kind, Frame request, std::size_t* answerLength = nullptr)
    {
        auto job = std::make_shared<MaterialsJob>(kind, std::move(request));
        QObject::connect(job.get(), &MaterialsJob::finished,
                         [this, answerLength](MaterialsJob::Kind k, bool ok, const Frame& answer) {
                             if (answerLength)
                                 *answerLength = answer.size();
                             rec.materials.emplace_back(k, ok);
                         });
        submit(std::move(job));
    }
    // The `count`-th message of its kind once it came; nothing when it did not.
    template <typename Messages>
    std::optional<typename Messages::value_type> next(const Messages& messages, std::size_t count)
    {
        EXPECT_TRUE(waitUntil([&] { return messages.size() >= count; }, kLongWait));
        if (messages.size() < count)
            return std::nullopt;
        return messages[count - 1];
    }
};

const DeviceListView kNotConnected{{QStringLiteral("Прибор не подключен")}, 0, QStringLiteral("0")};

} // namespace

TEST(DeviceWorker, DiscoveryListsAnInstrumentOnceAndNoticesItsRemoval)
{
    Rig rig;
    rig.worker.start();
    ASSERT_EQ(rig.rec.lists.size(), 1u); // shown at once, before the worker runs
    EXPECT_EQ(rig.rec.lists[0], kNotConnected);

    ASSERT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() >= 4; }, kLongWait));
    EXPECT_EQ(rig.rec.log, (std::vector<DeviceLogLine>{DeviceLogLine{Text::LogDeviceConnected, InstrumentId{1, 123}}}));
    ASSERT_EQ(rig.rec.lists.size(), 2u);
    EXPECT_EQ(rig.rec.lists[1], (DeviceListView{{QStringLiteral("УЛЬТРИК-2.2 №123")}, 0, QStringLiteral("1")}));
    EXPECT_EQ(rig.worker.selectedDevice(), (SelectedDevice{QStringLiteral("p1"), InstrumentId{1, 123}}));
    for (std::size_t i = 1; i < rig.rec.discoveries.size(); ++i) {
        const auto gap = rig.rec.discoveries[i] - rig.rec.discoveries[i - 1];
        EXPECT_GE(gap, 225ms) << i; // about 232 ms apart, never in a busy loop
    }

    rig.bench.unplug(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return rig.rec.log.size() >= 2; }, kLongWait));
    const std::size_t seen = rig.rec.discoveries.size();
    ASSERT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() >= seen + 2; }, kLongWait));
    EXPECT_EQ(rig.rec.log, (std::vector<DeviceLogLine>{{Text::LogDeviceConnected, InstrumentId{1, 123}},
                                                       {Text::LogDeviceDisconnected, InstrumentId{1, 123}}}));
    ASSERT_EQ(rig.rec.lists.size(), 3u);
    EXPECT_EQ(rig.rec.lists[2], kNotConnected);
    EXPECT_FALSE(rig.worker.selectedDevice().connected());
}

// On the worker's clock a discovery starts 232 ms after the previous one ended, and an unanswered
// port costs it three tries of 300 ms each.
TEST(DeviceWorker, DiscoveryPeriodOnTheWorkersClock)
{
    FakeLinkTime time; // outlives the worker, which waits on it until it is stopped
    Rig rig;
    rig.bench.setClock(&time);
    rig.worker.setTime(time);
    rig.bench.plug(QStringLiteral("s"), FakeInstrument{7, 1, true, 0, {}});
    rig.setPorts({QStringLiteral("p1"), QStringLiteral("s")});
    rig.worker.start();
    ASSERT_TRUE(waitUntil([&] { return rig.bench.identifyTimes().size() >= 12; }, kLongWait));
    rig.worker.stop();
    std::vector<std::chrono::milliseconds> times;
    for (const Deadline t : rig.bench.identifyTimes())
        times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - Deadline{}));
    times.resize(12);
    const std::vector<std::chrono::milliseconds> expected{0ms,    0ms,    300ms,  600ms,  1132ms, 1132ms,
                                                          1432ms, 1732ms, 2264ms, 2264ms, 2564ms, 2864ms};
    EXPECT_EQ(times, expected);
}

TEST(DeviceWorker, NoDiscoveryRunsWhilePausedOrDuringAJob)
{
    Rig rig;
    rig.startAndDiscover();
    DiscoveryHold hold = rig.worker.holdDiscovery();
    rig.setClock();
    EXPECT_EQ(rig.next(rig.rec.clock, 1), true);

    // A held discovery stays held after the job, until the hold is released.
    const std::size_t during = rig.rec.discoveries.size();
    EXPECT_FALSE(waitUntil([&] { return rig.rec.discoveries.size() > during; }, 600));
    hold.release();
    EXPECT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() > during; }, kLongWait));
    std::atomic<bool> release{false};
    const auto job = makeJob([&release](JobLink&) {
        while (!release.load())
            std::this_thread::sleep_for(1ms);
    });
    rig.submit(job);
    const std::size_t beforeJob = rig.rec.discoveries.size();
    EXPECT_FALSE(waitUntil([&] { return rig.rec.discoveries.size() > beforeJob + 1; }, 600));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return job->done(); }, kLongWait));
    // Discovery goes on between jobs.
    EXPECT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() > beforeJob + 1; }, kLongWait));
}

TEST(DeviceWorker, JobsRunInTurnOnTheSelectedPortAndEndTheirExchangesOnTheirStop)
{
    Rig rig;
    rig.startAndDiscover();
    std::vector<QString> order;
    const auto first = makeJob([&order](JobLink& link) { order.push_back(QStringLiteral("1 ") + link.portName()); });
    const auto second = makeJob([&order](JobLink& link) { order.push_back(QStringLiteral("2 ") + link.portName()); });
    rig.submit(first);
    rig.submit(second);
    ASSERT_TRUE(waitUntil([&] { return second->done(); }, kLongWait));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("1 p1"), QStringLiteral("2 p1")}));

    std::vector<SessionOutcome> outcomes;
    Frame information, piece;
    const auto job = makeJob([&](JobLink& link) {
        ASSERT_TRUE(link.openPort());
        auto exchange = [&](Frame request) {
            outcomes.push_back(link.exchange(request, request.size()));
            const Bytes r = link.response();
            return Frame(r.begin(), r.end());
        };
        information = exchange(frame::makeArchiveInformationRequest());
        piece = exchange(frame::makeArchivePieceRequest(1, 0, 100));
    });
    rig.submit(job);
    ASSERT_TRUE(waitUntil([&] { return job->done(); }, kLongWait));
    EXPECT_EQ(outcomes, (std::vector<SessionOutcome>{SessionOutcome::Success, SessionOutcome::Success}));
    EXPECT_EQ(validateResponse(information, decodeFrameHeader(information)->sequence, cmdArchive),
              ResponseCheck::Valid);
    EXPECT_EQ(decodeAnswerStatus(piece), frame::kArchivePiece);

    // The Abort button of the job's window, and an instrument gone silent.
    outcomes.clear();
    const auto stopped = makeJob([&](JobLink& link) {
        Frame request = frame::makeArchivePieceRequest(1, 0, 100);
        outcomes.push_back(link.exchange(request, request.size()));
    });
    stopped->requestStop();
    rig.submit(stopped);
    ASSERT_TRUE(waitUntil([&] { return stopped->done(); }, kLongWait));
    rig.bench.setSilent(QStringLiteral("p1"), true);
    ASSERT_TRUE(rig.runJob([&](JobLink& link) {
        Frame request = frame::makeArchiveEndRequest();
        outcomes.push_back(link.exchange(request, request.size()));
        link.closePort();
    }));
    EXPECT_EQ(outcomes, (std::vector<SessionOutcome>{SessionOutcome::Stopped, SessionOutcome::Failure}));
}

// The archive read counts repeated exchanges from the tries the link hands over with each answer.
TEST(DeviceWorker, ExchangeHandsOverItsTries)
{
    const struct {
        int lost; // answers the instrument loses before it answers
        SessionOutcome outcome;
        int tries;
    } cases[] = {
        {0, SessionOutcome::Success, 1},
        {1, SessionOutcome::Success, 2},
        {2, SessionOutcome::Success, 3},
        {3, SessionOutcome::Failure, 3},
    };
    Rig rig;
    rig.startAndDiscover();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        rig.bench.loseAnswers(QStringLiteral("p1"), c.lost);
        SessionOutcome outcome{};
        int tries = 0;
        ASSERT_TRUE(rig.runJob([&](JobLink& link) {
            ASSERT_TRUE(link.openPort());
            Frame request = frame::makeArchiveInformationRequest();
            outcome = link.exchange(request, request.size());
            tries = link.lastTries();
        }));
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(tries, c.tries);
    }
}

TEST(DeviceWorker, ScreenMaterialsAndClockOutcomes)
{
    Rig rig;
    rig.bench.plug(QStringLiteral("p1"), FakeInstrument{123, 1, false, 1, {0, 0, 0, 1}});
    rig.startAndDiscover();

    // An image job opens the port and fetches the chain; closing is a job of its own.
    std::shared_ptr<ScreenImageResult> image;
    auto fetch = std::make_shared<ScreenImageJob>(std::make_unique<ScreenPixels>(), true);
    QObject::connect(fetch.get(), &ScreenImageJob::finished,
                     [&image](const std::shared_ptr<ScreenImageResult>& r) { image = r; });
    rig.submit(fetch);
    ASSERT_TRUE(waitUntil([&] { return image != nullptr; }, kLongWait));
    // The bench's answers are no screen pieces: the chain ends after its first, on an open port.
    EXPECT_EQ(image->end, ScreenImageEnd::Malformed);
    EXPECT_EQ(image->starts, std::vector<std::uint32_t>{0});
    EXPECT_NE(image->pixels, nullptr);
    EXPECT_EQ(rig.bench.requests(cmdScreenImage), 1);
    bool closed = false;
    auto close = std::make_shared<ClosePortJob>();
    QObject::connect(close.get(), &ClosePortJob::finished, [&closed] { closed = true; });
    rig.submit(close);
    EXPECT_TRUE(waitUntil([&] { return closed; }, kLongWait));

    std::size_t readLength = 0;
    rig.materials(MaterialsJob::Kind::Read, frame::makeMaterialsReadRequest(), &readLength);
    EXPECT_EQ(rig.next(rig.rec.materials, 1), MaterialsAnswer(MaterialsJob::Kind::Read, true));
    EXPECT_EQ(readLength, 1444u);
    rig.materials(MaterialsJob::Kind::Write, frame::makeMaterialsWriteRequest({}));
    EXPECT_EQ(rig.next(rig.rec.materials, 2), MaterialsAnswer(MaterialsJob::Kind::Write, true));
    EXPECT_EQ(rig.bench.requests(cmdMaterials), 1 + 4);

    rig.setClock();
    EXPECT_EQ(rig.next(rig.rec.clock, 1), false); // clock status 1 refuses

    // Without a selected instrument the port "None" cannot be opened.
    rig.bench.unplug(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !rig.worker.selectedDevice().connected(); }, kLongWait));
    image.reset();
    fetch = std::make_shared<ScreenImageJob>(std::make_unique<ScreenPixels>(), true);
    QObject::connect(fetch.get(), &ScreenImageJob::finished,
                     [&image](const std::shared_ptr<ScreenImageResult>& r) { image = r; });
    rig.submit(fetch);
    ASSERT_TRUE(waitUntil([&] { return image != nullptr; }, kLongWait));
    EXPECT_EQ(image->end, ScreenImageEnd::NotOpened);
    EXPECT_TRUE(image->starts.empty());
}

// A job names its instrument: when the last discovery found it gone, or another instrument on its
// port, the job ends with its failure outcome and the reason, and no port is opened for it.
TEST(DeviceWorker, AJobWhoseInstrumentIsNoLongerWhereItWasFoundIsRefused)
{
    const struct {
        const char* what;
        std::function<void(Bench&)> change;
        JobRefusal reason;
    } cases[] = {
        {"unplugged", [](Bench& b) { b.unplug(QStringLiteral("p1")); }, JobRefusal::InstrumentGone},
        {"another on its port",
         [](Bench& b) {
             b.plug(QStringLiteral("p1"), FakeInstrument{999, 1, false, 0, {}});
         },
         JobRefusal::InstrumentReplaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLinkTime time; // outlives the worker, which waits on it until it is stopped
        Rig rig;
        rig.bench.setClock(&time);
        rig.worker.setTime(time);
        rig.bench.plug(QStringLiteral("p2"), FakeInstrument{456, 0, false, 0, {}});
        rig.setPorts({QStringLiteral("p1"), QStringLiteral("p2")});
        rig.startAndDiscover();
        ASSERT_TRUE(waitUntil([&] { return rig.rec.log.size() == 2; }, kLongWait)); // both connected
        c.change(rig.bench);
        ASSERT_TRUE(waitUntil([&] { return rig.rec.log.size() >= 3; }, kLongWait)); // a pass saw it

        // No pass opens a port from here: a hold, and a marker job that lets a pass under way end.
        const DiscoveryHold hold = rig.worker.holdDiscovery();
        const auto marker = makeJob([](JobLink&) {});
        rig.worker.submitUnaimed(marker);
        ASSERT_TRUE(waitUntil([&] { return marker->done(); }, kLongWait));
        const auto opensBefore = rig.bench.opens();

        auto job = std::make_shared<ClockJob>(); // for the instrument found on p1
        std::optional<bool> set;
        QObject::connect(job.get(), &ClockJob::finished, [&set](bool ok) { set = ok; });
        rig.submit(job);
        ASSERT_TRUE(waitUntil([&] { return set.has_value(); }, kLongWait));
        EXPECT_FALSE(*set);
        EXPECT_EQ(job->refusal(), c.reason);
        EXPECT_EQ(rig.bench.requests(cmdSetClock), 0);
        EXPECT_EQ(rig.bench.opens(), opensBefore);
    }
}

// However a job ends, discovery goes on after it: the job's own hold ends with the job.
TEST(DeviceWorker, DiscoveryResumesAfterEveryJob)
{
    const auto unplugged = [](Rig& rig) {
        rig.bench.unplug(QStringLiteral("p1"));
        ASSERT_TRUE(waitUntil([&] { return !rig.worker.selectedDevice().connected(); }, kLongWait));
    };
    const struct {
        const char* what;
        std::function<void(Rig&)> before; // while discovery runs
        std::function<std::shared_ptr<DeviceJob>(Rig&, bool& ended)> make;
    } cases[] = {
        {"succeeded",
         {},
         [](Rig&, bool& ended) {
             auto job = std::make_shared<ClockJob>();
             QObject::connect(job.get(), &ClockJob::finished, [&ended](bool set) { ended = set; });
             return job;
         }},
        {"failed",
         {},
         [](Rig& rig, bool& ended) {
             rig.bench.setSilent(QStringLiteral("p1"), true);
             auto job = std::make_shared<ClockJob>();
             QObject::connect(job.get(), &ClockJob::finished, [&ended](bool set) { ended = !set; });
             return job;
         }},
        {"stopped",
         {},
         [](Rig&, bool& ended) {
             auto job = std::make_shared<ScreenImageJob>(std::make_unique<ScreenPixels>(), true);
             QObject::connect(job.get(), &ScreenImageJob::finished,
                              [&ended](const std::shared_ptr<ScreenImageResult>& r) {
                                  ended = r->end == ScreenImageEnd::Stopped;
                              });
             job->requestStop();
             return job;
         }},
        {"refused", unplugged,
         [](Rig&, bool& ended) {
             auto job = std::make_shared<ClockJob>();
             QObject::connect(job.get(), &ClockJob::finished, [&ended, job = job.get()](bool set) {
                 ended = !set && job->refusal() == JobRefusal::InstrumentGone;
             });
             return job;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLinkTime time; // outlives the worker, which waits on it until it is stopped
        Rig rig;
        rig.bench.setClock(&time);
        rig.worker.setTime(time);
        rig.startAndDiscover();
        if (c.before)
            c.before(rig);
        // A window's hold, and a marker job that lets a pass under way end: no pass runs from here.
        DiscoveryHold hold = rig.worker.holdDiscovery();
        const auto marker = makeJob([](JobLink&) {});
        rig.worker.submitUnaimed(marker);
        ASSERT_TRUE(waitUntil([&] { return marker->done(); }, kLongWait));

        bool ended = false;
        rig.submit(c.make(rig, ended));
        ASSERT_TRUE(waitUntil([&] { return ended; }, kLongWait));
        QCoreApplication::processEvents();
        const std::size_t passes = rig.rec.discoveries.size();
        EXPECT_TRUE(rig.worker.discoveryHeld()); // the window's hold is still out
        hold.release();
        EXPECT_FALSE(rig.worker.discoveryHeld());
        EXPECT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() > passes; }, kLongWait));
    }
}

// A submitted pass reaches the device list as the worker's own passes do, and only then its
// submitter; an identify job asks its own port even with no instrument selected.
TEST(DeviceWorker, SubmittedDiscoveryUpdatesTheListBeforeItReports)
{
    Rig rig;
    rig.bench.plug(QStringLiteral("p2"), FakeInstrument{456, 0, false, 0, {}});
    rig.setPorts({QStringLiteral("p1"), QStringLiteral("gone"), QStringLiteral("p2")});
    const DiscoveryHold hold = rig.worker.holdDiscovery();
    rig.worker.start();

    std::optional<std::optional<InstrumentId>> identified;
    auto identify = std::make_shared<IdentifyJob>(QStringLiteral("p2"));
    QObject::connect(identify.get(), &IdentifyJob::finished, &rig.worker,
                     [&](const std::optional<InstrumentId>& identity) { identified = identity; });
    rig.worker.submitUnaimed(identify);
    ASSERT_TRUE(waitUntil([&] { return identified.has_value(); }, kLongWait));
    ASSERT_TRUE(identified->has_value());
    EXPECT_EQ((*identified)->serial, 456);
    EXPECT_EQ((*identified)->model, 0);
    EXPECT_FALSE(rig.worker.selectedDevice().connected());
    EXPECT_EQ(rig.rec.lists.size(), 1u); // an identify is no discovery

    struct Report {
        DiscoveryResult result;
        std::size_t lists, discoveries;
        SelectedDevice selected;
    };
    std::optional<Report> report;
    const auto pass = rig.worker.discoveryJob();
    // Received on this thread, as a window or the command-line tool receives it.
    QObject::connect(pass.get(), &DiscoveryJob::finished, &rig.worker, [&](const DiscoveryResult& r) {
        report = Report{r, rig.rec.lists.size(), rig.rec.discoveries.size(), rig.worker.selectedDevice()};
    });
    rig.worker.submitUnaimed(pass);
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }, kLongWait));

    DeviceTable expected;
    expected[0] = {true, QStringLiteral("p1"), InstrumentId{1, 123}};
    expected[1] = {true, QStringLiteral("p2"), InstrumentId{0, 456}};
    EXPECT_FALSE(report->result.stopped);
    EXPECT_EQ(report->result.deviceCount, 2);
    EXPECT_TRUE(report->result.devices == expected);
    // When the submitter hears of it, the list shows it already, selection and log included.
    EXPECT_EQ(report->lists, 2u);
    EXPECT_EQ(report->discoveries, 1u);
    EXPECT_EQ(report->selected, (SelectedDevice{QStringLiteral("p1"), InstrumentId{1, 123}}));
    EXPECT_TRUE(rig.worker.deviceList().previousDevices() == expected);
    EXPECT_EQ(rig.rec.lists.back(), (DeviceListView{{deviceIdentity(InstrumentId{1, 123}, Language::Russian),
                                                     deviceIdentity(InstrumentId{0, 456}, Language::Russian)},
                                                    0,
                                                    QStringLiteral("2")}));
    EXPECT_EQ(rig.rec.log, (std::vector<DeviceLogLine>{{Text::LogDeviceConnected, InstrumentId{1, 123}},
                                                       {Text::LogDeviceConnected, InstrumentId{0, 456}}}));
}

// A stop request ends a pass at the answer wait of the port being asked: no further try, the rest
// of the ports none, and the list keeps what it showed.
TEST(DeviceWorker, StoppedDiscoveryEndsBeforeItsNextPortAndLeavesTheList)
{
    FakeLinkTime time; // outlives the worker, which waits on it until it is stopped
    Rig rig;
    rig.bench.setClock(&time);
    rig.worker.setTime(time);
    QStringList ports;
    for (int i = 0; i < 6; ++i) {
        ports << QStringLiteral("s%1").arg(i);
        rig.bench.plug(ports.back(), FakeInstrument{std::uint16_t(i), 1, true, 0, {}});
    }
    rig.setPorts(ports);
    const DiscoveryHold hold = rig.worker.holdDiscovery();
    const auto pass = rig.worker.discoveryJob();
    rig.bench.onRequest([&pass](const QString& port) {
        if (port == QStringLiteral("s1"))
            pass->requestStop();
    });
    std::optional<DiscoveryResult> result;
    QObject::connect(pass.get(), &DiscoveryJob::finished, &rig.worker, [&](const DiscoveryResult& r) { result = r; });
    rig.worker.submitUnaimed(pass);
    rig.worker.start();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, kLongWait));
    EXPECT_TRUE(result->stopped);
    EXPECT_EQ(result->deviceCount, 0);
    EXPECT_EQ(rig.bench.requests(cmdIdentify), kExchangeTries + 1);
    // Nothing of the pass reached the list, even once events have run.
    const auto marker = makeJob([](JobLink&) {});
    rig.worker.submitUnaimed(marker);
    ASSERT_TRUE(waitUntil([&] { return marker->done(); }, kLongWait));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.rec.discoveries.empty());
    EXPECT_EQ(rig.rec.lists, std::vector<DeviceListView>{kNotConnected});
}

// The worker hands each job its own stop request: a clock setting and a materials write asked of
// an instrument gone silent end at the answer wait during which the stop came, with no further try.
TEST(DeviceWorker, ClockAndMaterialsJobsEndOnTheirStop)
{
    Rig rig;
    FakeLinkTime time;
    rig.bench.setClock(&time);
    rig.worker.setTime(time);
    const DiscoveryHold hold = rig.worker.holdDiscovery();
    rig.worker.start();
    rig.worker.submitUnaimed(rig.worker.discoveryJob());
    ASSERT_TRUE(waitUntil([&] { return rig.worker.selectedDevice().connected(); }, kLongWait));
    rig.bench.setSilent(QStringLiteral("p1"), true);
    std::shared_ptr<DeviceJob> running;
    rig.bench.onRequest([&running](const QString&) { running->requestStop(); });

    std::optional<bool> set;
    const auto clock = std::make_shared<ClockJob>();
    QObject::connect(clock.get(), &ClockJob::finished, &rig.worker, [&set](bool s) { set = s; });
    running = clock;
    rig.submit(clock);
    ASSERT_TRUE(waitUntil([&] { return set.has_value(); }, kLongWait));
    EXPECT_FALSE(*set);
    EXPECT_EQ(rig.bench.requests(cmdSetClock), 1);

    std::optional<bool> written;
    const auto write = std::make_shared<MaterialsJob>(MaterialsJob::Kind::Write, frame::makeMaterialsWriteRequest({}));
    QObject::connect(write.get(), &MaterialsJob::finished, &rig.worker,
                     [&written](MaterialsJob::Kind, bool ok, const Frame&) { written = ok; });
    running = write;
    rig.submit(write);
    ASSERT_TRUE(waitUntil([&] { return written.has_value(); }, kLongWait));
    EXPECT_FALSE(*written);
    EXPECT_EQ(rig.bench.requests(cmdMaterials), 1);
}

// A stop wakes the worker's wait: with a discovery period on the machine's clock, or no period
// at all while paused, stop() returns with the thread joined.
TEST(DeviceWorkerShutdown, IdleDiscoveringOrPausedStopsAtOnce)
{
    for (const bool paused : {false, true}) {
        Rig rig;
        rig.startAndDiscover();
        DiscoveryHold hold;
        if (paused)
            hold = rig.worker.holdDiscovery();
        rig.worker.stop();
        EXPECT_FALSE(rig.worker.isRunning()) << paused;
        rig.worker.stop(); // a second stop is harmless
    }
}

TEST(DeviceWorkerShutdown, DuringAnExchangeEndsItWithoutAnotherTry)
{
    Rig rig;
    rig.startAndDiscover();
    rig.bench.setSilent(QStringLiteral("p1"), true);
    std::atomic<int> outcome{-1};
    const auto job = makeJob([&outcome](JobLink& link) {
        link.openPort();
        Frame request = frame::makeArchiveInformationRequest();
        outcome = int(link.exchange(request, request.size()));
    });
    rig.submit(job);
    ASSERT_TRUE(waitUntil([&] { return rig.bench.requests(cmdArchive) >= 1; }, kLongWait));
    rig.worker.stop();
    // The answer's wait runs out, and no further try is made.
    EXPECT_FALSE(rig.worker.isRunning());
    EXPECT_EQ(outcome.load(), int(SessionOutcome::Failure));
    EXPECT_EQ(rig.bench.requests(cmdArchive), 1);
}

TEST(DeviceWorkerShutdown, DuringADiscoveryOfSilentPorts)
{
    Rig rig;
    QStringList ports;
    for (int i = 0; i < 6; ++i) {
        ports << QStringLiteral("s%1").arg(i);
        rig.bench.plug(ports.back(), FakeInstrument{std::uint16_t(i), 1, true, 0, {}});
    }
    rig.setPorts(ports);
    rig.worker.start();
    ASSERT_TRUE(waitUntil([&] { return rig.bench.requests(cmdIdentify) >= 2; }, kLongWait));
    const int beforeStop = rig.bench.requests(cmdIdentify);
    rig.worker.stop();
    EXPECT_FALSE(rig.worker.isRunning());
    // The wait in progress ends the discovery: at most a request that left as stop was called,
    // none of the 18 that six silent ports would cost.
    EXPECT_LE(rig.bench.requests(cmdIdentify), beforeStop + 1);
    EXPECT_TRUE(rig.rec.discoveries.empty());
}

TEST(DeviceWorkerShutdown, WhileTheListUpdateWaitsForTheMainThread)
{
    Rig rig;
    rig.worker.start();
    // No events are processed here, so the discovery result stays queued for the main thread.
    QElapsedTimer waited;
    waited.start();
    while (!rig.worker.listUpdatePending() && waited.elapsed() < kLongWait)
        QThread::msleep(1);
    ASSERT_TRUE(rig.worker.listUpdatePending());
    rig.worker.stop();
    // The worker joined with its result still queued: it never waited for the main thread.
    EXPECT_FALSE(rig.worker.isRunning());
    EXPECT_TRUE(rig.worker.listUpdatePending());
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.rec.lists.size(), 1u); // the stale result is not shown
    EXPECT_TRUE(rig.rec.log.empty());
}

TEST(DeviceWorkerShutdown, FromInsideTheListUpdate)
{
    Rig rig;
    QObject::connect(&rig.worker, &DeviceWorker::deviceListChanged, [&](const DeviceListView& view) {
        if (view.countText == QStringLiteral("1"))
            rig.worker.stop();
    });
    rig.worker.start();
    ASSERT_TRUE(waitUntil([&] { return !rig.worker.isRunning(); }, kLongWait));
    EXPECT_EQ(rig.rec.lists.size(), 2u);
}

TEST(DeviceWorkerShutdown, DestroyingARunningWorker)
{
    Bench bench;
    bench.plug(QStringLiteral("p1"), {});
    auto worker = std::make_unique<DeviceWorker>([&] { return std::make_unique<BenchTransport>(bench); },
                                                 [] { return QStringList{QStringLiteral("p1")}; });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return bench.requests(cmdIdentify) >= 1; }, kLongWait));
    worker.reset();
    QCoreApplication::processEvents(); // a result still queued for the destroyed worker is dropped
}
