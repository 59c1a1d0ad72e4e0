// Ultrik-2.Ruririz: one instance per user session; a second start ends at once with code 1.

#include "ui/AppShell.h"
#include "core/session/Folders.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <exception>

int main(int argc, char* argv[])
{
    // One copy per user: the lock lives in the user's own runtime folder, so other users of the
    // machine never see it, and only a lock whose owner has gone counts as stale.
    const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(runtimeFolder);
    QLockFile instanceLock(QDir(runtimeFolder).filePath(QStringLiteral("Ultrik2_Daduriz_One_Only")));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0))
        return 1;

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        ultrik2::AppShell shell(ultrik2::documentsFolder());
        shell.start();
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ultrik-2.Ruririz"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Ultrik-2.Ruririz"), QStringLiteral("Unknown error"));
    }
    return 1;
}
