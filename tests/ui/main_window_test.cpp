// The main window with no instrument attached: menus and tool bar, language, themes, settings,
// the device command guard, the status bar.

#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"
#include "device/InstrumentService.h"
#include "ui/AboutBox.h"
#include "ui/AccessLetters.h"
#include "ui/AppShell.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MaterialsEditor.h"
#include "ui/MessageWindow.h"
#include "ui/ObjectNames.h"
#include "ui/QuestionWindow.h"
#include "ui/ReadWindow.h"
#include "ui/ResultTabWidget.h"
#include "ui/ScreenWindow.h"
#include "ui/SignalGraphWindow.h"
#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"

#include "Journey.h"
#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::waitUntil;
using test::whenModalOpens;

// Each test gets its own temporary documents folder. start() builds an AppShell over it and can be
// called again to act as a second run that reads what the first one saved.
class MainWindowTest : public ::testing::Test {
protected:
    // Sets kExtraPortsVariable to an empty value before every test, so no value from the
    // surrounding environment reaches the shell.
    void SetUp() override { qputenv(kExtraPortsVariable, QByteArray()); }

    // A fresh run over the same documents folder.
    void start()
    {
        // Destroys any earlier shell, with its windows, before a new one opens the same folder.
        shell.reset();
        shell = std::make_unique<AppShell>(docs());
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
    }
    // The trailing slash lets callers append a file name directly, as in docs() +
    // kSettingsFileName.
    QString docs() const { return dir.path() + QStringLiteral("/"); }
    MainWindow& main() { return shell->mainWindow(); }
    QAction* action(const char* name) { return child<QAction>(&main(), name); }
    // Counts history lines that end with ": " followed by the text, so whatever comes before the
    // colon is ignored.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : shell->log().history())
            n += line.endsWith(QStringLiteral(": ") + text) ? 1 : 0;
        return n;
    }
    // Answers the question window that the settings save opens.
    void saveSettings(bool yes)
    {
        // The handler is registered before the trigger because the question window opens during
        // the trigger. It clicks Yes or No as asked.
        whenModalOpens(names::questionWindow, [yes](QWidget* modal) {
            test::clickChild(modal, yes ? names::questionYes : names::questionNo);
        });
        action(names::saveSettings)->trigger();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

TEST_F(MainWindowTest, StartsInRussianWithTheNotConnectedListAndNoLogLines)
{
    start();
    EXPECT_EQ(main().objectName(), QString::fromLatin1(names::mainWindow));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));
    auto* list = child<QComboBox>(&main(), names::deviceList);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("Прибор не подключен"));
    EXPECT_EQ(child<QLabel>(&main(), names::deviceCount)->text(), QStringLiteral("0"));
    QSignalSpy discoveries(&shell->instruments(), &InstrumentService::discoveryFinished);
    // Waits up to 20000 ms for three finished discovery passes with no instrument, then requires
    // the log to be still empty.
    ASSERT_TRUE(test::waitUntil([&] { return discoveries.count() >= 3; }, 20000)); // a few passes, nothing logged
    EXPECT_TRUE(shell->log().history().isEmpty());
    EXPECT_TRUE(QFile::exists(docs() + QStringLiteral("Devices")));

    auto* pages = child<QTabWidget>(&main(), names::pages);
    // Seven result pages, with their tabs on the left side and the first one shown.
    ASSERT_EQ(pages->count(), 7);
    EXPECT_EQ(pages->tabPosition(), QTabWidget::West);
    EXPECT_EQ(pages->currentIndex(), 0);
    const QStringList captions = {"Описание",        "Прочность", "Плотность",      "Модуль упругости",
                                  "Звуковой индекс", "Скорость",  "Глубина трещины"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pages->tabText(i), captions[i]);
    // All seven tabs fit side by side, without scrolling.
    EXPECT_LE(pages->tabBar()->tabRect(6).bottom(), pages->tabBar()->height());
    // The device list keeps a width of 160 and its own size hint fits inside it.
    EXPECT_EQ(list->width(), 160);
    EXPECT_LE(list->sizeHint().width(), 160);
}

TEST_F(MainWindowTest, HiddenEntriesAppearNeitherInTheMenuNorInTheToolBar)
{
    start();
    // The print report and automatic time setting entries exist but are hidden.
    for (const char* name : {names::printReport, names::autoTimeSetting})
        EXPECT_FALSE(action(name)->isVisible()) << name;
    auto* toolBar = child<QToolBar>(&main(), names::mainToolBar);
    EXPECT_FALSE(child<QToolButton>(toolBar, names::printReportButton)->isVisible());
    // The visible buttons in order, with the menu captions as hints.
    const std::vector<std::pair<const char*, const char*>> visible = {
        {names::newProjectButton, "Новый проект"},
        {names::openProjectButton, "Открыть..."},
        {names::saveProjectButton, "Сохранить"},
        {names::readArchiveButton, "Чтение из прибора"},
        {names::setDeviceClockButton, "Синхронизация времени"},
        {names::materialsEditorButton, "Редактирование параметров материалов"},
        {names::showDeviceScreenButton, "Чтение образа с экрана"},
        {names::userGuideButton, "Руководство пользователя"},
    };
    // Starting at -1 lets a button at x 0 pass. Strictly growing x values prove the buttons sit in
    // the order of the list above.
    int lastX = -1;
    for (const auto& [name, hint] : visible) {
        auto* button = child<QToolButton>(toolBar, name);
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
        EXPECT_GT(button->x(), lastX) << name;
        lastX = button->x();
    }
    // The open menus list no hidden entry among what they show.
    for (QMenu* menu : main().findChildren<QMenu*>()) {
        // Menus are popped up so they lay out their entries. An entry with an empty geometry is
        // not drawn, and only the two hidden entries may have one.
        menu->popup(QPoint(0, 0));
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            const bool hidden = entry->objectName() == QLatin1String(names::printReport)
                                || entry->objectName() == QLatin1String(names::autoTimeSetting);
            EXPECT_EQ(menu->actionGeometry(entry).isEmpty(), hidden) << entry->objectName().toStdString();
        }
        // Each menu is hidden before the next one pops up.
        menu->hide();
    }
}

TEST_F(MainWindowTest, EnglishRelabelsEveryWindowOnceAndKeepsUserText)
{
    start();
    auto* description = child<QPlainTextEdit>(&main(), names::description);
    description->setPlainText(QStringLiteral("Мост через реку"));
    // English is chosen twice. Only the first choice is logged, so the history holds exactly one
    // line.
    action(names::languageEnglish)->trigger();
    action(names::languageEnglish)->trigger();
    EXPECT_EQ(count(QStringLiteral("English selected")), 1);
    EXPECT_EQ(shell->log().history().size(), 1);

    const std::vector<std::pair<const char*, const char*>> entries = {
        {names::newProject, "New Project"},
        {names::openProject, "Open..."},
        {names::saveProject, "Save"},
        {names::saveProjectAs, "Save As..."},
        {names::printReport, "Print Report..."},
        {names::exitProgram, "Exit"},
        {names::readArchive, "Read from Device"},
        {names::setDeviceClock, "Time Synchronization"},
        {names::editMaterials, "Materials parameters edit"},
        {names::showDeviceScreen, "Screenshot"},
        {names::languageRussian, "Русский"},
        {names::languageEnglish, "English"},
        {names::themeAluminium, "Theme 1"},
        {names::themeWot, "Theme 8"},
        {names::saveSettings, "Saving settings"},
        {names::autoTimeSetting, "Automatic time setting"},
        {names::userGuide, "User guide"},
        {names::aboutProgram, "About..."},
    };
    // withoutAccessLetter removes the access letter mark, so the plain caption is compared.
    for (const auto& [name, text] : entries)
        EXPECT_EQ(withoutAccessLetter(action(name)->text()), QString::fromUtf8(text)) << name;
    const std::vector<std::pair<const char*, const char*>> menus = {
        {names::fileMenu, "File"},
        {names::deviceMenu, "Device"},
        {names::settingsMenu, "Settings"},
        {names::helpMenu, "Help"},
        {names::languageMenu, "Language (Язык)"},
        {names::themeMenu, "Appearance"},
    };
    for (const auto& [name, text] : menus)
        EXPECT_EQ(withoutAccessLetter(child<QMenu>(&main(), name)->title()), QString::fromUtf8(text)) << name;
    EXPECT_EQ(child<QToolButton>(&main(), names::setDeviceClockButton)->toolTip(),
              QStringLiteral("Time Synchronization"));
    EXPECT_EQ(child<QTabWidget>(&main(), names::pages)->tabText(6), QStringLiteral("Crack depth"));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ultrik-2.Ruririz"));
    // The English tab captions must still fit side by side without scrolling.
    EXPECT_LE(child<QTabWidget>(&main(), names::pages)->tabBar()->tabRect(6).bottom(),
              child<QTabWidget>(&main(), names::pages)->tabBar()->height());
    EXPECT_EQ(child<QComboBox>(&main(), names::deviceList)->currentText(), QStringLiteral("Device is not connected"));
    EXPECT_EQ(shell->historyWindow().windowTitle(), QStringLiteral("Message history"));
    EXPECT_EQ(shell->screenWindow().windowTitle(), QStringLiteral("Screenshot"));
    EXPECT_EQ(shell->materialsEditor().windowTitle(), QStringLiteral("Materials parameters edit"));
    EXPECT_EQ(shell->readWindow().windowTitle(), QStringLiteral("Reading from device"));
    EXPECT_EQ(shell->signalGraphWindow().windowTitle(), QStringLiteral("Signal graph"));
    // The text the user typed into the description is not touched by the relabelling.
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Мост через реку"));

    // Switching back is logged in Russian, and captions and menu titles return to Russian.
    action(names::languageRussian)->trigger();
    EXPECT_EQ(count(QStringLiteral("Выбран русский язык")), 1);
    EXPECT_EQ(withoutAccessLetter(action(names::themeWot)->text()), QStringLiteral("Тема 8"));
    EXPECT_EQ(withoutAccessLetter(child<QMenu>(&main(), names::languageMenu)->title()),
              QStringLiteral("Язык (Language)"));
}

TEST_F(MainWindowTest, PickingATwiceLogsTwiceAndPaintsEveryWindow)
{
    start();
    // Unlike a language, the same theme chosen twice is logged twice.
    action(names::themeIos4)->trigger();
    action(names::themeIos4)->trigger();
    EXPECT_EQ(count(QStringLiteral("Выбран внешний вид: Тема 3")), 2);
    EXPECT_TRUE(action(names::themeIos4)->isChecked());
    EXPECT_FALSE(action(names::themeAluminium)->isChecked());
    // Theme indices count from zero: the entry captioned "Тема 3" is index 2, and "Theme 8" later
    // matches themePalette(7).
    EXPECT_EQ(main().theme(), 2);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Every window takes the theme's palette once the change has gone round.
    auto windowColour = [](QWidget& w) { return w.palette().color(QPalette::Window); };
    // The palette reaches other windows through queued events, so the check polls until it
    // arrives.
    EXPECT_TRUE(
        waitUntil([&] { return windowColour(shell->messageWindow()) == themePalette(2).color(QPalette::Window); }));
    action(names::themeWot)->trigger();
    EXPECT_TRUE(waitUntil([&] { return windowColour(main()) == themePalette(7).color(QPalette::Window); }));
    EXPECT_TRUE(waitUntil([&] { return windowColour(shell->aboutBox()) == themePalette(7).color(QPalette::Window); }));
}

// The tool bar's separators are drawn in the colours of the theme just chosen: a style sheet put
// on before the theme's palette drew them black.
TEST_F(MainWindowTest, ToolBarSeparatorsTakeTheThemesColours)
{
    start();
    // Two theme changes run in a row. Only the last one, the light Theme 1, decides the
    // separators' colours.
    action(names::themeWot)->trigger();
    action(names::themeAluminium)->trigger();
    auto* bar = child<QToolBar>(&main(), names::mainToolBar);
    for (const char* name : {names::deviceButtonsSeparator, names::helpButtonSeparator}) {
        QWidget* separator = bar->widgetForAction(child<QAction>(bar, name));
        ASSERT_NE(separator, nullptr) << name;
        const QImage image = separator->grab().toImage();
        // Starts from the top lightness of 255 and keeps the lowest found over every pixel of the
        // separator's image.
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
        // Theme 1 is light: its separator lines are shades of the window colour, nowhere near black.
        EXPECT_GT(darkest, 120) << name;
    }
}

TEST_F(MainWindowTest, StoredThemeNineStartsWithTheFirstAndSavesZero)
{
    // Settings are written with theme 9. The run starts on the first theme, index 0, and the save
    // writes 0 back.
    AppSettings stored = defaultSettings();
    stored.theme = 9;
    // The file is written the way the program writes it, stamped with the current time. The write
    // must report done before the run starts.
    ASSERT_EQ(writeSettingsFile(docs() + kSettingsFileName, encodeSettingsFile(stored, QDateTime::currentDateTime())),
              SaveOutcome::done());
    start();
    EXPECT_TRUE(action(names::themeAluminium)->isChecked());
    EXPECT_EQ(main().theme(), 0);
    saveSettings(true);
    const auto saved = readSettingsFile(docs() + kSettingsFileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->theme, 0);
    EXPECT_EQ(count(QStringLiteral("Текущие настройки успешно сохранены")), 1);
}

// New shows the empty project in the units the settings keep, and the log says which unit the user
// had chosen went back. The view returns to them once, before the tables refill, announcing no
// unit change: no result tab writes its unit back on the reset.
TEST_F(MainWindowTest, NewReturnsToTheStoredUnitsWithoutAUnitChange)
{
    // Stored strength unit 1 and density unit 2, with the third quantity left at 0, which is the
    // selection {1, 2, 0} below.
    AppSettings stored = defaultSettings();
    stored.tabs[tabIndex(ResultTab::Strength)].unitIndex = 1;
    stored.tabs[tabIndex(ResultTab::Density)].unitIndex = 2;
    ASSERT_EQ(writeSettingsFile(docs() + kSettingsFileName, encodeSettingsFile(stored, QDateTime::currentDateTime())),
              SaveOutcome::done());
    start();
    ProjectView& view = shell->projectView();
    const UnitSelection storedUnits{{1, 2, 0}};
    ASSERT_EQ(view.units().index, storedUnits.index);

    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    auto* description = child<QPlainTextEdit>(&main(), names::description);
    description->setFocus();
    // Typing makes the description non-empty. Ctrl+PageDown then moves to the strength page.
    QTest::keyClicks(description, QStringLiteral("pier"));
    QTest::keyClick(description, Qt::Key_PageDown, Qt::ControlModifier);
    auto* strength = child<QComboBox>(&main(), names::strengthUnitList);
    ASSERT_TRUE(waitUntil([&] { return strength->isVisible(); }));
    // After this pick the view's strength unit is 2, no longer the stored 1.
    test::keyThroughList(strength, 1);
    ASSERT_EQ(view.units().of(kQuantityStrength), 2);

    // The spy is created just before New, so only the reset is counted.
    QSignalSpy unitChanges(&view, &ProjectView::unitsChanged);
    // Clicking New clears the description.
    QTest::mouseClick(child<QAbstractButton>(&main(), names::newProjectButton), Qt::LeftButton);
    ASSERT_TRUE(description->toPlainText().isEmpty());
    EXPECT_EQ(unitChanges.count(), 0);
    // The view and the store's series units both equal the stored selection again, and so do the
    // strength and density lists.
    EXPECT_EQ(view.units().index, storedUnits.index);
    EXPECT_EQ(shell->projectStore().seriesUnits().index, storedUnits.index);
    EXPECT_EQ(strength->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&main(), names::densityUnitList)->currentIndex(), 2);
    // The expected log line is built from the same texts the program uses: the restore message,
    // then the strength tab title, " — " and its stored unit text.
    const QString said = textFor(Text::LogUnitsRestored, Language::Russian)
                         + resultTabTitle(ResultTab::Strength, Language::Russian) + QStringLiteral(" — ")
                         + resultUnitText(ResultTab::Strength, storedUnits, Language::Russian);
    // The log line may come after the click returns, so the check polls until it appears exactly
    // once.
    ASSERT_TRUE(waitUntil([&] { return count(said) == 1; }));
}

TEST_F(MainWindowTest, AnsweringNoLeavesTheSettingsFileAlone)
{
    start();
    // Answering No writes no settings file and logs nothing.
    saveSettings(false);
    EXPECT_FALSE(QFile::exists(docs() + kSettingsFileName));
    EXPECT_TRUE(shell->log().history().isEmpty());
}

TEST_F(MainWindowTest, SettingsRoundTripLanguageThemePlacementAndMaximised)
{
    start();
    action(names::languageEnglish)->trigger();
    action(names::themeWindows8)->trigger();
    // The normal rectangle is set and applied before maximising, so the saved normal geometry is
    // 40, 30, 900 by 600.
    main().setGeometry(QRect(40, 30, 900, 600));
    QCoreApplication::processEvents();
    main().showMaximized();
    ASSERT_TRUE(waitUntil([&] { return main().isMaximized(); }));
    saveSettings(true);
    const auto saved = readSettingsFile(docs() + kSettingsFileName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->language, 1);
    EXPECT_EQ(saved->theme, 5);
    EXPECT_EQ(saved->windowMaximized, 1);
    // The normal rectangle, not the maximised one; the stored size is the outer one.
    EXPECT_EQ(saved->windowLeft, 40);
    EXPECT_EQ(saved->windowTop, 30);
    // The saved size is the outer one: the inner 900 by 600 plus kFrameExtraWidth and
    // kFrameExtraHeight.
    EXPECT_EQ(saved->windowWidth, 900 + MainWindow::kFrameExtraWidth);
    EXPECT_EQ(saved->windowHeight, 600 + MainWindow::kFrameExtraHeight);

    // A second run over the same folder reads the file just saved.
    start();
    EXPECT_EQ(main().language(), Language::English);
    EXPECT_EQ(withoutAccessLetter(action(names::newProject)->text()), QStringLiteral("New Project"));
    EXPECT_TRUE(action(names::themeWindows8)->isChecked());
    EXPECT_TRUE(main().isMaximized());
    // What leaving the maximised state restores (the test platform has no window manager to do it).
    EXPECT_EQ(main().normalGeometry(), QRect(40, 30, 900, 600));
    // Loading settings at startup logs nothing.
    EXPECT_TRUE(shell->log().history().isEmpty());
}

TEST_F(MainWindowTest, NoSettingsFileGivesTheDefaultPlacement)
{
    start();
    // With no file, the inner size is the default outer 1216 by 712 minus the frame extras.
    EXPECT_EQ(main().size(), QSize(1216 - MainWindow::kFrameExtraWidth, 712 - MainWindow::kFrameExtraHeight));
    EXPECT_FALSE(main().isMaximized());
    EXPECT_TRUE(action(names::themeAluminium)->isChecked());
    EXPECT_EQ(main().language(), Language::Russian);
}

TEST_F(MainWindowTest, DeviceCommandsWithoutAnInstrumentOnlySayNotConnected)
{
    start();
    // Each of the three device commands must show only the not-connected message.
    for (const char* name : {names::setDeviceClock, names::editMaterials, names::showDeviceScreen}) {
        SCOPED_TRACE(name);
        QString shown;
        // Reads the message text and closes the window with OK.
        whenModalOpens(names::messageWindow, [&](QWidget* modal) {
            shown = child<QLabel>(modal, names::messageText)->text();
            test::clickChild(modal, names::messageOkButton);
        });
        action(name)->trigger();
        EXPECT_EQ(shown, QStringLiteral("Прибор не подключен"));
        EXPECT_FALSE(shell->screenWindow().isVisible());
        EXPECT_FALSE(shell->materialsEditor().isVisible());
        // The clock command stays enabled after being refused.
        EXPECT_TRUE(action(names::setDeviceClock)->isEnabled());
    }
    // No refused command leaves discovery held.
    EXPECT_FALSE(shell->instruments().discoveryHeld());
    EXPECT_TRUE(shell->log().history().isEmpty());
}

// However the device list closes, the keyboard focus rests on the inert last panel of the status
// bar and the pointer goes to about the middle of the list, at the height it had when it opened.
TEST_F(MainWindowTest, ClosingTheDeviceListRestsTheFocusAndReturnsThePointer)
{
    start();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    auto* list = child<QComboBox>(&main(), names::deviceList);
    auto* description = child<QPlainTextEdit>(&main(), names::description);
    // The status bar panel that holds the last log line. Its width enters the pointer's expected
    // x.
    const QWidget* logPanel = child<QWidget>(&main(), names::lastLogLine)->parentWidget();
    // The list is closed three ways: by a clicked entry, by Enter on an entry, and by Escape.
    const struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {
        {"an entry clicked", [list] { test::clickEntry(list, 0); }},
        {"Enter on an entry", [list] { test::keyThroughList(list, 0); }},
        {"Escape", [list] { test::keyThroughList(list, 0, true); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        description->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), description);
        // The pointer comes to the list near its top left corner, then opens it.
        const QPoint opening = list->mapToGlobal(QPoint(4, 3));
        // The pointer is moved inside the list near its top left corner before each close, so the
        // height it had when the list opened is known.
        QTest::mouseMove(list, QPoint(4, 3));
        ASSERT_EQ(QCursor::pos(), opening);
        way.close();
        // A close without a pick is reported only on the next event turn.
        QCoreApplication::processEvents(); // a close without a pick is told on the next turn
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(names::focusRest));
        // Expected x is the panel width + the window's x + half the list width. For example, a 300
        // panel, a window at 40 and the 160 list give 300 + 40 + 80 = 420. The y stays as it was.
        EXPECT_EQ(QCursor::pos(), QPoint(logPanel->width() + main().x() + list->width() / 2, opening.y()));
    }
}

// With the keyboard alone: the description box takes Ctrl+Tab as a tab character and leaves with
// Tab, a result table lets Tab go on, Tab reaches the device list, and Ctrl+D opens it from anywhere.
TEST_F(MainWindowTest, TheKeyboardReachesTheDeviceListFromTheDescriptionAndTheTables)
{
    start();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    auto* description = child<QPlainTextEdit>(&main(), names::description);
    description->setFocus();
    ASSERT_TRUE(waitUntil([&] { return description->hasFocus(); }));
    // Keys go to whichever widget has focus at that moment, so each press follows the focus as it
    // moves.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    press(Qt::Key_A);
    // Ctrl+Tab inserts a tab character, while a plain Tab later leaves the box with the text
    // unchanged.
    press(Qt::Key_Tab, Qt::ControlModifier);
    press(Qt::Key_B);
    EXPECT_EQ(description->toPlainText(), QStringLiteral("a\tb"));
    press(Qt::Key_Tab);
    EXPECT_FALSE(description->hasFocus());
    EXPECT_EQ(description->toPlainText(), QStringLiteral("a\tb"));

    // Ctrl+PgDown shows the strength tab with its table in focus; Tab leaves the table.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    // The strength table must take the focus once its page is shown.
    QTableView* table = main().resultTab(ResultTab::Strength)->table();
    ASSERT_TRUE(waitUntil([&] { return table->hasFocus(); }));
    press(Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus());
    auto* list = child<QComboBox>(&main(), names::deviceList);
    bool reached = false;
    // At most 40 Tab presses keep the test from looping forever if the focus never reaches the
    // list.
    for (int step = 0; step < 40 && !reached; ++step) {
        reached = list->hasFocus();
        if (!reached)
            press(Qt::Key_Tab);
    }
    EXPECT_TRUE(reached) << "Tab never reached the device list";

    // Back in the table, Ctrl+D opens the list; Escape closes it.
    table->setFocus();
    ASSERT_TRUE(waitUntil([&] { return table->hasFocus(); }));
    // Ctrl+D opens the list even while the table has the focus.
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return list->view()->isVisible(); }));
    // Escape goes to the open list view itself.
    QTest::keyClick(list->view(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !list->view()->isVisible(); }));
}

// The menus open by their access letters in both languages: Alt and a letter opens a menu, a
// letter chooses its entry. The language is switched and switched back by keys alone.
TEST_F(MainWindowTest, MenusOpenByAccessLettersInBothLanguages)
{
    start();
    main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
    // A letter typed into the open menu (its text, which is how a menu matches an access letter).
    const auto type = [](QChar letter) {
        // Sends the letter, with its text, to the popup now open, since a menu matches an access
        // letter by the text of the key event.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::sendKeyEvent(QTest::Click, popup, Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::NoModifier);
    };
    const auto openMenu = [&](QChar letter, const char* menu) {
        // Alt plus the letter goes to the main window. The helper then waits until that named menu
        // is the active popup.
        QTest::sendKeyEvent(QTest::Click, &main(), Qt::Key(letter.toUpper().unicode()), QString(letter),
                            Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == child<QMenu>(&main(), menu); }))
            << menu;
    };
    ASSERT_EQ(main().language(), Language::Russian);
    // Настройки > Язык (Language) > English
    openMenu(u'н', names::settingsMenu);
    type(u'я');
    ASSERT_TRUE(
        waitUntil([&] { return QApplication::activePopupWidget() == child<QMenu>(&main(), names::languageMenu); }));
    type(u'e');
    ASSERT_TRUE(waitUntil([&] { return main().language() == Language::English; }));
    // Choosing an entry closes every open popup.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Settings > Language (Язык) > Русский
    openMenu(u's', names::settingsMenu);
    type(u'l');
    ASSERT_TRUE(
        waitUntil([&] { return QApplication::activePopupWidget() == child<QMenu>(&main(), names::languageMenu); }));
    type(u'р');
    EXPECT_TRUE(waitUntil([&] { return main().language() == Language::Russian; }));

    // Every entry of every menu has its own letter, in both languages.
    for (const char* language : {names::languageEnglish, names::languageRussian}) {
        // For each language, the top-level menu bar entries form one group and each menu's entries
        // form another. Letters must be unique within a group.
        action(language)->trigger();
        QList<QList<QAction*>> menus{main().menuBar()->actions()};
        for (QMenu* menu : main().menuBar()->findChildren<QMenu*>())
            menus << menu->actions();
        for (const QList<QAction*>& entries : menus) {
            QSet<QChar> letters;
            for (const QAction* entry : entries) {
                if (entry->isSeparator() || !entry->isVisible())
                    continue;
                // Every visible entry needs an access letter. The key is the character after the
                // first '&', lowercased.
                const QKeySequence letter = QKeySequence::mnemonic(entry->text());
                EXPECT_FALSE(letter.isEmpty()) << entry->text().toStdString();
                const QChar key = entry->text().at(entry->text().indexOf(u'&') + 1).toLower();
                EXPECT_FALSE(letters.contains(key)) << entry->text().toStdString();
                letters.insert(key);
            }
        }
    }
}

TEST_F(MainWindowTest, StatusLineShowsTheLatestMessageAndOpensTheHistory)
{
    start();
    // Two theme choices give two log lines. The status line shows the later one.
    action(names::themeBlueGauze)->trigger();
    action(names::themeAluminium)->trigger();
    auto* button = child<QAbstractButton>(&main(), names::lastLogLine);
    EXPECT_EQ(button->text(), QStringLiteral("Выбран внешний вид: Тема 1"));
    button->click();
    EXPECT_TRUE(shell->historyWindow().isVisible());
    // The history holds both messages, with one line break between them.
    EXPECT_EQ(child<QPlainTextEdit>(&shell->historyWindow(), names::historyLog)->toPlainText().count(u'\n'), 1);
}

TEST_F(MainWindowTest, DescriptionHoldsAtMostTwoThousandCharacters)
{
    start();
    auto* description = child<QPlainTextEdit>(&main(), names::description);
    // With 1999 characters and the cursor at the end, only the "b" of "bcd" fits. That gives 2000
    // characters ending in "b".
    description->setPlainText(QString(1999, u'a'));
    description->moveCursor(QTextCursor::End);
    QTest::keyClicks(description, QStringLiteral("bcd"));
    EXPECT_EQ(description->toPlainText().size(), 2000);
    EXPECT_TRUE(description->toPlainText().endsWith(u'b'));
}

TEST_F(MainWindowTest, ExitStopsTheWorkerAndEndsTheRun)
{
    start();
    bool closed = false;
    // windowClosed must be emitted while the exit is being handled.
    QObject::connect(&main(), &MainWindow::windowClosed, [&] { closed = true; });
    action(names::exitProgram)->trigger();
    EXPECT_TRUE(closed);
    // Exit must also leave the instrument worker stopped and the window hidden.
    EXPECT_FALSE(shell->instruments().isRunning());
    EXPECT_FALSE(main().isVisible());
}

TEST_F(MainWindowTest, ACloseCheckThatRefusesKeepsTheWindowAndTheWorker)
{
    start();
    // A close check that returns false makes close() report false. The window stays shown and the
    // instrument worker keeps running.
    main().setCloseCheck([] { return false; });
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(shell->instruments().isRunning());
}

} // namespace
} // namespace ultrik2
