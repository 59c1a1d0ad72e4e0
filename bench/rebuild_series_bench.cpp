// Rebuilding a full project: 5000 cells, each its own series, stored in shuffled key order, then
// the six tab lists and every series' statistics. The store's key-ordered rebuild against the
// straightforward scan of every cell for every key.

#include "core/project/ProjectDocument.h"
#include "core/project/SeriesBuilding.h"

#include "ReferenceSeriesScan.h"
#include "StoreFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace ultrik2;

namespace {

// The project as a document, and the units the series are built in.
struct Project {
    ProjectDocument document;
    UnitSelection units{{2, 0, 0}};
};

Project& fullProject()
{
    static Project* project = [] {
        auto* p = new Project;
        std::vector<std::uint32_t> keys(kStoreCellCapacity);
        std::iota(keys.begin(), keys.end(), 1000u);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
        auto record = test::makeRecord({});
        for (std::size_t i = 0; i < keys.size(); ++i) {
            RecordWriter(*record)
                .setSeriesKey(keys[i])
                .setWorkMode(std::uint8_t(i % 7 == 0 ? kWorkModeCrackDepth : kWorkModeSurface))
                .setQuantity(std::uint8_t(i % 5))
                .setUnitIndex(std::uint8_t(i % 3))
                .setResultValue(float(20 + i % 40))
                .setMeasuredTimeUs(float(30 + i % 17))
                .setMeasuredSpeed(float(3800 + i % 400))
                .setMaterialNameRu(QStringView(u"Бетон тяжелый"))
                .setMaterialNameEn(QStringView(u"Heavy concrete"));
            const RecordView view(*record);
            p->document.placeCells(std::span(&view, 1));
        }
        // The notes the first build gives every series are there for every later one, as in the store.
        SeriesSet first = buildSeries(p->document.cellSlots(), p->units);
        p->document.attachNotes(first.series);
        return p;
    }();
    return *project;
}

// What the store does after each change: the series and lists built from the cells, the notes attached.
void BM_RebuildByKeyOrder(benchmark::State& state)
{
    Project& project = fullProject();
    std::size_t series = 0;
    for (auto _ : state) {
        SeriesSet set = buildSeries(project.document.cellSlots(), project.units);
        project.document.attachNotes(set.series);
        series = set.series.size();
        benchmark::DoNotOptimize(set.series.data());
    }
    state.counters["series"] = double(series);
}
BENCHMARK(BM_RebuildByKeyOrder)->Unit(benchmark::kMillisecond);

void BM_RebuildByScanPerKey(benchmark::State& state)
{
    const Project& project = fullProject();
    std::size_t series = 0;
    for (auto _ : state) {
        const reference::Rebuilt r = reference::rebuildByScan(project.document, project.units);
        series = r.series.size();
        benchmark::DoNotOptimize(r.series.data());
    }
    state.counters["series"] = double(series);
}
BENCHMARK(BM_RebuildByScanPerKey)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
