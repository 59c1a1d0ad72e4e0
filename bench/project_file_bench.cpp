// Saving and loading a full project of 5000 cells (160 MB), measured against plain reading and
// writing of the same number of bytes in 100 kB pieces. The files live in a temporary folder that
// is removed at exit.
#include "core/project/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>

using namespace ultrik2;

namespace {

constexpr qint64 kPiece = 100000;

struct Fixture {
    QTemporaryDir dir;
    ProjectImage image;
    QString path;
    QString scratch;
    qint64 size = 0;

    Fixture()
    {
        image.deviceModel = 1;
        image.deviceSerial = 123;
        image.comment = QByteArray(2000, 'c');
        image.cells.resize(kMaxProjectCells);
        std::mt19937 rng(3);
        for (std::size_t i = 0; i < image.cells.size(); ++i) {
            MeasurementCell& cell = image.cells[i];
            cell.state = 1;
            for (auto& b : cell.record.bytes)
                b = std::uint8_t(rng());
            RecordWriter w(cell.record);
            w.setSeriesKey(std::uint32_t(i / 10)).setSeriesPosition(std::uint8_t(i % 10 + 1)).setSeriesSize(10);
            w.setSignalByteLength(std::uint16_t(kSignalAreaSize)).stampChecksums();
        }
        for (std::uint32_t k = 0; k < kMaxProjectCells / 10; ++k)
            image.notes.push_back({k, QByteArray(200, 'n')});
        path = dir.filePath("bench.ultrik2");
        scratch = dir.filePath("plain.bin");
        if (saveProjectImage(path, image, QDateTime::currentDateTime()) != ProjectSaveOutcome::Done)
            std::abort();
        size = QFile(path).size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        std::unique_ptr<char[]> memory(new char[std::size_t(f.size)]);
        qint64 at = 0;
        while (at < f.size) {
            const qint64 got = file.read(memory.get() + at, std::min(kPiece, f.size - at));
            if (got <= 0)
                break;
            at += got;
        }
        benchmark::DoNotOptimize(memory.get());
        if (at != f.size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_LoadProject(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const ProjectLoadResult r = loadProjectImage(f.path);
        if (r.outcome != ProjectLoadOutcome::Loaded || r.image.cells.size() != kMaxProjectCells)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(r.image.cells.data());
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_PlainWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    // The same bytes, written as they lie in a file image in memory.
    QFile source(f.path);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    for (auto _ : state) {
        QFile file(f.scratch);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (qint64 at = 0; at < bytes.size(); at += kPiece)
            file.write(bytes.constData() + at, std::min(kPiece, bytes.size() - at));
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_SaveProject(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (saveProjectImage(f.scratch, f.image, QDateTime::currentDateTime()) != ProjectSaveOutcome::Done)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
