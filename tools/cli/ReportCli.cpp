#include "ReportCli.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/session/Folders.h"
#include "core/session/MessageLog.h"
#include "core/session/ProjectFileCommands.h"
#include "report/PdfReport.h"

#include "ProjectCli.h"

#include <QDateTime>

namespace ultrik2::cli {

namespace {

Output report(const Invocation& a)
{
    if (a.positional.size() != 1)
        return a.usageError(QStringLiteral("one project FILE is expected"));
    const QString output = a.value(QStringLiteral("output"));
    if (output.isEmpty())
        return a.usageError(QStringLiteral("-o REPORT.pdf is expected"));
    std::optional<ResultTab> tab;
    if (a.isSet(QStringLiteral("tab"))) {
        tab = tabNamed(a.value(QStringLiteral("tab")));
        if (!tab)
            return a.usageError(QStringLiteral("--tab: strength, density, elastic, sound, speed or crack"));
    }

    const Language l = a.language;
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    log.setLanguage(l);
    CliPrompts prompts(l);
    if (loadProjectFile(store, folders, a.positional.front(), log, prompts) != ProjectLoadOutcome::Loaded)
        return failure(prompts.shown.trimmed());
    const ReportRequest request{l, tab, QDateTime::currentDateTime(), systemDecimalSeparator()};
    if (const SaveOutcome written = savePdfReport(store, request, output); !written.saved())
        return failure(fileFailureText(Text::MsgReportWriteError, output, fileCauseText(written.cause), l));
    return success(withFileName(textFor(Text::LogReportSaved, l), output) + u'\n');
}

} // namespace

Command reportCommand()
{
    return {QStringLiteral("report"), QStringLiteral("FILE -o REPORT.pdf [--tab TAB]"),
            QStringLiteral("The printable A4 report of a project file: title block, the table of every tab\n"
                           "that has series (or of TAB only) and, for instruments that store signals, a\n"
                           "chart of each series' signal. Numbers use the locale's decimal separator."),
            [] {
                return QList<QCommandLineOption>{
                    {{QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("The PDF file to write."),
                     QStringLiteral("REPORT.pdf")},
                    tabOption(),
                };
            },
            report};
}

} // namespace ultrik2::cli
