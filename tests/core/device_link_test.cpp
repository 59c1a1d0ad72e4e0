// Exchanges of the device link against a scripted transport, and the identify job over them.
#include "core/protocol/DeviceJobLink.h"
#include "core/protocol/DeviceLink.h"
#include "core/protocol/IdentifyJob.h"

#include "ReferenceChecksum.h"
#include "ScriptedTransport.h"

#include <gtest/gtest.h>

#include <utility>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

// The port name every test passes; the transport records each name it is opened with, and several
// tests compare that record against this one.
const QString kPort = QStringLiteral("COM5");
// The serial is read as two bytes, low byte first: {123, 0} gives 123, and the {0x39, 0x30} of the
// third-try job case gives 0x3039 = 12345.
const Frame kIdentityPayload{1, 123, 0}; // model 1, serial 123

// The link reads the time from the transport's fake clock; its sleeps move that clock, and the
// local time is `localStart` plus the time passed on it.
struct Fixture {
    ScriptedTransport transport;
    // Every pause the link asks for, in order; tests compare this list with the waits they expect.
    std::vector<std::chrono::milliseconds> sleeps;
    QDateTime localStart{QDate(2024, 5, 6), QTime(7, 8, 9, 10)};
    std::chrono::milliseconds oversleep{0}; // added to the first sleep, as on a busy machine
    // The first function gives the local time and the second sleeps by moving the fake clock. The
    // last entry hands the link that same clock, so elapsed time, sleeps, and the transport's
    // recorded write times and read deadlines all share one time line.
    DeviceLink link{transport,
                    LinkEnvironment{[this] { return localStart.addMSecs(transport.clock.sinceStart().count()); },
                                    [this](std::chrono::milliseconds ms) {
                                        sleeps.push_back(ms);
                                        // std::exchange resets oversleep to zero, so only the
                                        // first sleep runs long.
                                        transport.clock.advance(ms + std::exchange(oversleep, {}));
                                    },
                                    {},
                                    &transport.clock}};

    // Converts a fake-clock point to local time, taking Deadline{} as the moment localStart; used
    // to check when a request actually left.
    QTime localTimeAt(Deadline t) const
    {
        return localStart.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(t - Deadline{}).count())
            .time();
    }
};

// A response whose checksum is right but whose length field reads 6.
Step lengthSix()
{
    // The sequence byte is copied from the request, so the length field is the only fault.
    return [](const Frame& req) {
        Frame f{0xAA, 0x55, 0x06, 0x00, req[4], 0x81, 0, 1};
        // The checksum of the first two 32-bit words is appended low byte first. The result is a
        // 12-byte frame whose checksum holds although its length field disagrees with its size.
        const std::uint32_t c = reference::checksum32(f.data(), 2);
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
        return Reply{Reply::Kind::Deliver, {f}};
    };
}

// A well-formed answer carrying the given sequence byte instead of the request's.
Step echoing(std::uint8_t sequence, std::uint8_t status, Frame payload)
{
    // The command byte comes from the request's own header, so only the sequence is off.
    return [=](const Frame& req) {
        return Reply{Reply::Kind::Deliver,
                     {frame::makeResponse(sequence, decodeFrameHeader(req)->command, status, payload)}};
    };
}

// Two answers back to back, as separate reads or run together in one.
Step twoAnswers(Step first, Step second, bool oneRead)
{
    return [=](const Frame& req) {
        // The reply keeps the first step's kind; the second step's chunks are appended after the
        // first's.
        Reply r = first(req);
        const Reply s = second(req);
        r.chunks.insert(r.chunks.end(), s.chunks.begin(), s.chunks.end());
        // With oneRead set, the chunks are merged into one, so both frames come in a single read
        // and the link must separate them itself.
        if (oneRead) {
            Frame all;
            for (const Frame& c : r.chunks)
                all.insert(all.end(), c.begin(), c.end());
            r.chunks = {all};
        }
        return r;
    };
}

// A well-formed answer with the request's sequence but the given command byte; the session test
// counts it as a dropped stale frame, not as a failed try.
Step commandEcho(std::uint8_t command, std::uint8_t status, Frame payload)
{
    return [=](const Frame& req) {
        return Reply{Reply::Kind::Deliver,
                     {frame::makeResponse(decodeFrameHeader(req)->sequence, command, status, payload)}};
    };
}

// The answer of `step` after 700 bytes of the middle of an earlier answer, in a read of their own.
Step withTail(Step step)
{
    return [=](const Frame& req) {
        Reply r = step(req);
        // The kind is forced to Deliver, so even a silent step still delivers the tail. The
        // nothing-but-tails case records two reads per try, one for the tail and one for the wait
        // after it.
        r.kind = Reply::Kind::Deliver;
        // The tail is placed first, as a chunk of its own, ahead of the step's chunks.
        r.chunks.insert(r.chunks.begin(), Frame(700, 0x3C));
        return r;
    };
}

// Edits a good identify answer and then stamps the checksum anew over the whole frame. The
// checksum therefore passes and the refusal comes from the edited field; the expected BadSync,
// WrongSequence and WrongCommand checks rely on this.
Step restamped(std::function<void(Frame&)> edit)
{
    return answerEdited(0, kIdentityPayload, [edit](Frame& f, const Frame&) {
        edit(f);
        frame::stampChecksum(f, f.size());
    });
}

} // namespace

TEST(DeviceLinkIdentify, SendsTheIdentifyFrameAndReadsModelAndSerial)
{
    struct Case {
        std::uint8_t sequence;
        Frame expected;
    };
    const Case cases[] = {
        {0, {0x55, 0xAA, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x2A, 0x5C, 0x06}},
        {1, {0x55, 0xAA, 0x08, 0x00, 0x01, 0x01, 0x00, 0x00, 0xB2, 0x37, 0x9D, 0x02}},
    };
    // Each case uses a fresh fixture. Each identify opens kPort once, sends one frame, advances
    // the counter by one and closes the port again.
    for (const Case& c : cases) {
        Fixture f;
        f.link.setSequenceNumber(c.sequence);
        f.transport.script = {answer(0, kIdentityPayload)};
        const auto identity = f.link.identifyInstrument(kPort);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->model, 1);
        EXPECT_EQ(identity->serial, 123);
        ASSERT_EQ(f.transport.written.size(), 1u);
        EXPECT_EQ(f.transport.written[0], c.expected);
        EXPECT_EQ(f.link.sequenceNumber(), c.sequence + 1);
        EXPECT_EQ(f.transport.opened, std::vector<QString>{kPort});
        EXPECT_EQ(f.transport.closes, 1);
        EXPECT_FALSE(f.transport.isOpen());
    }
}

// Pairs a faulty answer with the reason the link should record; name becomes the suffix of the
// generated test name.
struct FaultCase {
    const char* name;
    Step fault;
    ResponseCheck check; // what the last of three such answers was refused for
};

class DeviceLinkRefusedAnswer : public ::testing::TestWithParam<FaultCase> {};

// Each refused answer costs a try: the same request goes out again with the same sequence byte,
// the counter stays, and a good answer on the next try is taken.
TEST_P(DeviceLinkRefusedAnswer, IsRetriedWithTheSameSequenceAndNeverAccepted)
{
    const FaultCase& c = GetParam();
    {
        // With three faulty answers queued ahead of a good one, the link gives up after three
        // tries and the good answer is never consumed. Every retry repeats the first request byte
        // for byte, and the counter stays at 41.
        Fixture f;
        f.link.setSequenceNumber(41);
        f.transport.script = {c.fault, c.fault, c.fault, answer(0, kIdentityPayload)};
        EXPECT_FALSE(f.link.identifyInstrument(kPort));
        EXPECT_EQ(f.link.lastCheck(), c.check);
        ASSERT_EQ(f.transport.written.size(), 3u);
        EXPECT_EQ(f.transport.written[1], f.transport.written[0]);
        EXPECT_EQ(f.transport.written[2], f.transport.written[0]);
        EXPECT_EQ(f.link.sequenceNumber(), 41);
        // The transport's input is cleared once per try, three times in all.
        EXPECT_EQ(f.transport.clears, 3);
        EXPECT_EQ(f.transport.closes, 1);
    }
    {
        Fixture f;
        f.link.setSequenceNumber(41);
        // One fault and then a good answer: the second try succeeds, and only then does the
        // counter move from 41 to 42.
        f.transport.script = {c.fault, answer(0, kIdentityPayload)};
        const auto identity = f.link.identifyInstrument(kPort);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->serial, 123);
        EXPECT_EQ(f.transport.written.size(), 2u);
        EXPECT_EQ(f.link.sequenceNumber(), 42);
    }
}

// In repeated_sequence, byte 4 is set to 40, one behind the fixture's counter of 41, and identify
// refuses it as WrongSequence. Compare the session exchange, which drops 199 as stale against 200.
// short_delivery cuts the answer to 10 bytes and fails on length, and bad_checksum flips one bit
// of byte 9 without restamping.
INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceLinkRefusedAnswer,
    ::testing::Values(
        FaultCase{"no_answer", silent(), ResponseCheck::NoDelivery},
        FaultCase{"wrong_sync", restamped([](Frame& f) { f[0] = 0x55, f[1] = 0xAA; }), ResponseCheck::BadSync},
        FaultCase{"length_6", lengthSix(), ResponseCheck::BadLength},
        FaultCase{"repeated_sequence", restamped([](Frame& f) { f[4] = 40; }), ResponseCheck::WrongSequence},
        FaultCase{"wrong_command_echo", restamped([](Frame& f) { f[5] = 0x83; }), ResponseCheck::WrongCommand},
        FaultCase{"identify_status_2", answer(2, kIdentityPayload), ResponseCheck::IdentifyStatus},
        FaultCase{"bad_checksum", answerEdited(0, kIdentityPayload, [](Frame& f, const Frame&) { f[9] ^= 0x40; }),
                  ResponseCheck::BadChecksum},
        FaultCase{"short_delivery", answerEdited(0, kIdentityPayload, [](Frame& f, const Frame&) { f.resize(10); }),
                  ResponseCheck::BadLength},
        // 4100 bytes announced and sent: dropped, so the try ends as if nothing came.
        FaultCase{"delivery_over_4096",
                  [](const Frame& req) {
                      // 4089 zero payload bytes make a frame of 4100 bytes, as the next test
                      // confirms, more than the 4096 the case name gives.
                      Frame f = responseTo(req, 0, Frame(4089, 0));
                      return Reply{Reply::Kind::Deliver, {f}};
                  },
                  ResponseCheck::NoDelivery}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceLinkIdentify, OversizeAnswerReallyIs4100Bytes)
{
    // Guard for the case above: the dropped answer is a well-formed frame of 4100 bytes.
    const Frame f = frame::makeResponse(0, cmdIdentify, 0, Frame(4089, 0));
    // 4089 payload bytes plus 11 bytes of framing give 4100; the same 11 appear in 1433 → 1444 and
    // 3989 → 4000 below.
    EXPECT_EQ(f.size(), 4100u);
    // A zero checksum over all 1025 words shows the frame is well formed, so the drop is due to
    // its size alone.
    EXPECT_EQ(reference::checksum32(f.data(), f.size() / 4), 0u);
}

TEST(DeviceLinkIdentify, CounterWrapsFrom255To0)
{
    Fixture f;
    f.link.setSequenceNumber(255);
    // One answer for each of the two identify calls. The first request carries 255, the counter
    // wraps to 0 for the second request, and then it moves to 1.
    f.transport.script = {answer(0, kIdentityPayload), answer(0, kIdentityPayload)};
    ASSERT_TRUE(f.link.identifyInstrument(kPort));
    EXPECT_EQ(f.link.sequenceNumber(), 0);
    ASSERT_TRUE(f.link.identifyInstrument(kPort));
    ASSERT_EQ(f.transport.written.size(), 2u);
    EXPECT_EQ(f.transport.written[0], frame::makeIdentifyRequest(255));
    EXPECT_EQ(f.transport.written[1], frame::makeIdentifyRequest(0));
    EXPECT_EQ(f.link.sequenceNumber(), 1);
}

TEST(DeviceLinkIdentify, LateOrSplitAnswersAreTaken)
{
    {
        Fixture f;
        // The late answer is still taken after a second request has gone out, and the counter
        // moves only once, from 0 to 1.
        f.transport.script = {late(answer(0, kIdentityPayload)), silent()};
        const auto identity = f.link.identifyInstrument(kPort);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->serial, 123);
        EXPECT_EQ(f.transport.written.size(), 2u);
        EXPECT_EQ(f.link.sequenceNumber(), 1);
    }
    {
        Fixture f;
        // The answer arrives in pieces and is reassembled within the first try, with no second
        // request.
        f.transport.script = {split(answer(0, kIdentityPayload), {1, 6})};
        ASSERT_TRUE(f.link.identifyInstrument(kPort));
        EXPECT_EQ(f.transport.written.size(), 1u);
    }
}

TEST(DeviceLinkIdentify, UnopenablePortSendsAndClosesNothing)
{
    Fixture f;
    // With opening set to fail, all three port-opening entry points return false. Nothing is
    // written, and since nothing was opened, nothing is closed.
    f.transport.openSucceeds = false;
    EXPECT_FALSE(f.link.identifyInstrument(kPort));
    EXPECT_FALSE(f.link.setInstrumentClock(kPort));
    Frame request = frame::makeMaterialsReadRequest();
    EXPECT_FALSE(f.link.exchangeMaterials(kPort, request, request.size()));
    EXPECT_TRUE(f.transport.written.empty());
    EXPECT_EQ(f.transport.closes, 0);
}

TEST(DeviceLinkIdentify, BrokenPortEndsTheExchangeAtOnceAndClosesIt)
{
    Fixture f;
    // failing() breaks the port on the first try. The exchange ends without a retry, so only one
    // request is written, and the port is closed.
    f.transport.script = {failing(), answer(0, kIdentityPayload)};
    EXPECT_FALSE(f.link.identifyInstrument(kPort));
    EXPECT_EQ(f.transport.written.size(), 1u);
    EXPECT_FALSE(f.transport.isOpen());
}

// The job asks the port it was made for, not the selected one, and reports what it found: the
// identity of an instrument that answers, nothing from a silent port after exactly three tries.
TEST(IdentifyJob, AsksItsOwnPortAndReportsTheIdentityOrNothing)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::deque<Step> script;
        std::optional<std::pair<int, int>> identity; // model, serial
        std::vector<std::chrono::milliseconds> sends;
    };
    // Send times come from the fake clock, and each try waits 300 ms for an answer before the next
    // one goes out. Three tries therefore leave at 0, 300 and 600 ms, and the empty script of the
    // silent case gets those same three tries.
    const Case cases[] = {
        {"answering", {answer(0, kIdentityPayload)}, std::pair(1, 123), {0ms}},
        {"third try", {silent(), silent(), answer(0, Frame{0, 0x39, 0x30})}, std::pair(0, 12345), {0ms, 300ms, 600ms}},
        {"silent", {}, std::nullopt, {0ms, 300ms, 600ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.transport.script = c.script;
        // The job is handed a link for a different port name; the check on opened shows the job
        // still opens kPort.
        DeviceJobLink selected(f.link, QStringLiteral("selected"), nullptr);
        IdentifyJob job(kPort);
        std::vector<std::optional<std::pair<int, int>>> reported;
        // Every finished signal is recorded, so the comparison also checks that the job reports
        // exactly once.
        QObject::connect(&job, &IdentifyJob::finished, [&](const std::optional<InstrumentId>& identity) {
            reported.push_back(identity ? std::optional(std::pair<int, int>(identity->model, identity->serial))
                                        : std::nullopt);
        });
        job.run(selected);
        EXPECT_EQ(reported, std::vector{c.identity});
        EXPECT_EQ(f.transport.opened, std::vector<QString>{kPort});
        EXPECT_EQ(f.transport.closes, 1);
        std::vector<std::chrono::milliseconds> sends;
        for (const Deadline t : f.transport.writeTimes)
            sends.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - Deadline{}));
        EXPECT_EQ(sends, c.sends);
    }
}

TEST(DeviceLinkClock, StatusDecidesWithoutFurtherTries)
{
    struct Case {
        std::uint8_t status;
        bool set;
    };
    // Statuses 0, 2, 3 and 0x0A count as set, and 1, 4, 5 and 0x09 as refused. Either way one
    // request is sent and the queued second answer stays unread, so no status leads to a retry.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{3, true}, Case{0x0A, true}, Case{1, false}, Case{4, false},
                         Case{5, false}, Case{0x09, false}}) {
        Fixture f;
        f.transport.script = {answer(c.status), answer(0)};
        EXPECT_EQ(f.link.setInstrumentClock(kPort), c.set) << int(c.status);
        EXPECT_EQ(f.transport.written.size(), 1u) << int(c.status);
        EXPECT_EQ(f.link.sequenceNumber(), 1);
        EXPECT_EQ(f.transport.closes, 1);
    }
    Fixture f;
    // Only silence is retried: three silent tries end in failure, and the fourth answer is never
    // asked for.
    f.transport.script = {silent(), silent(), silent(), answer(0)};
    EXPECT_FALSE(f.link.setInstrumentClock(kPort));
    EXPECT_EQ(f.transport.written.size(), 3u);
}

TEST(DeviceLinkClock, RequestCarriesOneReadingFromTheFirst150MsOfASecond)
{
    using std::chrono::milliseconds;
    struct Case {
        QDateTime start;
        std::chrono::milliseconds oversleep;
        Frame fields; // bytes 6..11
        std::vector<std::chrono::milliseconds> sleeps;
    };
    // From 12:34:56.800 the link sleeps 200 ms to 57.000 and sends second 57; at .150 it sends at
    // once. At .151 it sleeps 849 ms into the next second, which in the last second of 2099 makes
    // the year field 100. With 151 ms of oversleep, the 500 ms sleep lands at 57.151, too late, so
    // the link sleeps 849 ms more and sends second 58.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 4), QTime(12, 34, 56, 800)),
         milliseconds(0),
         {24, 3, 4, 12, 34, 57},
         {milliseconds(200)}},
        {QDateTime(QDate(2024, 3, 4), QTime(12, 34, 56, 0)), milliseconds(0), {24, 3, 4, 12, 34, 56}, {}},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 150)), milliseconds(0), {99, 12, 31, 23, 59, 59}, {}},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 151)),
         milliseconds(0),
         {100, 1, 1, 0, 0, 0},
         {milliseconds(849)}},
        {QDateTime(QDate(2024, 3, 4), QTime(12, 34, 56, 999)),
         milliseconds(0),
         {24, 3, 4, 12, 34, 57},
         {milliseconds(1)}},
        // A sleep that ran 151 ms long missed the early part: the link sleeps on to the next second.
        {QDateTime(QDate(2024, 3, 4), QTime(12, 34, 56, 500)),
         milliseconds(151),
         {24, 3, 4, 12, 34, 58},
         {milliseconds(500), milliseconds(849)}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.localStart = c.start;
        f.oversleep = c.oversleep;
        f.transport.script = {answer(0)};
        ASSERT_TRUE(f.link.setInstrumentClock(kPort));
        ASSERT_EQ(f.transport.written.size(), 1u);
        const Frame& req = f.transport.written[0];
        ASSERT_EQ(req.size(), 20u);
        // Bytes 2, 3 and 5 are fixed header fields. Bytes 6 to 11 hold the year since 2000, then
        // month, day, hour, minute and second: 2024 gives 24 and 2100 gives 100.
        EXPECT_EQ((Frame{req[2], req[3], req[5]}), (Frame{16, 0, 3}));
        EXPECT_EQ(Frame(req.begin() + 6, req.begin() + 12), c.fields);
        EXPECT_EQ(Frame(req.begin() + 12, req.begin() + 16), (Frame{0, 0, 0, 0}));
        // Five 32-bit words, so the checksum covers all 20 bytes.
        EXPECT_EQ(reference::checksum32(req.data(), 5), 0u);
        EXPECT_EQ(f.sleeps, c.sleeps) << c.start.toString(Qt::ISODateWithMs).toStdString();
        // The request leaves in the second it names, within its first 150 ms.
        const QTime sent = f.localTimeAt(f.transport.writeTimes[0]);
        // The send time is read back from the transport's write stamp, so this checks when the
        // request really left, not just the fields it carries.
        EXPECT_LE(sent.msec(), kClockLatestMs);
        EXPECT_EQ(sent.second(), req[11]);
    }
}

TEST(DeviceLinkMaterials, ReadAcceptsStatusUpTo4)
{
    // 0x34 is accepted because only its low four bits are compared with 4, while 5 and 0x0F (15)
    // are refused. decodeAnswerStatus still returns the whole byte.
    for (const std::uint8_t status : {0, 4, 0x34, 5, 0x0F}) {
        Fixture f;
        Frame request = frame::makeMaterialsReadRequest();
        f.link.setSequenceNumber(9);
        // The 1433-byte payload makes a 1444-byte answer. The second queued answer is there to
        // show that no status leads to another request.
        f.transport.script = {answer(status, Frame(1433, 7)), answer(0)};
        const bool expected = (status & 0x0F) <= 4;
        EXPECT_EQ(f.link.exchangeMaterials(kPort, request, request.size()), expected) << int(status);
        ASSERT_EQ(f.transport.written.size(), 1u);
        EXPECT_EQ(decodeFrameHeader(f.transport.written[0])->sequence, 9); // stamped into the prepared frame
        EXPECT_EQ(reference::checksum32(f.transport.written[0].data(), 3), 0u);
        // The response is kept whether or not its status is accepted.
        EXPECT_EQ(f.link.response().size(), 1444u);
        EXPECT_EQ(decodeAnswerStatus(f.link.response()), status);
    }
}

TEST(DeviceLinkMaterials, WriteRetriesOnStatus0Then1WithBackoffBetween30And100Ms)
{
    struct Case {
        std::vector<std::uint8_t> statuses;
        bool written;
        std::size_t attempts;
    };
    // Status 1 ends the write in success, while 0, 2 and 4 ask for another attempt and 3 and 5 end
    // it in failure. After five attempts the write gives up even on a retryable status.
    const Case cases[] = {
        {{0, 0, 0, 1}, true, 4},
        {{1}, true, 1},
        {{3}, false, 1},
        {{2, 4, 3}, false, 3},
        {{0, 2, 4, 0, 2, 1}, false, 5}, // the fifth attempt is the last
        {{0, 5}, false, 2},             // a refusing status ends the write
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const std::uint8_t s : c.statuses)
            f.transport.script.push_back(answer(s));
        Frame request = frame::makeMaterialsWriteRequest(Frame(1433, 0x21));
        EXPECT_EQ(f.link.writeMaterialsWithRetry(kPort, request, request.size()), c.written);
        ASSERT_EQ(f.transport.written.size(), c.attempts);
        for (std::size_t i = 0; i < c.attempts; ++i) {
            EXPECT_EQ(f.transport.written[i].size(), 1444u);
            // Byte 4 of attempt i is i: the counter starts at 0, and each attempt takes the next
            // sequence number.
            EXPECT_EQ(f.transport.written[i][4], i); // each attempt is a new exchange
            EXPECT_EQ(reference::checksum32(f.transport.written[i].data(), 1444 / 4), 0u);
        }
        // Each attempt opens and closes the port on its own.
        EXPECT_EQ(f.transport.opened.size(), c.attempts);
        EXPECT_EQ(f.transport.closes, static_cast<int>(c.attempts));
        ASSERT_EQ(f.sleeps.size(), c.attempts - 1); // a pause between attempts, none after the last
        for (const auto ms : f.sleeps) {
            EXPECT_GE(ms.count(), 30);
            EXPECT_LE(ms.count(), 100);
        }
    }
}

TEST(DeviceLinkMaterials, WriteBackoffReallyWaits)
{
    // The machine's own sleep and clock: the pause between attempts is real time.
    ScriptedTransport transport;
    // The link is built without a LinkEnvironment, so the pauses measured below are taken on
    // LinkClock itself.
    DeviceLink link(transport);
    std::vector<LinkClock::time_point> sent;
    const auto timed = [&sent](Step step) {
        return [&sent, step](const Frame& req) {
            // Stamps each request as the transport receives it, so the measured gaps are between
            // sends.
            sent.push_back(LinkClock::now());
            return step(req);
        };
    };
    transport.script = {timed(answer(0)), timed(answer(0)), timed(answer(0)), timed(answer(1))};
    Frame request = frame::makeMaterialsWriteRequest({});
    ASSERT_TRUE(link.writeMaterialsWithRetry(kPort, request, request.size()));
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_GE(sent[i] - sent[i - 1], std::chrono::milliseconds(30));
}

// Every try waits exactly 300 ms from its send for its answer; pieces and stale answers that come
// meanwhile do not move that deadline, and the next try is sent when it has passed.
TEST(DeviceLinkWait, EachTryWaitsUpTo300MsFromItsSend)
{
    using std::chrono::milliseconds;
    // Read deadlines are recorded once per read call. Several reads within one try share that
    // try's deadline, as the three reads at 300 in the pieces case show.
    const Frame piece(100, 0x3C);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        SessionOutcome outcome;
        std::vector<milliseconds> sendTimes;     // on the fake clock, from the start
        std::vector<milliseconds> readDeadlines; // likewise
    };
    // In the stale case, the first read (deadline 300) finds the answer for 199 and drops it. The
    // next read keeps the same deadline and times out, and the second try, sent at 300, reads
    // until 600.
    const milliseconds t0{0}, t300{300}, t600{600}, t900{900};
    const Case cases[] = {
        {"three time-outs",
         {silent(), silent(), silent()},
         SessionOutcome::Failure,
         {t0, t300, t600},
         {t300, t600, t900}},
        {"answer in pieces", {split(answer(6, piece), {3, 20})}, SessionOutcome::Success, {t0}, {t300, t300, t300}},
        {"stale answer, then silence, then the answer",
         {echoing(199, 6, piece), answer(6, piece)},
         SessionOutcome::Success,
         {t0, t300},
         {t300, t300, t600}},
        {"late answer", {late(answer(6, piece)), silent()}, SessionOutcome::Success, {t0, t300}, {t300, t600}},
        // The rest of an earlier answer whose start was cleared comes first: skipped, not refused
        // at once, or each new try would meet the next answer's pieces the same way.
        {"the tail of an earlier answer, then the answer",
         {withTail(answer(6, piece))},
         SessionOutcome::Success,
         {t0},
         {t300, t300}},
        {"nothing but tails",
         {withTail(silent()), withTail(silent()), withTail(silent())},
         SessionOutcome::Failure,
         {t0, t300, t600},
         {t300, t300, t600, t600, t900, t900}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The port is opened before the exchange; a session exchange uses the already open port
        // rather than opening its own.
        ASSERT_TRUE(f.link.openDevicePort(kPort));
        // Counter 200, so 199 is the sequence of the previous request.
        f.link.setSequenceNumber(200);
        f.transport.script.assign(c.steps.begin(), c.steps.end());
        Frame request = frame::makeArchivePieceRequest(1, 0, 100);
        EXPECT_EQ(f.link.exchangeSessionFrame(request, request.size(), nullptr), c.outcome) << c.name;
        const auto fromStart = [](const std::vector<Deadline>& points) {
            std::vector<milliseconds> out;
            for (const Deadline p : points)
                out.push_back(std::chrono::duration_cast<milliseconds>(p - Deadline{}));
            return out;
        };
        EXPECT_EQ(fromStart(f.transport.writeTimes), c.sendTimes) << c.name;
        EXPECT_EQ(fromStart(f.transport.readDeadlines), c.readDeadlines) << c.name;
    }
}

TEST(DeviceLinkSession, OutcomesOfOneSessionExchange)
{
    // 3989 payload bytes make a 4000-byte answer.
    const Frame piece(3989, 0x3C);
    std::atomic<bool> stop{false};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool stopSet;
        SessionOutcome outcome;
        std::size_t writes;
    };
    // Sequences 199 and 185, behind the counter of 200, count as earlier requests and are dropped,
    // while 183 and 201 make the try fail. A stale-looking frame with byte 20 flipped and no
    // restamp also fails the try, because its checksum is broken.
    const Case cases[] = {
        {"answer", {answer(6, piece)}, false, SessionOutcome::Success, 1},
        {"answer in three pieces", {split(answer(6, piece), {1000, 1500})}, false, SessionOutcome::Success, 1},
        // An answer to an earlier request costs nothing but its bytes: the wait goes on for the right one.
        {"previous sequence then answer",
         {echoing(199, 6, piece), answer(6, piece)},
         false,
         SessionOutcome::Success,
         2},
        {"stale answer, then the answer in the same wait",
         {twoAnswers(echoing(199, 6, piece), answer(6, piece), false)},
         false,
         SessionOutcome::Success,
         1},
        {"stale answer and the answer in one read",
         {twoAnswers(echoing(185, 6, piece), answer(6, piece), true)},
         false,
         SessionOutcome::Success,
         1},
        {"another command's answer, then the answer",
         {twoAnswers(commandEcho(cmdMaterials, 0, {}), answer(6, piece), false)},
         false,
         SessionOutcome::Success,
         1},
        // Not an earlier request's: a failed try, as is a stale-looking answer that is damaged.
        {"sequence ahead of the counter",
         {twoAnswers(echoing(201, 6, piece), answer(6, piece), false), answer(6, piece)},
         false,
         SessionOutcome::Success,
         2},
        {"sequence too far behind",
         {twoAnswers(echoing(183, 6, piece), answer(6, piece), false), answer(6, piece)},
         false,
         SessionOutcome::Success,
         2},
        {"damaged stale answer",
         {twoAnswers(answerEdited(6, piece, [](Frame& f, const Frame&) { f[4] = 199, f[20] ^= 1; }), answer(6, piece),
                     false),
          answer(6, piece)},
         false,
         SessionOutcome::Success,
         2},
        {"three time-outs", {silent(), silent(), silent(), answer(6, piece)}, false, SessionOutcome::Failure, 3},
        {"stop request after an answer", {answer(6, piece)}, true, SessionOutcome::Stopped, 1},
        {"stop request after a time-out", {silent()}, true, SessionOutcome::Stopped, 1},
        {"broken port", {failing(), answer(6, piece)}, false, SessionOutcome::Failure, 1},
        {"broken port and a stop request", {failing(), answer(6, piece)}, true, SessionOutcome::Stopped, 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.link.openDevicePort(kPort));
        f.link.setSequenceNumber(200);
        f.transport.script.assign(c.steps.begin(), c.steps.end());
        // A set stop flag makes the outcome Stopped, even after a good answer or a broken port.
        stop = c.stopSet;
        Frame request = frame::makeArchivePieceRequest(1, 0, 3989);
        EXPECT_EQ(f.link.exchangeSessionFrame(request, request.size(), &stop), c.outcome) << c.name;
        EXPECT_EQ(f.transport.written.size(), c.writes) << c.name;
        EXPECT_EQ(f.link.lastTries(), int(c.writes)) << c.name;
        const std::string name = c.name;
        // Only the cases whose names start this way carry a dropped stale frame, exactly one each.
        // The out-of-range and damaged ones count as failed tries instead.
        const bool dropsOne = name.starts_with("stale") || name.starts_with("another command")
                              || name.starts_with("previous");
        EXPECT_EQ(f.link.staleAnswersDropped(), dropsOne ? 1u : 0u) << c.name;
        // The link stamps the counter into the caller's prepared frame, which still reads 200
        // after the exchange while the counter has moved on.
        EXPECT_EQ(decodeFrameHeader(request)->sequence, 200) << c.name;
        if (c.outcome == SessionOutcome::Success) {
            EXPECT_EQ(f.link.response().size(), 4000u);
            EXPECT_EQ(decodeAnswerStatus(f.link.response()), 6);
            // 3995 is the last payload byte, just before the four checksum bytes, so the whole
            // payload was kept.
            EXPECT_EQ(f.link.response()[3999 - 4], 0x3C);
            EXPECT_EQ(f.link.sequenceNumber(), 201);
            EXPECT_TRUE(f.transport.isOpen()) << c.name; // the session keeps its port
        }
        if (std::string(c.name).starts_with("broken port")) {
            EXPECT_FALSE(f.transport.isOpen()) << c.name;
        }
    }
}

TEST(DeviceLinkSession, PreparedLengthOutsideTheFrameIsNeverSent)
{
    Fixture f;
    ASSERT_TRUE(f.link.openDevicePort(kPort));
    Frame request = frame::makeArchiveEndRequest();
    // None of these totals leads to a write, zero included; each exchange fails before anything is
    // sent.
    for (const std::size_t total : {std::size_t{0}, std::size_t{14}, std::size_t{16}, std::size_t{5000}})
        EXPECT_EQ(f.link.exchangeSessionFrame(request, total, nullptr), SessionOutcome::Failure) << total;
    EXPECT_TRUE(f.transport.written.empty());
}

namespace {
// Set to the test's line list only while the handler is installed; while it is nullptr,
// captureMessage drops every message.
QStringList* capturedLines = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Only messages in the link's log category are kept, so other Qt output cannot change the
    // count.
    if (capturedLines && QByteArray(context.category) == "ultrik2.device.link")
        capturedLines->append(message);
}
} // namespace

TEST(DeviceLinkTrace, EveryFrameSentAndReceivedIsLoggedInHexWhenEnabled)
{
    QStringList lines;
    capturedLines = &lines;
    // The earlier handler is saved so it can be reinstalled once both identify calls have run.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    Fixture f;
    f.transport.script = {answer(0, kIdentityPayload)};
    ASSERT_TRUE(f.link.identifyInstrument(kPort)); // off by default: nothing
    EXPECT_TRUE(lines.isEmpty());

    // Enabling the category's debug level turns tracing on. The second identify runs with counter
    // 1, so its tx line matches the sequence-1 request expected in the first identify test.
    QLoggingCategory::setFilterRules(QStringLiteral("ultrik2.device.link.debug=true"));
    f.transport.script = {answer(0, kIdentityPayload)};
    ASSERT_TRUE(f.link.identifyInstrument(kPort));
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    capturedLines = nullptr;

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("tx COM5 55 aa 08 00 01 01 00 00 b2 37 9d 02"));
    // Only the start of the received line is fixed: the direction and port name, then lowercase
    // hex bytes separated by spaces.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("rx COM5 aa 55 0c 00 01 81 00 01 7b 00 00 00 ")))
        << lines[1].toStdString();
}

TEST(DeviceLinkSession, ClosedPortFailsAtOnceOrReportsTheStopRequest)
{
    Fixture f; // the port was never opened, or a broken port was closed earlier in the session
    Frame request = frame::makeArchiveEndRequest();
    std::atomic<bool> stop{false};
    // Without a stop request the exchange fails, and with the flag set it reports Stopped; in
    // neither case is anything written.
    EXPECT_EQ(f.link.exchangeSessionFrame(request, request.size(), &stop), SessionOutcome::Failure);
    stop = true;
    EXPECT_EQ(f.link.exchangeSessionFrame(request, request.size(), &stop), SessionOutcome::Stopped);
    EXPECT_TRUE(f.transport.written.empty());
}
