#include "core/app/GuideFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ultrik2 {

namespace {
const QString kInstalledSubfolder = QStringLiteral("ultrik2/guide");
} // namespace

QString guideFileName(Language language)
{
    return language == Language::English ? QStringLiteral("guide.en.md") : QStringLiteral("guide.ru.md");
}

QStringList defaultGuideFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << QDir(data).filePath(kInstalledSubfolder);
    // An installation under a prefix that the data path does not name (/opt, a staging root).
    if (QCoreApplication::instance())
        folders
            << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + kInstalledSubfolder);
#ifdef ULTRIK2_GUIDE_SOURCE_DIR
    // Running from a build tree: the guide as it stands in the sources.
    folders << QStringLiteral(ULTRIK2_GUIDE_SOURCE_DIR);
#endif
    return folders;
}

QString findGuide(const QStringList& folders, Language language)
{
    const QString name = guideFileName(language);
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile() && file.isReadable())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

} // namespace ultrik2
