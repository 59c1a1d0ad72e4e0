/*
 * Starts the built ultrik2-cli, waits for it and hands back its exit code, raw standard output and
 * standard error decoded as UTF-8, so a test can check all three after one call.
 */
#pragma once
// Runs ultrik2-cli as a child process with the instrument ports named in ULTRIK2_PORTS.

#include "EmulatorProcess.h"
#include "device/Discovery.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ultrik2::test {

struct CliRun {
    // Stays -1 when the tool crashed or was killed after the timeout.
    int code = -1;
    QByteArray out;
    QString err;
};

inline CliRun cli(const QStringList& arguments, const QStringList& ports = {},
                  const QString& numericLocale = QStringLiteral("C"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kExtraPortsVariable), ports.join(extraPortsSeparator()));
    // LC_ALL would override LC_NUMERIC, so it is dropped for numericLocale to take effect.
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LC_NUMERIC"), numericLocale);
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/tools/cli/ultrik2-cli"), arguments);
    if (!p.waitForFinished(180000)) {
        // After 180 s the hung tool is killed and reaped, and the empty result reports code -1.
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace ultrik2::test
