/*
 * Runs the spreadsheet export from the menu. It refuses an empty project, asks for a file name
 * under the xlsx filter and settles the extension. It then writes either one result tab as CSV or
 * the whole workbook. A failure is both logged and shown before the failed outcome is returned; a
 * success is only logged.
 */
#include "export/ExportCommand.h"

#include "core/project/ProjectStore.h"
#include "export/CsvTable.h"
#include "export/XlsxWorkbook.h"

#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <QFileInfo>

namespace ultrik2 {

namespace {

const QString kXlsx = QStringLiteral(".xlsx");
const QString kCsv = QStringLiteral(".csv");

// The extension of the `index`-th "Description (*.ext)|*.ext" pair of a filter: ".ext".
QString filterExtension(const QString& filter, int index)
{
    // Pairs are separated by '|', so the pattern of pair `index` is section 2*index+1; for
    // example, index 1 of "A (*.xlsx)|*.xlsx|B (*.csv)|*.csv" gives section 3, "*.csv", and mid(1)
    // gives ".csv". A pattern not starting with "*." falls back to ".xlsx".
    const QString pattern = filter.section(u'|', 2 * index + 1, 2 * index + 1);
    return pattern.startsWith(QStringLiteral("*.")) ? pattern.mid(1) : kXlsx;
}

// The tab a CSV holds: the one on show, else the first with series.
ResultTab csvTab(const ProjectStore& store, std::optional<ResultTab> tabOnShow)
{
    if (tabOnShow)
        return *tabOnShow;
    // Tabs are tried in kResultTabs order; when no tab has series, Strength is used.
    for (ResultTab tab : kResultTabs)
        if (store.tabList(tab).count() > 0)
            return tab;
    return ResultTab::Strength;
}

} // namespace

SaveOutcome exportToSpreadsheet(const ProjectStore& store, const QString& folder, MessageLog& log, Prompts& prompts,
                                std::optional<ResultTab> tabOnShow, const QDateTime& now)
{
    const Language language = log.language();
    if (store.cellCount() == 0) {
        prompts.showMessage(Text::MsgNoDataToSave);
        return SaveOutcome::nothingToSave();
    }
    const Prompts::SaveChoice choice = prompts.chooseFileToSaveAs(Text::MenuExportXlsx, folder,
                                                                  suggestedOutputName(store, language, kXlsx),
                                                                  Text::ExportXlsxFilter);
    if (choice.path.isEmpty())
        return SaveOutcome::cancelled();
    // A typed ".csv" or ".xlsx" stays as typed; any other name gets the chosen filter's extension.
    QString path = choice.path;
    if (!path.endsWith(kCsv, Qt::CaseInsensitive) && !path.endsWith(kXlsx, Qt::CaseInsensitive))
        path += filterExtension(textFor(Text::ExportXlsxFilter, language), choice.filter);
    const std::vector<ExportProject> projects{{&store, exportProjectName(store, language)}};
    // The choice is made on the final path, so a name typed with ".csv" and a bare name given
    // ".csv" by the filter both write CSV.
    const bool csv = path.endsWith(kCsv, Qt::CaseInsensitive);
    const SaveOutcome written = csv ? saveCsv(resultTableSheet(projects, csvTab(store, tabOnShow), language), path)
                                    : saveWorkbook(projects, ExportRequest{language, std::nullopt, now}, path);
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
