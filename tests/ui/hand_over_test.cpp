// A later start of the program hands its file to the running copy: here the running copy is this
// test's own shell (its instance claimed in a temporary runtime folder), and the later start is
// the real program started in the same runtime folder.

#include "core/project/ProjectStore.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"
#include "ui/SingleInstance.h"

#include "QtPrinters.h"
#include "StoreFixture.h"
#include "UiTestSupport.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::waitUntil;
using test::whenModalOpens;

constexpr int kWait = 30000;

QString programPath()
{
    const QByteArray env = qgetenv("ULTRIK2_BIN_DIR");
    return (env.isEmpty() ? QStringLiteral(ULTRIK2_BIN_DIR) : QString::fromLocal8Bit(env))
           + QStringLiteral("/src/app/ultrik2");
}

// A project of the given series keys saved at `path`.
void writeProject(const QString& path, std::uint32_t firstKey, std::uint32_t count)
{
    ProjectStore store;
    std::vector<test::CellFields> cells;
    for (std::uint32_t k = firstKey; k < firstKey + count; ++k)
        cells.push_back({.key = k, .value = float(20 + k)});
    test::importCellFields(store, cells);
    ProjectFolders folders;
    ASSERT_EQ(saveProjectFile(store, folders, path), SaveOutcome::done()) << path.toStdString();
}

// The program started as a later start of this user: same runtime folder, no display.
std::unique_ptr<QProcess> launchLater(const QString& runtimeFolder, const QStringList& arguments,
                                      const QString& workingFolder = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kExtraPortsVariable), QString());
    process->setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->start(programPath(), arguments);
    return process;
}

// Keeps this copy's event loop running (it is the one that answers) until `process` ended; its
// exit code, or -1 when it did not end normally in time.
int exitCodeOf(QProcess& process)
{
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, kWait)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

sockaddr_un socketAddress(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    return address;
}

// A socket file bound at `path` whose process is gone: what a crash leaves behind.
bool leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

QByteArray littleEndian32(std::uint32_t value)
{
    QByteArray out;
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
    return out;
}

QByteArray message(const QByteArray& path, char version = 1, const char* magic = "U2HO")
{
    return QByteArray(magic, 4) + version + littleEndian32(std::uint32_t(path.size())) + path;
}

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && documents.isValid() && files.isValid());
        qputenv(kExtraPortsVariable, "");
        instance = std::make_unique<SingleInstance>(runtime.path());
        ASSERT_TRUE(instance->claim());
        ASSERT_TRUE(instance->listen());
        shell = std::make_unique<AppShell>(documents.path() + u'/');
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        instance->setReceiver([this](const QString& path) { shell->receiveHandOver(path); });
    }
    void TearDown() override
    {
        shell.reset();
        instance.reset();
    }
    MainWindow& main() { return shell->mainWindow(); }
    QString file(const char* name) const { return QDir(files.path()).filePath(QString::fromLatin1(name)); }
    bool captionNames(const char* baseName) { return main().windowTitle().endsWith(QString::fromLatin1(baseName)); }
    std::unique_ptr<QProcess> launch(const QStringList& arguments, const QString& workingFolder = {})
    {
        return launchLater(runtime.path(), arguments, workingFolder);
    }
    bool logMentions(const QString& text) const
    {
        const auto& lines = shell->log().history();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
    }

    QTemporaryDir runtime;
    QTemporaryDir documents;
    QTemporaryDir files;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<AppShell> shell;
};

TEST_F(HandOverTest, ALaterStartsFileOpensHereAsFileOpenWould)
{
    ASSERT_TRUE(QFile::exists(programPath())) << programPath().toStdString();
    writeProject(file("bridge.ultrik2"), 1, 3);
    writeProject(file("tower.ultrik2"), 7, 2);
    writeProject(file("column.ultrik2"), 20, 4);

    // A name relative to the later start's own working folder.
    auto first = launch({QStringLiteral("bridge.ultrik2")}, files.path());
    EXPECT_EQ(exitCodeOf(*first), 0) << first->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return captionNames("bridge"); }, kWait)) << main().windowTitle().toStdString();
    EXPECT_EQ(shell->projectStore().cellCount(), 3);

    // With changed results the user is asked first; No discards them.
    test::importCellFields(shell->projectStore(), {{.key = 50, .value = 31.0f}}, 1, 123);
    ASSERT_TRUE(shell->projectStore().projectState().modified);
    QString question;
    whenModalOpens(
        names::questionWindow,
        [&](QWidget* modal) {
            question = child<QLabel>(modal, names::questionText)->text();
            test::clickChild(modal, names::questionNo);
        },
        kWait);
    auto second = launch({file("tower.ultrik2")});
    EXPECT_EQ(exitCodeOf(*second), 0);
    ASSERT_TRUE(waitUntil([&] { return captionNames("tower"); }, kWait)) << main().windowTitle().toStdString();
    EXPECT_EQ(question, QStringLiteral("Сохранить данные текущего проекта?"));
    EXPECT_EQ(shell->projectStore().cellCount(), 2);

    // While a modal window is open the file waits; the minimised window comes back at once.
    QAction* about = child<QAction>(&main(), names::aboutProgram);
    ASSERT_NE(about, nullptr);
    bool restoredWhileModal = false;
    bool openedUnderModal = true;
    whenModalOpens(
        names::aboutWindow,
        [&](QWidget* modal) {
            main().showMinimized();
            auto third = launch({file("column.ultrik2")});
            EXPECT_EQ(exitCodeOf(*third), 0);
            restoredWhileModal = waitUntil([&] { return !main().isMinimized(); }, kWait);
            openedUnderModal = captionNames("column");
            test::clickChild(modal, names::aboutCloseButton);
        },
        kWait);
    about->trigger();
    EXPECT_TRUE(restoredWhileModal);
    EXPECT_FALSE(openedUnderModal);
    EXPECT_TRUE(waitUntil([&] { return captionNames("column"); }, kWait)) << main().windowTitle().toStdString();
    EXPECT_EQ(shell->projectStore().cellCount(), 4);
}

TEST_F(HandOverTest, ALaterStartWithoutAFileRaisesThisWindowAndEndsWithCodeOne)
{
    main().showMinimized();
    ASSERT_TRUE(main().isMinimized());
    auto later = launch({});
    EXPECT_EQ(exitCodeOf(*later), 1);
    EXPECT_TRUE(waitUntil([&] { return !main().isMinimized(); }, kWait));
    EXPECT_EQ(shell->projectStore().cellCount(), 0);
}

// The longest path a later start may hand over is refused for what it is: a name too long.
TEST_F(HandOverTest, TheLongestPathHandedOverIsANameTooLong)
{
    // Folders of 200 characters, up to the bound of the message.
    QByteArray path;
    while (path.size() < qsizetype(kHandOverMaxPathBytes))
        path += '/' + QByteArray(200, 'd');
    path.truncate(qsizetype(kHandOverMaxPathBytes));
    QString shown;
    whenModalOpens(
        names::messageWindow,
        [&](QWidget* modal) {
            shown = child<QLabel>(modal, names::messageText)->text();
            test::clickChild(modal, names::messageOkButton);
        },
        kWait);
    auto later = launch({QString::fromLatin1(path)});
    EXPECT_EQ(exitCodeOf(*later), 0);
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, kWait));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ошибка чтения файла проекта ''d"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("'': слишком длинное имя файла"))) << shown.toStdString();
}

// Hand-overs that fail while the message of another is open are listed together in one message
// window once it closes, not in a window each.
TEST_F(HandOverTest, FilesRefusedWhileAMessageIsOpenAreListedInOneMessage)
{
    constexpr int kLater = 19;
    writeProject(file("bridge.ultrik2"), 1, 3);
    // Every message window is read and closed; the first stays open while the others are handed over.
    QStringList messages;
    bool busy = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (busy || !modal || !modal->isVisible())
            return;
        busy = true;
        EXPECT_EQ(modal->objectName(), QLatin1String(names::messageWindow));
        messages.append(child<QLabel>(modal, names::messageText)->text());
        if (messages.size() == 1) {
            for (int i = 0; i < kLater; ++i) {
                auto later = launch({file(QStringLiteral("missing%1.ultrik2").arg(i).toLatin1().constData())});
                EXPECT_EQ(exitCodeOf(*later), 0) << i;
            }
        }
        test::clickChild(modal, names::messageOkButton);
        busy = false;
    });
    guard.start(20);

    auto first = launch({file("first.ultrik2")});
    EXPECT_EQ(exitCodeOf(*first), 0);
    // A good file handed over last opens only after every refusal was shown.
    auto good = launch({file("bridge.ultrik2")});
    EXPECT_EQ(exitCodeOf(*good), 0);
    ASSERT_TRUE(waitUntil([&] { return captionNames("bridge"); }, kWait)) << main().windowTitle().toStdString();

    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Ошибка чтения файла проекта ''first.ultrik2'': файл не найден"));
    const QStringList lines = messages[1].split(u'\n');
    ASSERT_EQ(lines.size(), kLater) << messages[1].toStdString();
    for (int i = 0; i < kLater; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("Ошибка чтения файла проекта ''missing%1.ultrik2'': файл не найден").arg(i));
}

// Every malformed message is dropped without an answer and opens nothing; the server goes on
// serving. Each one carries the name of a real project, so a message wrongly taken would open it.
TEST_F(HandOverTest, MalformedOrSilentConnectionsAreDroppedAndOpenNothing)
{
    writeProject(file("tower.ultrik2"), 7, 2);
    writeProject(file("bridge.ultrik2"), 1, 3);
    const QByteArray tower = QFile::encodeName(file("tower.ultrik2"));
    const QByteArray oversized = QByteArray("/") + QByteArray(qsizetype(kHandOverMaxPathBytes), 'a');
    const QByteArray withNul = tower + QByteArray("\0x", 2);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"wrong magic", message(tower, 1, "U2HX")},
        {"wrong version", message(tower, 2)},
        {"length past the bound", message(oversized)},
        {"length field of 4 GiB", QByteArray("U2HO\x01", 5) + littleEndian32(0xFFFFFFFFu) + tower},
        {"bytes after the message", message(tower) + "x"},
        {"not UTF-8", message(QByteArray("/tmp/\xff\xfe.ultrik2"))},
        {"relative path", message(QByteArray("tower.ultrik2"))},
        {"NUL inside the path", message(withNul)},
        {"cut short", message(tower).left(12)},
        {"header cut short", QByteArray("U2H")},
        {"nothing sent", QByteArray()},
    };
    // A message wrongly taken would open a file or show a failure; such a window is closed and noted.
    bool modalShown = false;
    QTimer modalGuard;
    QObject::connect(&modalGuard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalShown = true;
            modal->close();
        }
    });
    modalGuard.start(20);
    // A relative name would resolve here, so taking it would open the project.
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files.path()));
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (const Case& c : cases) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(instance->socketPath());
        EXPECT_TRUE(socket->waitForConnected(kWait)) << c.what;
        socket->write(c.bytes);
        socket->flush();
        sockets.push_back(std::move(socket));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QLocalSocket& socket = *sockets[i];
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWait))
            << cases[i].what;
        EXPECT_TRUE(socket.readAll().isEmpty()) << cases[i].what;
    }

    // A good message after all of them is still taken, and it is the only one that opened.
    auto later = launch({file("bridge.ultrik2")});
    EXPECT_EQ(exitCodeOf(*later), 0);
    EXPECT_TRUE(waitUntil([&] { return captionNames("bridge"); }, kWait)) << main().windowTitle().toStdString();
    QDir::setCurrent(previousFolder);
    EXPECT_EQ(shell->projectStore().cellCount(), 3);
    EXPECT_FALSE(logMentions(QStringLiteral("tower")));
    EXPECT_FALSE(modalShown);
}

// Another user who gets past the folder's and the socket's permissions is still refused by the
// peer check. Needs root, to become that other user.
TEST_F(HandOverTest, AnotherUsersMessageIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    writeProject(file("tower.ultrik2"), 7, 2);
    // Opened up on purpose, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(instance->socketPath()).constData(), 0777), 0);
    const QByteArray bytes = message(QFile::encodeName(file("tower.ultrik2")));
    const sockaddr_un address = socketAddress(instance->socketPath());

    // The child: 0 refused without an answer, 1 answered, 2 could not even connect.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
            ::_exit(2);
        char answer[4];
        ::_exit(::read(fd, answer, sizeof answer) > 0 ? 1 : 0);
    }
    int status = 0;
    const bool ended = waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kWait);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A runtime folder open to others is not the user's own: a later start would not look there.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    // A wrongly taken message would open its file from the event loop; a later start that is
    // answered proves the loop went past that point.
    auto later = launch({});
    EXPECT_EQ(exitCodeOf(*later), 1);
    EXPECT_EQ(shell->projectStore().cellCount(), 0);
}

// How long a hand-over takes, from the later start to the file's name in this window's caption.
// Prints the figures; no bound is asserted. ULTRIK2_HANDOVER_RUNS sets the number of runs.
TEST_F(HandOverTest, HandOverTimes)
{
    writeProject(file("bridge.ultrik2"), 1, 3);
    writeProject(file("tower.ultrik2"), 7, 2);
    const int asked = qEnvironmentVariableIntValue("ULTRIK2_HANDOVER_RUNS");
    const int runs = asked > 0 ? asked : 5;
    std::vector<double> millis;
    QElapsedTimer clock;
    double captionAt = -1;
    QObject::connect(&main(), &QWidget::windowTitleChanged, &main(),
                     [&] { captionAt = double(clock.nsecsElapsed()) / 1e6; });
    for (int run = 0; run < runs; ++run) {
        const char* name = run % 2 == 0 ? "bridge" : "tower";
        captionAt = -1;
        clock.start();
        auto later = launch({file(run % 2 == 0 ? "bridge.ultrik2" : "tower.ultrik2")});
        ASSERT_TRUE(waitUntil([&] { return captionNames(name); }, kWait)) << main().windowTitle().toStdString();
        ASSERT_EQ(exitCodeOf(*later), 0);
        ASSERT_GE(captionAt, 0.0);
        millis.push_back(captionAt);
    }
    std::sort(millis.begin(), millis.end());
    const double median = millis.size() % 2 ? millis[millis.size() / 2]
                                            : (millis[millis.size() / 2 - 1] + millis[millis.size() / 2]) / 2;
    std::printf("hand-over to caption over %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs, median,
                millis.front(), millis.back());
}

// Without a running copy that answers, a later start with a file ends with code 1 after its
// time-out, as before the hand-over existed.
TEST(HandOverWithoutAnswer, ALaterStartEndsWithCodeOneWhenNobodyAnswers)
{
    QTemporaryDir runtime;
    QLockFile held(QDir(runtime.path()).filePath(QString::fromLatin1(kInstanceLockName)));
    ASSERT_TRUE(held.tryLock(0));
    const QString socketPath = QDir(runtime.path()).filePath(QString::fromLatin1(kHandOverSocketName));
    const QString project = QDir(runtime.path()).filePath(QStringLiteral("bridge.ultrik2"));

    // An older copy without a socket.
    auto noSocket = launchLater(runtime.path(), {project});
    EXPECT_EQ(exitCodeOf(*noSocket), 1);

    // A copy that crashed and left its socket (the lock is someone else's).
    ASSERT_TRUE(leaveStaleSocket(socketPath));
    auto stale = launchLater(runtime.path(), {project});
    EXPECT_EQ(exitCodeOf(*stale), 1);
    QFile::remove(socketPath);

    // A hung copy: it accepts the connection but never answers.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(socketPath));
    auto unanswered = launchLater(runtime.path(), {project});
    EXPECT_EQ(exitCodeOf(*unanswered), 1);
    EXPECT_TRUE(hung.hasPendingConnections());
}

// A socket file left by a crashed copy does not keep the next first copy from listening.
TEST(HandOverStaleSocket, TheNextFirstCopyListensOverALeftoverSocket)
{
    QTemporaryDir runtime;
    SingleInstance instance(runtime.path());
    ASSERT_TRUE(leaveStaleSocket(instance.socketPath()));
    ASSERT_TRUE(instance.claim());
    ASSERT_TRUE(instance.listen());
    QStringList received;
    instance.setReceiver([&](const QString& path) { received.append(path); });

    const QString project = QDir(runtime.path()).filePath(QStringLiteral("bridge.ultrik2"));
    auto later = launchLater(runtime.path(), {project});
    EXPECT_EQ(exitCodeOf(*later), 0);
    EXPECT_TRUE(waitUntil([&] { return !received.isEmpty(); }, kWait));
    EXPECT_EQ(received, QStringList{project});
}

} // namespace
} // namespace ultrik2
