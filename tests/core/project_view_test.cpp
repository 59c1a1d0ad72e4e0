#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"

#include "QtPrinters.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include <vector>

using namespace ultrik2;
using test::importCellFields;

namespace {

// What the view announced, each with what it showed at that moment.
struct ViewLog {
    QStringList seen;
    explicit ViewLog(ProjectView& view)
    {
        QObject::connect(&view, &ProjectView::unitsChanged,
                         [this](std::uint8_t q) { seen << QStringLiteral("units %1").arg(q); });
        QObject::connect(&view, &ProjectView::viewsReset, [this, &view] {
            seen << QStringLiteral("reset in %1%2%3 on show %4")
                        .arg(view.units().index[0])
                        .arg(view.units().index[1])
                        .arg(view.units().index[2])
                        .arg(view.signalCell() == kNoSignalCell ? QStringLiteral("none")
                                                                : QString::number(view.signalCell()));
        });
        QObject::connect(&view, &ProjectView::viewsRefreshed, [this, &view] {
            seen << QStringLiteral("refreshed on show %1")
                        .arg(view.signalCell() == kNoSignalCell ? QStringLiteral("none")
                                                                : QString::number(view.signalCell()));
        });
    }
};

} // namespace

// --- Units ----------------------------------------------------------------------------------

TEST(ViewUnits, AChoiceConvertsTheSeriesAndIsAnnouncedOnceWithoutChangingTheProject)
{
    ProjectStore store;
    ProjectView view(store);
    importCellFields(store, {{.key = 1, .quantity = kQuantityStrength, .unit = 0, .value = 30}});
    store.markSaved(QStringLiteral("bridge.ultrik2"));
    ViewLog log(view);

    ASSERT_TRUE(view.selectUnit(kQuantityStrength, 2));
    EXPECT_TRUE(view.selectUnit(kQuantityStrength, 2)); // the same unit again
    EXPECT_FALSE(view.selectUnit(kQuantityStrength, 3));
    EXPECT_FALSE(view.selectUnit(kQuantitySoundIndex, 0));
    EXPECT_EQ(log.seen, QStringList{QStringLiteral("units 0")});
    EXPECT_EQ(view.units().of(kQuantityStrength), 2);
    EXPECT_EQ(store.seriesUnits().of(kQuantityStrength), 2);
    EXPECT_EQ(store.series()[0].unitIndex, 2);
    EXPECT_FLOAT_EQ(store.series()[0].meanResult, float(30 * 10.197162));
    EXPECT_FALSE(store.projectState().modified);
}

// New and a load return the units to the stored ones before anything shows the new project, and
// silently: every view starts over on viewsReset, so no unit change is announced on top.
TEST(ViewUnits, AReplacedProjectIsShownInTheStoredUnitsWithoutAUnitChange)
{
    ProjectStore store;
    ProjectView view(store, [] { return UnitSelection{{1, 2, 0}}; });
    ASSERT_TRUE(view.selectUnit(kQuantityStrength, 2));
    ASSERT_TRUE(view.selectUnit(kQuantityDensity, 0));
    ViewLog log(view);

    ProjectDocument document;
    const test::Records records =
        test::makeRecords({{.key = 1, .quantity = kQuantityDensity, .unit = 0, .value = 2400}});
    ASSERT_TRUE(document.placeCells(records.views));
    store.openDocument(std::move(document));
    EXPECT_EQ(log.seen,
              (QStringList{QStringLiteral("reset in 120 on show none"), QStringLiteral("refreshed on show none")}));
    EXPECT_EQ(store.seriesUnits().index, view.units().index);
    // Built in g/cm3 straight away.
    EXPECT_EQ(store.series()[0].unitIndex, 2);
    EXPECT_FLOAT_EQ(store.series()[0].meanResult, 2.4f);

    ASSERT_TRUE(view.selectUnit(kQuantityDensity, 1));
    log.seen.clear();
    store.resetStore();
    EXPECT_EQ(log.seen, QStringList{QStringLiteral("reset in 120 on show none")});
}

TEST(ViewUnits, WithoutStoredUnitsAResetKeepsTheChoice)
{
    ProjectStore store;
    ProjectView view(store);
    ASSERT_TRUE(view.selectUnit(kQuantityElasticModulus, 1));
    store.resetStore();
    EXPECT_EQ(view.units().of(kQuantityElasticModulus), 1);
    EXPECT_EQ(store.seriesUnits().of(kQuantityElasticModulus), 1);
}

// --- The measurement on show ----------------------------------------------------------------

TEST(SelectSignal, DecodesOnceAndForgetsAFreedCell)
{
    std::vector<std::uint16_t> samples(100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint16_t(i * 40);
    const auto withSignal = [&](RecordWriter& w) { w.setGainCode(5).setSignal(samples); };
    ProjectStore store;
    ProjectView view(store);
    importCellFields(store,
                     {{.key = 1, .position = 1, .size = 2, .more = withSignal}, {.key = 1, .position = 2, .size = 2}});
    EXPECT_FALSE(view.recordOnShow());

    EXPECT_FALSE(view.selectSignal(ResultTab::Strength, 1, 3)); // empty position
    EXPECT_FALSE(view.selectSignal(ResultTab::Density, 1, 1));  // no series there
    ASSERT_TRUE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(view.signalCell(), 0);
    ASSERT_TRUE(view.recordOnShow());
    EXPECT_EQ(view.recordOnShow()->seriesKey(), 1u);
    EXPECT_EQ(view.recordOnShow()->gainDb(), 30);
    EXPECT_EQ(view.signalSamples()[99], 3960);
    EXPECT_EQ(view.signalSamples()[100], 0);
    EXPECT_EQ(view.signalSamples().size(), kMaxSignalSamples);
    EXPECT_FALSE(view.selectSignal(ResultTab::Strength, 1, 1)); // already on show

    // A new measurement in the freed cell 0 must be decoded, not taken for the old one.
    store.deleteResultRows(ResultTab::Strength, 1, 1);
    EXPECT_EQ(view.signalCell(), kNoSignalCell);
    EXPECT_FALSE(view.recordOnShow());
    importCellFields(store, {{.key = 2}});
    EXPECT_TRUE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(view.signalSamples()[99], 0);
}

// The views refill on viewsRefreshed and then show their current series: by then a measurement
// whose series went is forgotten, and an undo does not bring it back on show by itself, though the
// same cell can be chosen again.
TEST(SelectSignal, ADeletedSeriesLeavesNothingOnShowAndItsUndoLetsItBeChosenAgain)
{
    const auto withSignal = [](RecordWriter& w) { w.setSignal(std::vector<std::uint16_t>(10, 7)); };
    ProjectStore store;
    ProjectView view(store);
    importCellFields(store, {{.key = 1, .more = withSignal}, {.key = 2, .more = withSignal}}, 1, 5);
    ASSERT_TRUE(view.selectSignal(ResultTab::Strength, 2, 1));
    const std::uint16_t shown = view.signalCell();
    ViewLog log(view);

    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1); // another series: still on show
    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1);
    ASSERT_EQ(store.undoDeletion(), 1);
    EXPECT_EQ(log.seen,
              (QStringList{QStringLiteral("refreshed on show %1").arg(shown), QStringLiteral("refreshed on show none"),
                           QStringLiteral("refreshed on show none")}));
    EXPECT_FALSE(view.recordOnShow());
    ASSERT_TRUE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(view.signalCell(), shown);
    EXPECT_EQ(view.signalSamples()[9], 7);

    // New forgets it with the project, samples included.
    log.seen.clear();
    store.resetStore();
    EXPECT_EQ(log.seen, QStringList{QStringLiteral("reset in 000 on show none")});
    EXPECT_EQ(view.signalSamples()[9], 0);
}

TEST(SelectSignal, FirstModelStoresNoSignals)
{
    ProjectStore store;
    ProjectView view(store);
    importCellFields(store, {{.key = 1}}, 0, 5);
    EXPECT_FALSE(view.selectSignal(ResultTab::Strength, 1, 1));
    EXPECT_EQ(view.signalCell(), kNoSignalCell);
}
