// Journeys through the running program with emulated instruments, made only through input a
// user can give: the device list's popup, menus, keys, buttons and the buttons of modal windows.
// What each instrument was asked comes from its own log.

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "ui/MaterialsEditor.h"
#include "ui/ObjectNames.h"
#include "ui/ReadWindow.h"
#include "ui/ResultTabWidget.h"
#include "ui/ScreenWindow.h"

#include "Journey.h"
#include "QtPrinters.h"
#include "core/instrument/ArchiveImport.h"
#include "core/instrument/LiveScreen.h"
#include "core/instrument/MaterialsEditing.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::answerMessage;
using test::child;
using test::Journey;
using test::JourneyInstrument;
using test::kJourneyWait;
using test::modalInFront;
using test::waitUntil;
using test::whenFound;
using test::whenInFront;

QString selectedText(std::uint16_t serial)
{
    return QStringLiteral("Выбран прибор ''УЛЬТРИК-2.2 №%1''").arg(formatDeviceNumber(serial));
}

// Reads the archive through the Device menu and closes the read window with its button.
void readThroughTheMenu(Journey& j)
{
    // Taken before the menu choice so that the first wait can watch this window become visible.
    ReadWindow& read = j.shell().readWindow();
    j.chooseMenu({names::deviceMenu, names::readArchive});
    ASSERT_TRUE(waitUntil([&] { return read.isVisible(); }, kJourneyWait));
    ArchiveImport& session = j.shell().archiveImport();
    // Polls until the import leaves Running. The next assertion then demands Done, so a failed
    // read stops the test here instead of surfacing later as a missing table.
    ASSERT_TRUE(waitUntil([&] { return session.outcome() != ArchiveOutcome::Running; }, kJourneyWait));
    ASSERT_EQ(session.outcome(), ArchiveOutcome::Done);
    // The window is closed with its own button, as a user would. The wait then requires both a
    // hidden window and a session that no longer runs, so the next step never overlaps an import
    // that is still finishing.
    QTest::mouseClick(child<QPushButton>(&read, names::readCloseButton), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !read.isVisible() && !session.running(); }, kJourneyWait));
}

// Two emulated instruments, serials 5 and 7, each started with three cells. The test checks that
// once the second is picked, each device command reaches it and never the first, judged by each
// instrument's own log of what it answered.
TEST(Journeys, ThePickedInstrumentIsTheOneEveryDeviceCommandReaches)
{
    QTemporaryDir logs;
    JourneyInstrument first(logs.path(), 5, {QStringLiteral("--cells"), QStringLiteral("3")});
    JourneyInstrument second(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("3")});
    Journey j;
    j.start({&first, &second});
    // At start the first instrument in the list is the selected one.
    ASSERT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №005"));
    // Reads the serial from the shell's selection rather than from the list's text, so the checks
    // below can catch a list that shows one instrument while another is selected.
    const auto selectedSerial = [&] { return j.shell().instruments().selectedDevice().instrument.serial; };

    // Opened and left with Escape: nothing changes.
    j.keyThroughDeviceList(1, true);
    // The second argument leaves the popup with Escape, so the index must still be 0.
    EXPECT_EQ(j.deviceList()->currentIndex(), 0);
    EXPECT_EQ(selectedSerial(), 5);

    // The mouse picks the second instrument: selected at once, logged once, its folder made.
    j.clickDeviceEntry(1);
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №007"));
    EXPECT_EQ(selectedSerial(), 7);
    // Exactly one log line: a second one would mean the selection was handled twice for one click.
    EXPECT_EQ(j.logged(selectedText(7)), 1);
    // The per-instrument folder is built from the serial as shown in the list, so serial 7 gives
    // Devices/007/Projects/ under the journey's folder.
    const QString projects = j.folder() + QStringLiteral("/Devices/007/Projects/");
    EXPECT_EQ(j.shell().projectFolders().projectsFolder, projects);
    EXPECT_TRUE(QDir(projects).exists());

    // The clock.
    QString clockMessage;
    // Set up before the menu choice, because the message appears during that choice and its text
    // is written into clockMessage when it is answered.
    answerMessage(&clockMessage);
    j.chooseMenu({names::deviceMenu, names::setDeviceClock});
    // The wait ends only once the message has been answered and its text captured.
    ASSERT_TRUE(waitUntil([&] { return !clockMessage.isEmpty(); }, kJourneyWait));
    EXPECT_EQ(clockMessage, QStringLiteral("Выполнена синхронизация времени прибора"));

    // The archive.
    readThroughTheMenu(j);
    // After the archive is read, the window title names the device it came from.
    EXPECT_EQ(j.main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №007"));

    // The material table, read on opening and written back.
    MaterialsEditing& materials = j.shell().materialsEditing();
    // The message that the table was read comes at once, over the editor.
    answerMessage();
    // Registered before the menu choice at the end of this step, because the editor is modal. This
    // callback drives it and closes it, and chooseMenu returns only after that.
    whenInFront(names::materialsWindow, [&](QWidget* editor) {
        // The table was read and its message answered: the editor is on top again.
        ASSERT_TRUE(waitUntil(
            [&] { return materials.loaded() && !materials.busy() && QApplication::activeModalWidget() == editor; },
            kJourneyWait));
        QString written;
        // A second answer, armed for the message that the write produces.
        answerMessage(&written);
        QTest::mouseClick(child<QToolButton>(editor, names::materialsWriteDeviceButton), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }, kJourneyWait));
        EXPECT_EQ(written, textFor(Text::MsgMaterialsWrittenToDevice, Language::Russian));
        // Escape closes the editor, which ends the modal loop and lets chooseMenu return.
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    j.chooseMenu({names::deviceMenu, names::editMaterials});

    // The live screen.
    LiveScreen& screen = j.shell().liveScreen();
    // A snapshot taken first, so the wait needs a new image from this opening rather than one
    // counted earlier.
    const int imagesBefore = screen.imagesShown();
    whenInFront(names::screenWindow, [&](QWidget* window) {
        ASSERT_TRUE(waitUntil([&] { return screen.imagesShown() > imagesBefore; }, kJourneyWait));
        QTest::mouseClick(child<QPushButton>(window, names::screenCloseButton), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, kJourneyWait));
    });
    j.chooseMenu({names::deviceMenu, names::showDeviceScreen});

    // Each name is a request in the instrument's own log. The second instrument must have answered
    // it at least once, and the first never.
    for (const char* what : {"clock", "archive information", "materials read", "materials write", "screen piece"}) {
        SCOPED_TRACE(what);
        EXPECT_GE(second.answered(QString::fromLatin1(what)), 1);
        EXPECT_EQ(first.answered(QString::fromLatin1(what)), 0);
    }

    // Back to the first with the keyboard: Up and Enter.
    j.keyThroughDeviceList(-1);
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №005"));
    EXPECT_EQ(selectedSerial(), 5);
    // Each selection is logged once in all: going back to 5 adds one line for 5 and none for 7.
    EXPECT_EQ(j.logged(selectedText(5)), 1);
    EXPECT_EQ(j.logged(selectedText(7)), 1);
}

// Builds the expected clipboard text with the same tableCopyText the program uses. The row range
// runs from 1 to the tab's row count, for example {1, 4} for four rows. It is built without series
// data, in Russian, with the system decimal separator.
QString tableCopy(const ProjectStore& store, ResultTab tab)
{
    return tableCopyText(store, tab, RowRange{1, store.tabList(tab).count()}, SeriesData::Without, Language::Russian,
                         systemDecimalSeparator());
}

// Right-clicks row `row` (0-based) of `table` and clicks the context menu item `item`.
void chooseFromContextMenu(ResultTabWidget* tab, int row, const char* item)
{
    QTableView* table = tab->table();
    // Column 1 of the row is aimed at; its centre is where both clicks below land.
    const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
    // The left click first selects the row, so the menu item acts on that row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    // The right button's press, and the context menu event the platform makes of it (QTest's
    // click alone gives none).
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
    // Carries both the local point and its global position, as a menu needs both to place itself
    // and to know the row.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &request);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
    QMenu* menu = tab->contextMenu();
    // With no timeout given, the default wait of waitUntil applies.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* action = child<QAction>(menu, item);
    // A disabled action would ignore the click and the test would fail later for a less clear
    // reason, so the item's name is reported here.
    ASSERT_TRUE(action->isEnabled()) << item;
    // Moving first makes the action the menu's active one, as a real pointer would, before the
    // click.
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // Waits for the menu to close so the next check sees the result of the action.
    ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
}

// Reads an archive, saves it, walks the pages with the keyboard, copies the strength table, and
// deletes results. Each deletion is then undone, once by keys and once through the table's context
// menu.
TEST(Journeys, ReadWalkTheTabsCopyDeleteAndUndo)
{
    QTemporaryDir logs;
    JourneyInstrument instrument(logs.path(), 7);
    Journey j;
    j.start({&instrument});
    readThroughTheMenu(j);
    ProjectStore& store = j.main().projectStore();
    // Saved first: what the undo gives back is then the saved project.
    j.prompts().saveChoices = {j.folder() + QStringLiteral("/bridge")};
    // Answers the message that the project was saved.
    answerMessage();
    j.chooseMenu({names::fileMenu, names::saveProject});
    // Both conditions matter: the project counts as unmodified and no modal window is left to
    // catch the keys below.
    ASSERT_TRUE(waitUntil([&] { return !store.projectState().modified && !QApplication::activeModalWidget(); }));

    // Ctrl+PgDown walks every page and comes round to the description again.
    auto* pages = child<QTabWidget>(&j.main(), names::pages);
    // Seven pages: presses 1 to 6 reach indices 1 to 6, and the seventh gives 7 % 7 = 0, the
    // description again.
    for (int page = 1; page <= 7; ++page) {
        j.press(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), page % 7);
    }
    // One more press lands on index 1, the strength page, whose table must take the focus for the
    // key presses that follow.
    j.press(Qt::Key_PageDown, Qt::ControlModifier);
    ResultTabWidget* strength = j.main().resultTab(ResultTab::Strength);
    ASSERT_TRUE(waitUntil([&] { return strength->table()->hasFocus(); }));
    const int rows = store.tabList(ResultTab::Strength).count();
    // More than one row is needed, so deleting one series below leaves a table that differs from
    // the whole.
    ASSERT_GT(rows, 1);
    // Computed from the store before any key is pressed; each later comparison is against this
    // text.
    const QString whole = tableCopy(store, ResultTab::Strength);

    // Ctrl+A, Ctrl+C: the whole table as text.
    j.press(Qt::Key_A, Qt::ControlModifier);
    j.press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), whole);

    // Delete takes the whole tab at once; Ctrl+Z brings it back as saved.
    j.press(Qt::Key_Delete);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), 0);
    EXPECT_TRUE(store.projectState().modified);
    // With no data, each of the four coefficient labels ends with " = ---".
    for (const char* label :
         {names::strengthA0Label, names::strengthA1Label, names::strengthA2Label, names::strengthA3Label})
        EXPECT_TRUE(child<QLabel>(&j.main(), label)->text().endsWith(QStringLiteral(" = ---"))) << label;
    // The undo restores the saved state, so the project counts as unmodified again; the save above
    // is what makes this hold.
    j.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), rows);
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), whole);
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_FALSE(child<QLabel>(&j.main(), names::strengthA0Label)->text().endsWith(QStringLiteral(" = ---")));
    EXPECT_EQ(j.logged(QStringLiteral("Отменено удаление результатов")), 1);

    // One series through the context menu, and back through it.
    chooseFromContextMenu(strength, 1, names::deleteResults);
    EXPECT_EQ(store.tabList(ResultTab::Strength).count(), rows - 1);
    // Undo is chosen on row 0; the whole table comes back, and no deletion is left to undo.
    chooseFromContextMenu(strength, 0, names::undoDeletion);
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), whole);
    EXPECT_FALSE(store.canUndoDeletion());
}

// Saves a read project, clears it, and opens it again through the File menu. It then opens a
// damaged copy and a missing file, both through the menu and as from the command line, checking
// the messages and that the loaded table is untouched.
TEST(Journeys, SaveNewOpenAgainAndFilesThatDoNotLoad)
{
    QTemporaryDir logs;
    JourneyInstrument instrument(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("6")});
    Journey j;
    j.start({&instrument});
    readThroughTheMenu(j);
    ProjectStore& store = j.main().projectStore();
    const QString read = tableCopy(store, ResultTab::Strength);
    ASSERT_FALSE(read.isEmpty());

    // The path the save is expected to produce from the name chosen on the next line.
    const QString path = j.folder() + QStringLiteral("/bridge.ultrik2");
    j.prompts().saveChoices = {j.folder() + QStringLiteral("/bridge")};
    QString saved;
    answerMessage(&saved);
    j.chooseMenu({names::fileMenu, names::saveProject});
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(saved, textFor(Text::MsgProjectSaved, Language::Russian));
    ASSERT_TRUE(QFileInfo::exists(path));

    // A new project holds no cells, and the title loses its device part.
    j.chooseMenu({names::fileMenu, names::newProject});
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(j.main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));

    j.prompts().openChoices = {path};
    j.chooseMenu({names::fileMenu, names::openProject});
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), read);
    // The title ends with the project's base name. The full title is printed if it does not.
    EXPECT_TRUE(j.main().windowTitle().endsWith(QStringLiteral("bridge"))) << j.main().windowTitle().toStdString();

    // A damaged copy: the message names it and why; the open project stays.
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // Flips bits of the middle byte, for example byte 500 of a 1000-byte file. The mask is
    // non-zero, so the byte always changes.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
    const QString broken = j.folder() + QStringLiteral("/broken.ultrik2");
    QFile copy(broken);
    // The copy must be written in full, or the message below would test a shorter file rather than
    // a damaged one.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
    copy.close();
    QString message;
    answerMessage(&message);
    j.prompts().openChoices = {broken};
    j.chooseMenu({names::fileMenu, names::openProject});
    ASSERT_TRUE(waitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Ошибка чтения файла проекта ''broken.ultrik2'': файл повреждён"));
    // The failed open leaves the project that was open before.
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), read);

    // As "ultrik2 FILE" opens them at start.
    j.chooseMenu({names::fileMenu, names::newProject});
    // The argument list starts with the program's name, as it would on a real command line.
    j.shell().openFromCommandLine({QStringLiteral("ultrik2"), path});
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), read);
    // Cleared and armed again, so the wait below needs the message from this second open.
    message.clear();
    answerMessage(&message);
    j.shell().openFromCommandLine({QStringLiteral("ultrik2"), j.folder() + QStringLiteral("/absent.ultrik2")});
    ASSERT_TRUE(waitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Ошибка чтения файла проекта ''absent.ultrik2'': файл не найден"));
}

// Opening a project resets the tables to the saved settings, units included: the unit the user
// chose goes back, and the log and the status line say so, since every value changes its scale.
TEST(Journeys, OpeningAProjectSaysThatTheChosenUnitWentBackToTheSettings)
{
    // Saves a project, switches the strength unit, and opens the project again. The unit must go
    // back to the saved one, and the log and the status line must say so.
    QTemporaryDir logs;
    JourneyInstrument instrument(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("6")});
    Journey j;
    j.start({&instrument});
    readThroughTheMenu(j);
    ProjectStore& store = j.main().projectStore();
    const QString inMPa = tableCopy(store, ResultTab::Strength);
    const QString path = j.folder() + QStringLiteral("/units.ultrik2");
    // Here the full path with its extension is chosen, so the wait below can check for the file
    // itself.
    j.prompts().saveChoices = {path};
    answerMessage();
    j.chooseMenu({names::fileMenu, names::saveProject});
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path); }));

    // From the description page this reaches the strength page, index 1.
    j.press(Qt::Key_PageDown, Qt::ControlModifier);
    auto* unit = child<QComboBox>(&j.main(), names::strengthUnitList);
    // Picking index 2 rescales every value, so the copied text must differ from the text in the
    // first unit.
    test::keyThroughList(unit, 2);
    ASSERT_EQ(unit->currentIndex(), 2);
    ASSERT_NE(tableCopy(store, ResultTab::Strength), inMPa);

    j.prompts().openChoices = {path};
    j.chooseMenu({names::fileMenu, names::openProject});
    // The expected line is the restored-units text followed by the tab and the unit it went back
    // to.
    const QString said = textFor(Text::LogUnitsRestored, Language::Russian) + QStringLiteral("Прочность — МПа");
    // Exactly one such line: opening must report the change once.
    ASSERT_TRUE(waitUntil([&] { return j.logged(said) == 1; }, kJourneyWait));
    EXPECT_EQ(j.shell().log().latest(), said);
    // The status line shows the same text as the latest log line.
    EXPECT_EQ(child<QAbstractButton>(&j.main(), names::lastLogLine)->text(), said);
    EXPECT_EQ(unit->currentIndex(), 0);
    EXPECT_EQ(tableCopy(store, ResultTab::Strength), inMPa);
}

// Switches the language to English and back. The visible strength tab, the page names, the labels,
// the window title, the device list and the materials editor must all follow, and the log must
// record each real change once.
TEST(Journeys, TheLanguageSwitchReachesTheTabOnShowAndTheMaterialsEditor)
{
    QTemporaryDir logs;
    JourneyInstrument instrument(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("3")});
    Journey j;
    j.start({&instrument});
    readThroughTheMenu(j);
    j.press(Qt::Key_PageDown, Qt::ControlModifier);
    QTableView* table = j.main().resultTab(ResultTab::Strength)->table();
    // The header of column 1, read again after each switch.
    const auto header = [&] { return table->model()->headerData(1, Qt::Horizontal).toString(); };
    ASSERT_EQ(header(), QStringLiteral("Дата"));

    j.chooseMenu({names::settingsMenu, names::languageMenu, names::languageEnglish});
    EXPECT_EQ(header(), QStringLiteral("Date"));
    auto* pages = child<QTabWidget>(&j.main(), names::pages);
    // The switch keeps the page that was shown.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Strength"));
    EXPECT_EQ(child<QLabel>(&j.main(), names::strengthGainLabel)->text(), QStringLiteral("Gain: 30 dB"));
    EXPECT_EQ(j.main().windowTitle(), QStringLiteral("Ultrik-2.Ruririz - Device ULTRIK-2.2 №007"));
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("ULTRIK-2.2 №007"));
    // The choice is logged once, in the language chosen, after everything followed it.
    EXPECT_EQ(j.logged(textFor(Text::LogLanguageSelected, Language::English)), 1);
    EXPECT_EQ(j.shell().log().latest(), textFor(Text::LogLanguageSelected, Language::English));

    // The materials editor opens in the language chosen, its messages too.
    QString readMessage;
    answerMessage(&readMessage);
    QString caption;
    MaterialsEditing& materials = j.shell().materialsEditing();
    QString elasticHeader;
    // The values are captured inside the callback and checked after chooseMenu returns.
    whenInFront(names::materialsWindow, [&](QWidget* editor) {
        caption = editor->windowTitle();
        // The header of column 3 in the elastic modulus grid, read while the editor is open.
        elasticHeader = child<QTableView>(editor, names::materialsElasticModulusGrid)
                            ->model()
                            ->headerData(3, Qt::Horizontal)
                            .toString();
        // The editor stays open while it reads the table.
        ASSERT_TRUE(waitUntil([&] { return materials.loaded() && !materials.busy(); }, kJourneyWait));
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    j.chooseMenu({names::deviceMenu, names::editMaterials});
    EXPECT_EQ(caption, textFor(Text::MaterialsCaption, Language::English));
    EXPECT_EQ(elasticHeader, QStringLiteral("Gamma"));
    // The read message was captured by the answer armed above, so it shows in English too.
    EXPECT_EQ(readMessage, textFor(Text::MsgMaterialsReadFromDevice, Language::English));

    // The editor is closed at this point, yet the next checks show that its caption and headers
    // still follow the switch.
    j.chooseMenu({names::settingsMenu, names::languageMenu, names::languageRussian});
    EXPECT_EQ(header(), QStringLiteral("Дата"));
    EXPECT_EQ(child<QLabel>(&j.main(), names::strengthGainLabel)->text(), QStringLiteral("Усиление: 30 дБ"));
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №007"));
    EXPECT_EQ(j.shell().materialsEditor().windowTitle(), textFor(Text::MaterialsCaption, Language::Russian));
    EXPECT_EQ(child<QTableView>(&j.shell().materialsEditor(), names::materialsElasticModulusGrid)
                  ->model()
                  ->headerData(3, Qt::Horizontal),
              QStringLiteral("Гамма"));
    // Choosing the language shown changes nothing and logs nothing.
    j.chooseMenu({names::settingsMenu, names::languageMenu, names::languageRussian});
    EXPECT_EQ(j.logged(textFor(Text::LogLanguageSelected, Language::Russian)), 1);
}

// The materials editor stays open while instruments are unplugged. Its read and write buttons must
// stay on while its instrument is present, and turn off by the time the list shows that no device
// is connected.
TEST(Journeys, TheMaterialsEditorsDeviceButtonsFollowTheSelectionAsItChanges)
{
    QTemporaryDir logs;
    JourneyInstrument first(logs.path(), 5);
    JourneyInstrument second(logs.path(), 7);
    Journey j;
    j.start({&first, &second});
    j.clickDeviceEntry(1);
    ASSERT_EQ(j.shell().instruments().selectedDevice().instrument.serial, 7);

    MaterialsEditing& materials = j.shell().materialsEditing();
    // The message that the table was read comes at once, over the editor.
    answerMessage();
    // Same pattern as the first test: the editor is driven from inside the callback, since the
    // menu choice at the end blocks while it is open.
    whenInFront(names::materialsWindow, [&](QWidget* editor) {
        ASSERT_TRUE(waitUntil(
            [&] { return materials.loaded() && !materials.busy() && QApplication::activeModalWidget() == editor; },
            kJourneyWait));
        const auto deviceButtonsOn = [&] {
            return child<QToolButton>(editor, names::materialsReadDeviceButton)->isEnabled()
                   && child<QToolButton>(editor, names::materialsWriteDeviceButton)->isEnabled();
        };
        const auto deviceButtonsOff = [&] {
            return !child<QToolButton>(editor, names::materialsReadDeviceButton)->isEnabled()
                   && !child<QToolButton>(editor, names::materialsWriteDeviceButton)->isEnabled();
        };
        EXPECT_TRUE(deviceButtonsOn());

        // The other instrument goes: the list changes, the selection and the buttons stay.
        first.unplug();
        ASSERT_TRUE(waitUntil([&] { return j.deviceList()->count() == 1; }, kJourneyWait));
        EXPECT_EQ(j.shell().instruments().selectedDevice().instrument.serial, 7);
        EXPECT_TRUE(deviceButtonsOn());

        // Its own instrument goes: by the time the list shows it, the buttons are off.
        second.unplug();
        // The wait is on the list's text, so the buttons are checked no sooner than a user could
        // see the change.
        ASSERT_TRUE(waitUntil([&] { return j.deviceList()->currentText() == QStringLiteral("Прибор не подключен"); },
                              kJourneyWait));
        EXPECT_FALSE(j.shell().instruments().selectedDevice().connected());
        EXPECT_TRUE(deviceButtonsOff());
        // Opening a file does not need an instrument, so that button stays on.
        EXPECT_TRUE(child<QToolButton>(editor, names::materialsOpenFileButton)->isEnabled());
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    j.chooseMenu({names::deviceMenu, names::editMaterials});
    // Escape inside the callback closed the editor before chooseMenu returned.
    EXPECT_FALSE(j.shell().materialsEditor().isVisible());
}

// Pulls the selected instrument during an archive read, then pulls the remaining one while its
// live screen is open.
TEST(Journeys, UnpluggedDuringAReadAndWhileTheScreenIsLive)
{
    QTemporaryDir logs;
    // About a second per cell: the cable is pulled well before the end.
    JourneyInstrument slow(logs.path(), 5, {QStringLiteral("--rate"), QStringLiteral("40000")});
    JourneyInstrument other(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("3")});
    Journey j;
    j.start({&slow, &other});
    ASSERT_EQ(j.shell().instruments().selectedDevice().instrument.serial, 5);

    ReadWindow& read = j.shell().readWindow();
    ArchiveImport& session = j.shell().archiveImport();
    j.chooseMenu({names::deviceMenu, names::readArchive});
    // At least 20 archive pieces answered, so the read is well under way when the cable goes.
    ASSERT_TRUE(waitUntil([&] { return slow.answered(QStringLiteral("archive piece")) >= 20; }, kJourneyWait));
    slow.unplug();
    ASSERT_TRUE(waitUntil([&] { return session.outcome() != ArchiveOutcome::Running; }, kJourneyWait));
    EXPECT_EQ(session.outcome(), ArchiveOutcome::Failed);
    EXPECT_EQ(child<QLabel>(&read, names::readMessageText)->text(), textFor(Text::ReadErrorMessage, Language::Russian));
    // The cells that came in before are offered, and kept.
    auto* keep = child<QPushButton>(&read, names::readKeepButton);
    // The keep button appears only after the failure, offering the cells that arrived in time.
    ASSERT_TRUE(waitUntil([&] { return keep->isVisible(); }));
    QTest::mouseClick(keep, Qt::LeftButton);
    // Kept cells reach the project.
    EXPECT_GT(j.main().projectStore().cellCount(), 0);
    QTest::mouseClick(child<QPushButton>(&read, names::readCloseButton), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !read.isVisible(); }));

    // Discovery moves on to the instrument still there.
    ASSERT_TRUE(waitUntil([&] { return j.deviceList()->count() == 1; }, kJourneyWait));
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №007"));
    EXPECT_EQ(j.shell().instruments().selectedDevice().instrument.serial, 7);

    // The live screen closes itself when its instrument goes, and a message over the main window
    // says why.
    LiveScreen& screen = j.shell().liveScreen();
    // The result is recorded and asserted only after chooseMenu returns.
    bool closedByItself = false;
    // A QPointer, so the later check sees null rather than a dangling pointer if the window is
    // deleted.
    QPointer<QWidget> screenWindow;
    whenInFront(names::screenWindow, [&](QWidget* window) {
        screenWindow = window;
        ASSERT_TRUE(waitUntil([&] { return screen.imagesShown() > 0; }, kJourneyWait));
        other.unplug();
        closedByItself = waitUntil([&] { return !window->isVisible(); }, kJourneyWait);
    });
    QString told;
    bool screenGoneFirst = false;
    // Polls for the modal message window, then answers it with OK. It also notes whether the
    // screen window was already hidden at that moment, which checks that the screen closes before
    // the message appears.
    whenFound([] { return modalInFront(QLatin1String(names::messageWindow)); },
              [&](QWidget* message) {
                  told = child<QLabel>(message, names::messageText)->text();
                  screenGoneFirst = screenWindow && !screenWindow->isVisible();
                  QTest::mouseClick(child<QPushButton>(message, names::messageOkButton), Qt::LeftButton);
              },
              "no message that the instrument was disconnected", kJourneyWait);
    // A snapshot of the log length, so only the lines from this step are checked below.
    const qsizetype linesBefore = j.shell().log().history().size();
    // The two callbacks above run during this menu choice; the checks after it use what they
    // recorded.
    j.chooseMenu({names::deviceMenu, names::showDeviceScreen});
    EXPECT_TRUE(closedByItself);
    EXPECT_TRUE(screenGoneFirst);
    EXPECT_EQ(told, QStringLiteral("Отключен прибор ''УЛЬТРИК-2.2 №007''"));
    // The log says the instrument went, not only that the window closed.
    const QStringList lines = j.shell().log().history().mid(linesBefore);
    const QString closing = QStringLiteral("Закрытие окна образа экрана прибора ''УЛЬТРИК-2.2 №007''");
    // Exactly one closing line carries the reason that the instrument was disconnected.
    EXPECT_EQ(lines.filter(closing + QStringLiteral(": отключен прибор")).size(), 1) << lines.join(u'\n').toStdString();
    // No closing line may lack that reason.
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(closing); }));
    // With both instruments gone, the list ends showing that no device is connected.
    EXPECT_TRUE(waitUntil([&] { return j.deviceList()->currentText() == QStringLiteral("Прибор не подключен"); },
                          kJourneyWait));
}

} // namespace
} // namespace ultrik2
