/*
 * Asks first and returns Cancelled on No; on Yes it writes the encoded image, logs either the
 * failure with the file name and cause or the success, and then refreshes the work state from what
 * was written.
 */
#include "core/app/SettingsCommand.h"

#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QFileInfo>

namespace ultrik2 {

SaveOutcome saveSettings(Prompts& prompts, MessageLog& log, const QString& path, const AppSettings& live,
                         AppSettings& workState, const QDateTime& savedAt)
{
    if (!prompts.askYesNo(Text::QuestionSaveSettings))
        return SaveOutcome::cancelled();
    const QByteArray image = encodeSettingsFile(live, savedAt);
    if (const SaveOutcome written = writeSettingsFile(path, image); !written.saved()) {
        log.logMessage(fileFailureText(Text::LogSettingsSaveError, QFileInfo(path).fileName(),
                                       fileCauseText(written.cause), log.language()));
        return written;
    }
    log.logMessage(textFor(Text::LogSettingsSaved, log.language()));
    // The work state comes from the very bytes written, decoded as a load would decode them; if
    // decoding refuses them, `workState` keeps its old value.
    const auto bytes = Bytes(reinterpret_cast<const std::uint8_t*>(image.constData()), std::size_t(image.size()));
    if (const auto written = decodeSettingsFile(bytes))
        workState = *written;
    return SaveOutcome::done();
}

} // namespace ultrik2
