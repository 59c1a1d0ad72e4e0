/*
 * Carries out the report command from the project store to a saved PDF. An empty store stops with
 * a message. Otherwise the user picks a path, the whole project is reported there, and the outcome
 * is logged and, on failure, also shown.
 */
#include "report/ReportCommand.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "report/PdfReport.h"

#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QFileInfo>

namespace ultrik2 {

SaveOutcome reportToPdf(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                        const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return SaveOutcome::nothingToSave();
    }
    QString path = prompts.chooseFileToSave(Text::MenuReportPdf, folder,
                                            suggestedOutputName(store, language, QStringLiteral(".pdf")),
                                            Text::ReportPdfFilter);
    // An empty path means the dialog was cancelled; nothing is logged.
    if (path.isEmpty())
        return SaveOutcome::cancelled();
    // A name typed without its extension gets it, as the other saves do.
    path = withExtension(path, QStringLiteral(".pdf"));
    // With no onlyTab, every tab with series is reported. Numbers use the system's decimal
    // separator, and `now` is the report date.
    const ReportRequest request{language, std::nullopt, now, systemDecimalSeparator()};
    const SaveOutcome written = savePdfReport(store, request, path);
    if (!written.saved()) {
        const QString name = QFileInfo(path).fileName();
        log.logMessage(fileFailureText(Text::LogReportWriteError, name, fileCauseText(written.cause), language));
        prompts.showFileMessage(Text::MsgReportWriteError, name, fileCauseText(written.cause));
        return written;
    }
    // On success the full path is logged, whereas a failure names only the file.
    log.logMessage(withFileName(textFor(Text::LogReportSaved, language), path));
    return written;
}

} // namespace ultrik2
