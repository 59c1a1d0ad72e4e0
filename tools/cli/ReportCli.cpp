#include "ReportCli.h"

#include "Pages.h"
#include "ProjectCli.h"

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

    QString error;
    const PagesApi* pages = loadPages(error);
    if (!pages)
        return failure(error);
    const ReportOrder order{a.positional.front(), output, tab ? int(*tab) : -1, a.language == Language::English};
    QString text;
    if (pages->writeReport(order, text) != kExitSuccess)
        return failure(text);
    return success(text + u'\n');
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
