#pragma once
// Runs ultrik2-cli of this build as a separate process, with the emulated instruments' ports in
// the port variable, and returns its exit code and both outputs (code -1 when it crashed or hung).

#include "device/InstrumentService.h"

#include "EmulatorProcess.h"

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

inline QString cliPath()
{
    return binDir() + QStringLiteral("/tools/cli/ultrik2-cli");
}

// The tool's environment: the instruments' ports, and numbers written in `numericLocale`.
inline void prepareCli(QProcess& p, const QStringList& ports, const QString& numericLocale = QStringLiteral("C"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kExtraPortsVariable), ports.join(extraPortsSeparator()));
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LC_NUMERIC"), numericLocale);
    p.setProcessEnvironment(env);
}

// `runAs` names a program and its arguments that run the tool as another user.
inline CliRun cli(const QStringList& arguments, const QStringList& ports = {},
                  const QString& numericLocale = QStringLiteral("C"), const QStringList& runAs = {})
{
    QProcess p;
    prepareCli(p, ports, numericLocale);
    if (runAs.isEmpty())
        p.start(cliPath(), arguments);
    else
        p.start(runAs.front(), runAs.mid(1) + QStringList{cliPath()} + arguments);
    if (!p.waitForFinished(110000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "ultrik2-cli did not finish: " << arguments.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace ultrik2::test
