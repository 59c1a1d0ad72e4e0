#include "export/ExportCommand.h"

#include "core/project/ProjectStore.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "core/session/Prompts.h"
#include "export/XlsxWorkbook.h"

#include <QFileInfo>

namespace ultrik2 {

SaveOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return SaveOutcome::nothingToSave();
    }
    QString path = prompts.chooseFileToSave(Text::MenuExportXlsx, folder,
                                            suggestedOutputName(store, language, QStringLiteral(".xlsx")),
                                            Text::ExportXlsxFilter);
    if (path.isEmpty())
        return SaveOutcome::cancelled();
    path = withExtension(path, QStringLiteral(".xlsx"));
    const std::vector<ExportProject> projects{{&store, exportProjectName(store, language)}};
    const SaveOutcome written = saveWorkbook(projects, ExportRequest{language, std::nullopt, now}, path);
    if (!written.saved()) {
        const QString name = QFileInfo(path).fileName();
        log.logMessage(fileFailureText(Text::LogExportWriteError, name, fileCauseText(written.cause), language));
        prompts.showFileMessage(Text::MsgExportWriteError, name, fileCauseText(written.cause));
        return written;
    }
    log.logMessage(withFileName(textFor(Text::LogExportSaved, language), path));
    return written;
}

} // namespace ultrik2
