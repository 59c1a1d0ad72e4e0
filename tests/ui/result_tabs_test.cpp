// The six result tabs of the main window over a small project made by the record writer: the
// tables and their texts, units, notes, the context menu's copies and deletion, keys, the series
// grid and signal chart, the signal graph window, and a project named on the command line.

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/Clipboard.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTabWidget.h"
#include "ui/SignalChart.h"
#include "ui/SignalGraphWindow.h"
#include "ui/ThemeCatalog.h"

#include "QtPrinters.h"
#include "StoreFixture.h"
#include "UiTestSupport.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/SettingsFile.h"

#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <map>
#include <vector>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using namespace Qt::StringLiterals;
using test::CellFields;
using test::child;
using test::waitUntil;
using test::whenModalOpens;

// Short name for the crack-depth work mode, used by the two crack-depth cells of smallProject.
constexpr std::uint8_t kCrack = kWorkModeCrackDepth;

// A signal whose start marker is 20 and first arrival 600, measured time 123.456 us.
void withSignal(RecordWriter& w)
{
    // Built once, on the first call, and shared by every later call. The result tables, graph
    // window and signal copy all read this one waveform.
    static const std::vector<std::uint16_t> samples = [] {
        // The graph window test expects 21070 points: this length less the start marker of 20. Its
        // read-out of 580 is likewise the arrival 600 less 20.
        std::vector<std::uint16_t> s(21090);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = std::uint16_t(2048 + int(1500 * std::sin(double(i) / 40.0)));
        return s;
    }();
    // The setters return the writer, so they chain. Later setters on the same writer replace these
    // values: the first-arrival test calls this first, then sets its own markers.
    w.setStartMarker(20).setFirstArrivalMarker(600).setSignal(samples);
    w.setGainCode(5);
}

// Strength: series 1 of size 3 (position 2 missing, values 30 and 35, with signals), series 2 of
// one measurement below every class, series 3 of two; density: one series; elastic modulus one,
// crack depth one (through sensor, Russian method); nothing on sound index and speed.
std::vector<CellFields> smallProject()
{
    // Cells sharing a key form one series; size is the count the records state, and position is
    // the place within it. Series 1 lists positions 1 and 3 of 3, so it is the incomplete one. Its
    // mean is (30 + 35) / 2 = 32.5. The strength tab gets five cells (keys 1 to 3) of the nine in
    // all, which is why four remain after deleting that tab.
    return {
        {.key = 1, .position = 1, .size = 3, .value = 30, .timeUs = 123.456f, .speed = 4000, .more = withSignal},
        {.key = 1, .position = 3, .size = 3, .value = 35, .timeUs = 41, .speed = 3900, .more = withSignal},
        {.key = 2, .position = 1, .size = 1, .value = 2, .timeUs = 50, .speed = 3000},
        {.key = 3, .position = 1, .size = 2, .value = 20, .timeUs = 45, .speed = 3500},
        {.key = 3, .position = 2, .size = 2, .value = 22, .timeUs = 46, .speed = 3600},
        {.key = 4, .position = 1, .size = 1, .quantity = kQuantityDensity, .value = 2400, .timeUs = 30, .speed = 4200},
        {.key = 5, .position = 1, .size = 1, .quantity = kQuantityElasticModulus, .value = 31.5f, .timeUs = 30},
        {.key = 6,
         .position = 1,
         .size = 2,
         .workMode = kCrack,
         .value = 0,
         .timeUs = 50,
         .more = [](RecordWriter& w) { w.setSensorType(1).setCrackMethod(0).setBaseMm(100); }},
        {.key = 6,
         .position = 2,
         .size = 2,
         .workMode = kCrack,
         .value = 0,
         .timeUs = 40,
         .more = [](RecordWriter& w) { w.setSensorType(1).setCrackMethod(0).setBaseMm(100); }},
    };
}

// Each test gets a fresh temporary folder and a started shell. Settings and files it writes stay
// inside that folder and vanish with it.
class ResultTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set to empty before the shell starts, so the shell sees no extra ports from the
        // environment.
        qputenv(kExtraPortsVariable, QByteArray());
        // The folder is passed with a trailing slash. The settings test joins the same path with
        // the settings file name to read back what was saved.
        shell = std::make_unique<AppShell>(dir.path() + u'/');
        shell->start();
        // An assertion in SetUp stops the test before any of its body runs if the window never
        // shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
    }
    MainWindow& main() { return shell->mainWindow(); }
    ProjectStore& store() { return main().projectStore(); }
    ProjectView& view() { return main().projectView(); }
    // Dereferences the tab pointer without a check, so it expects every ResultTab value to have a
    // widget.
    ResultTabWidget& tab(ResultTab t) { return *main().resultTab(t); }
    QTabWidget* pages() { return child<QTabWidget>(&main(), names::pages); }
    void showPage(ResultTab t)
    {
        // Page 0 of the pages widget is not a result tab, so result tabs start one page on. The
        // command-line test shows Ctrl+PageDown going from page 0 to page 1 to reach the strength
        // rows.
        pages()->setCurrentIndex(int(tabIndex(t)) + 1);
        // Lets the page switch and any refill it causes happen before the caller looks at the
        // widgets.
        QCoreApplication::processEvents();
    }
    // Model 1 by default. Model 0 hides the chart and signal controls, as the first-model test
    // checks.
    void load(std::uint8_t model = 1) { test::importCellFields(store(), smallProject(), model); }
    // Row and column are model indexes from 0 with no header row. The store texts compared against
    // them keep their header in row 0, hence the r - 1 below.
    QString cell(const char* table, int row, int column)
    {
        auto* view = child<QTableView>(&main(), table);
        return view->model()->index(row, column).data().toString();
    }
    QString header(const char* table, int column)
    {
        auto* view = child<QTableView>(&main(), table);
        return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Matches by suffix, so a prefix on each log line does not matter. Every matching line counts,
    // so a message logged twice gives 2.
    int logged(const QString& text) const
    {
        return int(std::count_if(shell->log().history().begin(), shell->log().history().end(),
                                 [&](const QString& line) { return line.endsWith(text); }));
    }
    static QString clipboardText() { return QApplication::clipboard()->text(); }
    // The window must be active before a widget in it can take focus. Focus then arrives through
    // events, so it is awaited rather than assumed.
    void focusTable(ResultTab t)
    {
        main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
        tab(t).table()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return tab(t).table()->hasFocus(); }));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
    // Expected numbers are built with the system separator, so the checks hold under any locale.
    const QChar sep = systemDecimalSeparator();
};

// A series that holds fewer measurements than its records state is marked at its number, with a
// tip that says what it lacks; a whole one is not, and the copy keeps the plain number.
TEST_F(ResultTabsTest, AnIncompleteSeriesIsMarkedWithWhatItLacks)
{
    using test::CellFields;
    // Series 7 states 3 measurements but has 2, at positions 1 and 3; series 8 is complete. The
    // table numbers its rows 1 and 2, not by key.
    test::importCellFields(store(), {CellFields{.key = 7, .position = 1, .size = 3, .value = 20, .speed = 4000},
                                     CellFields{.key = 7, .position = 3, .size = 3, .value = 22, .speed = 4100},
                                     CellFields{.key = 8, .position = 1, .size = 1, .value = 30, .speed = 4200}});
    showPage(ResultTab::Strength);
    auto* view = child<QTableView>(&main(), names::strengthTable);
    ASSERT_EQ(view->model()->rowCount(), 2);
    const QModelIndex first = view->model()->index(0, 0);
    const QModelIndex second = view->model()->index(1, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("1 *"));
    EXPECT_TRUE(first.data(Qt::ToolTipRole).toString().contains(QStringLiteral("2 из 3")))
        << first.data(Qt::ToolTipRole).toString().toStdString();
    // The tip is on the series' value cell as well as on its number.
    EXPECT_TRUE(view->model()->index(0, 2).data(Qt::ToolTipRole).toString().contains(QStringLiteral("2 из 3")));
    EXPECT_EQ(second.data().toString(), QStringLiteral("2"));
    EXPECT_FALSE(second.data(Qt::ToolTipRole).toString().contains(QStringLiteral(" из ")));
    // The same index gives the English tip after the switch: the model text is rebuilt, not
    // cached.
    child<QAction>(&main(), names::languageEnglish)->trigger();
    EXPECT_TRUE(first.data(Qt::ToolTipRole).toString().contains(QStringLiteral("2 of 3")));
    child<QAction>(&main(), names::languageRussian)->trigger();
}

TEST_F(ResultTabsTest, TablesShowTheStoreTextsOfEveryTab)
{
    load();
    // Every cell and header text is the store's table text (the density header drawn as ρ).
    for (const auto& [t, name] : {std::pair{ResultTab::Strength, names::strengthTable},
                                  {ResultTab::Density, names::densityTable},
                                  {ResultTab::ElasticModulus, names::elasticModulusTable},
                                  {ResultTab::CrackDepth, names::crackDepthTable}}) {
        SCOPED_TRACE(name);
        // The first entry of the list is the header row, so the view has one row fewer than the
        // list.
        const QList<QStringList> texts = resultTableTexts(store(), t, Language::Russian, sep);
        auto* view = child<QTableView>(&main(), name);
        ASSERT_EQ(view->model()->rowCount(), texts.size() - 1);
        // The first strength series lacks its second measurement: its number carries the mark.
        for (int r = 1; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                EXPECT_EQ(cell(name, r - 1, c),
                          texts[r][c] + (t == ResultTab::Strength && r == 1 && c == 0 ? u" *"_s : QString()))
                    << r << "," << c;
        // Column 7 of the density table is drawn as ρ. The copy test shows the same header copied
        // as "Ro".
        for (int c = 0; c < texts[0].size(); ++c)
            EXPECT_EQ(header(name, c), t == ResultTab::Density && c == 7 ? u"ρ"_s : texts[0][c]);
    }
    EXPECT_EQ(cell(names::strengthTable, 0, 8), u"B25"_s); // mean 32.5 MPa
    EXPECT_EQ(cell(names::strengthTable, 1, 8), u"???"_s);
    EXPECT_EQ(cell(names::strengthTable, 1, 9), QString()); // one measurement: no W, H
    EXPECT_EQ(cell(names::strengthTable, 1, 10), QString());
    EXPECT_EQ(cell(names::strengthTable, 0, 1), u"05.03.23"_s);
    // 32.5 is the mean of 30 and 35, with one decimal in the default unit.
    EXPECT_EQ(cell(names::strengthTable, 0, 7), formatFixed(32.5, 1, sep));
    EXPECT_EQ(cell(names::densityTable, 0, 7), u"2400"_s);
    EXPECT_EQ(cell(names::crackDepthTable, 0, 5), formatFixed(37.5, 1, sep));
    EXPECT_EQ(cell(names::crackDepthTable, 0, 7), u"Русский"_s);
    EXPECT_EQ(cell(names::crackDepthTable, 0, 8), u"Сквозной"_s);
    // Tabs without series: one blank row, the placeholder in a disabled note box.
    EXPECT_EQ(child<QTableView>(&main(), names::speedTable)->model()->rowCount(), 1);
    // An empty tab shows one blank row rather than none.
    EXPECT_EQ(cell(names::speedTable, 0, 0), QString());
    auto* speedNote = child<QPlainTextEdit>(&main(), names::speedNote);
    EXPECT_FALSE(speedNote->isEnabled());
    EXPECT_EQ(speedNote->toPlainText(), u"Коментарий"_s);
    EXPECT_TRUE(child<QPlainTextEdit>(&main(), names::strengthNote)->isEnabled());
}

TEST_F(ResultTabsTest, UnitChoiceChangesDecimalsAndKeepsTheCurrentRow)
{
    load();
    showPage(ResultTab::Strength);
    // Model row 2 is series 3. currentRow reports it as 3, so it counts from 1.
    tab(ResultTab::Strength).table()->selectRow(2);
    auto* units = child<QComboBox>(&main(), names::strengthUnitList);
    // setCurrentIndex does not emit activated in Qt, so the test emits it itself, as a user choice
    // would.
    units->setCurrentIndex(2);
    emit units->activated(2); // kg/cm2: whole numbers
    // 32.5 MPa × 10.197162 ≈ 331.4, shown as 331. The class B25 is the same in either unit.
    EXPECT_EQ(cell(names::strengthTable, 0, 7), formatFixed(32.5 * 10.197162, 0, sep));
    EXPECT_EQ(cell(names::strengthTable, 0, 8), u"B25"_s);
    EXPECT_EQ(tab(ResultTab::Strength).currentRow(), 3);

    auto* density = child<QComboBox>(&main(), names::densityUnitList);
    density->setCurrentIndex(1);
    emit density->activated(1); // t/m3: two decimals
    // 2400 kg/m3 is 2.4 t/m3, shown with two decimals.
    EXPECT_EQ(cell(names::densityTable, 0, 7), formatFixed(2.4, 2, sep));
    // Entry 0 of the tab settings belongs to strength and entry 1 to density; each keeps the index
    // of the chosen unit.
    EXPECT_EQ(main().liveSettings().tabs[0].unitIndex, 2);
    EXPECT_EQ(main().liveSettings().tabs[1].unitIndex, 1);

    // The language switch relabels and refills, keeping the row too.
    child<QAction>(&main(), names::languageEnglish)->trigger();
    EXPECT_EQ(header(names::strengthTable, 1), u"Date"_s);
    EXPECT_EQ(units->itemText(2), u"kg/cm2"_s);
    EXPECT_EQ(child<QPlainTextEdit>(&main(), names::speedNote)->toPlainText(), u"Comment"_s);
    EXPECT_EQ(tab(ResultTab::Strength).currentRow(), 3);
    EXPECT_EQ(tab(ResultTab::Strength).contextMenu()->actions().front()->text(), u"Show entire table by width"_s);
}

TEST_F(ResultTabsTest, SelectingARowShowsItsSeriesSignalLabelsAndNote)
{
    load();
    showPage(ResultTab::Strength);
    // Key 3 is the series shown in model row 2, selected further down.
    ASSERT_TRUE(store().storeNote(ResultTab::Strength, 3, u"опора 3"));
    auto* grid = child<QTableView>(&main(), names::strengthSeriesGrid);
    auto* chart = child<SignalChart>(&main(), names::strengthChart);
    // Row 1 after the rebuild: three positions, the second one empty and not selectable.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), u"2"_s);
    EXPECT_EQ(grid->model()->index(1, 3).data().toString(), u"---"_s);
    // The missing position has a row of its own but cannot be picked.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(chart->wave()->count(), 2000);
    ASSERT_EQ(chart->marker()->count(), 2);
    EXPECT_DOUBLE_EQ(chart->marker()->at(0).x(), 29.0);
    EXPECT_EQ(child<QLabel>(&main(), names::strengthGainLabel)->text(), u"Усиление: 30 дБ"_s);
    EXPECT_TRUE(child<QLabel>(&main(), names::strengthA0Label)->text().startsWith(u"A0 = "_s));

    // Clicking the empty position keeps the selection and the chart.
    const std::uint16_t shown = view().signalCell();
    // Clicking the unselectable row leaves the current row at 0 and the chart on its signal.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 1)).center());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(view().signalCell(), shown);
    // The third position shows its own signal; choosing it again does not plot it again.
    QSignalSpy replaced(chart->wave(), &QXYSeries::pointsReplaced);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    EXPECT_NE(view().signalCell(), shown);
    EXPECT_EQ(replaced.count(), 1);
    // Asking again for the series already shown draws nothing new, so the count stays at 1.
    tab(ResultTab::Strength).showCurrentSeries();
    EXPECT_EQ(replaced.count(), 1);

    // Another row: its series, note and "---" coefficient-free gain for a cell without a signal.
    tab(ResultTab::Strength).table()->selectRow(2);
    // Series 3 has two measurements, so two grid rows.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(child<QPlainTextEdit>(&main(), names::strengthNote)->toPlainText(), u"опора 3"_s);

    // Leaving the note box stores its text, at most 1000 characters, and marks the project
    // modified; leaving it unchanged does not.
    auto* note = child<QPlainTextEdit>(&main(), names::strengthNote);
    // Focus goes to the table, then the note, then back to the table. That gives the note a real
    // focus-out, which is when its text is stored. Each step is awaited because focus changes
    // arrive through events.
    const auto editNote = [&](const QString& text) {
        focusTable(ResultTab::Strength);
        note->setFocus();
        ASSERT_TRUE(waitUntil([&] { return note->hasFocus(); }));
        note->setPlainText(text);
        tab(ResultTab::Strength).table()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return !note->hasFocus(); }));
    };
    // Cleared first, so the next check shows that an unchanged text does not set the flag.
    store().projectState().modified = false;
    editNote(u"опора 3"_s);
    EXPECT_FALSE(store().projectState().modified);
    editNote(u"новая"_s);
    EXPECT_EQ(store().noteText(ResultTab::Strength, 3), u"новая"_s);
    EXPECT_TRUE(store().projectState().modified);
    // 1005 characters go in; the box and the store both end with the first 1000.
    editNote(QString(1005, u'ж'));
    EXPECT_EQ(note->toPlainText().size(), 1000);
    EXPECT_EQ(store().noteText(ResultTab::Strength, 3), QString(1000, u'ж'));
}

TEST_F(ResultTabsTest, ANoteTypedInTheBoxIsStoredByTheStoreWhichMarksTheProjectModified)
{
    load();
    // Gives the project a file name, which the window title then shows.
    store().markSaved(dir.filePath(u"bridge.ultrik2"_s));
    showPage(ResultTab::Strength);
    QSignalSpy notes(&store(), &ProjectStore::noteChanged);
    QSignalSpy modified(&store(), &ProjectStore::modifiedChanged);
    auto* note = child<QPlainTextEdit>(&main(), names::strengthNote);
    QTableView* table = tab(ResultTab::Strength).table();
    // A click on a table cell takes the focus off the note box, which triggers the store.
    const auto leaveNote = [&] {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        ASSERT_TRUE(waitUntil([&] { return !note->hasFocus(); }));
    };
    focusTable(ResultTab::Strength);
    QTest::mouseClick(note->viewport(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return note->hasFocus(); }));
    QTest::keyClicks(note, u"pier 1"_s);
    EXPECT_TRUE(notes.isEmpty()); // nothing is stored while the user types

    leaveNote();
    EXPECT_EQ(store().noteText(ResultTab::Strength, 1), u"pier 1"_s);
    ASSERT_EQ(notes.count(), 1);
    // The signal's first argument is the key of the series whose note changed, here 1.
    EXPECT_EQ(notes.front().front().value<std::uint32_t>(), 1u);
    ASSERT_EQ(modified.count(), 1);
    // Emitted once with true: the project went from saved to modified.
    EXPECT_TRUE(modified.front().front().toBool());
    EXPECT_TRUE(store().projectState().modified);
    // The title ends with the file name without its extension.
    EXPECT_EQ(main().windowTitle(), u"Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123, файл bridge"_s);

    // Entering and leaving the box without typing changes nothing.
    QTest::mouseClick(note->viewport(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return note->hasFocus(); }));
    leaveNote();
    EXPECT_EQ(notes.count(), 1);
    EXPECT_EQ(modified.count(), 1);
}

TEST_F(ResultTabsTest, CopiesMatchTheClipboardTextsOfTheStore)
{
    load();
    showPage(ResultTab::Strength);
    ResultTabWidget& strength = tab(ResultTab::Strength);
    QMenu* menu = strength.contextMenu();
    const auto item = [&](const char* name) { return child<QAction>(menu, name); };
    // The enabled state of each action is set here, so it is called before the states are read.
    strength.prepareContextMenu();
    // Everything but the undo, as nothing was deleted yet.
    for (QAction* a : menu->actions())
        EXPECT_EQ(a->isSeparator() || a->isEnabled(), a != item(names::undoDeletion)) << a->objectName().toStdString();
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    EXPECT_TRUE(menu->actions().at(6)->isSeparator());

    // Row ranges count from 1 and include both ends. {1, 3} is all three strength rows; model rows
    // 1 and 2 selected below become {2, 3}.
    const auto expected = [&](RowRange rows, SeriesData data) {
        return tableCopyText(store(), ResultTab::Strength, rows, data, Language::Russian, sep);
    };
    item(names::copyTable)->trigger();
    EXPECT_EQ(clipboardText(), expected({1, 3}, SeriesData::Without));
    item(names::copyTableWithSeries)->trigger();
    EXPECT_EQ(clipboardText(), expected({1, 3}, SeriesData::With));
    strength.table()->selectionModel()->select(QItemSelection(strength.table()->model()->index(1, 0),
                                                              strength.table()->model()->index(2, 0)),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    item(names::copySelection)->trigger();
    EXPECT_EQ(clipboardText(), expected({2, 3}, SeriesData::Without));
    item(names::copySelectionWithSeries)->trigger();
    EXPECT_EQ(clipboardText(), expected({2, 3}, SeriesData::With));
    // Each of the four copies logs the message once.
    EXPECT_EQ(logged(u"Данные таблицы скопированы в буфер"_s), 4);

    // The same text in Windows-1251 and as an HTML table.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Besides plain text, the clipboard holds the last copy as Windows-1251 bytes under its own
    // format.
    EXPECT_EQ(data->data(QString::fromLatin1(kWindows1251Format)),
              toWindows1251(expected({2, 3}, SeriesData::With)).bytes);
    // The HTML form has the note placeholder of a series without a note as a table cell.
    EXPECT_TRUE(data->html().contains(u"<td>Коментарий</td>"_s));

    // Ctrl+A then Ctrl+C copies what "Copy selection" copies of every row.
    focusTable(ResultTab::Strength);
    QTest::keyClick(strength.table(), Qt::Key_A, Qt::ControlModifier);
    // Cleared first, so the next check proves that Ctrl+C itself wrote the clipboard.
    QApplication::clipboard()->clear();
    QTest::keyClick(strength.table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), expected({1, 3}, SeriesData::Without));
    // The density header is copied as "Ro".
    showPage(ResultTab::Density);
    tab(ResultTab::Density).copyTable(false, SeriesData::Without);
    // The copy is tab-separated, so "Ro" must be one whole field.
    EXPECT_TRUE(clipboardText().split(u'\t').contains(u"Ro"_s));
}

TEST_F(ResultTabsTest, DeletionEmptiesATabAndMarksTheProjectModified)
{
    load();
    store().projectState().modified = false;
    showPage(ResultTab::Strength);
    ResultTabWidget& strength = tab(ResultTab::Strength);
    focusTable(ResultTab::Strength);
    // Ctrl+A selects all three strength rows, and Delete removes their series.
    QTest::keyClick(strength.table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(strength.table(), Qt::Key_Delete);
    EXPECT_EQ(logged(u"Результат(ы) удалены из проекта (вкладка ''Прочность''): 3"_s), 1);
    EXPECT_TRUE(store().projectState().modified);
    EXPECT_FALSE(store().tabHasSeries(ResultTab::Strength));
    // Nine cells less the five of strength series 1 to 3 leave four.
    EXPECT_EQ(store().cellCount(), 4);
    EXPECT_EQ(strength.table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(names::strengthTable, 0, 0), QString());
    auto* note = child<QPlainTextEdit>(&main(), names::strengthNote);
    EXPECT_FALSE(note->isEnabled());
    EXPECT_EQ(note->toPlainText(), u"Коментарий"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(note->height(), 87);
    EXPECT_EQ(child<QLabel>(&main(), names::strengthGainLabel)->text(), u"Усиление: --- дБ"_s);
    // The coefficients of the deleted series go with it, as after New.
    for (const char* label :
         {names::strengthA0Label, names::strengthA1Label, names::strengthA2Label, names::strengthA3Label})
        EXPECT_TRUE(child<QLabel>(&main(), label)->text().endsWith(u" = ---"_s)) << label;
    EXPECT_FALSE(child<QToolButton>(&main(), names::strengthGraphButton)->isEnabled());
    EXPECT_EQ(child<SignalChart>(&main(), names::strengthChart)->wave()->count(), 0);
    // Rebuilds the enabled states after the deletion, before they are read.
    strength.prepareContextMenu();
    for (QAction* a : strength.contextMenu()->actions()) {
        if (!a->isSeparator()) {
            // The deletion just made can be undone.
            EXPECT_EQ(a->isEnabled(), a->objectName() == QLatin1String(names::showWholeTable)
                                          || a->objectName() == QLatin1String(names::undoDeletion))
                << a->objectName().toStdString();
        }
    }
    // The other tabs keep their series.
    EXPECT_EQ(cell(names::densityTable, 0, 7), u"2400"_s);
}

TEST_F(ResultTabsTest, TheDefaultLayoutShowsEveryColumnOfBothTablesOnEveryTab)
{
    load();
    // Gives the summed widths of all columns next to the viewport width; they fit when the first
    // is not larger.
    const auto columnsFit = [](QTableView* view) {
        int sum = 0;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            sum += view->columnWidth(c);
        return std::pair(sum, view->viewport()->width());
    };
    // Includes the tabs without series, whose tables hold only the blank row.
    for (ResultTab t : {ResultTab::Strength, ResultTab::Density, ResultTab::ElasticModulus, ResultTab::SoundIndex,
                        ResultTab::Speed, ResultTab::CrackDepth}) {
        SCOPED_TRACE(int(t));
        showPage(t);
        QCoreApplication::processEvents();
        const auto [gridColumns, gridWidth] = columnsFit(tab(t).seriesGrid());
        EXPECT_LE(gridColumns, gridWidth) << "series grid";
        const auto [tableColumns, tableWidth] = columnsFit(tab(t).table());
        EXPECT_LE(tableColumns, tableWidth) << "result table";
    }
}

TEST_F(ResultTabsTest, ColumnWidthsSnapBackAndTheWidthCommandFitsThePanel)
{
    load();
    showPage(ResultTab::Strength);
    QTableView* table = tab(ResultTab::Strength).table();
    // Widths under the minimum of 10, one zero and one 7, as a drag could leave them.
    table->setColumnWidth(4, 0);
    table->setColumnWidth(5, 7);
    // A button release on the header is what makes the table check its widths. Both columns come
    // back at 10.
    QTest::mouseRelease(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(table->columnWidth(4), 10);
    EXPECT_EQ(table->columnWidth(5), 10);
    EXPECT_EQ(main().liveSettings().tabs[0].columnWidths[4], 10);

    // A dragged series-grid column goes back to its fixed width; the last one only widens (in a
    // window wide enough to show it whole).
    main().resize(1600, main().height());
    QTableView* grid = tab(ResultTab::Strength).seriesGrid();
    ASSERT_TRUE(waitUntil([&] { return grid->viewport()->width() > 400; }));
    // Column 1 set to 80 returns to its fixed 50. The last column set to 60 is raised to 100, as
    // it may only widen.
    grid->setColumnWidth(1, 80);
    grid->setColumnWidth(5, 60);
    QTest::mouseRelease(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(grid->columnWidth(1), 50);
    EXPECT_EQ(grid->columnWidth(5), 100);

    // Saved settings carry the widths and units of the live controls.
    whenModalOpens(names::questionWindow, [](QWidget* modal) { test::clickChild(modal, names::questionYes); });
    child<QAction>(&main(), names::saveSettings)->trigger();
    // Reads back the file the shell wrote in its own folder.
    const AppSettings saved = loadSettingsFile(dir.path() + u'/' + kSettingsFileName);
    EXPECT_EQ(saved.tabs[0].columnWidths[4], 10);
    EXPECT_EQ(saved.tabs[0].seriesLastColumnWidth, 100);
    EXPECT_EQ(saved.tabs[0].leftPanelWidth, child<QWidget>(&main(), names::strengthLeftPanel)->width());

    // Sets every column to its full width and sizes the panel to match.
    tab(ResultTab::Strength).showWholeTable();
    EXPECT_EQ(table->columnWidth(4), 190);
    // The thirteen full widths add to 875, so the panel comes to 875 + 11 + 5 = 891.
    const int sum = 35 + 55 + 55 + 45 + 190 + 50 + 50 + 50 + 55 + 35 + 35 + 125 + 95;
    EXPECT_EQ(child<QWidget>(&main(), names::strengthLeftPanel)->width(), sum + 11 + 5);
}

// The graph window counts the first arrival from the start marker; the signal copy gives both
// markers as sample numbers from 1. For the same measurement the window's 671 is the copy's
// 835 - 164, whichever is opened first.
TEST_F(ResultTabsTest, TheGraphWindowAndTheSignalCopyAgreeOnTheFirstArrival)
{
    // withSignal runs first, so the 163 and 834 set after it replace its markers of 20 and 600.
    const auto markers = [](RecordWriter& w) {
        withSignal(w);
        w.setStartMarker(163).setFirstArrivalMarker(834);
    };
    test::importCellFields(store(), {{.key = 1, .position = 1, .size = 1, .value = 30, .more = markers}}, 1);
    showPage(ResultTab::Strength);

    test::clickChild(&main(), names::strengthSignalCopyButton);
    const QStringList copy = clipboardText().split(u'\n');
    ASSERT_GT(copy.size(), 11);
    // Takes everything after the second tab of the line, checks it opens with the label and
    // returns the number that follows.
    const auto copied = [&](int line, Text label) {
        const QString text = copy[line].section(u'\t', 2);
        EXPECT_TRUE(text.startsWith(textFor(label, Language::Russian))) << text.toStdString();
        return text.mid(textFor(label, Language::Russian).size()).toInt();
    };
    const int start = copied(9, Text::DetailsStartMarker);
    const int arrival = copied(10, Text::DetailsFirstArrivalMarker);

    auto* graph = &shell->signalGraphWindow();
    test::clickChild(&main(), names::strengthGraphButton);
    ASSERT_TRUE(waitUntil([&] { return graph->isVisible(); }));
    const QString label = child<QLabel>(graph, names::graphReadout)->text();
    // Closes the window once the read-out text is taken.
    QTest::keyClick(graph, Qt::Key_Escape);
    ASSERT_TRUE(label.startsWith(textFor(Text::DetailsFirstArrivalMarker, Language::Russian))) << label.toStdString();
    const int shown = label.mid(textFor(Text::DetailsFirstArrivalMarker, Language::Russian).size()).toInt();

    // The copy counts samples from 1: marker 163 is given as 164 and 834 as 835.
    EXPECT_EQ(start, 164);
    EXPECT_EQ(arrival, 835);
    // 835 - 164 = 671, which is also 834 - 163: the difference does not depend on counting from 0
    // or 1.
    EXPECT_EQ(shown, 671);
    EXPECT_EQ(shown, arrival - start);
}

TEST_F(ResultTabsTest, SignalGraphWindowPlotsTheWholeSignalAndReadsOutThePointUnderTheCursor)
{
    load();
    showPage(ResultTab::Strength);
    auto* graph = &shell->signalGraphWindow();
    test::clickChild(&main(), names::strengthGraphButton);
    ASSERT_TRUE(waitUntil([&] { return graph->isVisible(); }));
    EXPECT_EQ(graph->objectName(), QLatin1String(names::graphWindow));
    // 600 - 20 = 580: the first arrival counted from the start marker.
    EXPECT_EQ(child<QLabel>(graph, names::graphReadout)->text(), u"Маркер начала первого вступления: 580"_s);
    EXPECT_EQ(child<QLabel>(graph, names::graphTime)->text(),
              u"Измеренное время: "_s + formatFixed(123.456, 2, sep) + u" мкс"_s);
    SignalChart* chart = graph->chart();
    // All 21090 samples less the 20 before the start marker. The last point is at 21069 × 0.05 =
    // 1053.45 us.
    EXPECT_EQ(chart->wave()->count(), 21070);
    EXPECT_NEAR(chart->wave()->at(21069).x(), 1053.45, 1e-9);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph));

    // It opens centred over the main window, inside the screen.
    EXPECT_LE((graph->frameGeometry().center() - main().frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(graph->screen()->availableGeometry().contains(graph->frameGeometry()));

    // The pointer on the drawn line marks the sample at the pointer's time; off the line the
    // read-out stays as it was.
    QChart* plot = chart->chart();
    // From a chart value to a pixel of the chart view: series value to chart position, then to
    // scene, then to view.
    const auto viewPosition = [&](QPointF value) {
        return chart->mapFromScene(plot->mapToScene(plot->mapToPosition(value, chart->wave())));
    };
    // The inverse: from a view pixel to a chart time, then rounded to the nearest sample.
    const auto sampleAt = [&](QPoint at) {
        const double time = plot->mapToValue(plot->mapFromScene(chart->mapToScene(at)), chart->wave()).x();
        return qRound(time / kSampleStepUs); // wave point i stands at i x 0.05 us
    };
    // The span of time covered by one pixel of the plot area. A read-out taken from a pixel may
    // miss the target by that much.
    const double pixelTime = (chart->wave()->at(21069).x() - chart->wave()->at(0).x()) / plot->plotArea().width();
    // The pointer moves over the graph window itself (the main window lies beneath it).
    const auto hover = [&](QPoint at) { QTest::mouseMove(graph->windowHandle(), chart->viewport()->mapTo(graph, at)); };
    // The read-out series holds a single point, equal to the wave point of the given sample.
    const auto expectReadOutAt = [&](int sample) {
        ASSERT_EQ(chart->readOut()->count(), 1);
        EXPECT_EQ(chart->readOut()->at(0), chart->wave()->at(sample)) << "sample " << sample;
    };
    const QPointF target = chart->wave()->at(5000);
    hover(viewPosition({target.x(), 95.0})); // above the highest swing
    EXPECT_EQ(chart->readOut()->count(), 0);
    const QPoint onLine = viewPosition(target);
    hover(onLine);
    expectReadOutAt(sampleAt(onLine));
    EXPECT_LE(std::abs(chart->readOut()->at(0).x() - target.x()), pixelTime);
    EXPECT_TRUE(chart->readOut()->pointLabelsVisible());
    const QPointF marked = chart->readOut()->at(0);
    // Moving back off the line leaves the point already marked in place.
    hover(viewPosition({target.x(), 95.0}));
    ASSERT_EQ(chart->readOut()->count(), 1);
    EXPECT_EQ(chart->readOut()->at(0), marked);

    // A crest of the wave: a few pixels above it still reads the crest's time, ten do not.
    int crest = 8000;
    // 260 samples cover more than one period of about 251, so this range holds a crest.
    for (int i = 8000; i < 8260; ++i)
        if (chart->wave()->at(i).y() > chart->wave()->at(crest).y())
            crest = i;
    const QPoint atCrest = viewPosition(chart->wave()->at(crest));
    // Ten pixels above the crest is too far, so the earlier point stays marked.
    hover(atCrest - QPoint(0, 10));
    EXPECT_EQ(chart->readOut()->at(0), marked);
    hover(atCrest - QPoint(0, 3));
    expectReadOutAt(sampleAt(atCrest));

    // Escape closes it, from the chart that has the focus as from the window.
    chart->setFocus();
    // The chart with the focus handles Escape as the window does.
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !graph->isVisible(); }));
    test::clickChild(&main(), names::strengthGraphButton);
    ASSERT_TRUE(waitUntil([&] { return graph->isVisible(); }));
    QTest::keyClick(graph, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !graph->isVisible(); }));

    // The copy button puts the signal text on the clipboard and logs it.
    test::clickChild(&main(), names::strengthSignalCopyButton);
    // Row 1 is the series whose signal is shown.
    EXPECT_EQ(clipboardText(), signalCopyText(view(), ResultTab::Strength, 1, Language::Russian, sep));
    EXPECT_EQ(logged(u"График скопирован в буфер обмена"_s), 1);
}

// The strongest contrast ratio (as for text) between any pixel of the image and the colour most of
// it has: how well what is drawn there stands out.
double pictureContrast(const QImage& image)
{
    // Tallies each distinct colour. The most frequent one is taken as the background; on a tie,
    // max_element keeps the first in the map's order.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // Relative luminance of sRGB: each channel is linearised, then weighted. The added 0.05 is the
    // offset of the contrast-ratio formula, so a ratio is at least 1.
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double f = v / 255.0;
            return f <= 0.03928 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c)) + 0.05;
    };
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    // Starts at 1, the ratio of a colour to itself, so an image of one colour gives 1.
    double best = 1.0;
    for (const auto& entry : counts) {
        const double a = luminance(entry.first);
        const double b = luminance(background);
        // Larger luminance over smaller, so the ratio is the same whichever colour is the
        // brighter.
        best = std::max(best, a > b ? a / b : b / a);
    }
    return best;
}

// Inside the button's bevel: how well the button's picture stands out.
double pictureContrast(QToolButton* button)
{
    // Renders the button and cuts 4 pixels off each side, leaving out its bevel.
    return pictureContrast(button->grab().toImage().copy(button->rect().adjusted(4, 4, -4, -4)));
}

// A header cut short by its column shows its whole text when the pointer rests on it; a header
// that fits shows none.
TEST_F(ResultTabsTest, ACutHeaderShowsItsWholeTextOnHover)
{
    load();
    // English, because the header searched for below is matched by its English text.
    child<QAction>(&main(), names::languageEnglish)->trigger();
    showPage(ResultTab::Strength);
    QHeaderView* header = tab(ResultTab::Strength).table()->horizontalHeader();
    // Sends a tooltip help event to the middle of the column's header section and returns the tip
    // shown, or an empty text when none is visible.
    const auto hover = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QHelpEvent event(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(header->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int cut = -1;
    for (int c = 0; c < header->count() && cut < 0; ++c)
        if (header->model()->headerData(c, Qt::Horizontal).toString() == u"Measurement base, mm"_s)
            cut = c;
    ASSERT_GE(cut, 0);
    EXPECT_EQ(hover(0), QString());
    // Narrowed to 60 pixels, so the header text no longer fits.
    header->resizeSection(cut, 60);
    EXPECT_EQ(hover(cut), u"Measurement base, mm"_s);
}

// The row picked in a result table stays marked when the focus moves on (to the note box here),
// in every theme.
TEST_F(ResultTabsTest, TheCurrentRowStaysMarkedWithoutFocus)
{
    load();
    showPage(ResultTab::Strength);
    QTableView* table = tab(ResultTab::Strength).table();
    // Picks model row 1 by a click, as a user would.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    ASSERT_EQ(table->currentIndex().row(), 1);
    for (int theme = 0; theme < kThemeCount; ++theme) {
        SCOPED_TRACE(theme + 1);
        // Each theme is chosen through its menu action, found by its object name.
        child<QAction>(&main(), kThemes[std::size_t(theme)].menuItemName.data())->trigger();
        main().activateWindow();
        table->setFocus();
        // Tab moves the focus out of the table, so the row is drawn as it is without focus.
        QTest::keyClick(table, Qt::Key_Tab);
        ASSERT_FALSE(table->hasFocus());
        const QImage image = table->viewport()->grab().toImage();
        // Beside the text of the first column: the row's own colour against an unpicked row's.
        const auto colourOf = [&](int row) {
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            return image.pixel(cell.left() + 3, cell.center().y());
        };
        const QRgb picked = colourOf(1);
        const QRgb other = colourOf(0);
        // A weighted brightness on the 0 to 255 scale, not linearised; the picked row must differ
        // from the other by at least 12.
        const auto lum = [](QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); };
        EXPECT_GE(std::abs(lum(picked) - lum(other)), 12.0) << std::hex << picked << " " << other;
    }
}

// The graph window's read-out: the pointer on the waveform shows the time there above a marker,
// and that number stands out from the chart in every theme.
TEST_F(ResultTabsTest, TheGraphReadOutStandsOutInEveryTheme)
{
    load();
    showPage(ResultTab::Strength);
    test::clickChild(&main(), names::strengthGraphButton);
    SignalGraphWindow& graph = shell->signalGraphWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    SignalChart* chart = graph.chart();
    // A crest in the middle of the chart, clear of the axes' numbers.
    const int count = chart->wave()->count();
    // Searches only the middle half of the samples, so the number drawn above the crest stays away
    // from the axis labels.
    int crest = count / 4;
    for (int i = count / 4; i < 3 * count / 4; ++i)
        if (chart->wave()->at(i).y() > chart->wave()->at(crest).y())
            crest = i;
    const QPointF target = chart->wave()->at(crest);
    const QPoint at =
        chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->mapToPosition(target, chart->wave())));
    for (int theme = 0; theme < kThemeCount; ++theme) {
        SCOPED_TRACE(theme + 1);
        child<QAction>(&main(), kThemes[std::size_t(theme)].menuItemName.data())->trigger();
        QCoreApplication::processEvents();
        // Moves one pixel below first, so each theme gets a real pointer move onto the point, even
        // where the pointer was already there.
        QTest::mouseMove(graph.windowHandle(), chart->viewport()->mapTo(&graph, at + QPoint(0, 1)));
        QTest::mouseMove(graph.windowHandle(), chart->viewport()->mapTo(&graph, at));
        ASSERT_EQ(chart->readOut()->count(), 1);
        // The number stands just above the marker.
        const QImage image = chart->viewport()->grab().toImage();
        // A band 24 pixels wide and 8 high, centred on the point and starting 17 pixels above it:
        // where the number is drawn.
        EXPECT_GE(pictureContrast(image.copy(QRect(at.x() - 12, at.y() - 17, 24, 8))), 4.5);
    }
    graph.close();
    // Opened again, the window shows no read-out left over from the last time.
    test::clickChild(&main(), names::strengthGraphButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_EQ(chart->readOut()->count(), 0);
    graph.close();
}

TEST_F(ResultTabsTest, ChartButtonsLookEnabledInEveryTheme)
{
    load();
    showPage(ResultTab::Strength);
    for (int theme = 0; theme < kThemeCount; ++theme) {
        child<QAction>(&main(), kThemes[std::size_t(theme)].menuItemName.data())->trigger();
        QCoreApplication::processEvents();
        for (const char* name : {names::strengthGraphButton, names::strengthSignalCopyButton}) {
            SCOPED_TRACE(QStringLiteral("theme %1, %2").arg(theme + 1).arg(QLatin1String(name)).toStdString());
            auto* button = child<QToolButton>(&main(), name);
            ASSERT_TRUE(button->isEnabled());
            const double enabled = pictureContrast(button);
            // The same picture with the button disabled, as a reference. The button is enabled
            // again before the next one is checked.
            button->setEnabled(false);
            const double disabled = pictureContrast(button);
            button->setEnabled(true);
            EXPECT_GE(enabled, 4.5);
            // Enabled, the picture must reach a ratio of 4.5 and at least one and a half times
            // that of the disabled one.
            EXPECT_GE(enabled, 1.5 * disabled) << "disabled " << disabled;
        }
    }
}

TEST_F(ResultTabsTest, FirstModelHidesChartGainLabelAndSignalButtons)
{
    // Model 0: the same cells, written for the first model.
    load(0);
    showPage(ResultTab::Strength);
    // The crack-depth chart and signal controls are checked too, though the strength page is the
    // one shown.
    for (const char* name : {names::strengthChart, names::crackDepthChart, names::strengthGraphButton,
                             names::crackDepthSignalCopyButton, names::strengthGainLabel, names::crackDepthGainLabel})
        EXPECT_FALSE(child<QWidget>(&main(), name)->isVisible()) << name;
    EXPECT_EQ(view().signalCell(), kNoSignalCell);
}

// No shell in SetUp: each test starts its own, after preparing the file to be named.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv(kExtraPortsVariable, QByteArray()); }
    QTemporaryDir dir;
};

TEST_F(CommandLineTest, ProjectNamedOnTheCommandLineOpensAndCtrlPageDownShowsTheStrengthRows)
{
    const QString path = dir.filePath(u"bridge.ultrik2"_s);
    {
        ProjectStore store;
        std::vector<CellFields> cells;
        for (std::uint32_t k = 1; k <= 10; ++k)
            cells.push_back({.key = k, .value = float(20 + k)});
        test::importCellFields(store, cells);
        ProjectFolders folders;
        ASSERT_EQ(saveProjectFile(store, folders, path), SaveOutcome::done());
    }
    AppShell shell(dir.path() + u'/');
    shell.start();
    MainWindow& main = shell.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Arguments as in argv, the program name first and the project path second.
    shell.openFromCommandLine({u"ultrik2"_s, path});
    EXPECT_EQ(main.projectStore().cellCount(), 10);
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Ctrl+PageDown goes from page 0 to page 1, the strength tab, and puts the focus on its table.
    QTest::keyClick(&main, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(child<QTabWidget>(&main, names::pages)->currentIndex(), 1);
    QTableView* table = child<QTableView>(&main, names::strengthTable);
    EXPECT_EQ(table->model()->rowCount(), 10);
    EXPECT_EQ(table->model()->index(9, 7).data().toString(), formatFixed(30, 1, systemDecimalSeparator()));
    EXPECT_TRUE(waitUntil([&] { return table->hasFocus(); }));
    QTest::keyClick(&main, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(child<QTabWidget>(&main, names::pages)->currentIndex(), 0);
}

TEST_F(CommandLineTest, AFileThatDoesNotLoadGivesTheMessageAndAnEmptyProject)
{
    const QString path = dir.filePath(u"broken.ultrik2"_s);
    // Writes bytes that are too short for a project file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project");
    file.close();
    AppShell shell(dir.path() + u'/');
    shell.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell.mainWindow()));
    QString message;
    // Registered before the open: it reads the message and presses OK once the message window
    // appears.
    whenModalOpens(names::messageWindow, [&](QWidget* modal) {
        message = child<QLabel>(modal, names::messageText)->text();
        test::clickChild(modal, names::messageOkButton);
    });
    shell.openFromCommandLine({u"ultrik2"_s, path});
    EXPECT_EQ(message, u"Ошибка чтения файла проекта ''broken.ultrik2'': файл слишком короткий"_s);
    EXPECT_EQ(shell.mainWindow().projectStore().cellCount(), 0);
    // The failed open leaves an empty project, whose strength table shows only the blank row.
    EXPECT_EQ(child<QTableView>(&shell.mainWindow(), names::strengthTable)->model()->rowCount(), 1);
}

} // namespace
} // namespace ultrik2
