#include "export/ExportCommand.h"

#include "export/XlsxWorkbook.h"

#include "core/project/ProjectStore.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "core/session/Prompts.h"

namespace ultrik2 {

ExportCommandOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log,
                                         Prompts& prompts, const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return ExportCommandOutcome::NothingToExport;
    }
    QString path = prompts.chooseFileToSave(Text::MenuExportXlsx, folder, suggestedOutputName(store, language, QStringLiteral(".xlsx")),
                                            Text::ExportXlsxFilter);
    if (path.isEmpty())
        return ExportCommandOutcome::Cancelled;
    path = withExtension(path, QStringLiteral(".xlsx"));
    const std::vector<ExportProject> projects{{&store, exportProjectName(store, language)}};
    if (saveWorkbook(projects, ExportRequest{language, std::nullopt, now}, path) != ExportOutcome::Written) {
        log.logMessage(textFor(Text::LogExportWriteError, language));
        prompts.showMessage(Text::MsgExportWriteError);
        return ExportCommandOutcome::Failed;
    }
    log.logMessage(withFileName(textFor(Text::LogExportSaved, language), path));
    return ExportCommandOutcome::Written;
}

} // namespace ultrik2
