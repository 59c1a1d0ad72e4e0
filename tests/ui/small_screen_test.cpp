// On a 1024 x 768 screen every window opens inside the available area: the main window's default
// or stored placement is shrunk to fit, a placement that fits stays as stored, and the signal
// graph window opens centred over the main window.

#define ULTRIK2_TEST_SCREEN_SIZE 1024, 768
#include "core/session/SettingsFile.h"
#include "device/Discovery.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/SignalGraphWindow.h"

#include "UiTestSupport.h"

#include <QDateTime>
#include <QScreen>
#include <QTemporaryDir>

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

TEST_F(SmallScreenTest, TheGraphWindowOpensCentredOverTheMainWindowAndEscapeClosesIt)
{
    start(QRect(0, 0, 900, 600));
    SignalGraphWindow& graph = shell->signalGraphWindow();
    graph.showSignal(main().projectStore(), &main());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_LE((graph.frameGeometry().center() - main().frameGeometry().center()).manhattanLength(), 2);
    EXPECT_TRUE(available().contains(graph.frameGeometry()));
    QTest::keyClick(&graph, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !graph.isVisible(); }));

    // Centred over a main window pushed to the bottom right it would run off the screen: it
    // stops at the screen's corner instead.
    main().move(400, 350);
    graph.showSignal(main().projectStore(), &main());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_TRUE(available().contains(graph.frameGeometry()));
    EXPECT_EQ(graph.frameGeometry().bottomRight(), available().bottomRight());
    graph.close();
}

} // namespace
} // namespace ultrik2
