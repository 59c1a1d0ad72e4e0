#pragma once
// Runs ultrik2-emulator as a child process and reads the path of its pseudo-terminal.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace ultrik2::test {

inline QString binDir()
{
    const QByteArray env = qgetenv("ULTRIK2_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(ULTRIK2_BIN_DIR) : QString::fromLocal8Bit(env);
}

inline QString emulatorPath()
{
    return binDir() + QStringLiteral("/tools/emulator/ultrik2-emulator");
}

// How the emulator is started.
enum class EmulatorStart {
    // With --exit-on-eof (it never outlives the test) and a port link of our own.
    Managed,
    // With the arguments as given; the port is the first line of its standard output.
    Bare,
};

class EmulatorProcess {
public:
    // Starts the emulator with `arguments`. In the managed start its port is reached through a
    // link of our own: the pseudo-terminal's number may be taken by another emulator once this
    // one is gone, the link goes with it. Its standard error goes to `errorFile` when one is
    // named (with --log: every request, answer and fault).
    explicit EmulatorProcess(QStringList arguments = {}, EmulatorStart start = EmulatorStart::Managed,
                             const QString& errorFile = {})
    {
        const QString link = linkDir_.filePath(QStringLiteral("port"));
        if (start == EmulatorStart::Managed)
            arguments << QStringLiteral("--exit-on-eof") << QStringLiteral("--link") << link;
        if (errorFile.isEmpty())
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process_.setStandardErrorFile(errorFile);
        process_.start(emulatorPath(), arguments);
        if (!process_.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(20000);
        while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
            process_.waitForReadyRead(200);
        firstLine_ = process_.readLine();
        const QString line = QString::fromLocal8Bit(firstLine_).trimmed();
        if (start == EmulatorStart::Bare)
            port_ = line;
        else if (!line.isEmpty() && QFileInfo(link).exists())
            port_ = link;
    }

    // The managed start, standard error to `errorFile`.
    EmulatorProcess(const QStringList& arguments, const QString& errorFile)
        : EmulatorProcess(arguments, EmulatorStart::Managed, errorFile)
    {
    }

    ~EmulatorProcess() { stop(); }

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool started() const { return !port_.isEmpty(); }
    const QString& port() const { return port_; }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

    // The instrument goes away: its pseudo-terminal closes.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Its standard input reaches end of file.
    void closeStdin() { process_.closeWriteChannel(); }

    // Waits for the emulator to exit by itself (for example after --disconnect-after).
    bool waitForExit(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }

    // The exit code once it ended within `ms`; -1 while it still runs, -2 when it crashed.
    int exitCode(int ms)
    {
        if (!waitForExit(ms))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }

    // All it printed on standard output (the first line included), reading on until it ends or `ms` passed.
    QByteArray output(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (process_.state() == QProcess::Running && !deadline.hasExpired())
            process_.waitForReadyRead(50);
        firstLine_ += process_.readAllStandardOutput();
        return firstLine_;
    }

private:
    QTemporaryDir linkDir_;
    QProcess process_;
    QByteArray firstLine_;
    QString port_;
};

} // namespace ultrik2::test
