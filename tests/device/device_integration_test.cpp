// The worker with the real serial transport, against emulated instruments on pseudo-terminals
// found through ULTRIK2_PORTS.
#include "core/protocol/ClockJob.h"
#include "core/protocol/Messages.h"
#include "device/DeviceWorker.h"
#include "device/Discovery.h"
#include "device/SerialTransport.h"

#include "CoreApplication.h"
#include "EmulatorProcess.h"
#include "FunctionJob.h"
#include "OutcomePrinters.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <QTime>

#include <optional>

using namespace ultrik2;
using namespace ultrik2::test;
using Frame = std::vector<std::uint8_t>;

namespace {

// Milliseconds handed to waitUntil as its timeout; the lossy-link cases get three times this, for
// their first discovery and for their job.
constexpr int kLongWait = 20000; // outcomes on a loaded machine; a pass is usually far quicker

// Keeps what the worker emits for later checks; lastCount starts at -1, so a wait for a count of 0
// succeeds only once a discovery has really reported no instrument.
struct Recorder {
    std::vector<DeviceListView> lists;
    std::vector<DeviceLogLine> log;
    int discoveries = 0;
    int lastCount = -1;

    // Must be connected before worker.start(): the worker shows its first list as it starts, and
    // missing lists[0] would put every size check below off by one.
    void attach(DeviceWorker& w)
    {
        QObject::connect(&w, &DeviceWorker::deviceListChanged, [this](const DeviceListView& v) { lists.push_back(v); });
        QObject::connect(&w, &DeviceWorker::deviceLogged, [this](const DeviceLogLine& l) { log.push_back(l); });
        QObject::connect(&w, &DeviceWorker::discoveryFinished, [this](int n) {
            ++discoveries;
            lastCount = n;
        });
    }
    // Counts from the discoveries already seen, so with 5 recorded, waitDiscoveries(3) waits for
    // the 8th; false when they do not come within kLongWait.
    bool waitDiscoveries(int more)
    {
        const int target = discoveries + more;
        return waitUntil([&] { return discoveries >= target; }, kLongWait);
    }
};

// Replaces the whole variable, so emulators of earlier tests are no longer candidates; the names
// are joined with the separator discovery splits on, in the local 8-bit encoding.
void usePorts(const QStringList& ports)
{
    qputenv(kExtraPortsVariable, ports.join(extraPortsSeparator()).toLocal8Bit());
}

// A worker over the one emulated instrument `emulator`, with a recorder, started and past the
// discovery that found the instrument.
struct WorkerOn {
    // The port is named before start so the very first discovery can find the emulator; found
    // stays false when no discovery reported exactly one instrument in time, and each test asserts
    // it before going on.
    explicit WorkerOn(const EmulatorProcess& emulator)
    {
        usePorts({emulator.port()});
        rec.attach(worker);
        worker.start();
        found = waitUntil([&] { return rec.lastCount == 1; }, kLongWait);
    }
    DeviceWorker worker;
    Recorder rec;
    bool found = false;
};

// Runs `body` as a job on the worker and waits for its end; false when it did not end.
bool runJob(DeviceWorker& worker, std::function<void(JobLink&)> body, int timeoutMs = kLongWait)
{
    // The job is aimed at the instrument selected at submit time. The body's captured locals must
    // outlive the wait; when the wait times out the job may still be running.
    const auto job = makeJob(std::move(body));
    worker.submit(job, worker.selectedDevice().instrument);
    return waitUntil([&] { return job->done(); }, timeoutMs);
}

// One archive piece request: the record it belongs to, the byte offset in that record and the
// number of bytes.
struct Piece {
    std::uint16_t cell, offset, count;
};

// The first `n` pieces of the archive: each record of 32,020 bytes in pieces of at most 4000.
std::vector<Piece> pieces(std::size_t n)
{
    // Records start at 1 and each gives offsets 0, 4000, …, 32000: eight pieces of 4000 and a
    // ninth of 20 (32020 − 32000). So pieces(10) ends with cell 2 at offset 0, pieces(200) reaches
    // cell 23, and the largest offset, 32000, fits the 16-bit field.
    std::vector<Piece> out;
    for (std::uint16_t cell = 1; out.size() < n; ++cell)
        for (std::uint32_t offset = 0; offset < 32020 && out.size() < n; offset += 4000)
            out.push_back({cell, std::uint16_t(offset), std::uint16_t(std::min<std::uint32_t>(4000, 32020 - offset))});
    return out;
}

} // namespace

TEST(DeviceIntegration, DiscoveryFindsListsAndLosesAnInstrument)
{
    EmulatorProcess emulator({"--serial", "123", "--model", "1"});
    ASSERT_TRUE(emulator.started());
    usePorts({emulator.port()});
    DeviceWorker worker;
    Recorder rec;
    rec.attach(worker);
    worker.start();

    ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 1; }, kLongWait));
    ASSERT_TRUE(rec.waitDiscoveries(3)); // repeated discoveries with the same result stay quiet
    // One list shown as the worker starts, with no instrument, and one when the instrument
    // appeared; the three further passes changed nothing.
    ASSERT_EQ(rec.lists.size(), 2u);
    EXPECT_EQ(rec.lists[1], (DeviceListView{{QStringLiteral("УЛЬТРИК-2.2 №123")}, 0, QStringLiteral("1")}));
    EXPECT_EQ(rec.log, (std::vector<DeviceLogLine>{{Text::LogDeviceConnected, InstrumentId{1, 123}}}));
    // With a single instrument found, it is selected without any choice by the user.
    EXPECT_EQ(worker.selectedDevice(), (SelectedDevice{emulator.port(), InstrumentId{1, 123}}));

    // Stopping the emulator takes its port away, so the following discoveries find nothing.
    emulator.stop();
    ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 0; }, kLongWait));
    // Two more passes after the loss still leave a single disconnect line and three lists: a
    // lasting absence is reported once.
    ASSERT_TRUE(rec.waitDiscoveries(2));
    EXPECT_EQ(rec.log, (std::vector<DeviceLogLine>{{Text::LogDeviceConnected, InstrumentId{1, 123}},
                                                   {Text::LogDeviceDisconnected, InstrumentId{1, 123}}}));
    ASSERT_EQ(rec.lists.size(), 3u);
    EXPECT_EQ(rec.lists[2].texts, QStringList{QStringLiteral("Прибор не подключен")});
    EXPECT_FALSE(worker.selectedDevice().connected());
}

TEST(DeviceIntegration, TwoInstrumentsKeepOrMoveTheSelection)
{
    struct Case {
        const char* name;
        int pick;      // the user's choice before the first instrument goes away
        int remaining; // which instrument stays selected: 1 the first, 2 the second
    };
    // Pick 1 selects the second instrument, which survives; pick 0 selects the first, which is
    // then removed, so in both cases the second one ends up selected.
    for (const Case c : {Case{"selected one stays", 1, 2}, Case{"selection moves to the first remaining", 0, 2}}) {
        EmulatorProcess first({"--serial", "1", "--model", "0"});
        EmulatorProcess second({"--serial", "2", "--model", "1"});
        ASSERT_TRUE(first.started() && second.started());
        usePorts({first.port(), second.port()});
        DeviceWorker worker;
        Recorder rec;
        rec.attach(worker);
        worker.start();
        ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 2; }, kLongWait)) << c.name;
        EXPECT_EQ(rec.lists.back().texts,
                  (QStringList{QStringLiteral("УЛЬТРИК-2.1 №001"), QStringLiteral("УЛЬТРИК-2.2 №002")}));
        // Index 0 is the first port's instrument and index 1 the second's, in the order the list
        // shows them.
        worker.selectDeviceByIndex(c.pick);

        first.stop();
        ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 1; }, kLongWait)) << c.name;
        EXPECT_EQ(worker.selectedDevice(), (SelectedDevice{second.port(), InstrumentId{1, 2}})) << c.name;
        EXPECT_EQ(rec.lists.back(), (DeviceListView{{QStringLiteral("УЛЬТРИК-2.2 №002")}, 0, QStringLiteral("1")}));
        // InstrumentId takes the model first: {0, 1} is the first emulator, model 0, serial 1.
        EXPECT_EQ(rec.log.back(), (DeviceLogLine{Text::LogDeviceDisconnected, InstrumentId{0, 1}})) << c.name;
    }
    // Removing the unselected one keeps the selection where it was.
    EmulatorProcess first({"--serial", "1", "--model", "0"});
    EmulatorProcess second({"--serial", "2", "--model", "1"});
    usePorts({first.port(), second.port()});
    DeviceWorker worker;
    Recorder rec;
    rec.attach(worker);
    worker.start();
    ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 2; }, kLongWait));
    // The first instrument stays selected with no pick at all: discovery selected it when both
    // appeared.
    second.stop();
    ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 1; }, kLongWait));
    EXPECT_EQ(worker.selectedDevice(), (SelectedDevice{first.port(), InstrumentId{0, 1}}));
}

TEST(DeviceIntegration, SplitAnswersAndLossyLinkStillDeliverEveryPieceIntact)
{
    // 200 pieces reach into the 23rd record; the split case uses only the first 30 of them.
    const std::vector<Piece> wanted = pieces(200);

    // The pieces as a fault-free instrument with the same seed gives them.
    std::vector<Frame> reference;
    {
        // Seed 5 with no fault options gives the data every faulty case must reproduce byte for
        // byte, since each case runs with the same seed.
        EmulatorProcess clean({"--seed", "5"});
        ASSERT_TRUE(clean.started());
        SerialTransport transport;
        // A DeviceLink on the transport directly, with no worker, so the reference does not depend
        // on the worker exercised below.
        DeviceLink link(transport);
        ASSERT_TRUE(link.openDevicePort(clean.port()));
        for (const Piece& p : wanted) {
            Frame request = frame::makeArchivePieceRequest(p.cell, p.offset, p.count);
            ASSERT_EQ(link.exchangeSessionFrame(request, request.size(), nullptr), SessionOutcome::Success);
            const auto piece = decodeArchivePiece(link.response());
            ASSERT_TRUE(piece);
            // Only the decoded data is kept; the loop below compares its own answers to it.
            reference.emplace_back(piece->data.begin(), piece->data.end());
        }
    }

    struct Case {
        const char* name;
        QStringList faults;
        std::size_t count;
    };
    const Case cases[] = {
        {"answers in two or three chunks", {"--split", "1800", "--split-gap", "3"}, 30},
        {"10 % lost and 10 % corrupted", {"--drop", "0.1", "--corrupt", "0.1"}, 200},
    };
    for (const Case& c : cases) {
        // The faults are added to the same seed, so only the link differs from the reference
        // instrument.
        EmulatorProcess emulator(QStringList{"--seed", "5"} + c.faults);
        ASSERT_TRUE(emulator.started());
        usePorts({emulator.port()});
        DeviceWorker worker;
        Recorder rec;
        rec.attach(worker);
        worker.start();
        // A faulty link is allowed three times the usual wait, here and for the job below.
        ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 1; }, 3 * kLongWait)) << c.name;

        std::vector<SessionOutcome> outcomes;
        std::vector<Frame> answers;
        bool opened = false;
        ASSERT_TRUE(runJob(
            worker,
            [&](JobLink& link) {
                // The job opens the port itself and stops at the first exchange that does not
                // succeed, so answers holds only successful ones and answers.size() == c.count
                // means every exchange succeeded despite the faults.
                opened = link.openPort();
                for (std::size_t i = 0; opened && i < c.count; ++i) {
                    const Piece& p = wanted[i];
                    Frame request = frame::makeArchivePieceRequest(p.cell, p.offset, p.count);
                    outcomes.push_back(link.exchange(request, request.size()));
                    if (outcomes.back() != SessionOutcome::Success)
                        break;
                    const Bytes r = link.response();
                    answers.emplace_back(r.begin(), r.end());
                }
                // Closed whether or not every exchange succeeded.
                link.closePort();
            },
            3 * kLongWait))
            << c.name;
        ASSERT_TRUE(opened) << c.name;
        ASSERT_EQ(answers.size(), c.count) << c.name;
        for (std::size_t i = 0; i < c.count; ++i) {
            const Frame& answer = answers[i];
            const Piece& p = wanted[i];
            // The answer must be one whole frame: for a 4000-byte piece, lengthFieldFor(4013) + 4
            // bytes, so a truncated answer or one run together with the next chunk fails before
            // decoding.
            ASSERT_EQ(answer.size(), frame::lengthFieldFor(13 + p.count) + 4) << c.name << ", piece " << i;
            const auto piece = decodeArchivePiece(answer);
            ASSERT_TRUE(piece) << c.name << ", piece " << i;
            // The echoed cell, offset and count must match the request, so an answer to an earlier
            // request fails here even when its data is intact.
            EXPECT_EQ((std::array{piece->cell, piece->offset, piece->count}), (std::array{p.cell, p.offset, p.count}))
                << c.name << ", piece " << i;
            // The four-iterator std::equal also fails when the lengths differ.
            EXPECT_TRUE(std::equal(reference[i].begin(), reference[i].end(), piece->data.begin(), piece->data.end()))
                << c.name << ", piece " << i;
        }
    }
}

TEST(DeviceIntegration, DisconnectDuringASessionEndsItAndDiscoveryGoesOn)
{
    // The emulator drops its connection after twelve requests.
    EmulatorProcess emulator({"--disconnect-after", "12"});
    ASSERT_TRUE(emulator.started());
    WorkerOn on(emulator);
    ASSERT_TRUE(on.found);
    DeviceWorker& worker = on.worker;
    Recorder& rec = on.rec;
    const int identifies = rec.discoveries; // each discovery used one request of the twelve
    // At most nine requests already used by discoveries leaves the job at least three exchanges
    // before the drop.
    ASSERT_LT(identifies, 10);

    std::optional<SessionOutcome> outcome;
    int exchanges = 0;
    bool opened = false;
    ASSERT_TRUE(runJob(worker, [&](JobLink& link) {
        opened = link.openPort();
        // Forty pieces need more requests than the twelve allowed, so the drop is sure to come
        // during the job.
        for (const Piece& p : pieces(40)) {
            Frame request = frame::makeArchivePieceRequest(p.cell, p.offset, p.count);
            outcome = link.exchange(request, request.size());
            ++exchanges;
            if (outcome != SessionOutcome::Success)
                break;
        }
        link.closePort();
    }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(outcome, SessionOutcome::Failure);
    // Each exchange sends at least one request, so no more than twelve can have been made.
    EXPECT_LE(exchanges, 12);

    ASSERT_TRUE(waitUntil([&] { return rec.lastCount == 0; }, kLongWait));
    ASSERT_TRUE(rec.waitDiscoveries(2));
    // The emulator, started without serial or model options, is expected as model 1, serial 123.
    EXPECT_EQ(rec.log.back(), (DeviceLogLine{Text::LogDeviceDisconnected, InstrumentId{1, 123}}));
    EXPECT_EQ(rec.lists.back().texts, QStringList{QStringLiteral("Прибор не подключен")});
}

TEST(DeviceIntegration, StopDuringAnExchangeOverASlowLink)
{
    // 200 bytes a second: the identify answer comes in time, the archive information never does.
    EmulatorProcess emulator({"--rate", "200"});
    ASSERT_TRUE(emulator.started());
    WorkerOn on(emulator);
    ASSERT_TRUE(on.found);
    DeviceWorker& worker = on.worker;
    std::atomic<bool> sent{false};
    std::atomic<int> outcome{-1}, tries{0};
    // Atomics, as the body runs on the worker's thread while this thread reads them.
    worker.submit(makeJob([&](JobLink& link) {
                      if (!link.openPort())
                          return;
                      Frame request = frame::makeArchiveInformationRequest();
                      sent = true;
                      outcome = int(link.exchange(request, request.size()));
                      tries = link.lastTries();
                  }),
                  worker.selectedDevice().instrument);
    // The stop is asked for only after the request is on its way, so it lands in the wait for the
    // answer.
    ASSERT_TRUE(waitUntil([&] { return sent.load(); }, kLongWait));
    worker.stop();
    // The wait for the answer ends at the stop request: one try, none of the other two.
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(outcome.load(), int(SessionOutcome::Failure));
    EXPECT_EQ(tries.load(), 1);
}

TEST(DeviceIntegration, StopWhileAClockSettingWaitsForTheNextSecond)
{
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.started());
    WorkerOn on(emulator);
    ASSERT_TRUE(on.found);
    DeviceWorker& worker = on.worker;
    int answers = 0;
    // Shared so this thread can connect to its finished signal and count the answer.
    const auto clock = std::make_shared<ClockJob>();
    QObject::connect(clock.get(), &ClockJob::finished, [&](bool) { ++answers; });
    std::atomic<bool> taken{false};
    // Early in a second, but past the part of it a clock reading may use: the worker has to wait
    // some 700 ms for the next second before it sends anything.
    ASSERT_TRUE(waitUntil(
        [] {
            // waitUntil polls this until the millisecond of the current second lies in 250–299;
            // kLongWait allows many seconds for such a window to come round.
            const int ms = QTime::currentTime().msec();
            return ms >= 250 && ms < 300;
        },
        kLongWait));
    worker.submit(makeJob([&](JobLink& link) {
                      taken = true;
                      clock->run(link);
                  }),
                  worker.selectedDevice().instrument);
    // Stop only once the worker has taken the job, so the stop arrives while it waits for the next
    // second.
    ASSERT_TRUE(waitUntil([&] { return taken.load(); }, kLongWait));
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    // Lets events still pending on this thread run before the answer is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1); // the setting ends as failed, it is not left unanswered
}
