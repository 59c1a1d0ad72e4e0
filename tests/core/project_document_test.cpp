// The project as a document: the series built by one pure function, the store changed in whole
// steps, a load that either replaces the open project whole or leaves it exactly as it was, and
// undo that lasts until the project is replaced.
#include "core/project/ProjectStore.h"
#include "core/project/SeriesBuilding.h"

#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "SeriesDigest.h"
#include "StoreFixture.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace ultrik2;
using test::CellFields;
using test::importCellFields;

namespace {

std::uint64_t digestOf(const SeriesSet& set)
{
    std::array<std::vector<std::uint16_t>, kResultTabCount> lists;
    for (ResultTab t : kResultTabs)
        lists[tabIndex(t)] = set.tabLists[tabIndex(t)].seriesIndex;
    return test::seriesDigest(set.series, lists);
}

std::uint64_t digestOf(const ProjectStore& store)
{
    SeriesSet set;
    set.series.assign(store.series().begin(), store.series().end());
    for (ResultTab t : kResultTabs)
        set.tabLists[tabIndex(t)] = store.tabList(t);
    return digestOf(set);
}

} // namespace

// The figures were recorded from the store's own rebuild (cells placed, rebuildSeries,
// refreshViews) before the series were built by one function; every series field, float bits and
// all, and every tab list must come out the same, from the function and from the store.
TEST(BuildSeries, GivesWhatTheStoreBuiltBeforeOnTheBenchArchives)
{
    using Cells = std::vector<std::unique_ptr<MeasurementCell>> (*)();
    struct Case {
        const char* archive;
        Cells cells;
        UnitSelection units;
        std::uint64_t recorded;
    };
    const Case cases[] = {
        {"rebuild bench, base units", test::rebuildBenchCells, {{0, 0, 0}}, 0x1070F7226772E209ull},
        {"file bench, base units", test::fileBenchCells, {{0, 0, 0}}, 0x764C98357F708FC4ull},
        {"rebuild bench, kg/cm2 t/m3 kg/cm2", test::rebuildBenchCells, {{2, 1, 2}}, 0xED698A4D743BE3E4ull},
        {"file bench, kg/cm2 t/m3 kg/cm2", test::fileBenchCells, {{2, 1, 2}}, 0x00A663EDB39EE495ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        std::vector<std::unique_ptr<MeasurementCell>> cells = c.cells();
        const SeriesSet built = buildSeries(cells, c.units);
        EXPECT_EQ(digestOf(built), c.recorded);

        ProjectStore store;
        store.setSeriesUnits(c.units);
        ProjectDocument document;
        ASSERT_TRUE(document.placeCells(cells));
        store.openDocument(std::move(document));
        EXPECT_EQ(digestOf(store), c.recorded);
    }
}

// Three deletions, a damaged file that is refused, then a good file: the refusal changes nothing
// and announces nothing, so every deletion can still be undone; the load replaces the project whole
// and ends the undo history, since the freed places now belong to another project.
TEST(LoadStep, ARefusedFileKeepsTheProjectAndItsUndoAndALoadEndsTheHistory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectFolders folders;
    MessageLog log;
    test::ScriptedPrompts prompts;

    // The file to load: another instrument's project of keys 100 and 101.
    const QString good = dir.filePath(QStringLiteral("other.ultrik2"));
    {
        ProjectStore other;
        importCellFields(other, {{.key = 100}, {.key = 101}}, 0, 9);
        ASSERT_EQ(saveProjectFile(other, folders, good), SaveOutcome::done());
    }
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray damaged = file.readAll();
    file.close();
    damaged[300] = char(damaged[300] ^ 0x40); // inside the first cell: the body checksum fails
    const QString bad = dir.filePath(QStringLiteral("damaged.ultrik2"));
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(damaged), damaged.size());
    out.close();

    ProjectStore store;
    importCellFields(store, {{.key = 1}, {.key = 2}, {.key = 3}, {.key = 4}}, 1, 123);
    store.setComment(u"bridge");
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, u"pier 2"));
    for (int row : {4, 1, 1})
        ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, row, row), 1);
    ASSERT_EQ(store.seriesCount(), 1);
    ASSERT_EQ(store.series()[0].seriesKey, 3u);
    ASSERT_TRUE(store.projectState().modified);

    QSignalSpy resets(&store, &ProjectStore::projectReplaced);
    QSignalSpy refreshes(&store, &ProjectStore::seriesRebuilt);
    QSignalSpy modified(&store, &ProjectStore::modifiedChanged);
    QSignalSpy undo(&store, &ProjectStore::undoChanged);
    EXPECT_EQ(loadProjectFile(store, folders, bad, log, prompts), ProjectLoadOutcome::NotAccepted);
    EXPECT_EQ(resets.count() + refreshes.count() + modified.count() + undo.count(), 0);
    EXPECT_TRUE(store.projectState().modified);
    EXPECT_FALSE(store.projectState().hasFile);
    EXPECT_EQ(store.deviceSerial(), 123);
    EXPECT_EQ(store.comment(), QStringLiteral("bridge"));

    // Every deletion comes back, the last first, with its note.
    EXPECT_EQ(store.undoDeletion(), 1);
    EXPECT_EQ(store.undoDeletion(), 1);
    EXPECT_EQ(store.undoDeletion(), 1);
    EXPECT_FALSE(store.canUndoDeletion());
    EXPECT_EQ(store.seriesCount(), 4);
    EXPECT_EQ(store.noteText(ResultTab::Strength, 2), QStringLiteral("pier 2"));
    EXPECT_TRUE(store.projectState().modified);

    for (int row : {1, 1})
        ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, row, row), 1);
    ASSERT_TRUE(store.canUndoDeletion());
    EXPECT_EQ(loadProjectFile(store, folders, good, log, prompts), ProjectLoadOutcome::Loaded);
    EXPECT_FALSE(store.canUndoDeletion());
    EXPECT_EQ(store.undoDeletion(), 0);
    EXPECT_EQ(store.seriesCount(), 2);
    EXPECT_EQ(store.series()[0].seriesKey, 100u);
    EXPECT_EQ(store.cellCount(), 2);
    EXPECT_EQ(store.deviceSerial(), 9);
    EXPECT_TRUE(store.comment().isEmpty());
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_TRUE(store.projectState().hasFile);
}
