#include "Pages.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace ultrik2::cli {

namespace {

// The tool's folder, also before the application object exists (the report's is made by the module).
QString toolFolder()
{
#ifdef Q_OS_LINUX
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!running.isEmpty())
        return running;
#endif
    return QCoreApplication::applicationDirPath();
}

} // namespace

const PagesApi* loadPages(QString& error)
{
    static const PagesApi* api = nullptr;
    if (api)
        return api;
    // Only the tool's own folders are searched, never the current folder or the library path.
    const QString home = toolFolder();
    QString reasons;
    for (const QString& folder : {home, QDir::cleanPath(home + QStringLiteral("/" ULTRIK2_PAGES_FROM_BIN))}) {
        QLibrary module(folder + QStringLiteral("/ultrik2-cli-pages"));
        using Entry = const PagesApi* (*)();
        if (const auto entry = reinterpret_cast<Entry>(module.resolve(kPagesApiSymbol))) {
            api = entry();
            return api;
        }
        reasons += QStringLiteral("\n  ") + module.errorString();
    }
    error = QStringLiteral("ultrik2-cli: its drawing module could not be loaded:") + reasons;
    return nullptr;
}

} // namespace ultrik2::cli
