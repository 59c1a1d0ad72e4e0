// Journeys through the running program with emulated instruments, made only through input a
// user can give: the device list's popup, menus, keys, buttons and the buttons of modal windows.
// What each instrument was asked comes from its own log.

#include "Journey.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/session/ArchiveReadSession.h"
#include "core/session/MaterialsSession.h"
#include "core/session/ScreenSession.h"
#include "ui/MaterialsEditor.h"
#include "ui/ReadWindow.h"
#include "ui/ResultTabWidget.h"
#include "ui/ScreenWindow.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace ultrik2 {
namespace {

using test::answerWhenShown;
using test::child;
using test::Journey;
using test::JourneyInstrument;
using test::kJourneyWait;
using test::waitUntil;
using test::whenInFront;

QString selectedText(std::uint16_t serial)
{
    return QStringLiteral("Выбран прибор ''УЛЬТРИК-2.2 №%1''").arg(formatDeviceNumber(serial));
}

// Reads the archive through the Device menu and closes the read window with its button.
void readThroughTheMenu(Journey& j)
{
    ReadWindow& read = j.shell().readWindow();
    j.chooseMenu({"menuDevice", "itemDeviceRead"});
    ASSERT_TRUE(waitUntil([&] { return read.isVisible(); }, kJourneyWait));
    ArchiveReadSession& session = j.shell().archiveReadSession();
    ASSERT_TRUE(waitUntil([&] { return session.outcome() != ArchiveOutcome::Running; }, kJourneyWait));
    ASSERT_EQ(session.outcome(), ArchiveOutcome::Done);
    QTest::mouseClick(child<QPushButton>(&read, "sButton2"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !read.isVisible() && !session.running(); }, kJourneyWait));
}

TEST(Journeys, ThePickedInstrumentIsTheOneEveryDeviceCommandReaches)
{
    QTemporaryDir logs;
    JourneyInstrument first(logs.path(), 5, {QStringLiteral("--cells"), QStringLiteral("3")});
    JourneyInstrument second(logs.path(), 7, {QStringLiteral("--cells"), QStringLiteral("3")});
    Journey j;
    j.start({&first, &second});
    ASSERT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №005"));
    const auto selectedSerial = [&] { return j.shell().worker().selectedDevice().serial; };

    // Opened and left with Escape: nothing changes.
    j.keyThroughDeviceList(1, true);
    EXPECT_EQ(j.deviceList()->currentIndex(), 0);
    EXPECT_EQ(selectedSerial(), 5);

    // The mouse picks the second instrument: selected at once, logged once, its folder made.
    j.clickDeviceEntry(1);
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №007"));
    EXPECT_EQ(selectedSerial(), 7);
    EXPECT_EQ(j.logged(selectedText(7)), 1);
    const QString projects = j.folder() + QStringLiteral("/Devices/007/Projects/");
    EXPECT_EQ(j.main().projectFolders().projectsFolder, projects);
    EXPECT_TRUE(QDir(projects).exists());

    // The clock.
    QString clockMessage;
    answerWhenShown("TForm5", "sButton1", &clockMessage);
    j.chooseMenu({"menuDevice", "itemTimeSync"});
    ASSERT_TRUE(waitUntil([&] { return !clockMessage.isEmpty(); }, kJourneyWait));
    EXPECT_EQ(clockMessage, QStringLiteral("Выполнена синхронизация времени прибора"));

    // The archive.
    readThroughTheMenu(j);
    EXPECT_EQ(j.main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №007"));

    // The material table, read on opening and written back.
    MaterialsSession& materials = j.shell().materialsSession();
    // The message that the table was read comes at once, over the editor.
    answerWhenShown("TForm5", "sButton1");
    whenInFront("TForm4", [&](QWidget* editor) {
        // The table was read and its message answered: the editor is on top again.
        ASSERT_TRUE(waitUntil([&] {
            return materials.loaded() && !materials.busy() && QApplication::activeModalWidget() == editor;
        }, kJourneyWait));
        QString written;
        answerWhenShown("TForm5", "sButton1", &written);
        QTest::mouseClick(child<QToolButton>(editor, "ToolButton6"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }, kJourneyWait));
        EXPECT_EQ(written, textFor(Text::MsgMaterialsWrittenToDevice, Language::Russian));
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    j.chooseMenu({"menuDevice", "itemMaterialEdit"});

    // The live screen.
    ScreenSession& screen = j.shell().screenSession();
    const int imagesBefore = screen.imagesShown();
    whenInFront("TForm2", [&](QWidget* window) {
        ASSERT_TRUE(waitUntil([&] { return screen.imagesShown() > imagesBefore; }, kJourneyWait));
        QTest::mouseClick(child<QPushButton>(window, "sButton4"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, kJourneyWait));
    });
    j.chooseMenu({"menuDevice", "itemScreen"});

    for (const char* what : {"clock", "archive information", "materials read", "materials write", "screen piece"}) {
        SCOPED_TRACE(what);
        EXPECT_GE(second.answered(QString::fromLatin1(what)), 1);
        EXPECT_EQ(first.answered(QString::fromLatin1(what)), 0);
    }

    // Back to the first with the keyboard: Up and Enter.
    j.keyThroughDeviceList(-1);
    EXPECT_EQ(j.deviceList()->currentText(), QStringLiteral("УЛЬТРИК-2.2 №005"));
    EXPECT_EQ(selectedSerial(), 5);
    EXPECT_EQ(j.logged(selectedText(5)), 1);
    EXPECT_EQ(j.logged(selectedText(7)), 1);
}

} // namespace
} // namespace ultrik2
