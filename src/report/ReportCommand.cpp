#include "report/ReportCommand.h"

#include "report/PdfReport.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "core/session/Prompts.h"

namespace ultrik2 {

ReportCommandOutcome reportToPdf(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                 const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return ReportCommandOutcome::NothingToReport;
    }
    QString path = prompts.chooseFileToSave(Text::MenuReportPdf, folder, suggestedOutputName(store, language, QStringLiteral(".pdf")),
                                            Text::ReportPdfFilter);
    if (path.isEmpty())
        return ReportCommandOutcome::Cancelled;
    // A name typed without its extension gets it, as the other saves do.
    path = withExtension(path, QStringLiteral(".pdf"));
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
