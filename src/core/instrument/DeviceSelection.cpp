/*
 * Turns a device-list pick into its side effects: only when the selection differs before and after
 * selectDeviceByIndex do the project folders move and a log line come back for the caller to
 * write.
 */
#include "core/instrument/DeviceSelection.h"

namespace ultrik2 {

std::optional<DeviceLogLine> chooseDevice(DeviceList& list, int index, ProjectFolders& folders,
                                          const QString& documents)
{
    const SelectedDevice before = list.selectedDevice();
    list.selectDeviceByIndex(index);
    const SelectedDevice after = list.selectedDevice();
    if (after == before)
        return std::nullopt;
    folders.previousProjectsFolder = folders.projectsFolder;
    folders.projectsFolder = ensureDeviceFolder(documents, after.instrument.serial, DeviceFolder::Projects);
    return DeviceLogLine{Text::LogDeviceSelected, after.instrument};
}

} // namespace ultrik2
