#pragma once
// Runs ultrik2-emulator as a child process and reads the path of its pseudo-terminal.

#include <QByteArray>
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

class EmulatorProcess {
public:
    // Starts the emulator with `arguments` (plus --exit-on-eof, so it never outlives the test).
    // Its port is reached through a link of our own: the pseudo-terminal's number may be taken
    // by another emulator once this one is gone, the link goes with it. Its standard error goes
    // to `errorFile` when one is named (with --log: every request, answer and fault).
    explicit EmulatorProcess(QStringList arguments = {}, const QString& errorFile = {})
    {
        const QString link = linkDir_.filePath(QStringLiteral("port"));
        arguments << QStringLiteral("--exit-on-eof") << QStringLiteral("--link") << link;
        if (errorFile.isEmpty())
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process_.setStandardErrorFile(errorFile);
        process_.start(emulatorPath(), arguments);
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(200);
        if (!QString::fromLocal8Bit(process_.readLine()).trimmed().isEmpty() && QFileInfo(link).exists())
            port_ = link;
    }

    ~EmulatorProcess() { stop(); }

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool started() const { return !port_.isEmpty(); }
    const QString& port() const { return port_; }
    bool running() const { return process_.state() == QProcess::Running; }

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

    // Waits for the emulator to exit by itself (for example after --disconnect-after).
    bool waitForExit(int ms) { return process_.waitForFinished(ms); }

private:
    QTemporaryDir linkDir_;
    QProcess process_;
    QString port_;
};

} // namespace ultrik2::test
