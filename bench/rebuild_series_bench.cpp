// Rebuilding a full project: 5000 cells, each its own series, stored in shuffled key order, then
// the six tab lists and every series' statistics. The store's key-ordered rebuild against the
// straightforward scan of every cell for every key.

#include "core/project/ProjectStore.h"

#include "ReferenceSeriesScan.h"
#include "StoreFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace ultrik2;

namespace {

ProjectStore& fullStore()
{
    static ProjectStore* store = [] {
        auto* s = new ProjectStore;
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
            s->placeCells(std::span(&view, 1));
        }
        s->selectUnit(kQuantityStrength, 2);
        s->rebuildSeries();
        s->refreshViews();
        return s;
    }();
    return *store;
}

void BM_RebuildByKeyOrder(benchmark::State& state)
{
    ProjectStore& store = fullStore();
    for (auto _ : state) {
        store.rebuildSeries();
        store.refreshViews();
        benchmark::DoNotOptimize(store.series().data());
    }
    state.counters["series"] = store.seriesCount();
}
BENCHMARK(BM_RebuildByKeyOrder)->Unit(benchmark::kMillisecond);

void BM_RebuildByScanPerKey(benchmark::State& state)
{
    const ProjectStore& store = fullStore();
    std::size_t series = 0;
    for (auto _ : state) {
        const reference::Rebuilt r = reference::rebuildByScan(store);
        series = r.series.size();
        benchmark::DoNotOptimize(r.series.data());
    }
    state.counters["series"] = double(series);
}
BENCHMARK(BM_RebuildByScanPerKey)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
