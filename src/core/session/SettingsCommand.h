#pragma once
// Saving the settings on the user's request: ask, write the image, log the outcome.

#include "core/session/SettingsFile.h"

#include <QDateTime>
#include <QString>

namespace ultrik2 {

class MessageLog;
class Prompts;

enum class SettingsSaveResult { Declined, Saved, Failed };

// Asks "Сохранить текущие настройки?"; on Yes writes `live` to `path` and logs the outcome. After
// a save `workState` becomes what was written, as if it had been loaded.
SettingsSaveResult saveSettings(Prompts& prompts, MessageLog& log, const QString& path,
                                const AppSettings& live, AppSettings& workState,
                                const QDateTime& savedAt);

} // namespace ultrik2
