// The instrument service against two emulated instruments: a job reaches the instrument it was
// made for whatever the user picks before it starts, and a job for an instrument that is gone
// reaches no other.
#include "core/protocol/ClockJob.h"
#include "device/InstrumentService.h"

#include "CoreApplication.h"
#include "EmulatorProcess.h"
#include "FunctionJob.h"
#include "OutcomePrinters.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <future>
#include <optional>

using namespace ultrik2;
using namespace ultrik2::test;

namespace {

constexpr int kLongWait = 20000; // outcomes on a loaded machine; a pass is usually far quicker

// An emulated instrument whose every request is logged to a file of its own.
class LoggedInstrument {
public:
    LoggedInstrument(const QTemporaryDir& dir, int serial)
        : log_(dir.filePath(QStringLiteral("emulator-%1.log").arg(serial)))
        , process_(QStringList{QStringLiteral("--serial"), QString::number(serial), QStringLiteral("--log")}, log_)
    {
    }
    bool started() const { return process_.started(); }
    const QString& port() const { return process_.port(); }
    void unplug() { process_.stop(); }
    // How many requests it answered as `what` ("identify", "clock"...).
    int answered(const QString& what) const
    {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QRegularExpression line(
            QStringLiteral("request seq=\\d+ cmd=\\d+: %1$").arg(QRegularExpression::escape(what)));
        int count = 0;
        for (const QByteArray& l : file.readAll().split('\n'))
            count += line.match(QString::fromLatin1(l)).hasMatch();
        return count;
    }

private:
    QString log_;
    EmulatorProcess process_;
};

// The worker kept busy until the test opens the gate, so the jobs behind it wait in the queue.
class Gate {
public:
    std::shared_ptr<FunctionJob> job()
    {
        return makeJob([opened = opened_.get_future().share()](JobLink&) { opened.wait(); });
    }
    void open()
    {
        if (!open_) {
            open_ = true;
            opened_.set_value();
        }
    }
    ~Gate() { open(); }

private:
    std::promise<void> opened_;
    bool open_ = false;
};

struct TwoInstruments {
    TwoInstruments()
    {
        if (!first.started() || !second.started())
            return;
        qputenv(kExtraPortsVariable, (first.port() + extraPortsSeparator() + second.port()).toLocal8Bit());
        service = std::make_unique<InstrumentService>();
        QObject::connect(service.get(), &InstrumentService::discoveryFinished, [this](int n) { listed = n; });
        service->start();
        waitUntil([&] { return listed == 2; }, kLongWait);
    }
    // The clock job for `instrument`; its outcome goes to `set`.
    std::shared_ptr<ClockJob> clockJob()
    {
        auto job = std::make_shared<ClockJob>();
        QObject::connect(job.get(), &ClockJob::finished, [this](bool ok) { set = ok; });
        return job;
    }

    QTemporaryDir dir;
    LoggedInstrument first{dir, 1};
    LoggedInstrument second{dir, 2};
    std::unique_ptr<InstrumentService> service;
    int listed = -1;
    std::optional<bool> set;
};

TEST(InstrumentService, AJobReachesItsInstrumentWhateverThePickBeforeItStarts)
{
    TwoInstruments two;
    ASSERT_EQ(two.listed, 2);
    InstrumentService& service = *two.service;
    ASSERT_EQ(service.selectedDevice().port, two.first.port());
    const InstrumentId first = service.selectedDevice().instrument;

    Gate gate;
    service.submit(gate.job(), first);
    const auto clock = two.clockJob();
    service.submit(clock, first);
    service.selectDeviceByIndex(1); // the user picks the second instrument meanwhile
    ASSERT_EQ(service.selectedDevice().port, two.second.port());
    gate.open();

    ASSERT_TRUE(waitUntil([&] { return two.set.has_value(); }, kLongWait));
    EXPECT_TRUE(*two.set);
    EXPECT_EQ(clock->refusal(), std::nullopt);
    EXPECT_EQ(two.first.answered(QStringLiteral("clock")), 1);
    EXPECT_EQ(two.second.answered(QStringLiteral("clock")), 0);
}

TEST(InstrumentService, AJobForAnInstrumentThatIsGoneFailsAndReachesNoOther)
{
    TwoInstruments two;
    ASSERT_EQ(two.listed, 2);
    InstrumentService& service = *two.service;
    const InstrumentId first = service.selectedDevice().instrument;
    two.first.unplug();
    ASSERT_TRUE(waitUntil([&] { return two.listed == 1; }, kLongWait));
    ASSERT_EQ(service.selectedDevice().port, two.second.port()); // the selection moved on by itself

    const auto clock = two.clockJob();
    service.submit(clock, first);
    ASSERT_TRUE(waitUntil([&] { return two.set.has_value(); }, kLongWait));
    EXPECT_FALSE(*two.set);
    EXPECT_EQ(clock->refusal(), JobRefusal::InstrumentGone);
    EXPECT_EQ(two.second.answered(QStringLiteral("clock")), 0);
}

} // namespace
