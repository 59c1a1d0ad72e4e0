// Ultrik-2.Ruririz: one instance per user session. A later start hands its file to the running
// copy and ends with code 0; without a file, or when nobody answers, it ends with code 1.

#include "ui/AppShell.h"
#include "ui/SingleInstance.h"

#include "core/app/Folders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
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
    parser.setApplicationDescription(
        QStringLiteral("Ultrik-2.Ruririz: the companion program of the ULTRIK-2 ultrasonic testers.\n"
                       "Instruments are the serial ports of USB vendor 0483, product 5740, then the ports\n"
                       "listed in the environment variable ULTRIK2_PORTS. One instance runs per user session:\n"
                       "a later start hands its FILE to the running copy, which opens it."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A project file (.ultrik2) to open."),
                                 QStringLiteral("[FILE]"));
    if (!parser.parse(QCoreApplication::arguments()))
        return std::nullopt;
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst(),
                     QStringLiteral("Usage: ultrik2"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ultrik2 %s\n", ULTRIK2_VERSION);
        return 0;
    }
    return std::nullopt;
}

// A later start: the file named first on the command line, resolved against this start's working
// folder, goes to the running copy; with no file the running copy only comes to the front.
int handOver(int argc, char* argv[], const QString& runtimeFolder)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString file = arguments.size() > 1 && !arguments.at(1).startsWith(u'-') ? arguments.at(1) : QString();
    if (file.isEmpty()) {
        ultrik2::handOverToRunningCopy(runtimeFolder, {});
        return 1;
    }
    return ultrik2::handOverToRunningCopy(runtimeFolder, QFileInfo(file).absoluteFilePath())
                   == ultrik2::HandOverResult::Taken
               ? 0
               : 1;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write (EFBIG), which the save reports with the file and
    // the cause, instead of ending the program with the project unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (const auto code = answerInformationOptions(argc, argv))
        return *code;

    // One copy per user: the lock and the socket live in the user's own runtime folder, so other
    // users of the machine never see them, and only a lock whose owner has gone counts as stale.
    ultrik2::SingleInstance instance;
    if (!instance.claim())
        return handOver(argc, argv, instance.runtimeFolder());

    QApplication app(argc, argv);
    setProgramNames();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ruririz.Ultrik2"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Listening before the windows exist shortens a later start's wait; what it hands over is
    // kept until the shell takes it.
    instance.listen();
    try {
        ultrik2::AppShell shell(ultrik2::documentsFolder());
        shell.start();
        instance.setReceiver([&shell](const QString& path) { shell.receiveHandOver(path); });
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
