#include "export/ExportCommand.h"

#include "export/XlsxWorkbook.h"

#include "core/project/ProjectStore.h"
#include "core/session/DeviceList.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "core/session/Prompts.h"

#include <QFileInfo>

namespace ultrik2 {

QString suggestedExportName(const ProjectStore& store, Language language)
{
    const WorkControl& work = store.workControl();
    if (work.hasFile)
        return QFileInfo(work.projectPath).completeBaseName() + QStringLiteral(".xlsx");
    return deviceIdentity(store.deviceSerial(), store.deviceModel(), language) + QStringLiteral(".xlsx");
}

ExportCommandOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log,
                                         Prompts& prompts, const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return ExportCommandOutcome::NothingToExport;
    }
    QString path = prompts.chooseFileToSave(Text::MenuExportXlsx, folder, suggestedExportName(store, language),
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
