#pragma once
// The main window's caption: what is on show about the open project, read from the store when it
// announces captionChanged(). The store knows the project; the words belong to the window side.

#include "core/common/Language.h"

#include <QString>

namespace ultrik2 {

class ProjectStore;

// "Ultrik-2.Ruririz - Device ULTRIK-2.2 №123, file Bridge" and its shorter forms: the device
// while the project holds cells, the file's name while it belongs to one.
QString projectCaption(const ProjectStore& store, Language language);

} // namespace ultrik2
