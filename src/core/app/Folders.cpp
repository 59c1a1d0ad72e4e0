/*
 * Builds the program's folder paths as strings with '/' separators and a closing '/', and creates
 * a per-instrument folder on demand, falling back to the home folder when it cannot be made.
 */
#include "core/app/Folders.h"

#include "core/common/Format.h"

#include <QDir>

namespace ultrik2 {

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    return path;
}

} // namespace

QString documentsFolderFor(const QString& userProfile, const QString& homeFolder)
{
    // USERPROFILE is converted to '/' separators before the fixed tail is appended. The home
    // folder is used as given.
    const QString base = userProfile.isEmpty() ? homeFolder : QDir::fromNativeSeparators(userProfile);
    return withSlash(base) + QStringLiteral("Documents/Velimetrika/ULTRIK2/");
}

QString documentsFolder()
{
    return documentsFolderFor(qEnvironmentVariable("USERPROFILE"), QDir::homePath());
}

QString fallbackFolder()
{
    return withSlash(QDir::homePath());
}

QString deviceFolderPath(const QString& documents, std::uint16_t serial, DeviceFolder kind)
{
    QString leaf;
    switch (kind) {
    case DeviceFolder::Projects: leaf = QStringLiteral("/Projects/"); break;
    case DeviceFolder::Screenshots: leaf = QStringLiteral("/Screenshots/"); break;
    case DeviceFolder::MaterialParameters: leaf = QStringLiteral("/Material_Parameters/"); break;
    }
    // The leaf begins with '/', which closes the device number's segment.
    return withSlash(documents) + QStringLiteral("Devices/") + formatDeviceNumber(serial) + leaf;
}

QString ensureDeviceFolder(const QString& documents, std::uint16_t serial, DeviceFolder kind)
{
    const QString path = deviceFolderPath(documents, serial, kind);
    // mkpath also succeeds when the folder already exists, so an existing folder's path is
    // returned unchanged.
    if (QDir().mkpath(path))
        return path;
    return fallbackFolder();
}

} // namespace ultrik2
