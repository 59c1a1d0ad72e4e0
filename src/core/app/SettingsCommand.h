#pragma once
// Saving the settings on the user's request: ask, write the image, log the outcome.

#include "core/app/SettingsFile.h"

#include <QDateTime>
#include <QString>

namespace ultrik2 {

class MessageLog;
class Prompts;

// Asks "Сохранить текущие настройки?"; on Yes writes `live` to `path` and logs the outcome, a
// failure with the file and its cause. No is Cancelled. After a save `workState` becomes what was
// written, as if it had been loaded.
SaveOutcome saveSettings(Prompts& prompts, MessageLog& log, const QString& path, const AppSettings& live,
                         AppSettings& workState, const QDateTime& savedAt);

} // namespace ultrik2
