#pragma once
// Runs ultrik2-cli of this build as a separate process, with the emulated instruments' ports in
// the port variable, and returns its exit code and both outputs (code -1 when it crashed or hung).

#include "EmulatorProcess.h"

#include "device/Discovery.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace ultrik2::test {

struct CliRun {
    int code = -1;
    QByteArray out;
    QString err;
    QString text() const { return QString::fromUtf8(out); }
};

inline CliRun runCli(const QStringList& arguments, const QStringList& ports = {},
                     const QString& numericLocale = QStringLiteral("C"), int timeoutMs = 110000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kExtraPortsVariable), ports.join(extraPortsSeparator()));
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LC_NUMERIC"), numericLocale);
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/tools/cli/ultrik2-cli"), arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "ultrik2-cli did not finish: " << arguments.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace ultrik2::test
