#include "report/ReportCommand.h"

#include "report/PdfReport.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/session/DeviceList.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "core/session/Prompts.h"

#include <QFileInfo>

namespace ultrik2 {

QString suggestedReportName(const ProjectStore& store, Language language)
{
    const WorkControl& work = store.workControl();
    if (work.hasFile)
        return QFileInfo(work.projectPath).completeBaseName() + QStringLiteral(".pdf");
    return deviceIdentity(store.deviceSerial(), store.deviceModel(), language) + QStringLiteral(".pdf");
}

ReportCommandOutcome reportToPdf(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                 const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return ReportCommandOutcome::NothingToReport;
    }
    QString path = prompts.chooseFileToSave(Text::MenuReportPdf, folder, suggestedReportName(store, language),
                                            Text::ReportPdfFilter);
    if (path.isEmpty())
        return ReportCommandOutcome::Cancelled;
    // A name typed without its extension gets it, as the other saves do.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const ReportRequest request{language, std::nullopt, now, systemDecimalSeparator()};
    if (savePdfReport(store, request, path) != ReportOutcome::Written) {
        log.logMessage(textFor(Text::LogReportWriteError, language));
        prompts.showMessage(Text::MsgReportWriteError);
        return ReportCommandOutcome::Failed;
    }
    log.logMessage(withFileName(textFor(Text::LogReportSaved, language), path));
    return ReportCommandOutcome::Written;
}

} // namespace ultrik2
