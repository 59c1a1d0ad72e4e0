/*
 * Exercises ProjectStore through its public operations: rebuilding series from imported cells, the
 * per-tab lists and grid rows, reset, import with duplicate dropping and the 5000-cell limit,
 * notes, deletion and its undo history, the modified flag with its signals, the instrument
 * identity and the window caption. Projects are built with the fixture helpers importCellFields,
 * openProject and makeRecords, or by filling a ProjectDocument and handing it to openDocument.
 * Signals are watched through Observed, Announced or a QSignalSpy. Results are checked against
 * literal expectations or against reference::rebuildByScan. Each test builds its own store, so the
 * only state shared across cases is the temporary project file in the rules test.
 */
#include "core/project/ProjectStore.h"
#include "core/results/ProjectCaption.h"

#include "QtPrinters.h"
#include "ReferenceSeriesScan.h"
#include "ScriptedPrompts.h"
#include "StoreFixture.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <random>
#include <tuple>

using namespace ultrik2;
using test::CellFields;
using test::importCellFields;

namespace {

// Signals seen by a window connected to the store.
struct Observed {
    int resets = 0;
    int refreshes = 0;
    int captions = 0;
    // The counters start at zero, so signals emitted before an Observed is built are not counted;
    // ResetStore relies on this by building one only after the import. The connections have no
    // context object and capture this, so they last as long as the store does.
    explicit Observed(ProjectStore& store)
    {
        QObject::connect(&store, &ProjectStore::projectReplaced, [this] { ++resets; });
        QObject::connect(&store, &ProjectStore::seriesRebuilt, [this] { ++refreshes; });
        QObject::connect(&store, &ProjectStore::captionChanged, [this] { ++captions; });
    }
};

// Keys come back in store.series() order, which lets tests check that series are sorted by key.
std::vector<std::uint32_t> seriesKeys(const ProjectStore& store)
{
    std::vector<std::uint32_t> keys;
    for (const SeriesRecord& s : store.series())
        keys.push_back(s.seriesKey);
    return keys;
}

// Gives one cell index per series position, with -1 where the position was not filled. This is how
// the tests spell out which cell landed where.
std::vector<std::int16_t> entryCells(const SeriesRecord& s)
{
    std::vector<std::int16_t> out;
    for (const SeriesEntry& e : s.entries)
        out.push_back(e.cellIndex);
    return out;
}

// Opens a project of `count` cells of distinct keys starting at `firstKey`.
void openDistinctKeys(ProjectStore& store, std::uint32_t firstKey, int count)
{
    std::vector<CellFields> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back({.key = firstKey + std::uint32_t(i)});
    ASSERT_TRUE(test::openProject(store, test::makeRecords(cells).views));
}

} // namespace

// --- Series ---------------------------------------------------------------------------------

TEST(RebuildSeries, KeysInAscendingOrderWithTheFirstCellGivingTheHeader)
{
    // Cells 0 and 2 share key 7 and cell 1 has key 5. Series are ordered by key, not by first
    // appearance, so key 5 comes first.
    ProjectStore store;
    importCellFields(store, {
                                {.key = 7,
                                 .position = 1,
                                 .size = 2,
                                 .value = 10,
                                 .more = [](RecordWriter& w) { w.setMeasurementNumber(70); }},
                                {.key = 5, .position = 1, .size = 1, .value = 20},
                                {.key = 7,
                                 .position = 2,
                                 .size = 2,
                                 .value = 30,
                                 .more = [](RecordWriter& w) { w.setMeasurementNumber(71); }},
                            });
    ASSERT_EQ(store.seriesCount(), 2);
    EXPECT_EQ(seriesKeys(store), (std::vector<std::uint32_t>{5, 7}));
    // Index 1 is key 7 because 5 < 7.
    const SeriesRecord& s7 = store.series()[1];
    EXPECT_EQ(s7.foundCount, 2);
    EXPECT_EQ(s7.seriesSize, 2);
    // 70 comes from cell 0, the first key-7 cell in store order. The 71 on cell 2 is ignored for
    // the header.
    EXPECT_EQ(s7.measurementNumber, 70);
    EXPECT_EQ(s7.entries[0].cellIndex, 0);
    EXPECT_EQ(s7.entries[1].cellIndex, 2);
    EXPECT_FLOAT_EQ(s7.entries[1].value, 30.0f);
    // The key-5 cell was imported second, so it sits in cell 1.
    EXPECT_EQ(store.series()[0].entries[0].cellIndex, 1);
}

// All three cells state a size of 2. Cells 0 and 1 fill positions 1 and 2, and cell 2 is not
// gathered even though its position 3 lies within 1..10.
TEST(RebuildSeries, StatedSizeLimitsTheCellsGathered)
{
    ProjectStore store;
    importCellFields(store, {{.key = 3, .position = 1, .size = 2},
                             {.key = 3, .position = 2, .size = 2},
                             {.key = 3, .position = 3, .size = 2}});
    const SeriesRecord& s = store.series()[0];
    EXPECT_EQ(s.foundCount, 2);
    EXPECT_EQ(entryCells(s), (std::vector<std::int16_t>{0, 1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

// Every p tried is 0 or 11..15, all outside 1..10. The key-9 cell alone still makes a series that
// keeps its stated size but gathers nothing, so it has no header, no class and a zero mean.
TEST(RebuildSeries, PositionsOutsideOneToTenDefineASeriesButAreNotGathered)
{
    // The list literal holds ints, each narrowed to std::uint8_t; the streamed int(p) makes gtest
    // print the number rather than a character.
    for (std::uint8_t p : {0, 11, 12, 13, 14, 15}) {
        ProjectStore store;
        importCellFields(store, {{.key = 9, .position = p, .size = 3},
                                 {.key = 4, .position = 1, .size = 2},
                                 {.key = 4, .position = p, .size = 2},
                                 {.key = 4, .position = 2, .size = 2}});
        ASSERT_EQ(store.seriesCount(), 2) << int(p);
        // Key 9 sorts after key 4, so the lone series is at index 1.
        const SeriesRecord& lone = store.series()[1];
        EXPECT_EQ(lone.seriesKey, 9u);
        EXPECT_EQ(lone.foundCount, 0) << int(p);
        EXPECT_EQ(lone.headerFilled, 0) << int(p);
        EXPECT_EQ(lone.seriesSize, 3) << int(p);
        EXPECT_EQ(lone.classIndex, kNoClassIndex);
        EXPECT_EQ(lone.meanResult, 0.0f);
        // The misplaced cell neither counts nor uses up the size of 2.
        EXPECT_EQ(store.series()[0].foundCount, 2) << int(p);
        // Cell 2 holds the misplaced position, so cell 3 (position 2) fills entry 1 and the series
        // still reaches its size of 2.
        EXPECT_EQ(entryCells(store.series()[0])[1], 3) << int(p);
    }
}

// Cell 0 (position 0, size 1) fixes seriesSize at 1 although it is not gathered. The first
// gathered cell is cell 1, so the header number is 2, and the size of 1 stops cell 2 from being
// gathered.
TEST(RebuildSeries, SizeComesFromTheFirstCellAndTheHeaderFromTheFirstGatheredOne)
{
    ProjectStore store;
    importCellFields(
        store, {{.key = 2, .position = 0, .size = 1, .more = [](RecordWriter& w) { w.setMeasurementNumber(1); }},
                {.key = 2, .position = 1, .size = 5, .more = [](RecordWriter& w) { w.setMeasurementNumber(2); }},
                {.key = 2, .position = 2, .size = 5, .more = [](RecordWriter& w) { w.setMeasurementNumber(3); }}});
    const SeriesRecord& s = store.series()[0];
    EXPECT_EQ(s.seriesSize, 1);
    EXPECT_EQ(s.foundCount, 1);
    EXPECT_EQ(s.measurementNumber, 2);
}

TEST(RebuildSeries, UnstatedSizeGathersUpTo256CellsAndLaterCellsOverwriteTheirPosition)
{
    std::vector<CellFields> cellList;
    for (int i = 0; i < 300; ++i)
        cellList.push_back({.key = 8, .position = std::uint8_t(i % 10 + 1), .size = 0, .value = float(i)});
    ProjectStore store;
    importCellFields(store, cellList);
    const SeriesRecord& s = store.series()[0];
    // Cells 256..299 lie beyond the cap and leave no mark in the entries.
    EXPECT_EQ(s.foundCount, 256);
    // Cell 255 was the last gathered; it holds position 6.
    EXPECT_EQ(s.entries[5].cellIndex, 255);
    // 255 % 10 + 1 = 6, so cell 255 holds entry 5.
    EXPECT_FLOAT_EQ(s.entries[5].value, 255.0f);
    // 246 is the last gathered index with i % 10 == 6, which is position 7.
    EXPECT_EQ(s.entries[6].cellIndex, 246);
    // The mean divides the used entries' sum by every gathered cell.
    float sum = 0;
    for (const SeriesEntry& e : s.entries)
        sum += e.value;
    // The entries hold cells 246..255, which sum to 2505, so the mean is about 2505 / 256 ≈ 9.785.
    // The tolerance covers float rounding in the sum.
    EXPECT_NEAR(s.meanResult, sum / 256.0f, 1e-3);
}

// A fixed seed makes each of the 20 rounds reproducible. Every field is drawn over a range that
// includes out-of-range values: positions and sizes go up to 15.
TEST(RebuildSeries, MatchesTheStraightforwardScanOnRandomProjects)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 20; ++round) {
        ProjectStore store;
        std::vector<CellFields> cellList;
        const int cells = 1 + int(rng() % 120);
        const int keys = 1 + int(rng() % 30);
        // Key residues are scaled by a constant that cannot overflow for 30 residues, so the keys
        // stay distinct but are spread far apart.
        for (int i = 0; i < cells; ++i)
            cellList.push_back({.key = std::uint32_t(rng() % keys) * 0x01000193u,
                                .position = std::uint8_t(rng() % 16),
                                .size = std::uint8_t(rng() % 16),
                                .workMode = std::uint8_t(rng() % 3),
                                .quantity = std::uint8_t(rng() % 6),
                                .unit = std::uint8_t(rng() % 3),
                                .value = float(rng() % 1000) / 10.0f,
                                .timeUs = float(rng() % 500) / 7.0f,
                                .speed = float(rng() % 5000)});
        // Cells go in one by one so that keys interleave in store order.
        const test::Records records = test::makeRecords(cellList);
        ProjectDocument document;
        // The cells are placed into the document directly rather than through the store, so both
        // the reference scan and the store rebuild from the same document.
        ASSERT_TRUE(document.placeCells(records.views));
        // Bring notes of which some have no cells, and free a few cells.
        for (int i = 0; i < 3; ++i)
            document.placeNote(std::uint32_t(rng() % keys) * 0x01000193u, u"n");
        document.placeNote(0xABCDEFu, u"orphan");
        const std::uint32_t doomed = std::uint32_t(rng() % keys) * 0x01000193u;
        // The SeriesDeletion is a temporary that is constructed and discarded, so any change it
        // makes to the document happens right on this line.
        SeriesDeletion(document, std::span(&doomed, 1), 1);
        UnitSelection units;
        // Only one of the three unit slots gets a random choice; the others keep their default.
        units.index[rng() % 3] = std::uint8_t(rng() % 3);

        // The reference must be computed before the move on the next lines, since the document is
        // moved-from afterwards. The units are set before openDocument so that the rebuild
        // triggered by the open uses them.
        const reference::Rebuilt expected = reference::rebuildByScan(document, units);
        store.setSeriesUnits(units);
        store.openDocument(std::move(document));

        ASSERT_EQ(store.seriesCount(), expected.series.size()) << round;
        for (std::size_t i = 0; i < expected.series.size(); ++i) {
            const SeriesRecord& a = store.series()[i];
            const SeriesRecord& b = expected.series[i];
            EXPECT_EQ(a.seriesKey, b.seriesKey);
            EXPECT_EQ(a.noteIndex, b.noteIndex);
            EXPECT_EQ(a.seriesSize, b.seriesSize);
            EXPECT_EQ(a.foundCount, b.foundCount);
            EXPECT_EQ(a.headerFilled, b.headerFilled);
            EXPECT_EQ(a.workMode, b.workMode);
            EXPECT_EQ(a.quantity, b.quantity);
            EXPECT_EQ(a.unitIndex, b.unitIndex);
            EXPECT_EQ(entryCells(a), entryCells(b));
            // Values and statistics are compared exactly, not within a tolerance, so the store
            // must reach the same floats as the scan.
            for (std::size_t e = 0; e < kSeriesPositions; ++e)
                EXPECT_EQ(a.entries[e].value, b.entries[e].value);
            EXPECT_EQ(a.meanResult, b.meanResult);
            EXPECT_EQ(a.meanSpeed, b.meanSpeed);
            EXPECT_EQ(a.classIndex, b.classIndex);
            EXPECT_EQ(a.spreadPct, b.spreadPct);
            EXPECT_EQ(a.maxDeviationPct, b.maxDeviationPct);
            EXPECT_EQ(a.crackDepthMm, b.crackDepthMm);
        }
        // Each tab list must hold the same indices into series() as the reference, in the same
        // order.
        for (ResultTab tab : kResultTabs)
            EXPECT_EQ(store.tabList(tab).seriesIndex, expected.lists[tabIndex(tab)]);
        ASSERT_GE(store.notes().size(), 1u);
        for (std::size_t n = 0; n < expected.notes.size(); ++n) {
            // The store may hold fewer notes than the reference; a note index past the store's end
            // counts as unused.
            const bool used = n < store.notes().size() && store.notes()[n].used;
            EXPECT_EQ(used, expected.notes[n].used) << n;
            if (used) {
                EXPECT_EQ(store.notes()[n].seriesKey, expected.notes[n].key);
            }
        }
    }
}

// --- Tab lists and views --------------------------------------------------------------------

TEST(RefreshViews, ListsSeriesByWorkModeAndQuantity)
{
    // The expectations show the tab mapping. Work mode 0 with quantity 0 goes to Strength (keys 1
    // and 6), and with quantity 4 to Speed (key 2). Work mode 2 with quantity 0 goes to CrackDepth
    // (key 3), and work mode 1 with quantity 1 to Density (key 5). Work mode 1 with quantity 7
    // lands on no tab.
    ProjectStore store;
    Observed seen(store);
    importCellFields(store, {{.key = 1, .quantity = 0},
                             {.key = 2, .quantity = 4},
                             {.key = 3, .workMode = 2, .quantity = 0},
                             {.key = 4, .workMode = 1, .quantity = 7},
                             {.key = 5, .workMode = 1, .quantity = 1},
                             {.key = 6, .quantity = 0}});
    EXPECT_TRUE(store.listsBuilt());
    EXPECT_TRUE(store.projectState().modified);
    // One import emits a single rebuild signal, not one per cell.
    EXPECT_EQ(seen.refreshes, 1);
    // Tab lists hold indices into series(): keys 1 and 6 are series 0 and 5.
    EXPECT_EQ(store.tabList(ResultTab::Strength).seriesIndex, (std::vector<std::uint16_t>{0, 5}));
    EXPECT_EQ(store.tabList(ResultTab::Density).seriesIndex, (std::vector<std::uint16_t>{4}));
    EXPECT_EQ(store.tabList(ResultTab::ElasticModulus).count(), 0);
    EXPECT_EQ(store.tabList(ResultTab::Speed).seriesIndex, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(store.tabList(ResultTab::CrackDepth).seriesIndex, (std::vector<std::uint16_t>{2}));
    // Quantity 7 is on no tab yet stays in the project.
    EXPECT_EQ(store.seriesCount(), 6);
    EXPECT_EQ(store.cellCount(), 6);

    // Each tab reports one row more than its series count, even when it holds none: 2 series give
    // 3 rows, and 0 series give 2. Series sit on rows 1..count, so row 0 and any row past the list
    // return nullptr.
    EXPECT_EQ(store.resultRowCount(ResultTab::Strength), 3);
    EXPECT_EQ(store.resultRowCount(ResultTab::ElasticModulus), 2);
    EXPECT_EQ(store.seriesAtRow(ResultTab::Strength, 2)->seriesKey, 6u);
    EXPECT_EQ(store.seriesAtRow(ResultTab::Strength, 3), nullptr);
    EXPECT_EQ(store.seriesAtRow(ResultTab::Strength, 0), nullptr);
    EXPECT_EQ(store.seriesAtRow(ResultTab::ElasticModulus, 1), nullptr);
}

TEST(RefreshViews, SeriesGridRowsFollowTheStatedSizeUpToTenPositions)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1, .size = 3}, {.key = 2, .size = 12}, {.key = 3, .size = 0}});
    // The grid shows min(size, 10) + 1 rows: size 3 gives 4, size 12 is capped to 11, and size 0
    // gives 1.
    EXPECT_EQ(store.seriesGridRowCount(ResultTab::Strength, 1), 4);
    EXPECT_EQ(store.seriesGridRowCount(ResultTab::Strength, 2), 11);
    EXPECT_EQ(store.seriesGridRowCount(ResultTab::Strength, 3), 1);
    EXPECT_EQ(store.seriesGridRowCount(ResultTab::Density, 1), 2);
}

TEST(ResetStore, EmptiesTheProjectAndClearsTheFlags)
{
    ProjectStore store;
    // The last two arguments give the instrument model and serial recorded with the import.
    importCellFields(store, {{.key = 1}, {.key = 2}}, 1, 77);
    store.setComment(u"bridge");
    store.projectState().hasFile = true;
    // The Observed is created only now, so its counts cover the reset alone.
    Observed seen(store);

    store.resetStore();
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(store.cellSlotCount(), 0u);
    EXPECT_EQ(store.seriesCount(), 0);
    EXPECT_EQ(store.noteCount(), 0);
    EXPECT_TRUE(store.notes().empty());
    EXPECT_FALSE(store.listsBuilt());
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 0);
    EXPECT_EQ(store.deviceModel(), 0);
    EXPECT_EQ(store.deviceSerial(), 0);
    EXPECT_TRUE(store.comment().isEmpty());
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_FALSE(store.projectState().hasFile);
    // A reset emits exactly one projectReplaced and one captionChanged.
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(seen.captions, 1);
    // With no instrument and no file, the caption is the program name alone.
    EXPECT_EQ(projectCaption(store, Language::English), QStringLiteral("Ultrik-2.Ruririz"));
}

// --- Import ---------------------------------------------------------------------------------

TEST(ImportCells, DropsKeysAlreadyHeldAndFillsTheLowestFreeCells)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1}, {.key = 2}, {.key = 3}});
    // Deleting row 2, key 2, frees cell 1, leaving a hole between cells 0 and 2.
    store.deleteResultRows(ResultTab::Strength, 2, 2);
    ASSERT_EQ(store.cellState(1), 0);

    // Key 3 is already held and is dropped. The two key-9 cells fill the lowest free places: the
    // freed cell 1, then cell 3 after the end.
    const ImportResult r =
        importCellFields(store, {{.key = 3}, {.key = 9, .position = 1}, {.key = 9, .position = 2}}, 0, 4000);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.copied, 2u);
    EXPECT_EQ(r.dropped, 1u);
    EXPECT_EQ(store.cellCount(), 4);
    ASSERT_NE(store.cell(1), nullptr);
    EXPECT_EQ(RecordView(store.cell(1)->record).seriesKey(), 9u);
    EXPECT_EQ(RecordView(store.cell(3)->record).seriesPosition(), 2);
    // Since something new was copied, the batch's identity (model 0, serial 4000) replaces the
    // earlier one.
    EXPECT_EQ(store.deviceModel(), 0);
    EXPECT_EQ(store.deviceSerial(), 4000);
}

// The second batch holds only a key the store already has, so nothing is copied. The earlier
// identity stays, no rebuild is signalled and the modified flag stays clear.
TEST(ImportCells, NothingNewLeavesIdentityAndViewsAlone)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1}}, 1, 10);
    store.projectState().modified = false;
    Observed seen(store);
    const ImportResult r = importCellFields(store, {{.key = 1, .position = 2}}, 0, 20);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.copied, 0u);
    EXPECT_EQ(store.deviceSerial(), 10);
    EXPECT_EQ(seen.refreshes, 0);
    EXPECT_FALSE(store.projectState().modified);
}

// 4999 cells are held and the batch brings two new keys. 5001 would exceed 5000, so the whole
// batch is refused rather than filled in part, and the identity is not taken either.
TEST(ImportCells, RefusesTheWholeBatchBeyondFiveThousandCells)
{
    ProjectStore store;
    openDistinctKeys(store, 1000, 4999);
    ASSERT_EQ(store.cellCount(), 4999);

    const ImportResult refused = importCellFields(store, {{.key = 1}, {.key = 2}}, 1, 5);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.copied, 0u);
    EXPECT_EQ(store.cellCount(), 4999);
    EXPECT_EQ(store.seriesCount(), 4999);
    EXPECT_EQ(store.deviceSerial(), 0);

    // A cell already held does not count against the room left.
    const ImportResult fits = importCellFields(store, {{.key = 1000}, {.key = 1}}, 1, 5);
    EXPECT_FALSE(fits.refused);
    EXPECT_EQ(store.cellCount(), 5000);
    EXPECT_EQ(store.seriesCount(), 5000);
    EXPECT_EQ(store.noteCount(), 5000);
    // At 5000 cells, even a single new cell is refused.
    EXPECT_TRUE(importCellFields(store, {{.key = 2}}, 1, 5).refused);
}

// What a full read and a read made of parts must agree on: every cell in its place, every series
// with its measurements and statistics.
struct ProjectPicture {
    // One byte vector per cell slot, empty where the slot is free, so both the contents and the
    // placement of cells must match. The defaulted equality compares the series floats exactly.
    std::vector<std::vector<std::uint8_t>> cells;
    std::vector<std::tuple<std::uint32_t, int, std::vector<std::int16_t>, float, float, float, std::uint16_t>> series;
    bool operator==(const ProjectPicture&) const = default;
};

ProjectPicture pictureOf(const ProjectStore& store)
{
    ProjectPicture p;
    for (std::size_t i = 0; i < store.cellSlotCount(); ++i)
        p.cells.push_back(store.cell(i) ? std::vector<std::uint8_t>(store.cell(i)->record.bytes.begin(),
                                                                    store.cell(i)->record.bytes.end())
                                        : std::vector<std::uint8_t>{});
    for (const SeriesRecord& s : store.series())
        p.series.emplace_back(s.seriesKey, int(s.foundCount), entryCells(s), s.meanResult, s.spreadPct,
                              s.maxDeviationPct, s.meanSpeed);
    return p;
}

TEST(ImportCells, AReadKeptInPartThenReadWholeEqualsAWholeRead)
{
    // The archive: a whole series of 3, a speed series of 9 with spread values, one of 2.
    std::vector<CellFields> archive;
    // Key 20 takes cells 0..2, key 10 takes cells 3..11 and key 30 takes cells 12..13.
    for (std::uint8_t p = 1; p <= 3; ++p)
        archive.push_back({.key = 20, .position = p, .size = 3, .value = 30.0f + p});
    for (std::uint8_t p = 1; p <= 9; ++p)
        archive.push_back({.key = 10,
                           .position = p,
                           .size = 9,
                           .quantity = 4,
                           .value = 3800.0f + 40.0f * float(p * p),
                           .speed = 3800.0f + 40.0f * float(p * p)});
    archive.push_back({.key = 30, .position = 1, .size = 2, .value = 12.0f});
    archive.push_back({.key = 30, .position = 2, .size = 2, .value = 14.0f});

    ProjectStore whole;
    importCellFields(whole, archive);
    ASSERT_EQ(whole.cellCount(), 14);
    EXPECT_EQ(whole.incompleteSeriesCount(), 0);

    // The read was cut after series 20 and five measurements of series 10, then made again;
    // the project between the two reads is used as it is, or saved and opened again.
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "saved and reopened" : "same project");
        // A unique_ptr lets the reopened branch swap in a fresh store before loading the saved
        // file into it.
        auto partial = std::make_unique<ProjectStore>();
        // The first 8 cells are all of key 20 and five of key 10's nine, so key 10 is the one
        // incomplete series.
        importCellFields(*partial, std::vector<CellFields>(archive.begin(), archive.begin() + 8));
        ASSERT_EQ(partial->cellCount(), 8);
        EXPECT_EQ(partial->incompleteSeriesCount(), 1);
        if (reopened) {
            QTemporaryDir dir;
            ProjectFolders folders;
            MessageLog log;
            test::ScriptedPrompts prompts;
            const QString file = dir.filePath(QStringLiteral("part.ultrik2"));
            // A save and reload between the two reads checks that a project opened from a file
            // still drops what it holds and fills the gaps the same way.
            ASSERT_EQ(saveProjectFile(*partial, folders, file), SaveOutcome::done());
            partial = std::make_unique<ProjectStore>();
            ASSERT_EQ(loadProjectFile(*partial, folders, file, log, prompts), ProjectLoadOutcome::Loaded);
        }
        // The 8 held cells are dropped. The 4 missing key-10 cells and the 2 key-30 cells are
        // copied into slots 8..13, the same slots a whole read uses.
        const ImportResult again = importCellFields(*partial, archive);
        EXPECT_EQ(again.copied, 6u);
        EXPECT_EQ(again.dropped, 8u);
        EXPECT_EQ(partial->incompleteSeriesCount(), 0);
        EXPECT_TRUE(pictureOf(*partial) == pictureOf(whole));
    }
}

TEST(ImportCells, ASeriesHeldWholeIsDroppedAndOneHeldInPartTakesOnlyThePositionsItLacks)
{
    struct Case {
        const char* what;
        std::vector<CellFields> held;
        std::size_t copied;
        std::vector<std::int16_t> cellsOfSeries5; // cell index per position 1..10, -1 none
    };
    // The read brings key 5 at positions 1..3 with size 3, a key-5 cell at position 0, and one
    // key-6 cell.
    const std::vector<CellFields> read = {{.key = 5, .position = 1, .size = 3},
                                          {.key = 5, .position = 2, .size = 3},
                                          {.key = 5, .position = 3, .size = 3},
                                          {.key = 5, .position = 0, .size = 3},
                                          {.key = 6}};
    // In "held whole" the held series is complete at its stated size of 2, so every key-5 cell in
    // the read is dropped and only key 6 is copied. In "held in part" only position 2 is new; it
    // lands in cell 2, and key 6 is also copied.
    const Case cases[] = {
        {"held whole",
         {{.key = 5, .position = 1, .size = 2}, {.key = 5, .position = 2, .size = 2}},
         1,
         {0, 1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"held in part: positions 1 and 3 of 3",
         {{.key = 5, .position = 1, .size = 3}, {.key = 5, .position = 3, .size = 3}},
         2,
         {0, 2, 1, -1, -1, -1, -1, -1, -1, -1}},
        {"a position outside 1..10 held counts for nothing",
         {{.key = 5, .position = 0, .size = 3}},
         4,
         {1, 2, 3, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectStore store;
        importCellFields(store, c.held);
        const ImportResult r = importCellFields(store, read);
        EXPECT_EQ(r.copied, c.copied);
        // Every cell of the read is either copied or dropped, so the two counts add up to its
        // size.
        EXPECT_EQ(r.dropped, read.size() - c.copied);
        ASSERT_EQ(seriesKeys(store), (std::vector<std::uint32_t>{5, 6}));
        EXPECT_EQ(entryCells(store.series()[0]), c.cellsOfSeries5);
    }
}

TEST(DeviceIdentity, AnySecondModelByteIsKeptAsOne)
{
    ProjectStore store;
    // A model byte of 2 is stored as 1, and model 1 shows signals.
    importCellFields(store, {{.key = 1}}, 2, 300);
    EXPECT_EQ(store.deviceModel(), 1);
    EXPECT_TRUE(store.showsSignals());
    ProjectDocument document;
    document.setInstrument(0, 300);
    // Opening a document with model 0 replaces the identity, and signals are no longer shown.
    store.openDocument(std::move(document));
    EXPECT_FALSE(store.showsSignals());
}

// --- Notes ----------------------------------------------------------------------------------

TEST(Notes, FollowTheirKeyThroughRebuildsAndLeaveWithTheirSeries)
{
    ProjectStore store;
    // A note whose key has no cells, as a file may bring.
    ASSERT_TRUE(test::openProject(store, {}, {{42, QStringLiteral("orphan")}}));
    importCellFields(store, {{.key = 5}, {.key = 9}});
    ASSERT_EQ(store.noteCount(), 3);
    EXPECT_EQ(store.series()[0].noteIndex, 1);
    EXPECT_EQ(store.series()[1].noteIndex, 2);

    // Row 2 on Strength is key 9.
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, u"crack at pier"));
    EXPECT_EQ(store.noteText(ResultTab::Strength, 2), QStringLiteral("crack at pier"));
    // Text up to 1000 characters is accepted and 1001 is refused. The earlier text is put back
    // afterwards.
    EXPECT_FALSE(store.storeNote(ResultTab::Strength, 2, QString(1001, QLatin1Char('x'))));
    EXPECT_TRUE(store.storeNote(ResultTab::Strength, 2, QString(1000, QLatin1Char('x'))));
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, u"crack at pier"));
    // Density holds no series, so there is no row 1 to carry a note.
    EXPECT_FALSE(store.storeNote(ResultTab::Density, 1, u"no series"));

    // A new series with a smaller key shifts the rows; the note stays with key 9.
    importCellFields(store, {{.key = 1}});
    // Key 1 sorts first, so key 9 moves from row 2 to row 3 and its note moves with it, found by
    // key rather than by row.
    EXPECT_EQ(store.noteText(ResultTab::Strength, 3), QStringLiteral("crack at pier"));
    EXPECT_EQ(store.noteText(ResultTab::Strength, 1), QString());

    EXPECT_EQ(store.deleteResultRows(ResultTab::Strength, 3, 3), 1);
    // Key 1 added a fourth note and deleting key 9 freed its note, leaving 3. The orphan stays at
    // note 0.
    EXPECT_EQ(store.noteCount(), 3);
    EXPECT_EQ(store.note(0)->seriesKey, 42u);
    importCellFields(store, {{.key = 9}});
    // The old text left with the deleted series, so a new series of key 9 starts with an empty
    // note.
    EXPECT_EQ(store.noteText(ResultTab::Strength, 3), QString());
}

TEST(Notes, ASeriesWithoutAFreeNoteShowsNone)
{
    ProjectStore store;
    ProjectDocument document;
    // The document's notes are filled to capacity, and one more placement is refused.
    for (std::uint32_t k = 0; k < kStoreNoteCapacity; ++k)
        ASSERT_TRUE(document.placeNote(100000 + k, u""));
    EXPECT_FALSE(document.placeNote(1, u""));
    store.openDocument(std::move(document));
    // Key 100000 matches note 0. Key 7 sorts first and finds no free note, so it gets noteIndex
    // -1, and its row (Strength row 1) cannot store a note.
    importCellFields(store, {{.key = 100000}, {.key = 7}});
    EXPECT_EQ(store.series()[0].noteIndex, -1);
    EXPECT_EQ(store.series()[1].noteIndex, 0);
    EXPECT_EQ(store.noteOfSeries(store.series()[0]), nullptr);
    EXPECT_FALSE(store.storeNote(ResultTab::Strength, 1, u"x"));
}

// --- Deletion -------------------------------------------------------------------------------

TEST(DeleteResultRows, FreesTheCellsAndNotesOfTheSelectedSeries)
{
    ProjectStore store;
    // Strength holds keys 1, 2 and 3; the quantity-1 key 4 sits on Density. Key 2 has two cells,
    // so deleting rows 2..3 frees three cells and two notes.
    importCellFields(store, {{.key = 1},
                             {.key = 2, .position = 1, .size = 2},
                             {.key = 2, .position = 2, .size = 2},
                             {.key = 3},
                             {.key = 4, .quantity = 1}});
    store.projectState().modified = false;
    EXPECT_EQ(store.deleteResultRows(ResultTab::Strength, 2, 3), 2);
    EXPECT_EQ(store.cellCount(), 2);
    EXPECT_EQ(store.noteCount(), 2);
    EXPECT_EQ(store.seriesCount(), 2);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 1);
    EXPECT_TRUE(store.projectState().modified);

    // Rows outside the list are ignored; an emptied tab has nothing left to delete.
    EXPECT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 9), 1);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 0);
    EXPECT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 0);
    EXPECT_EQ(store.cellCount(), 1);
    // Freed cells at the end of the store are given back.
    EXPECT_EQ(store.cellSlotCount(), 5u);
    store.deleteResultRows(ResultTab::Density, 1, 1);
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(store.cellSlotCount(), 0u);
}

TEST(UndoDeletion, PutsTheSeriesBackInTheirPlacesWithTheirNotesLastDeletionFirst)
{
    ProjectStore store;
    QSignalSpy undoChanges(&store, &ProjectStore::undoChanged);
    // Key 2's first cell (store order) gives its header: measurement number 7, not 8.
    const auto number = [](std::uint16_t n) { return [n](RecordWriter& w) { w.setMeasurementNumber(n); }; };
    importCellFields(store, {{.key = 1},
                             {.key = 2, .position = 1, .size = 2, .more = number(7)},
                             {.key = 3},
                             {.key = 2, .position = 2, .size = 2, .more = number(8)},
                             {.key = 4, .quantity = 1}});
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, u"pier 2"));
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 3, u"pier 3"));
    // Lists each occupied slot with its key, so undo can be checked to restore every cell to its
    // original slot.
    const auto keys = [&] {
        std::vector<std::pair<std::size_t, std::uint32_t>> out;
        for (std::size_t i = 0; i < store.cellSlotCount(); ++i)
            if (const MeasurementCell* c = store.cell(i))
                out.emplace_back(i, RecordView(c->record).seriesKey());
        return out;
    };
    const auto cellsBefore = keys();
    store.projectState().modified = false;
    EXPECT_FALSE(store.canUndoDeletion());
    // Before any deletion there is nothing to undo, and undo reports 0 series.
    EXPECT_EQ(store.undoDeletion(), 0);

    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 2, 3), 2);
    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 0);
    // Each deletion emits undoChanged once.
    EXPECT_EQ(undoChanges.count(), 2);

    // The last deletion first: key 1 alone.
    EXPECT_EQ(store.undoDeletion(), 1);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 1);
    EXPECT_TRUE(store.projectState().modified);
    EXPECT_EQ(store.undoDeletion(), 2);
    EXPECT_FALSE(store.canUndoDeletion());
    EXPECT_EQ(keys(), cellsBefore);
    EXPECT_EQ(store.noteText(ResultTab::Strength, 2), QStringLiteral("pier 2"));
    EXPECT_EQ(store.noteText(ResultTab::Strength, 3), QStringLiteral("pier 3"));
    EXPECT_EQ(store.seriesAtRow(ResultTab::Strength, 2)->measurementNumber, 7);
    EXPECT_EQ(store.seriesAtRow(ResultTab::Strength, 2)->seriesSize, 2);
    // Everything deleted since the last save is back: the project is as it was.
    EXPECT_FALSE(store.projectState().modified);
}

TEST(UndoDeletion, TheModifiedFlagStaysWhenTheProjectChangedSinceAndNewCellsEndTheHistory)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1}, {.key = 2}, {.key = 3}});
    store.projectState().modified = false;
    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1);
    // The note and markModified change the project after the deletion, so undoing it cannot return
    // the project to its saved state.
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, u"typed after"));
    store.markModified();
    EXPECT_EQ(store.undoDeletion(), 1);
    EXPECT_TRUE(store.projectState().modified);

    // Cells that arrive may take the freed places: the deletion before them stays done.
    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1);
    // The new cell may take a freed slot, so the import ends the undo history. A reset ends it as
    // well.
    importCellFields(store, {{.key = 9}});
    EXPECT_FALSE(store.canUndoDeletion());
    ASSERT_EQ(store.deleteResultRows(ResultTab::Strength, 1, 1), 1);
    store.resetStore();
    EXPECT_FALSE(store.canUndoDeletion());
}

// --- Rules and announcements ---------------------------------------------------------------

namespace {

// What the store announced about the project, with payloads, in order.
struct Announced {
    // Records each signal as text, in emission order. A bool payload goes through QString::arg as
    // an integer, giving "modified 1" or "modified 0".
    QStringList seen;
    explicit Announced(ProjectStore& store)
    {
        const auto note = [this](const char* what) { return [this, what] { seen << QString::fromLatin1(what); }; };
        QObject::connect(&store, &ProjectStore::modifiedChanged,
                         [this](bool m) { seen << QStringLiteral("modified %1").arg(m); });
        QObject::connect(&store, &ProjectStore::noteChanged,
                         [this](std::uint32_t key) { seen << QStringLiteral("note %1").arg(key); });
        QObject::connect(&store, &ProjectStore::seriesDeleted,
                         [this](int n) { seen << QStringLiteral("deleted %1").arg(n); });
        QObject::connect(&store, &ProjectStore::seriesRestored,
                         [this](int n) { seen << QStringLiteral("restored %1").arg(n); });
        QObject::connect(&store, &ProjectStore::projectReplaced, note("cleared"));
        QObject::connect(&store, &ProjectStore::projectLoaded, note("loaded"));
        QObject::connect(&store, &ProjectStore::projectSaved, note("saved"));
    }
};

} // namespace

TEST(ProjectRules, EachOperationDecidesTheModifiedFlagAndAnnouncesItsChangeOnce)
{
    QTemporaryDir dir;
    ProjectFolders folders;
    MessageLog log;
    test::ScriptedPrompts prompts;
    const QString saved = dir.filePath(QStringLiteral("saved.ultrik2"));
    {
        // A separate two-key project is saved once, so the load cases replace the three-key
        // project with it.
        ProjectStore other;
        importCellFields(other, {{.key = 7}, {.key = 8}});
        ASSERT_EQ(saveProjectFile(other, folders, saved), SaveOutcome::done());
    }
    const auto typeNote = [](ProjectStore& s) { ASSERT_TRUE(s.storeNote(ResultTab::Strength, 1, u"typed")); };
    const auto deleteFirst = [](ProjectStore& s) { ASSERT_EQ(s.deleteResultRows(ResultTab::Strength, 1, 1), 1); };

    struct Case {
        const char* name;
        std::function<void(ProjectStore&)> before; // runs unobserved on the saved project
        std::function<void(ProjectStore&)> operation;
        bool modified;
        QStringList announced;
    };
    // The flag signal fires only when the value changes, so an operation on an already-modified
    // project emits no "modified 1". Storing empty text over an empty note counts as no change.
    // The note payload is the series key, so row 2 gives "note 2".
    const std::vector<Case> cases = {
        {"a note typed",
         {},
         [](ProjectStore& s) { ASSERT_TRUE(s.storeNote(ResultTab::Strength, 2, u"pier")); },
         true,
         {"modified 1", "note 2"}},
        {"a note left as it was",
         {},
         [](ProjectStore& s) { ASSERT_TRUE(s.storeNote(ResultTab::Strength, 2, u"")); },
         false,
         {}},
        {"a note typed on a modified project",
         typeNote,
         [](ProjectStore& s) { ASSERT_TRUE(s.storeNote(ResultTab::Strength, 3, u"pier")); },
         true,
         {"note 3"}},
        // The units are the view's choice: the project is unchanged and the store announces nothing.
        {"series in other units",
         {},
         [](ProjectStore& s) {
             s.setSeriesUnits(UnitSelection{{2, 0, 0}});
         },
         false,
         {}},
        {"a deletion",
         {},
         [](ProjectStore& s) { ASSERT_EQ(s.deleteResultRows(ResultTab::Strength, 1, 2), 2); },
         true,
         {"modified 1", "deleted 2"}},
        {"a deletion undone",
         deleteFirst,
         [](ProjectStore& s) { ASSERT_EQ(s.undoDeletion(), 1); },
         false,
         {"modified 0", "restored 1"}},
        {"a deletion undone after a note",
         [&](ProjectStore& s) {
             deleteFirst(s);
             typeNote(s);
         },
         [](ProjectStore& s) { ASSERT_EQ(s.undoDeletion(), 1); },
         true,
         {"restored 1"}},
        {"cells imported", {}, [](ProjectStore& s) { importCellFields(s, {{.key = 9}}); }, true, {"modified 1"}},
        {"only cells already held",
         {},
         [](ProjectStore& s) { importCellFields(s, {{.key = 1, .position = 2}}); },
         false,
         {}},
        {"a load",
         typeNote,
         [&](ProjectStore& s) {
             ASSERT_EQ(loadProjectFile(s, folders, saved, log, prompts), ProjectLoadOutcome::Loaded);
         },
         false,
         {"modified 0", "cleared", "loaded"}},
        {"a load of an unchanged project",
         {},
         [&](ProjectStore& s) {
             ASSERT_EQ(loadProjectFile(s, folders, saved, log, prompts), ProjectLoadOutcome::Loaded);
         },
         false,
         {"cleared", "loaded"}},
        {"a save",
         typeNote,
         [&](ProjectStore& s) {
             ASSERT_EQ(saveProjectFile(s, folders, dir.filePath(QStringLiteral("a.ultrik2"))), SaveOutcome::done());
         },
         false,
         {"modified 0", "saved"}},
        {"New", typeNote, [](ProjectStore& s) { s.resetStore(); }, false, {"modified 0", "cleared"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectStore store;
        importCellFields(store, {{.key = 1}, {.key = 2}, {.key = 3}});
        // markSaved clears the modified flag, giving each case a saved baseline.
        store.markSaved(dir.filePath(QStringLiteral("start.ultrik2")));
        ASSERT_FALSE(store.projectState().modified);
        if (c.before)
            c.before(store);
        // The Announced is connected only after before has run, so the preparing steps do not show
        // up in the recorded list.
        Announced announced(store);
        c.operation(store);
        EXPECT_EQ(store.projectState().modified, c.modified);
        EXPECT_EQ(announced.seen, c.announced);
    }
}

TEST(ProjectRules, TheInstrumentIsAnsweredByTheStore)
{
    ProjectStore store;
    // An empty store holds cells of no instrument, not even the default identity.
    EXPECT_FALSE(store.holdsCellsOf(InstrumentId{}));
    importCellFields(store, {{.key = 1}, {.key = 2}}, 2, 123);

    // A model byte other than 0 names the same second-model instrument.
    EXPECT_TRUE(store.holdsCellsOf(InstrumentId::fromModelByte(1, 123)));
    EXPECT_TRUE(store.holdsCellsOf(InstrumentId::fromModelByte(7, 123)));
    EXPECT_FALSE(store.holdsCellsOf(InstrumentId::fromModelByte(0, 123)));
    EXPECT_FALSE(store.holdsCellsOf(InstrumentId::fromModelByte(1, 124)));

    // The answer follows the cells held: it stays true while one cell remains and turns false once
    // the last is deleted.
    store.deleteResultRows(ResultTab::Strength, 1, 1);
    EXPECT_TRUE(store.holdsCellsOf(InstrumentId::fromModelByte(1, 123)));
    store.deleteResultRows(ResultTab::Strength, 1, 1);
    EXPECT_FALSE(store.holdsCellsOf(InstrumentId::fromModelByte(1, 123)));
}

// --- Caption --------------------------------------------------------------------------------

TEST(Caption, NamesTheDeviceAndTheFile)
{
    ProjectStore store;
    EXPECT_EQ(projectCaption(store, Language::Russian), QStringLiteral("Ультрик-2.Ruririz"));
    importCellFields(store, {{.key = 1}}, 1, 123);
    // Model 1 is shown as the .2 device and the serial as three digits.
    EXPECT_EQ(projectCaption(store, Language::English), QStringLiteral("Ultrik-2.Ruririz - Device ULTRIK-2.2 №123"));
    store.projectState().hasFile = true;
    // Only the file's base name, without folder or extension, appears in the caption.
    store.projectState().projectPath = QStringLiteral("/data/projects/Bridge.ultrik2");
    EXPECT_EQ(projectCaption(store, Language::English),
              QStringLiteral("Ultrik-2.Ruririz - Device ULTRIK-2.2 №123, file Bridge"));
    // This import copies a new cell, so model 0 and serial 5 take over: the caption shows the .1
    // device and the serial is padded to 005.
    importCellFields(store, {{.key = 2}}, 0, 5);
    EXPECT_EQ(projectCaption(store, Language::Russian),
              QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.1 №005, файл Bridge"));
}
