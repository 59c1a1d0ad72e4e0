// Saving and loading a full project of 5000 cells (160 MB), each against the least a program must
// do with the same bytes: a load against reading the file into memory, a save against writing a
// temporary file, flushing it to the disk and renaming it over the target. The files live in a
// temporary folder that is removed at exit.
#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

using namespace ultrik2;

namespace {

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
        image.cells.resize(kStoreCellCapacity);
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
        for (std::uint32_t k = 0; k < kStoreCellCapacity / 10; ++k)
            image.notes.push_back({k, QByteArray(200, 'n')});
        path = dir.filePath("bench.ultrik2");
        scratch = dir.filePath("plain.bin");
        if (saveProjectImage(path, image, QDateTime::currentDateTime()) != SaveOutcome::done())
            std::abort();
        size = QFile(path).size();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadIntoMemory(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            state.SkipWithError("open failed");
        std::unique_ptr<char[]> memory(new char[std::size_t(f.size)]);
        qint64 at = 0;
        while (at < f.size) {
            const qint64 got = file.read(memory.get() + at, f.size - at);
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
        if (r.outcome != ProjectLoadOutcome::Loaded || r.image.cells.size() != kStoreCellCapacity)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(r.image.cells.data());
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

// Prompts that ask nothing: the benchmarks' loads and saves have no user to answer.
struct Silent : Prompts {
    void showMessage(Text) override {}
    void showFileMessage(Text, const QString&, Text) override {}
    bool askYesNo(Text) override { return false; }
    QString chooseFileToOpen(Text, const QString&, Text) override { return {}; }
    QString chooseFileToSave(Text, const QString&, const QString&, Text) override { return {}; }
};

// The program's own open: checked, handed to the store, series rebuilt.
void BM_LoadProjectIntoStore(benchmark::State& state)
{
    Fixture& f = fixture();
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    Silent prompts;
    for (auto _ : state) {
        if (loadProjectFile(store, folders, f.path, log, prompts) != ProjectLoadOutcome::Loaded
            || store.cellCount() != kStoreCellCapacity)
            state.SkipWithError("load failed");
        store.resetStore(); // freed, as the other cases free their memory
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_WriteSyncRename(benchmark::State& state)
{
    Fixture& f = fixture();
    // The same bytes, written as they lie in a file image in memory.
    QFile source(f.path);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    const QByteArray temporary = QFile::encodeName(f.scratch + QStringLiteral(".part"));
    const QByteArray target = QFile::encodeName(f.scratch);
    for (auto _ : state) {
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        qint64 at = 0;
        while (fd >= 0 && at < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + at, std::size_t(bytes.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        const bool ok = fd >= 0 && at == bytes.size() && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok || ::rename(temporary.constData(), target.constData()) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

void BM_SaveProject(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (saveProjectImage(f.scratch, f.image, QDateTime::currentDateTime()) != SaveOutcome::done())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

// The program's save: the open project (loaded into the store) written through saveProjectFile,
// its cells taken from where the store keeps them.
void BM_SaveProjectFromStore(benchmark::State& state)
{
    Fixture& f = fixture();
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    Silent prompts;
    if (loadProjectFile(store, folders, f.path, log, prompts) != ProjectLoadOutcome::Loaded)
        state.SkipWithError("load failed");
    for (auto _ : state) {
        if (saveProjectFile(store, folders, f.scratch) != SaveOutcome::done())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.size);
}

} // namespace

BENCHMARK(BM_ReadIntoMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadProjectIntoStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteSyncRename)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveProjectFromStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
