// The worker thread against instruments simulated in memory: discovery and the device list,
// each window's mode, and stopping at any moment.
#include "core/protocol/Messages.h"
#include "device/DeviceWorker.h"

#include "CoreApplication.h"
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

    // The answer of the instrument at `port`, or nothing (absent or silent).
    std::optional<Frame> answer(const QString& port, Bytes request)
    {
        std::lock_guard lock(mutex_);
        const FrameHeader asked = decodeFrameHeader(request).value_or(FrameHeader{});
        ++counts_[asked.command];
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
using Answer = std::pair<std::uint8_t, SessionOutcome>;
using MaterialsAnswer = std::pair<std::uint8_t, bool>;

struct Recorder {
    std::vector<DeviceListView> lists;
    std::vector<DeviceLogLine> log;
    std::vector<LinkClock::time_point> discoveries;
    std::vector<bool> clock;
    std::vector<Answer> screen, archive;
    std::vector<MaterialsAnswer> materials;
    std::vector<int> archiveTries; // the slot's try count as each archive answer arrived

    void attach(DeviceWorker& w)
    {
        QObject::connect(&w, &DeviceWorker::deviceListChanged, [this](const DeviceListView& v) { lists.push_back(v); });
        QObject::connect(&w, &DeviceWorker::deviceLogged, [this](const DeviceLogLine& l) { log.push_back(l); });
        QObject::connect(&w, &DeviceWorker::discoveryFinished,
                         [this](int) { discoveries.push_back(LinkClock::now()); });
        QObject::connect(&w, &DeviceWorker::clockAnswered, [this](bool set) { clock.push_back(set); });
        QObject::connect(&w, &DeviceWorker::screenAnswered,
                         [this](std::uint8_t a, SessionOutcome b) { screen.emplace_back(a, b); });
        QObject::connect(&w, &DeviceWorker::materialsAnswered,
                         [this](std::uint8_t a, bool ok) { materials.emplace_back(a, ok); });
        QObject::connect(&w, &DeviceWorker::archiveAnswered, [this, &w](std::uint8_t a, SessionOutcome b) {
            archive.emplace_back(a, b);
            archiveTries.push_back(w.archiveSlot().tries);
        });
    }
};

constexpr int kLongWait = 10000; // generous for a loaded machine; a pass is usually far quicker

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
    EXPECT_EQ(rig.rec.log, (std::vector<DeviceLogLine>{DeviceLogLine{Text::LogDeviceConnected, 123, 1}}));
    ASSERT_EQ(rig.rec.lists.size(), 2u);
    EXPECT_EQ(rig.rec.lists[1], (DeviceListView{{QStringLiteral("УЛЬТРИК-2.2 №123")}, 0, QStringLiteral("1")}));
    EXPECT_EQ(rig.worker.selectedDevice(), (SelectedDevice{QStringLiteral("p1"), 123, 1}));
    for (std::size_t i = 1; i < rig.rec.discoveries.size(); ++i) {
        const auto gap = rig.rec.discoveries[i] - rig.rec.discoveries[i - 1];
        EXPECT_GE(gap, 225ms) << i; // about 232 ms apart, never in a busy loop
    }

    rig.bench.unplug(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return rig.rec.log.size() >= 2; }, kLongWait));
    const std::size_t seen = rig.rec.discoveries.size();
    ASSERT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() >= seen + 2; }, kLongWait));
    EXPECT_EQ(rig.rec.log,
              (std::vector<DeviceLogLine>{{Text::LogDeviceConnected, 123, 1}, {Text::LogDeviceDisconnected, 123, 1}}));
    ASSERT_EQ(rig.rec.lists.size(), 3u);
    EXPECT_EQ(rig.rec.lists[2], kNotConnected);
    EXPECT_FALSE(rig.worker.selectedDevice().connected());
}

TEST(DeviceWorker, RequestsWaitForTheirWindowsModeAndNoDiscoveryRunsMeanwhile)
{
    Rig rig;
    rig.startAndDiscover();
    rig.worker.requestClock();
    rig.worker.archiveSlot().setRequestCode(kArchiveOpenPort);
    const std::size_t seen = rig.rec.discoveries.size();
    ASSERT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() >= seen + 2; }, kLongWait));
    EXPECT_TRUE(rig.rec.archive.empty());
    EXPECT_TRUE(rig.rec.clock.empty());

    rig.worker.setMode(WorkerMode::Archive);
    EXPECT_EQ(rig.next(rig.rec.archive, 1), Answer(kArchiveOpenPort, SessionOutcome::Success));
    EXPECT_EQ(rig.worker.archiveSlot().requestCode(), 0);
    EXPECT_TRUE(rig.worker.clockRequestPending());

    rig.worker.setMode(WorkerMode::Clock);
    EXPECT_EQ(rig.next(rig.rec.clock, 1), true);
    EXPECT_FALSE(rig.worker.clockRequestPending());

    // Neither mode ran a discovery.
    const std::size_t during = rig.rec.discoveries.size();
    EXPECT_FALSE(waitUntil([&] { return rig.rec.discoveries.size() > during; }, 600));
    rig.worker.setMode(WorkerMode::Discovery);
    EXPECT_TRUE(waitUntil([&] { return rig.rec.discoveries.size() > during; }, kLongWait));
}

TEST(DeviceWorker, ArchiveSessionMessagesCarryTheRequestCodeAndOutcome)
{
    Rig rig;
    rig.startAndDiscover();
    ExchangeSlot& slot = rig.worker.archiveSlot();
    rig.worker.setMode(WorkerMode::Archive);
    slot.setRequestCode(kArchiveOpenPort);
    EXPECT_EQ(rig.next(rig.rec.archive, 1), Answer(kArchiveOpenPort, SessionOutcome::Success));

    ASSERT_TRUE(slot.prepareRequest(frame::makeArchiveInformationRequest()));
    slot.setRequestCode(2);
    EXPECT_EQ(rig.next(rig.rec.archive, 2), Answer(2, SessionOutcome::Success));
    EXPECT_EQ(validateResponse(slot.received(), decodeFrameHeader(slot.requestFrame)->sequence, cmdArchive),
              ResponseCheck::Valid);

    ASSERT_TRUE(slot.prepareRequest(frame::makeArchivePieceRequest(1, 0, 100)));
    slot.setRequestCode(3);
    EXPECT_EQ(rig.next(rig.rec.archive, 3), Answer(3, SessionOutcome::Success));
    EXPECT_EQ(decodeAnswerStatus(slot.received()), frame::kArchivePiece);

    slot.stopRequest = true; // the Abort button
    slot.setRequestCode(3);
    EXPECT_EQ(rig.next(rig.rec.archive, 4), Answer(3, SessionOutcome::Stopped));
    slot.stopRequest = false;

    rig.bench.setSilent(QStringLiteral("p1"), true);
    ASSERT_TRUE(slot.prepareRequest(frame::makeArchiveEndRequest()));
    slot.setRequestCode(4);
    EXPECT_EQ(rig.next(rig.rec.archive, 5), Answer(4, SessionOutcome::Failure));

    slot.setRequestCode(kArchiveClosePort);
    EXPECT_EQ(rig.next(rig.rec.archive, 6), Answer(kArchiveClosePort, SessionOutcome::Success));
}

// The session counts repeated exchanges from the tries the worker hands over with each answer.
TEST(DeviceWorker, ArchiveExchangeHandsOverItsTries)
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
    ExchangeSlot& slot = rig.worker.archiveSlot();
    rig.worker.setMode(WorkerMode::Archive);
    slot.setRequestCode(kArchiveOpenPort);
    ASSERT_EQ(rig.next(rig.rec.archive, 1), Answer(kArchiveOpenPort, SessionOutcome::Success));
    ASSERT_TRUE(slot.prepareRequest(frame::makeArchiveInformationRequest()));
    std::size_t answered = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        rig.bench.loseAnswers(QStringLiteral("p1"), c.lost);
        slot.setRequestCode(kArchiveFirstExchange);
        ++answered;
        EXPECT_EQ(rig.next(rig.rec.archive, answered), Answer(kArchiveFirstExchange, c.outcome));
        ASSERT_EQ(rig.rec.archiveTries.size(), answered);
        EXPECT_EQ(rig.rec.archiveTries.back(), c.tries);
    }
}

TEST(DeviceWorker, ScreenMaterialsAndClockOutcomes)
{
    Rig rig;
    rig.bench.plug(QStringLiteral("p1"), FakeInstrument{123, 1, false, 1, {0, 0, 0, 1}});
    rig.startAndDiscover();

    rig.worker.setMode(WorkerMode::Screen);
    ExchangeSlot& screen = rig.worker.screenSlot();
    screen.setRequestCode(kScreenOpenPort);
    EXPECT_EQ(rig.next(rig.rec.screen, 1), Answer(kScreenOpenPort, SessionOutcome::Success));
    ASSERT_TRUE(screen.prepareRequest(frame::makeScreenImageRequest(0)));
    screen.setRequestCode(kScreenExchange);
    EXPECT_EQ(rig.next(rig.rec.screen, 2), Answer(kScreenExchange, SessionOutcome::Success));
    EXPECT_EQ(decodeFrameHeader(screen.received())->command, 0x80 + cmdScreenImage);
    screen.setRequestCode(kScreenClosePort);
    EXPECT_EQ(rig.next(rig.rec.screen, 3), Answer(kScreenClosePort, SessionOutcome::Success));

    rig.worker.setMode(WorkerMode::Materials);
    ExchangeSlot& materials = rig.worker.materialsSlot();
    ASSERT_TRUE(materials.prepareRequest(frame::makeMaterialsReadRequest()));
    materials.setRequestCode(kMaterialsReadRequest);
    EXPECT_EQ(rig.next(rig.rec.materials, 1), MaterialsAnswer(kMaterialsReadRequest, true));
    EXPECT_EQ(materials.receivedLength, 1444);
    ASSERT_TRUE(materials.prepareRequest(frame::makeMaterialsWriteRequest({})));
    materials.setRequestCode(kMaterialsWriteRequest);
    EXPECT_EQ(rig.next(rig.rec.materials, 2), MaterialsAnswer(kMaterialsWriteRequest, true));
    EXPECT_EQ(rig.bench.requests(cmdMaterials), 1 + 4);

    rig.worker.setMode(WorkerMode::Clock);
    rig.worker.requestClock();
    EXPECT_EQ(rig.next(rig.rec.clock, 1), false); // clock status 1 refuses

    // Without a selected instrument the port "None" cannot be opened.
    rig.worker.setMode(WorkerMode::Discovery);
    rig.bench.unplug(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !rig.worker.selectedDevice().connected(); }, kLongWait));
    rig.worker.setMode(WorkerMode::Screen);
    screen.setRequestCode(kScreenOpenPort);
    EXPECT_EQ(rig.next(rig.rec.screen, 4), Answer(kScreenOpenPort, SessionOutcome::Failure));
}

TEST(DeviceWorkerShutdown, IdleInEveryModeStopsAtOnce)
{
    for (const WorkerMode mode :
         {WorkerMode::Discovery, WorkerMode::Screen, WorkerMode::Clock, WorkerMode::Materials, WorkerMode::Archive}) {
        Rig rig;
        rig.startAndDiscover();
        rig.worker.setMode(mode);
        QElapsedTimer t;
        t.start();
        rig.worker.stop();
        EXPECT_LT(t.elapsed(), 500) << int(mode);
        EXPECT_FALSE(rig.worker.isRunning());
        rig.worker.stop(); // a second stop is harmless
    }
}

TEST(DeviceWorkerShutdown, DuringAnExchangeJoinsWithinOneExchangeTime)
{
    Rig rig;
    rig.startAndDiscover();
    rig.worker.setMode(WorkerMode::Archive);
    ExchangeSlot& slot = rig.worker.archiveSlot();
    slot.setRequestCode(kArchiveOpenPort);
    rig.next(rig.rec.archive, 1);
    rig.bench.setSilent(QStringLiteral("p1"), true);
    ASSERT_TRUE(slot.prepareRequest(frame::makeArchiveInformationRequest()));
    slot.setRequestCode(2);
    ASSERT_TRUE(waitUntil([&] { return rig.bench.requests(cmdArchive) >= 1; }, kLongWait));
    QElapsedTimer t;
    t.start();
    rig.worker.stop();
    // The answer's wait runs out, and no further try is made.
    EXPECT_LT(t.elapsed(), 300 + 400);
    EXPECT_FALSE(rig.worker.isRunning());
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
    QElapsedTimer t;
    t.start();
    rig.worker.stop();
    EXPECT_LT(t.elapsed(), 300 + 400);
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
    QElapsedTimer t;
    t.start();
    rig.worker.stop();
    EXPECT_LT(t.elapsed(), 300);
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
