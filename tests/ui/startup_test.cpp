// Starting the program itself: one instance per user; a second start by the same user without a
// file ends with code 1 and shows nothing, while another user's copy starts as usual (the hand-over
// of a file is hand_over_test's).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace {

constexpr char kShown[] = "main window shown";

QString programPath()
{
    const QByteArray env = qgetenv("ULTRIK2_BIN_DIR");
    return (env.isEmpty() ? QStringLiteral(ULTRIK2_BIN_DIR) : QString::fromLocal8Bit(env))
           + QStringLiteral("/src/app/ultrik2");
}

class StartupTest : public ::testing::Test {
protected:
    // Starts the program as the user whose runtime folder is `runtimeFolder` (this test's own by default).
    std::unique_ptr<QProcess> launch(const QString& runtimeFolder = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("USERPROFILE"), home.path());
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.isEmpty() ? runtime.path() : runtimeFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ultrik2.startup.info=true"));
        env.insert(QStringLiteral("ULTRIK2_PORTS"), QString());
        process->setProcessEnvironment(env);
        process->start(programPath(), {});
        return process;
    }
    // Waits until the process reports its main window; its standard error so far.
    static bool waitShown(QProcess& process, QByteArray& err, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        process.waitForStarted(ms);
        while (!err.contains(kShown) && process.state() == QProcess::Running && !deadline.hasExpired()) {
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        return err.contains(kShown);
    }
    static void end(QProcess& process)
    {
        process.kill();
        process.waitForFinished(10000);
    }
    QString lockPath() const { return QDir(runtime.path()).filePath(QStringLiteral("Ultrik2_Daduriz_One_Only")); }

    QTemporaryDir home;
    QTemporaryDir temp;
    QTemporaryDir runtime;
};

TEST_F(StartupTest, OfTwoStartedAtOnceOneRunsAndTheOtherEndsWithCodeOneShowingNothing)
{
    ASSERT_TRUE(QFile::exists(programPath())) << programPath().toStdString();
    auto a = launch();
    auto b = launch();
    ASSERT_TRUE(a->waitForStarted(10000) && b->waitForStarted(10000));

    QDeadlineTimer deadline(30000);
    while (a->state() == QProcess::Running && b->state() == QProcess::Running && !deadline.hasExpired()) {
        a->waitForFinished(50);
        b->waitForFinished(50);
    }
    QProcess* second = a->state() == QProcess::NotRunning ? a.get() : b.get();
    QProcess* first = second == a.get() ? b.get() : a.get();
    ASSERT_EQ(second->state(), QProcess::NotRunning);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_FALSE(second->readAllStandardError().contains(kShown));

    QByteArray err;
    EXPECT_TRUE(waitShown(*first, err)) << err.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    end(*first);
}

TEST_F(StartupTest, ALongRunningInstanceStillKeepsOthersOutAndAGoneOneDoesNot)
{
    auto running = launch();
    QByteArray err;
    ASSERT_TRUE(waitShown(*running, err)) << err.toStdString();

    // However old the lock, its owner is alive.
    ASSERT_TRUE(QFile::exists(lockPath()));
    QFile lock(lockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    lock.close();
    auto late = launch();
    ASSERT_TRUE(late->waitForFinished(30000));
    EXPECT_EQ(late->exitCode(), 1);

    // A lock left behind by a process that is gone does not block the next start.
    end(*running);
    auto next = launch();
    QByteArray nextErr;
    EXPECT_TRUE(waitShown(*next, nextErr)) << nextErr.toStdString();
    end(*next);
}

TEST_F(StartupTest, AnotherUsersCopyDoesNotKeepThisOneOut)
{
    QTemporaryDir otherUser;
    auto theirs = launch(otherUser.path());
    QByteArray theirErr;
    ASSERT_TRUE(waitShown(*theirs, theirErr)) << theirErr.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("Ultrik2_Daduriz_One_Only"))));

    auto mine = launch();
    QByteArray myErr;
    EXPECT_TRUE(waitShown(*mine, myErr)) << myErr.toStdString();
    EXPECT_EQ(theirs->state(), QProcess::Running);
    end(*mine);
    end(*theirs);
}

} // namespace

// --help and --version answer on a terminal with no display, and while another instance holds
// the lock: neither the window system nor the lock is involved.
TEST_F(StartupTest, HelpAndVersionAnswerWithoutADisplayOrTheLock)
{
    QLockFile held(lockPath());
    ASSERT_TRUE(held.tryLock(0));
    for (const auto& [option, expected] : {std::pair{"--version", "ultrik2 "}, std::pair{"--help", "--version"}}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(programPath(), {QString::fromLatin1(option)});
        ASSERT_TRUE(process.waitForFinished(30000)) << option;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(process.exitCode(), 0) << option;
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_TRUE(out.contains(expected)) << option << ": " << out.toStdString();
    }
    // Without them the same start meets the lock and ends with code 1.
    auto plain = launch();
    ASSERT_TRUE(plain->waitForFinished(30000));
    EXPECT_EQ(plain->exitCode(), 1);
}
