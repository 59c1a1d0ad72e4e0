// The project commands of the running program against an emulated instrument: reading its
// archive through the menu, saving, emptying and opening the project, and the close check.

#include "UiTestSupport.h"

#include "EmulatorProcess.h"

#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "core/session/MessageLog.h"
#include "ui/ReadWindow.h"
#include "core/session/ArchiveReadSession.h"
#include "device/Discovery.h"
#include "device/ThreadCdc.h"
#include "core/project/ProjectStore.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace ultrik2 {
namespace {

using test::child;
using test::EmulatorProcess;
using test::waitUntil;
using test::whenModalOpens;

constexpr int kWait = 30000;

class ProjectWiringTest : public ::testing::Test {
protected:
    void start(const QString& port)
    {
        qputenv(kExtraPortsVariable, port.toLocal8Bit());
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        ASSERT_TRUE(waitUntil([&] { return shell->worker().selectedDevice().connected(); }, kWait));
    }
    MainWindow& main() { return shell->mainWindow(); }
    ProjectStore& store() { return main().projectStore(); }
    QAction* action(const char* name) { return child<QAction>(&main(), name); }
    QPlainTextEdit* memo() { return child<QPlainTextEdit>(&main(), "sMemo1"); }
    int logged(const QString& text) const
    {
        return int(std::count_if(shell->log().history().begin(), shell->log().history().end(),
                                 [&](const QString& line) { return line.contains(text); }));
    }

    // Answers the next window of `form` with its button `button`, then runs `then` (which may
    // set up the answer to the window that follows).
    void answer(const char* form, const char* button, QString* text = nullptr, std::function<void()> then = {})
    {
        whenModalOpens([=](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), QLatin1String(form));
            if (text)
                *text = child<QLabel>(modal, "sLabel1")->text();
            if (then)
                then();
            test::clickChild(modal, button);
        });
    }
    // Chooses `path` in the next file dialog; an empty path cancels it.
    void chooseFile(const QString& path, std::function<void()> then = {})
    {
        whenModalOpens([=](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->objectName().toStdString();
            if (then)
                then();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                QMetaObject::invokeMethod(dialog, &QDialog::accept);
            }
        });
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

TEST_F(ProjectWiringTest, ReadSaveNewOpenAndTheCloseCheckKeepTheProject)
{
    EmulatorProcess emulator({"--serial", "123", "--model", "1", "--used-cells", "1-4,9"});
    ASSERT_TRUE(emulator.started());
    start(emulator.port());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));

    // Read from device through the menu: the read window opens and ends with the result line.
    ReadWindow& read = shell->readWindow();
    action("itemDeviceRead")->trigger();
    ASSERT_TRUE(waitUntil([&] { return read.isVisible(); }, kWait));
    EXPECT_TRUE(read.isModal());
    ASSERT_TRUE(waitUntil([&] { return shell->archiveReadSession().outcome() != ArchiveOutcome::Running; }, kWait));
    ASSERT_EQ(shell->archiveReadSession().outcome(), ArchiveOutcome::Done);
    const int cells = store().cellCount();
    ASSERT_GT(cells, 0);
    EXPECT_EQ(cells, shell->archiveReadSession().cellsRead());
    EXPECT_EQ(child<QLabel>(&read, "sLabel1")->text(), archiveResultText(cells, Language::Russian));
    EXPECT_TRUE(child<QLabel>(&read, "sLabel1")->isVisible());
    EXPECT_FALSE(child<QProgressBar>(&read, "sGauge1")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&read, "sButton1")->isVisible());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123"));
    test::clickChild(&read, "sButton2");
    EXPECT_FALSE(read.isVisible());
    EXPECT_EQ(logged(QStringLiteral("Закрытие окна чтения данных из прибора")), 1);
    ASSERT_TRUE(waitUntil([&] { return !shell->archiveReadSession().running(); }, kWait));

    // The caption follows the language.
    action("N3")->trigger();
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ultrik-2.Ruririz - Device ULTRIK-2.2 №123"));
    action("N2")->trigger();

    // The comment is kept in the project; typing it does not count as a change of the results.
    memo()->setPlainText(QStringLiteral("Мост, опора 3"));
    EXPECT_EQ(store().comment(), QStringLiteral("Мост, опора 3"));
    ASSERT_TRUE(store().workControl().modified);

    // Closing with unsaved results asks; Yes and a cancelled file choice keep it open.
    QString question;
    answer("TForm7", "sButton1", &question, [&] { chooseFile({}); });
    EXPECT_FALSE(main().close());
    EXPECT_EQ(question, QStringLiteral("Сохранить данные текущего проекта?"));
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(store().cellCount(), cells);

    // New offers to save first; the chosen file is written and the project emptied.
    const QString first = dir.filePath(QStringLiteral("bridge"));
    question.clear();
    answer("TForm7", "sButton1", &question, [&] { chooseFile(first); });
    action("itemNew")->trigger();
    EXPECT_EQ(question, QStringLiteral("Сохранить данные текущего проекта?"));
    EXPECT_TRUE(QFile::exists(first + QStringLiteral(".ultrik2")));
    EXPECT_EQ(store().cellCount(), 0);
    EXPECT_TRUE(memo()->toPlainText().isEmpty());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));

    // Open brings it back, comment and all.
    chooseFile(first + QStringLiteral(".ultrik2"));
    action("itemOpen")->trigger();
    EXPECT_EQ(store().cellCount(), cells);
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("Мост, опора 3"));
    EXPECT_FALSE(store().workControl().modified);
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123, файл bridge"));

    // Save As from the menu writes the other file and says so.
    const QString second = dir.filePath(QStringLiteral("copy.ultrik2"));
    QString message;
    chooseFile(second, [&] { answer("TForm5", "sButton1", &message); });
    action("itemSaveAs")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !message.isEmpty(); }));
    EXPECT_EQ(message, QStringLiteral("Файл проекта успешно сохранен"));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123, файл copy"));
}

} // namespace
} // namespace ultrik2
