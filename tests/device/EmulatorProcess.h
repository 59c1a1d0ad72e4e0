#pragma once
// Runs ultrik2-emulator as a child process and reads the path of its pseudo-terminal.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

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
    explicit EmulatorProcess(QStringList arguments = {})
    {
        arguments << QStringLiteral("--exit-on-eof");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(emulatorPath(), arguments);
        if (!process_.waitForStarted(10000))
            return;
        while (!process_.canReadLine() && process_.state() == QProcess::Running)
            process_.waitForReadyRead(200);
        port_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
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
    QProcess process_;
    QString port_;
};

} // namespace ultrik2::test
