/*
 * Turns the report command's arguments into a ReportOrder and hands it to the page-drawing module,
 * which is loaded at run time and writes the PDF. report checks the positional file, the -o
 * output, --tab and --unit in that order and returns a usage error at the first bad one. It loads
 * the pages module only after that, so usage mistakes are reported even where the module cannot
 * load.
 */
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
    // The tab is passed as an int, where -1 means every tab that has series; English output is
    // chosen only by --lang en.
    ReportOrder order{a.positional.front(), output, tab ? int(*tab) : -1, a.language == Language::English};
    if (a.isSet(QStringLiteral("unit"))) {
        const auto named = unitsNamed(a.value(QStringLiteral("unit")));
        if (!named)
            return a.usageError(unitsUsage());
        // Only units named in --unit get a value, and the rest become -1: "density=1" gives {-1,
        // 1, -1}.
        for (std::size_t q = 0; q < named->size(); ++q)
            order.units[q] = (*named)[q].value_or(-1);
    }

    QString error;
    const PagesApi* pages = loadPages(error);
    if (!pages)
        return failure(error);
    QString text;
    // On failure the module's text is the error message; on success the same text is printed with
    // a newline added.
    if (pages->writeReport(order, text) != kExitSuccess)
        return failure(text);
    return success(text + u'\n');
}

} // namespace

Command reportCommand()
{
    return {QStringLiteral("report"), QStringLiteral("FILE -o REPORT.pdf [--tab TAB] [--unit Q=N,...]"),
            QStringLiteral("The printable A4 report of a project file: title block, the table of every tab\n"
                           "that has series (or of TAB only) and, for instruments that store signals, a\n"
                           "chart of each series' signal. Numbers use the locale's decimal separator.\n"
                           "--unit strength=N,density=N,elastic=N picks the units 0..2 of those results."),
            [] {
                return QList<QCommandLineOption>{
                    {{QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("The PDF file to write."),
                     QStringLiteral("REPORT.pdf")},
                    tabOption(),
                    unitsOption(),
                };
            },
            report};
}

} // namespace ultrik2::cli
