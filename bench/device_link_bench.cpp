// The device link over a pseudo-terminal, answered by ultrik2-emulator:
//  - session piece exchanges with 4,000-byte answers through the worker thread, as a window drives
//    them (request code, queued outcome signal, next request), against the same exchanges made by
//    a bare QSerialPort loop on the same port without the worker;
//  - the processor time of idle discovery with no instrument attached.
#include "core/protocol/DeviceLink.h"
#include "core/protocol/Frame.h"
#include "device/Discovery.h"
#include "device/InstrumentService.h"
#include "device/SerialTransport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <memory>

using namespace ultrik2;

namespace {

// The piece request whose whole answer is 4,000 bytes: 13 header bytes + 3,983 record bytes + checksum.
constexpr std::uint16_t kPieceBytes = 3983;
constexpr std::size_t kAnswerBytes = 4000;
static_assert(frame::lengthFieldFor(13 + kPieceBytes) + frame::kChecksumSize == kAnswerBytes);

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "device_link_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QString emulatorPath()
{
    const QByteArray env = qgetenv("ULTRIK2_BIN_DIR");
    const QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..")
                                      : QString::fromLocal8Bit(env);
    return dir + QStringLiteral("/tools/emulator/ultrik2-emulator");
}

class Emulator {
public:
    Emulator()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(emulatorPath(), {QStringLiteral("--exit-on-eof")});
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(200);
        port_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~Emulator()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& port() const { return port_; }

private:
    QProcess process_;
    QString port_;
};

std::vector<std::uint8_t> pieceRequest(std::uint16_t cell)
{
    return frame::makeArchivePieceRequest(cell, 0, kPieceBytes);
}

// The same exchange without the worker: stamp, write, read until the whole answer is in, check it.
class BareLoop {
public:
    bool open(const QString& name)
    {
        port_.setPortName(name);
        if (!port_.open(QIODevice::ReadWrite))
            return false;
        port_.setFlowControl(QSerialPort::NoFlowControl);
        return true;
    }
    void close() { port_.close(); }
    bool exchange()
    {
        frame::stampRequest(request_, request_.size(), sequence_);
        port_.write(reinterpret_cast<const char*>(request_.data()), qint64(request_.size()));
        port_.waitForBytesWritten(300);
        std::size_t got = 0;
        while (got < kAnswerBytes && (port_.bytesAvailable() > 0 || port_.waitForReadyRead(300)))
            got += std::size_t(port_.read(reinterpret_cast<char*>(answer_.data() + got), qint64(kAnswerBytes - got)));
        if (validateResponse(Bytes(answer_.data(), got), sequence_, cmdArchive) != ResponseCheck::Valid)
            return false;
        ++sequence_;
        return true;
    }

private:
    QSerialPort port_;
    std::vector<std::uint8_t> request_ = pieceRequest(1);
    std::array<std::uint8_t, frame::kMaxFrameSize> answer_{};
    std::uint8_t sequence_ = 0;
};

// A block of piece exchanges as one job on the worker, as the archive read runs its pieces.
class PieceBlockJob final : public DeviceJob {
public:
    PieceBlockJob(int count, std::vector<std::uint8_t> request, QEventLoop& loop)
        : count_(count)
        , request_(std::move(request))
        , loop_(loop)
    {
    }
    void run(JobLink& link) override
    {
        if (!link.openPort())
            failures = count_;
        for (int i = 0; failures == 0 && i < count_; ++i) {
            std::vector<std::uint8_t> frame = request_;
            if (link.exchange(frame, frame.size()) != SessionOutcome::Success || link.response().size() != kAnswerBytes)
                ++failures;
        }
        link.closePort();
        QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }
    std::int64_t failures = 0;

protected:
    void reportRefusal() override
    {
        failures = count_;
        QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }

private:
    int count_;
    std::vector<std::uint8_t> request_;
    QEventLoop& loop_;
};

// The worker over the emulator, handed blocks of exchanges from the main thread.
class WorkerLoop {
public:
    explicit WorkerLoop(const QString& port)
        : worker_([] { return std::unique_ptr<Transport>(new SerialTransport); }, [port] { return QStringList{port}; })
    {
        QObject::connect(&worker_, &InstrumentService::discoveryFinished, &loop_, &QEventLoop::quit);
        worker_.start();
        loop_.exec();
        QObject::disconnect(&worker_, &InstrumentService::discoveryFinished, &loop_, &QEventLoop::quit);
        // Found: no further pass opens the port while the bare loop of a paired run holds it.
        hold_ = worker_.holdDiscovery();
    }
    ~WorkerLoop() { worker_.stop(); }
    bool found() const { return worker_.selectedDevice().connected(); }
    // Runs `count` exchanges in one job (port opened and closed around them); the failures.
    std::int64_t exchanges(int count)
    {
        const auto job = std::make_shared<PieceBlockJob>(count, request_, loop_);
        worker_.submit(job, worker_.selectedDevice().instrument);
        loop_.exec();
        return job->failures;
    }

private:
    InstrumentService worker_;
    DiscoveryHold hold_;
    QEventLoop loop_;
    const std::vector<std::uint8_t> request_ = pieceRequest(1);
};

void BM_BareLoopPieceExchange(benchmark::State& state)
{
    application();
    Emulator emulator;
    BareLoop bare;
    if (emulator.port().isEmpty() || !bare.open(emulator.port())) {
        state.SkipWithError("emulator did not start");
        return;
    }
    std::int64_t failures = 0;
    for (auto _ : state)
        failures += bare.exchange() ? 0 : 1;
    state.counters["failures"] = double(failures);
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kAnswerBytes));
}

void BM_WorkerPieceExchange(benchmark::State& state)
{
    application();
    Emulator emulator;
    if (emulator.port().isEmpty()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    WorkerLoop worker(emulator.port());
    if (!worker.found()) {
        state.SkipWithError("instrument not found");
        return;
    }
    std::int64_t failures = 0;
    while (state.KeepRunningBatch(500))
        failures += worker.exchanges(500);
    state.counters["failures"] = double(failures);
    state.counters["exchanges_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kAnswerBytes));
}

// Blocks of worker and bare exchanges taking turns on the same port, so both see the same load
// of the machine: the ratio of their times per exchange.
void BM_WorkerOverBareRatio(benchmark::State& state)
{
    application();
    Emulator emulator;
    if (emulator.port().isEmpty()) {
        state.SkipWithError("emulator did not start");
        return;
    }
    WorkerLoop worker(emulator.port());
    if (!worker.found()) {
        state.SkipWithError("instrument not found");
        return;
    }
    BareLoop bare;
    constexpr int kBlock = 500;
    double workerSeconds = 0, bareSeconds = 0;
    std::int64_t exchanges = 0, failures = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        failures += worker.exchanges(kBlock);
        workerSeconds += std::chrono::duration<double>(Clock::now() - t0).count();

        if (!bare.open(emulator.port())) {
            state.SkipWithError("port did not open");
            return;
        }
        t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i)
            failures += bare.exchange() ? 0 : 1;
        bareSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        bare.close();
        exchanges += kBlock;
    }
    state.counters["worker_per_s"] = double(exchanges) / workerSeconds;
    state.counters["bare_per_s"] = double(exchanges) / bareSeconds;
    state.counters["worker_over_bare"] = workerSeconds / bareSeconds;
    state.counters["failures"] = double(failures);
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Ten seconds of discovery with no instrument: the share of one core the whole process uses.
void BM_IdleDiscoveryCpu(benchmark::State& state)
{
    application();
    qunsetenv(kExtraPortsVariable);
    for (auto _ : state) {
        InstrumentService worker;
        int discoveries = 0;
        QObject::connect(&worker, &InstrumentService::discoveryFinished, [&](int) { ++discoveries; });
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        worker.start();
        loop.exec();
        worker.stop();
        const double cpu = processCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_seconds"] = cpu;
        state.counters["wall_seconds"] = wall;
        state.counters["percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["discoveries"] = discoveries;
    }
}

} // namespace

BENCHMARK(BM_BareLoopPieceExchange)->MinTime(3.0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WorkerPieceExchange)->MinTime(3.0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WorkerOverBareRatio)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleDiscoveryCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
