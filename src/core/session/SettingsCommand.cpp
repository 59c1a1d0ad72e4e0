/*
 * Saves the live settings when the user agrees: the image is encoded once, written to the path,
 * logged, then decoded back into workState. A refusal writes and logs nothing.
 */
#include "core/session/SettingsCommand.h"

#include "core/session/MessageLog.h"
#include "core/session/Prompts.h"

namespace ultrik2 {

SettingsSaveResult saveSettings(Prompts& prompts, MessageLog& log, const QString& path,
                                const AppSettings& live, AppSettings& workState,
                                const QDateTime& savedAt)
{
    if (!prompts.askYesNo(Text::QuestionSaveSettings))
        return SettingsSaveResult::Declined;
    const QByteArray image = encodeSettingsFile(live, savedAt);
    if (writeSettingsFile(path, image) != SettingsSaveOutcome::Saved) {
        log.logMessage(textFor(Text::LogSettingsSaveError, log.language()));
        return SettingsSaveResult::Failed;
    }
    log.logMessage(textFor(Text::LogSettingsSaved, log.language()));
    const auto bytes = Bytes(reinterpret_cast<const std::uint8_t*>(image.constData()),
                             std::size_t(image.size()));
    // workState takes the decoded image, not live, so it matches the file. If decoding fails it
    // keeps its old value, but the result is still Saved.
    if (const auto written = decodeSettingsFile(bytes))
        workState = *written;
    return SettingsSaveResult::Saved;
}

} // namespace ultrik2
