// Ultrik-2.Ruririz: one instance per user session; a second start ends at once with code 1.

#include "ui/AppShell.h"
#include "core/session/Folders.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>

#include <exception>

int main(int argc, char* argv[])
{
    QLockFile instanceLock(QDir::temp().filePath(QStringLiteral("Ultrik2_Daduriz_One_Only")));
    // Only a lock whose owner has gone counts as stale, never one that is merely old.
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0))
        return 1;

    QApplication app(argc, argv);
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
