#pragma once
// The program's folders: the documents folder and the per-instrument folders under it.
// Paths use '/' and end with '/'.

#include <QString>

#include <cstdint>

namespace ultrik2 {

// USERPROFILE + "/Documents/Velimetrika/ULTRIK2/" when USERPROFILE is set and not empty,
// otherwise the same under the home folder.
QString documentsFolder();
QString documentsFolderFor(const QString& userProfile, const QString& homeFolder);

// Where a folder that cannot be created is replaced: the home folder.
QString fallbackFolder();

enum class DeviceFolder : std::uint8_t { Projects, Screenshots, MaterialParameters };

// documents + "Devices/" + device number + "/Projects/" (or "/Screenshots/", "/Material_Parameters/").
QString deviceFolderPath(const QString& documents, std::uint16_t serial, DeviceFolder kind);

// The same folder, created with its parents when missing; the fallback folder when that fails.
QString ensureDeviceFolder(const QString& documents, std::uint16_t serial, DeviceFolder kind);

// The projects folder offered by the project dialogs and its value before the last device choice.
struct ProjectFolders {
    QString projectsFolder;
    QString previousProjectsFolder;
};

} // namespace ultrik2
