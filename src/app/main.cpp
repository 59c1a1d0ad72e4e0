// Ultrik-2.Ruririz: one instance per user session; a second start ends at once with code 1.

#include "ui/AppShell.h"
#include "core/session/Folders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void setProgramNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("ultrik2"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ULTRIK2_VERSION));
}

// --help and --version answer on the terminal before the instance lock and without a display.
// Other arguments are left to the application object (Qt's own -platform, -style...).
std::optional<int> answerInformationOptions(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    setProgramNames();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Ultrik-2.Ruririz: the companion program of the ULTRIK-2 ultrasonic testers.\n"
        "Instruments are the serial ports of USB vendor 0483, product 5740, then the ports\n"
        "listed in the environment variable ULTRIK2_PORTS. One instance runs per user session."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments()))
        return std::nullopt;
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst(), QStringLiteral("Usage: ultrik2"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ultrik2 %s\n", ULTRIK2_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const auto code = answerInformationOptions(argc, argv))
        return *code;

    // One copy per user: the lock lives in the user's own runtime folder, so other users of the
    // machine never see it, and only a lock whose owner has gone counts as stale.
    const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(runtimeFolder);
    QLockFile instanceLock(QDir(runtimeFolder).filePath(QStringLiteral("Ultrik2_Daduriz_One_Only")));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0))
        return 1;

    QApplication app(argc, argv);
    setProgramNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ruririz.Ultrik2"));
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        ultrik2::AppShell shell(ultrik2::documentsFolder());
        shell.start();
        // A project named on the command line (a double-click in a file manager) opens once the
        // main window shows, so a refusal's message stands over it.
        QTimer::singleShot(0, [&shell] { shell.openFromCommandLine(QApplication::arguments()); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ultrik-2.Ruririz"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Ultrik-2.Ruririz"), QStringLiteral("Unknown error"));
    }
    return 1;
}
