// Renders every window of the shell. Checks that each theme paints the windows its own way;
// with ULTRIK2_SCREENSHOT_DIR set it also writes the pictures there (scripts/screenshots).

#include "core/project/ProjectStore.h"
#include "device/InstrumentService.h"
#include "ui/AboutBox.h"
#include "ui/AppShell.h"
#include "ui/CalibrationWindow.h"
#include "ui/GuideWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MaterialsEditor.h"
#include "ui/ObjectNames.h"
#include "ui/ReadWindow.h"
#include "ui/ResultTabWidget.h"
#include "ui/ScreenWindow.h"
#include "ui/SignalChart.h"
#include "ui/SignalGraphWindow.h"
#include "ui/ThemeCatalog.h"

#include "ScriptedPrompts.h"
#include "StoreFixture.h"
#include "UiTestSupport.h"
#include "core/app/CalibrationSession.h"
#include "core/app/MessageLog.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/instrument/ArchiveImport.h"
#include "core/instrument/LiveScreen.h"
#include "core/instrument/MaterialsEditing.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <cmath>
#include <map>
#include <set>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::waitUntil;
using test::whenModalOpens;

class ScreenshotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty or unset ULTRIK2_SCREENSHOT_DIR leaves outDir empty, and grab then saves
        // nothing; otherwise mkpath creates the whole chain of folders.
        outDir = qEnvironmentVariable("ULTRIK2_SCREENSHOT_DIR");
        if (!outDir.isEmpty())
            QDir().mkpath(outDir);
        // Each test gets a fresh temporary folder for the shell's documents. The trailing slash is
        // appended here, so the shell is handed a folder prefix rather than a bare folder name.
        shell = std::make_unique<AppShell>(docs.path() + QStringLiteral("/"));
        shell->start();
        // The later grabs and child lookups rely on the main window being shown and exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        // With an instrument named in ULTRIK2_PORTS, wait for it to be listed.
        if (!qEnvironmentVariableIsEmpty("ULTRIK2_PORTS"))
            waitUntil([&] { return child<QLabel>(&shell->mainWindow(), names::deviceCount)->text() != u'0'; }, 15000);
        // A fixed Russian description is filled in so every main window picture shows a non-empty
        // description field.
        child<QPlainTextEdit>(&shell->mainWindow(), names::description)
            ->setPlainText(QStringLiteral("Обследование плит перекрытия, 3-й этаж"));
    }

    // Renders the widget into an image, saves it as name.png in outDir when that is set, and
    // returns the image so tests can measure it even when nothing is written.
    QImage grab(QWidget& window, const QString& name)
    {
        // Pending layout and paint events are delivered first, so the picture reflects the latest
        // language, theme or text change.
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        if (!outDir.isEmpty())
            image.save(QDir(outDir).filePath(name + QStringLiteral(".png")));
        return image;
    }
    // Switches the theme by triggering the menu action that kThemes lists at this index; the index
    // must lie in 0..kThemeCount-1.
    void pickTheme(int index)
    {
        child<QAction>(&shell->mainWindow(), kThemes[std::size_t(index)].menuItemName.data())->trigger();
        // The palette and style changes travel as posted events: delivered before the next grab.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Declared before shell, so it is destroyed after it: the shell never outlives the folder it
    // writes to.
    QTemporaryDir docs;
    QString outDir;
    // Created in SetUp and destroyed with the fixture, so each test starts from a new shell.
    std::unique_ptr<AppShell> shell;
};

// The colour most of the status bar has: the window colour of the theme.
QRgb statusBarColour(const QImage& image)
{
    // Samples every second row of the bottom 12 rows and every fourth column. An 800-pixel-wide
    // image gives 200 columns × 6 rows = 1200 samples. The image must be at least 12 pixels high.
    std::map<QRgb, int> counts;
    for (int y = image.height() - 12; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 4)
            ++counts[image.pixel(x, y)];
    // On a tie the map order makes max_element return the smallest QRgb value among the most
    // frequent colours.
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// Relative luminance as defined by WCAG: each sRGB channel is linearised, then weighted towards
// green. White gives 1.0 and black 0.0.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        // A channel of 255 gives f = 1.0, which takes the power branch: ((1.0 + 0.055) /
        // 1.055)^2.4 = 1.0.
        const double f = v / 255.0;
        return f <= 0.03928 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The strongest contrast between any pixel of `area` and its most common colour: how well the
// text written there stands out.
double textContrast(const QImage& image, const QRect& area)
{
    // The area is given in the image's pixel coordinates; parts outside the image come out of copy
    // as filled pixels rather than as an error.
    const QImage part = image.copy(area);
    std::map<QRgb, int> counts;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ++counts[part.pixel(x, y)];
    // Every pixel of the area is counted, and the most frequent colour is taken as the background
    // the text sits on.
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    // Starting at 1.0 means an area of a single colour scores 1.0, the lowest possible ratio.
    double best = 1.0;
    for (const auto& [colour, n] : counts) {
        const double a = luminance(colour) + 0.05;
        const double b = luminance(background) + 0.05;
        // WCAG contrast ratio (lighter + 0.05) / (darker + 0.05). Black on white gives 1.05 / 0.05
        // = 21, and the 4.5 the tests require is the usual threshold for normal text.
        best = std::max(best, a > b ? a / b : b / a);
    }
    return best;
}

// Every theme is tried under both languages. The status bar colour of each picture goes into one
// set, and the status line must keep a contrast of at least 4.5 in every case.
TEST_F(ScreenshotsTest, MainWindowInEveryThemeAndLanguage)
{
    // Holds one entry per distinct status bar colour over all 2 × kThemeCount pictures. Its final
    // size equals kThemeCount only when the themes differ from each other and each theme keeps its
    // colour across both languages.
    std::set<QRgb> backgrounds;
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&shell->mainWindow(), language)->trigger();
        for (int i = 0; i < kThemeCount; ++i) {
            pickTheme(i);
            const QImage image = grab(shell->mainWindow(), QStringLiteral("main_%1_theme%2").arg(suffix).arg(i + 1));
            ASSERT_FALSE(image.isNull());
            backgrounds.insert(statusBarColour(image));
            // The status line's text is drawn in the theme's colours.
            auto* statusLine = child<QWidget>(&shell->mainWindow(), names::lastLogLine);
            // The status line's rectangle is mapped into main window coordinates, which are the
            // coordinates of the grabbed image.
            const QRect area(statusLine->mapTo(&shell->mainWindow(), QPoint(0, 0)), statusLine->size());
            EXPECT_GE(textContrast(image, area), 4.5) << "theme " << i + 1;
        }
    }
    // Each theme paints the window in its own colours; the language does not change them.
    EXPECT_EQ(backgrounds.size(), std::size_t(kThemeCount));
}

// Walks through the history window, the settings menu with its appearance submenu, a short and a
// long message, the save-settings question, and the about box in both languages, grabbing each
// one.
TEST_F(ScreenshotsTest, DialogsAndMenus)
{
    pickTheme(0);
    shell->historyWindow().showHistory();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->historyWindow()));
    EXPECT_FALSE(grab(shell->historyWindow(), QStringLiteral("history")).isNull());
    shell->historyWindow().close();

    // The appearance submenu is popped up beside the settings menu, at x = the settings menu's
    // width, so both can be shown and grabbed at once.
    QMenu* settings = child<QMenu>(&shell->mainWindow(), names::settingsMenu);
    settings->popup(QPoint(0, 0));
    QMenu* appearance = child<QMenu>(&shell->mainWindow(), names::themeMenu);
    appearance->popup(QPoint(settings->width(), 0));
    // Only the submenu is waited for, because it is popped up last.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(appearance));
    grab(*settings, QStringLiteral("menu_settings"));
    grab(*appearance, QStringLiteral("menu_appearance"));
    appearance->hide();
    settings->hide();

    // The handler is set up before showMessage, so it is in place when the modal window appears.
    // It grabs the window and then presses OK to close it.
    whenModalOpens(names::messageWindow, [&](QWidget* modal) {
        EXPECT_FALSE(grab(*modal, QStringLiteral("message")).isNull());
        test::clickChild(modal, names::messageOkButton);
    });
    shell->mainWindow().prompts().showMessage(Text::MsgClockDone);

    // The longest Russian text of the table, wrapped inside the message window grown to hold it.
    Text longest = Text(0);
    // Scans every text of the table. The strict > keeps the first of several texts with the same
    // longest Russian length.
    for (std::size_t i = 0; i < kTextPairCount; ++i)
        if (textFor(Text(i), Language::Russian).size() > textFor(longest, Language::Russian).size())
            longest = Text(i);
    whenModalOpens(names::messageWindow, [&](QWidget* modal) {
        grab(*modal, QStringLiteral("message_ru_long"));
        auto* label = child<QLabel>(modal, names::messageText);
        // The label's geometry is in the modal window's coordinates; the check fails if the window
        // did not grow enough to hold the wrapped text.
        EXPECT_TRUE(modal->rect().contains(label->geometry()));
        test::clickChild(modal, names::messageOkButton);
    });
    shell->mainWindow().prompts().showMessage(longest);

    // Answering No to the question that saveSettings raises closes the question window.
    whenModalOpens(names::questionWindow, [&](QWidget* modal) {
        grab(*modal, QStringLiteral("question"));
        test::clickChild(modal, names::questionNo);
    });
    child<QAction>(&shell->mainWindow(), names::saveSettings)->trigger();

    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&shell->mainWindow(), language)->trigger();
        // The suffix is copied into the lambda, because the structured binding of the loop cannot
        // be captured by reference under its own name.
        whenModalOpens(names::aboutWindow, [&, suffix = suffix](QWidget* modal) {
            grab(*modal, QStringLiteral("about_%1").arg(QLatin1String(suffix)));
            test::clickChild(modal, names::aboutCloseButton);
        });
        child<QAction>(&shell->mainWindow(), names::aboutProgram)->trigger();
    }
    // Each about box was closed through its Close button, so none should remain visible after the
    // loop.
    EXPECT_FALSE(shell->aboutBox().isVisible());
}

// Needs a real instrument. It reads the archive, then checks that the read window has its fixed
// client size and that its result line and Close button fit inside, in both languages.
TEST_F(ScreenshotsTest, ReadWindowAfterAReadOfTheInstrument)
{
    if (qEnvironmentVariableIsEmpty("ULTRIK2_PORTS"))
        GTEST_SKIP() << "no instrument in ULTRIK2_PORTS";
    ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, 15000));
    ReadWindow& read = shell->readWindow();
    child<QAction>(&shell->mainWindow(), names::readArchive)->trigger();
    ASSERT_TRUE(waitUntil([&] { return read.isVisible(); }, 30000));
    // Reading an archive can be slow, so up to 120 seconds are allowed for the import to reach its
    // result view.
    ASSERT_TRUE(waitUntil([&] { return shell->archiveImport().viewState() == ArchiveView::Result; }, 120000));
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&shell->mainWindow(), language)->trigger();
        const QImage image = grab(read, QStringLiteral("read_window_%1").arg(QLatin1String(suffix)));
        // Dividing by the device pixel ratio turns the grab's physical pixels into logical ones.
        // On a 2× screen a grab of 1000 × 600 pixels becomes 500 × 300.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(ReadWindow::kClientWidth, ReadWindow::kClientHeight));
        // The result line and the Close button lie wholly inside the window.
        for (const char* name : {names::readMessageText, names::readCloseButton}) {
            const QWidget* control = child<QWidget>(&read, name);
            EXPECT_TRUE(read.rect().contains(control->geometry())) << name;
        }
    }
    // Russian is restored before the window closes, so later tests start in Russian.
    child<QAction>(&shell->mainWindow(), names::languageRussian)->trigger();
    test::clickChild(&read, names::readCloseButton);
    EXPECT_FALSE(read.isVisible());
}

// Needs a real instrument. It opens the live screen window once per language, grabs it live,
// paused and enlarged, and checks the picture's size and aspect ratio.
TEST_F(ScreenshotsTest, ScreenWindowLiveAndPausedInBothLanguages)
{
    if (qEnvironmentVariableIsEmpty("ULTRIK2_PORTS"))
        GTEST_SKIP() << "no instrument in ULTRIK2_PORTS";
    ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, 15000));
    pickTheme(0);
    LiveScreen& session = shell->liveScreen();
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&shell->mainWindow(), language)->trigger();
        bool shown = false;
        whenModalOpens(
            names::screenWindow,
            [&, suffix = QLatin1String(suffix)](QWidget* modal) {
                // Waits for at least five displayed images, so the picture is past the first
                // frames.
                ASSERT_TRUE(waitUntil([&] { return session.imagesShown() >= 5; }, 30000));
                // The frame rate line is refreshed twice a second: the picture waits for a rate.
                const auto* rate = child<QLabel>(modal, names::screenFrameRate);
                ASSERT_TRUE(waitUntil([&] {
                    const QString t = rate->text();
                    // A rate ending in "0.0" or "0,0" is zero written with an English or a Russian
                    // decimal separator, so the wait ends only on a non-zero rate.
                    return !t.isEmpty() && !t.endsWith(QLatin1String("0.0")) && !t.endsWith(QLatin1String("0,0"));
                }));
                const QImage live = grab(*modal, QStringLiteral("screen_live_%1").arg(suffix));
                // The picture is drawn 1:1 and every button lies inside the window.
                EXPECT_EQ(child<ScreenView>(modal, names::screenImage)->imageRect().size(), QSize(324, 244));
                for (const char* name : {names::screenPauseButton, names::screenSaveButton, names::screenCopyButton,
                                         names::screenCloseButton, names::screenFrameRate}) {
                    const QWidget* w = child<QWidget>(modal, name);
                    // Each control's rectangle is mapped into the modal window's coordinates,
                    // because the controls may sit inside nested layouts.
                    EXPECT_TRUE(modal->rect().contains(QRect(w->mapTo(modal, QPoint(0, 0)), w->size()))) << name;
                }
                test::clickChild(modal, names::screenPauseButton);
                // Fetching goes on while paused. The paused picture is grabbed only after more
                // than three further images have been fetched, so newer frames exist that the
                // paused picture does not show.
                const int fetched = session.imagesFetched();
                EXPECT_TRUE(waitUntil([&] { return session.imagesFetched() > fetched + 3; }, 30000));
                grab(*modal, QStringLiteral("screen_paused_%1").arg(suffix));
                // The second click resumes the live picture before the window is resized.
                test::clickChild(modal, names::screenPauseButton);
                // Enlarged, the picture keeps its aspect ratio.
                modal->resize(modal->width() + 300, modal->height() + 300);
                QCoreApplication::processEvents();
                const QRect enlarged = child<ScreenView>(modal, names::screenImage)->imageRect();
                // 324 / 244 ≈ 1.328. The enlarged rectangle's ratio must match it within 0.01 and
                // must also be wider than the natural picture.
                EXPECT_NEAR(double(enlarged.width()) / enlarged.height(), 324.0 / 244.0, 0.01);
                EXPECT_GT(enlarged.width(), 324);
                grab(*modal, QStringLiteral("screen_enlarged_%1").arg(suffix));
                EXPECT_FALSE(live.isNull());
                test::clickChild(modal, names::screenCloseButton);
                // Closing may not be immediate, so the test waits for the window to disappear
                // before marking it shown.
                EXPECT_TRUE(waitUntil([&] { return !modal->isVisible(); }, 30000));
                shown = true;
            },
            30000);
        // The action opens the modal window, and the handler set up above does the checks. shown
        // stays false if the window never opened within 30 seconds.
        child<QAction>(&shell->mainWindow(), names::showDeviceScreen)->trigger();
        EXPECT_TRUE(shown);
    }
    child<QAction>(&shell->mainWindow(), names::languageRussian)->trigger();
}

// Needs a real instrument. The editor's prompts are replaced by scripted ones, so no real question
// box appears during the test.
TEST_F(ScreenshotsTest, MaterialsEditorOnEveryTabAndARefusedValue)
{
    if (qEnvironmentVariableIsEmpty("ULTRIK2_PORTS"))
        GTEST_SKIP() << "no instrument in ULTRIK2_PORTS";
    ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, 15000));
    pickTheme(0);
    MaterialsEditing& session = shell->materialsEditing();
    test::ScriptedPrompts prompts;
    session.setPrompts(prompts);
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&shell->mainWindow(), language)->trigger();
        bool shown = false;
        whenModalOpens(
            names::materialsWindow,
            [&, suffix = QLatin1String(suffix)](QWidget* modal) {
                // The editor's data must be loaded and no request may be running before its pages
                // are shown.
                ASSERT_TRUE(waitUntil([&] { return session.loaded() && !session.busy(); }, 30000));
                EXPECT_EQ(modal->size(), QSize(MaterialsEditor::kClientWidth, MaterialsEditor::kClientHeight));
                auto* pages = child<QTabWidget>(modal, names::materialsPages);
                // The editor has five pages. Page 0 only gets a description text; each of pages 1
                // to 4 maps to materialsGrids[page - 1], whose 30th row and last column must be
                // visible.
                for (int page = 0; page < 5; ++page) {
                    pages->setCurrentIndex(page);
                    if (page == 0)
                        child<QPlainTextEdit>(modal, names::materialsDescription)
                            ->setPlainText(QStringLiteral("Лаборатория неразрушающего контроля"));
                    grab(*modal, QStringLiteral("materials_%1_tab%2").arg(suffix).arg(page));
                    if (page == 0)
                        continue;
                    // All 30 rows and every column fit the grid.
                    auto* grid = child<QTableView>(modal, names::materialsGrids[std::size_t(page - 1)]);
                    // Row 29 is the last of the 30 rows; if it is visible together with the last
                    // column, the whole grid fits the viewport.
                    const QModelIndex last = grid->model()->index(29, grid->model()->columnCount() - 1);
                    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(last))) << page;
                }
                pages->setCurrentIndex(3);
                auto* grid = child<QTableView>(modal, names::materialsElasticModulusGrid);
                const QModelIndex gamma = grid->model()->index(1, 3);
                // Selecting and editing the cell at row 1, column 3 of the elastic modulus grid on
                // page 3 opens an inline line editor. The ASSERT stops the handler if no such
                // editor appears.
                grid->setCurrentIndex(gamma);
                grid->edit(gamma);
                auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(gamma));
                ASSERT_NE(editor, nullptr);
                test::typeText(editor, QStringLiteral("12"));
                // The test expects the editor to refuse "12" after Return, showing a non-empty
                // refusal text that lies inside the window and is not cut short.
                QTest::keyClick(editor, Qt::Key_Return);
                const QLabel* refusal = child<QLabel>(modal, names::materialsRefusal);
                EXPECT_FALSE(refusal->text().isEmpty());
                EXPECT_TRUE(modal->rect().contains(refusal->geometry()));
                // A size hint wider than the label would mean the refusal text is cut off.
                EXPECT_LE(refusal->sizeHint().width(), refusal->width());
                grab(*modal, QStringLiteral("materials_%1_refused").arg(suffix));
                modal->close();
                shown = true;
            },
            30000);
        child<QAction>(&shell->mainWindow(), names::editMaterials)->trigger();
        EXPECT_TRUE(shown);
    }
    child<QAction>(&shell->mainWindow(), names::languageRussian)->trigger();
}

// A project made by the record writer when no instrument is attached: series on every tab, each
// measurement with a signal.
void importGeneratedProject(ProjectStore& store)
{
    // Builds 6 quantities × 6 series = 36 keys with 4 positions each, 144 cells in all. Every cell
    // carries the same signal.
    std::vector<test::CellFields> cells;
    // 21090 samples. The first 601 stay at 2048, then a sine of amplitude 1600 decays with a time
    // constant of 3000 samples, so every value lies within 448..3648 and fits the 16-bit type.
    std::vector<std::uint16_t> samples(21090);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint16_t(
            2048 + (i > 600 ? 1600 * std::sin(double(i) / 12.0) * std::exp(-double(i - 600) / 3000.0) : 0));
    std::uint32_t key = 1;
    for (std::uint8_t quantity = 0; quantity <= 5; ++quantity) {
        // key goes up once per series, so the four positions of a series share a key; keys run
        // from 1 to 36.
        for (int series = 0; series < 6; ++series, ++key) {
            for (std::uint8_t p = 1; p <= 4; ++p) {
                // Quantity 5 stands for the crack tab; its cells use work mode 2 and store
                // quantity 0. All other cells alternate work mode with the position's parity.
                const bool crack = quantity == 5;
                // For quantity 1 the value is 2300 + 17p + series; position 1 of series 0 gives
                // 2317. Other quantities give 25 + p + 2·series, 26 for the same cell.
                cells.push_back({.key = key,
                                 .position = p,
                                 .size = 4,
                                 .workMode = std::uint8_t(crack ? 2 : p % 2),
                                 .quantity = std::uint8_t(crack ? 0 : quantity),
                                 .value = float(quantity == 1 ? 2300 + 17 * p + series : 25 + p + 2 * series),
                                 .timeUs = float(40 + p + series),
                                 .speed = float(3900 + 20 * p),
                                 .more = [&](RecordWriter& w) {
                                     // These writers capture samples by reference, so they can
                                     // only be run while this function is active.
                                     w.setMaterialNameRu(u"Бетон тяжёлый").setMaterialNameEn(u"Heavy concrete");
                                     w.setBaseMm(150).setGainCode(4).setStartMarker(20).setFirstArrivalMarker(600);
                                     w.setSignal(samples);
                                 }});
            }
        }
    }
    // All cells are written into the store together, once the vector is complete.
    test::importCellFields(store, cells);
}

// Uses a real archive when ULTRIK2_PORTS is set and the generated project otherwise. It grabs
// every result tab in both languages, the context menu, the signal graph with its read-out, and
// dark theme views.
TEST_F(ScreenshotsTest, ResultTabsContextMenuAndSignalGraph)
{
    MainWindow& main = shell->mainWindow();
    ProjectStore& store = main.projectStore();
    if (!qEnvironmentVariableIsEmpty("ULTRIK2_PORTS")) {
        ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, 15000));
        child<QAction>(&main, names::readArchive)->trigger();
        ASSERT_TRUE(waitUntil([&] { return shell->archiveImport().viewState() == ArchiveView::Result; }, 120000));
        test::clickChild(&shell->readWindow(), names::readCloseButton);
    } else {
        importGeneratedProject(store);
    }
    ASSERT_GT(store.cellCount(), 0);
    pickTheme(0);
    auto* pages = child<QTabWidget>(&main, names::pages);
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&main, language)->trigger();
        for (ResultTab tab : kResultTabs) {
            // The +1 skips the first page of the tab widget, so result tab index 0 is page 1.
            pages->setCurrentIndex(int(tabIndex(tab)) + 1);
            ResultTabWidget* view = main.resultTab(tab);
            // An empty list still shows one row, hence max(1, count).
            EXPECT_EQ(view->table()->model()->rowCount(), std::max(1, int(store.tabList(tab).count())));
            grab(main, QStringLiteral("tab%1_%2").arg(int(tabIndex(tab)) + 1).arg(QLatin1String(suffix)));
        }
    }
    child<QAction>(&main, names::languageRussian)->trigger();
    pages->setCurrentIndex(1);
    ResultTabWidget* strength = main.resultTab(ResultTab::Strength);
    // The strength chart shows 2000 wave points when the store shows signals and the strength tab
    // has series, and no points otherwise.
    EXPECT_EQ(strength->findChild<SignalChart*>(QString::fromLatin1(names::strengthChart))->wave()->count(),
              store.showsSignals() && store.tabHasSeries(ResultTab::Strength) ? 2000 : 0);

    // The context menu over the strength table, in both languages.
    for (const auto& [language, suffix] :
         {std::pair{names::languageEnglish, "en"}, std::pair{names::languageRussian, "ru"}}) {
        child<QAction>(&main, language)->trigger();
        // The menu's entries are prepared for the current language before it pops up.
        strength->prepareContextMenu();
        QMenu* menu = strength->contextMenu();
        menu->popup(strength->table()->viewport()->mapToGlobal(QPoint(120, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        grab(*menu, QStringLiteral("context_menu_%1").arg(QLatin1String(suffix)));
        menu->hide();
    }

    // The signal graph window with the read-out at a point of the waveform.
    if (store.showsSignals()) {
        test::clickChild(strength, names::strengthGraphButton);
        SignalGraphWindow& graph = shell->signalGraphWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
        SignalChart* chart = graph.chart();
        // A crest of the first swings after the first arrival.
        int crest = 2000;
        for (int i = 1800; i < 2400 && i < chart->wave()->count(); ++i)
            if (chart->wave()->at(i).y() > chart->wave()->at(crest).y())
                crest = i;
        const QPointF target = chart->wave()->at(crest);
        // Chart value → chart position → scene → chart view, then below into graph window
        // coordinates, so the pointer lands exactly on the crest.
        const QPoint at =
            chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->mapToPosition(target, chart->wave())));
        QTest::mouseMove(graph.windowHandle(), chart->viewport()->mapTo(&graph, at));
        ASSERT_EQ(chart->readOut()->count(), 1);
        // The read-out must snap to within 2 units of x from the crest under the pointer.
        EXPECT_LE(std::abs(chart->readOut()->at(0).x() - target.x()), 2.0);
        grab(graph, QStringLiteral("signal_graph"));
        // The same read-out in a dark theme.
        pickTheme(3);
        // Moving away by one pixel and back makes the second move a real change of position at the
        // same point, now in theme 4.
        QTest::mouseMove(graph.windowHandle(), chart->viewport()->mapTo(&graph, at + QPoint(1, 0)));
        QTest::mouseMove(graph.windowHandle(), chart->viewport()->mapTo(&graph, at));
        grab(graph, QStringLiteral("signal_graph_theme4"));
        pickTheme(0);
        graph.close();
    }

    // One dark theme, and the chart's strip with its two buttons in two dark themes.
    pickTheme(3);
    grab(main, QStringLiteral("tab1_ru_dark"));
    // The strip is the graph button's parent widget, which holds the chart's two buttons.
    QWidget* strip = child<QWidget>(strength, names::strengthGraphButton)->parentWidget();
    grab(*strip, QStringLiteral("chart_buttons_theme4"));
    pickTheme(7);
    grab(*strip, QStringLiteral("chart_buttons_theme8"));
    pickTheme(0);
}

// The calibration window over fifteen strength series with their destructive strengths, one of
// them rejected, in both languages and a dark theme, where its texts keep their contrast.
TEST_F(ScreenshotsTest, CalibrationWindowInBothLanguagesAndADarkTheme)
{
    // Fifteen cells with keys 1..15 and speeds 3500 to 3500 + 90·14 = 4760 in steps of 90.
    std::vector<test::CellFields> cells;
    for (int i = 0; i < 15; ++i)
        cells.push_back({.key = std::uint32_t(i + 1), .value = 30, .timeUs = 50, .speed = float(3500 + 90 * i)});
    test::importCellFields(shell->projectStore(), cells);
    MainWindow& main = shell->mainWindow();
    child<QAction>(&main, names::calibrationMenuItem)->trigger();
    auto* window = main.findChild<CalibrationWindow*>(QString::fromLatin1(names::calibrationWindow));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::vector<CalibrationPair> pairs;
    for (const SeriesRecord& s : shell->projectStore().series()) {
        // Each series becomes a calibration pair with labels К-1, К-2 and so on in the store's
        // series order.
        CalibrationPair p = pairFromSeries(s, QStringLiteral("Мост.ultrik2"));
        const int i = int(pairs.size());
        p.label = QStringLiteral("К-%1").arg(i + 1);
        // Strength follows 0.0158·speed − 26.7 with a small sine spread, rounded to one decimal. A
        // pair with speed 3500 gives 28.6 when its spread term is 0. The eighth pair (i == 7) gets
        // +8.0 instead, moving it away from the line.
        p.strength = std::round((0.0158 * p.speed - 26.7 + (i == 7 ? 8.0 : 0.4 * std::sin(i * 1.7))) * 10) / 10;
        pairs.push_back(p);
    }
    window->session().addPairs(pairs);
    const char* const lab[] = {"calibrationOrganizationEdit", "calibrationObjectEdit", "calibrationStructureEdit",
                               "calibrationConcreteEdit"};
    const char* const labTexts[] = {"ООО «Стройлаборатория»", "Мост через р. Каменку", "Опоры, ростверки", "B30"};
    for (std::size_t i = 0; i < std::size(lab); ++i)
        child<QLineEdit>(window, lab[i])->setText(QString::fromUtf8(labTexts[i]));
    // The window is resized before the figures table is located, so figuresArea matches the
    // grabbed layout.
    window->resize(1240, 780);
    auto* figures = child<QWidget>(window, names::calibrationFiguresTable);
    const QRect figuresArea(figures->mapTo(window, QPoint(0, 0)), figures->size());
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&main, language)->trigger();
        const QImage image = grab(*window, QStringLiteral("calibration_%1").arg(QLatin1String(suffix)));
        // The same figuresArea is used for both languages, so the table's rectangle is assumed not
        // to move when the language changes.
        EXPECT_GT(textContrast(image, figuresArea), 4.5) << suffix;
    }
    child<QAction>(&main, names::languageRussian)->trigger();
    pickTheme(3);
    const QImage dark = grab(*window, QStringLiteral("calibration_theme4"));
    EXPECT_GT(textContrast(dark, figuresArea), 4.5);
    pickTheme(0);
    // Hidden, not closed: closing would ask about the unsaved calibration.
    window->hide();
}

// Opens the user guide in both languages. It checks the first words of the page and that the page
// opens scrolled to the top, then closes the window again.
TEST_F(ScreenshotsTest, UserGuideInBothLanguages)
{
    pickTheme(0);
    MainWindow& main = shell->mainWindow();
    auto* guide = child<GuideWindow>(&main, names::guideWindow);
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        child<QAction>(&main, language)->trigger();
        child<QAction>(&main, names::userGuide)->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(guide));
        auto* browser = child<QTextBrowser>(guide, names::guideBrowser);
        // The expected opening text depends on the loop's suffix, compared as a string_view.
        EXPECT_TRUE(browser->toPlainText().startsWith(suffix == std::string_view("ru")
                                                          ? QStringLiteral("Ультрик-2.Ruririz")
                                                          : QStringLiteral("Ultrik-2.Ruririz")));
        // The page opens at its top: the title, the opening lines and the first picture.
        EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
        grab(*guide, QStringLiteral("guide_%1").arg(QLatin1String(suffix)));
        guide->close();
    }
    // Russian is restored, so later tests start in Russian.
    child<QAction>(&main, names::languageRussian)->trigger();
}

} // namespace
} // namespace ultrik2
