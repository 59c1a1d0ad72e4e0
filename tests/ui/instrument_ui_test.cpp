// The main window with emulated instruments: the device list, the user's choice, the clock.

#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"

#include "EmulatorProcess.h"
#include "Journey.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::EmulatorProcess;
using test::waitUntil;
using test::whenModalOpens;

// Bound in milliseconds for the waits on the device list and the clock message; the waits for
// three discovery rounds use their own 20000 ms.
constexpr int kDiscoveryWait = 15000;

class InstrumentUiTest : public ::testing::Test {
protected:
    // The ports are joined into the extra ports variable before the shell is built and started; an
    // ASSERT failure here only leaves this helper, so the caller goes on with whatever state was
    // reached.
    void start(const QStringList& ports)
    {
        qputenv(kExtraPortsVariable, ports.join(extraPortsSeparator()).toLocal8Bit());
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
    }
    QComboBox* list() { return child<QComboBox>(&shell->mainWindow(), names::deviceList); }
    QString countText() { return child<QLabel>(&shell->mainWindow(), names::deviceCount)->text(); }
    QAction* action(const char* name) { return child<QAction>(&shell->mainWindow(), name); }
    // Polls until the list's entry texts equal `texts` exactly, with the same count and the same
    // order, and gives false if that does not happen within kDiscoveryWait.
    bool listShows(const QStringList& texts)
    {
        return waitUntil(
            [&] {
                QStringList shown;
                for (int i = 0; i < list()->count(); ++i)
                    shown << list()->itemText(i);
                return shown == texts;
            },
            kDiscoveryWait);
    }
    // Counts log lines ending in ": " and `text`, so whatever precedes the colon is ignored while
    // the message must match whole; a count lets tests demand exactly one line.
    int logged(const QString& text) const
    {
        return int(std::count_if(shell->log().history().begin(), shell->log().history().end(),
                                 [&](const QString& line) { return line.endsWith(QStringLiteral(": ") + text); }));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

TEST_F(InstrumentUiTest, ListFollowsTheInstrumentInBothLanguages)
{
    EmulatorProcess emulator({"--serial", "123", "--model", "1"});
    ASSERT_TRUE(emulator.started());
    start({emulator.port()});

    ASSERT_TRUE(listShows({QStringLiteral("УЛЬТРИК-2.2 №123")}));
    EXPECT_EQ(countText(), QStringLiteral("1"));
    // Further discoveries with the same result stay quiet.
    QSignalSpy discoveries(&shell->instruments(), &InstrumentService::discoveryFinished);
    // Three finished rounds after the first result give repeated discoveries the chance to log
    // again; a single connect line and a log of one line in all show they stayed quiet.
    ASSERT_TRUE(test::waitUntil([&] { return discoveries.count() >= 3; }, 20000));
    EXPECT_EQ(logged(QStringLiteral("Подключен прибор ''УЛЬТРИК-2.2 №123''")), 1);
    EXPECT_EQ(shell->log().history().size(), 1);

    // The current entry is renamed with the language; switching back keeps the disconnect message
    // checked below in Russian.
    action(names::languageEnglish)->trigger();
    EXPECT_EQ(list()->currentText(), QStringLiteral("ULTRIK-2.2 №123"));
    action(names::languageRussian)->trigger();

    emulator.stop();
    // With the emulator gone the list falls back to its single placeholder entry.
    ASSERT_TRUE(listShows({QStringLiteral("Прибор не подключен")}));
    EXPECT_EQ(countText(), QStringLiteral("0"));
    EXPECT_EQ(logged(QStringLiteral("Отключен прибор ''УЛЬТРИК-2.2 №123''")), 1);
}

// Named ports that cannot be instruments' are written to the message log once each, whatever the
// number of passes, and the instrument beside them is found as ever.
TEST_F(InstrumentUiTest, UnusableNamedPortsAreLoggedOnceEach)
{
    EmulatorProcess emulator({"--serial", "123", "--model", "1"});
    ASSERT_TRUE(emulator.started());
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // /dev/zero exists but is not a terminal and `missing` does not exist; the emulator's port
    // sits between them, so a refusal must not keep it from being found.
    start({QStringLiteral("/dev/zero"), emulator.port(), missing});

    ASSERT_TRUE(listShows({QStringLiteral("УЛЬТРИК-2.2 №123")}));
    QSignalSpy discoveries(&shell->instruments(), &InstrumentService::discoveryFinished);
    ASSERT_TRUE(test::waitUntil([&] { return discoveries.count() >= 3; }, 20000));
    EXPECT_EQ(logged(QStringLiteral("Порт из ULTRIK2_PORTS не подходит ''/dev/zero'': устройство не терминал")), 1);
    EXPECT_EQ(logged(QStringLiteral("Порт из ULTRIK2_PORTS не подходит ''") + missing
                     + QStringLiteral("'': файл не найден")),
              1);
    // Exactly the two refusals and the connect line.
    EXPECT_EQ(shell->log().history().size(), 3) << shell->log().history().join(u'\n').toStdString();
}

TEST_F(InstrumentUiTest, ChoosingAnotherInstrumentLogsOnceAndMovesTheProjectsFolder)
{
    EmulatorProcess first({"--serial", "123", "--model", "1"});
    EmulatorProcess second({"--serial", "10", "--model", "0"});
    ASSERT_TRUE(first.started() && second.started());
    start({first.port(), second.port()});
    ASSERT_TRUE(listShows({QStringLiteral("УЛЬТРИК-2.2 №123"), QStringLiteral("УЛЬТРИК-2.1 №0010")}));
    const QString docs = shell->mainWindow().documentsFolder();
    EXPECT_EQ(shell->projectFolders().projectsFolder, docs);

    // Choosing entry 1, serial 10, logs once and moves the projects folder to the documents folder
    // plus "Devices/0010/Projects/", which must exist afterwards; the documents folder becomes the
    // previous one.
    test::clickEntry(list(), 1);
    const QString selected = QStringLiteral("Выбран прибор ''УЛЬТРИК-2.1 №0010''");
    EXPECT_EQ(logged(selected), 1);
    EXPECT_EQ(shell->instruments().selectedDevice().instrument.serial, 10);
    const QString projects = docs + QStringLiteral("Devices/0010/Projects/");
    EXPECT_EQ(shell->projectFolders().projectsFolder, projects);
    EXPECT_EQ(shell->projectFolders().previousProjectsFolder, docs);
    EXPECT_TRUE(QDir(projects).exists());

    // Opening and closing the list without a new choice changes nothing.
    test::clickEntry(list(), 1);
    // Picking the entry already chosen, by mouse and by keyboard, must neither log again nor
    // overwrite the previous folder.
    test::keyThroughList(list(), 1, true);
    EXPECT_EQ(logged(selected), 1);
    EXPECT_EQ(shell->projectFolders().previousProjectsFolder, docs);
}

// Each status gets its own emulator and shell; the shell is reset at the end of every pass, before
// that pass's emulator is destroyed, and start() builds the next one.
TEST_F(InstrumentUiTest, ClockOutcomeIsLoggedShownAndTheDeviceCommandsWaitForTheMessage)
{
    struct Case {
        const char* status;
        const char* text;
    };
    // Statuses "2" and "3" are expected to give the success message, and "1" the failure message.
    const Case cases[] = {
        {"2", "Выполнена синхронизация времени прибора"},
        {"3", "Выполнена синхронизация времени прибора"},
        {"1", "Ошибка синхронизации времени прибора"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EmulatorProcess emulator({"--serial", "123", "--model", "1", "--clock-status", c.status});
        ASSERT_TRUE(emulator.started());
        start({emulator.port()});
        ASSERT_TRUE(listShows({QStringLiteral("УЛЬТРИК-2.2 №123")}));

        const char* deviceActions[] = {names::readArchive, names::setDeviceClock, names::editMaterials,
                                       names::showDeviceScreen};
        const char* deviceButtons[] = {names::readArchiveButton, names::setDeviceClockButton,
                                       names::materialsEditorButton, names::showDeviceScreenButton};
        QString shown;
        // Registered before the trigger because the message opens later; while it is open the
        // instrument commands are off, New project stays on and discovery is held, and the OK
        // click closes it.
        whenModalOpens(
            names::messageWindow,
            [&](QWidget* modal) {
                shown = child<QLabel>(modal, names::messageText)->text();
                for (const char* name : deviceActions)
                    EXPECT_FALSE(action(name)->isEnabled()) << name;
                for (const char* name : deviceButtons)
                    EXPECT_FALSE(child<QToolButton>(&shell->mainWindow(), name)->isEnabled()) << name;
                EXPECT_TRUE(action(names::newProject)->isEnabled());
                EXPECT_TRUE(shell->instruments().discoveryHeld());
                test::clickChild(modal, names::messageOkButton);
            },
            kDiscoveryWait);
        action(names::setDeviceClock)->trigger();
        EXPECT_FALSE(action(names::setDeviceClock)->isEnabled()); // until the answer and its message
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, kDiscoveryWait));
        EXPECT_EQ(shown, QString::fromUtf8(c.text));
        // After the message closes the commands return and discovery is released; the outcome is
        // logged once with the instrument's name.
        ASSERT_TRUE(waitUntil([&] { return action(names::setDeviceClock)->isEnabled(); }));
        for (const char* name : deviceActions)
            EXPECT_TRUE(action(name)->isEnabled()) << name;
        EXPECT_FALSE(shell->instruments().discoveryHeld());
        EXPECT_EQ(logged(QString::fromUtf8(c.text) + QStringLiteral(" ''УЛЬТРИК-2.2 №123''")), 1);
        shell.reset();
    }
}

} // namespace
} // namespace ultrik2
