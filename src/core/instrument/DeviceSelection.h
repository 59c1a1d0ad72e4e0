#pragma once
// The user's choice in the device list: the selection moves to that instrument, the choice is
// logged, and the projects folder moves to the instrument's own folder.

#include "core/app/Folders.h"
#include "core/instrument/DeviceList.h"

#include <optional>

namespace ultrik2 {

// Selects list entry `index`. When the selected instrument changed: returns the log line
// "Выбран прибор" with its identity, keeps the old projects folder as the previous one and makes
// documents + "Devices/" + device number + "/Projects/" (created when missing) the projects folder.
// Otherwise nothing is logged and the folders stay.
std::optional<DeviceLogLine> chooseDevice(DeviceList& list, int index, ProjectFolders& folders,
                                          const QString& documents);

} // namespace ultrik2
