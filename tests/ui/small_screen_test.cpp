// On a 1024 x 768 screen every window opens inside the available area: the main window's default
// or stored placement is shrunk to fit, a placement that fits stays as stored, and the signal
// graph window opens centred over the main window, and the calibration window fits in either
// language.

#define ULTRIK2_TEST_SCREEN_SIZE 1024, 768
#include "core/results/ProjectView.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/CalibrationWindow.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTabWidget.h"
#include "ui/SignalChart.h"
#include "ui/SignalGraphWindow.h"

#include "StoreFixture.h"
#include "UiTestSupport.h"
#include "core/app/SettingsFile.h"

#include <QAbstractAxis>
#include <QChart>
#include <QDateTime>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

class SmallScreenTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv(kExtraPortsVariable, QByteArray()); }
    // Starts the program with the placement (left, top, width, height) stored, or the default.
    void start(std::optional<QRect> stored)
    {
        if (stored) {
            AppSettings s = defaultSettings();
            s.windowLeft = stored->x();
            s.windowTop = stored->y();
            s.windowWidth = stored->width();
            s.windowHeight = stored->height();
            writeSettingsFile(docs() + kSettingsFileName, encodeSettingsFile(s, QDateTime::currentDateTime()));
        }
        shell = std::make_unique<AppShell>(docs());
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
    }
    QString docs() const { return dir.path() + QStringLiteral("/"); }
    MainWindow& main() { return shell->mainWindow(); }
    QRect available() { return main().screen()->availableGeometry(); }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

TEST_F(SmallScreenTest, TheDefaultPlacementShrinksToTheScreen)
{
    start(std::nullopt);
    ASSERT_EQ(available().size(), QSize(1024, 768));
    EXPECT_TRUE(available().contains(main().frameGeometry()));
    // As wide as the screen allows, and as tall as stored (712 fits in 768).
    EXPECT_EQ(main().width(), 1024 - MainWindow::kFrameExtraWidth);
    EXPECT_EQ(main().height(), 712 - MainWindow::kFrameExtraHeight);
}

TEST_F(SmallScreenTest, AStoredPlacementIsKeptWhenItFitsAndMovedInWhenItDoesNot)
{
    start(QRect(40, 30, 900 + MainWindow::kFrameExtraWidth, 600 + MainWindow::kFrameExtraHeight));
    EXPECT_EQ(main().geometry(), QRect(40, 30, 900, 600));
    shell.reset();

    // Saved on a larger screen, right of and below this one.
    start(QRect(1500, 900, 1400, 1000));
    EXPECT_TRUE(available().contains(main().frameGeometry()));
    EXPECT_LE(main().width(), 1024);
    EXPECT_LE(main().height(), 768);
}

// At the default layout of a 1024 x 768 screen a result tab shows every column of its series grid
// (the big table scrolls sideways instead) and the chart's axis title whole, in both languages.
TEST_F(SmallScreenTest, AResultTabShowsTheWholeSeriesGridAndTheAxisTitle)
{
    start(std::nullopt);
    std::vector<test::CellFields> cells;
    for (std::uint8_t p = 1; p <= 3; ++p)
        cells.push_back({.key = 1, .position = p, .size = 3, .value = 30.0f + p, .timeUs = 40, .speed = 4000});
    test::importCellFields(main().projectStore(), cells);
    auto* pages = test::child<QTabWidget>(&main(), names::pages);
    pages->setCurrentIndex(int(tabIndex(ResultTab::Strength)) + 1);
    ResultTabWidget* tab = main().resultTab(ResultTab::Strength);
    QTableView* grid = tab->seriesGrid();
    QAbstractAxis* timeAxis = tab->findChild<SignalChart*>()->chart()->axes(Qt::Horizontal).value(0);
    ASSERT_NE(timeAxis, nullptr);
    for (const auto& [language, suffix] :
         {std::pair{names::languageRussian, "ru"}, std::pair{names::languageEnglish, "en"}}) {
        test::child<QAction>(&main(), language)->trigger();
        QCoreApplication::processEvents();
        SCOPED_TRACE(language);
        const int last = grid->model()->columnCount() - 1;
        EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        const QChart* chart = tab->findChild<SignalChart*>()->chart();
        EXPECT_LE(QFontMetrics(timeAxis->titleFont()).horizontalAdvance(timeAxis->titleText()),
                  chart->plotArea().width());
        if (const QString out = qEnvironmentVariable("ULTRIK2_SCREENSHOT_DIR"); !out.isEmpty())
            main().grab().save(QDir(out).filePath(QStringLiteral("main_1024x768_%1.png").arg(QLatin1String(suffix))));
    }
}

TEST_F(SmallScreenTest, TheGraphWindowOpensCentredOverTheMainWindowAndEscapeClosesIt)
{
    start(QRect(0, 0, 900, 600));
    SignalGraphWindow& graph = shell->signalGraphWindow();
    graph.showSignal(main().projectView(), &main());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_LE((graph.frameGeometry().center() - main().frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(available().contains(graph.frameGeometry()));
    QTest::keyClick(&graph, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !graph.isVisible(); }));

    // Centred over a main window pushed to the bottom right it would run off the screen: it
    // stops at the screen's corner instead.
    main().move(400, 350);
    graph.showSignal(main().projectView(), &main());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_TRUE(available().contains(graph.frameGeometry()));
    EXPECT_EQ(graph.frameGeometry().bottomRight(), available().bottomRight());
    graph.close();
}

TEST_F(SmallScreenTest, TheCalibrationWindowOpensInsideTheScreenInEitherLanguage)
{
    start(std::nullopt);
    test::child<QAction>(&main(), names::calibrationMenuItem)->trigger();
    auto* window = main().findChild<CalibrationWindow*>(QString::fromLatin1(names::calibrationWindow));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const char* language : {names::languageRussian, names::languageEnglish}) {
        SCOPED_TRACE(language);
        test::child<QAction>(&main(), language)->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(available().contains(window->frameGeometry()))
            << window->frameGeometry().width() << " x " << window->frameGeometry().height();
    }
}

} // namespace
} // namespace ultrik2
