/*
 * Runs the export command. It validates the options, checks the output can be written, loads each
 * project file and applies any --unit overrides. It can add a fitted calibration, then saves
 * either a workbook or one table as CSV. Loaded projects live behind unique_ptr so the store
 * pointers handed to the exporters stay valid as the vector grows. A project that fails to load is
 * reported on standard error and sets exit code 1 even when the file is saved.
 */
#include "ExportCli.h"

#include "core/common/AtomicSave.h"
#include "core/project/ProjectStore.h"
#include "export/CsvTable.h"
#include "export/ExportSheets.h"
#include "export/XlsxWorkbook.h"

#include "ProjectCli.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationFit.h"

#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace ultrik2::cli {

namespace {

// Heap-held through unique_ptr: `&p->store` is taken later, and vector growth moves only the
// pointers, never the Loaded itself.
struct Loaded {
    ProjectStore store;
    QString name;
};

Output exportProjects(const Invocation& a)
{
    const Language l = a.language;
    if (a.positional.isEmpty())
        return a.usageError(QStringLiteral("one or more project FILEs are expected"));
    QString output = a.value(QStringLiteral("output"));
    if (output.isEmpty())
        return a.usageError(QStringLiteral("-o OUT.xlsx or -o OUT.csv is expected"));
    // CSV is chosen by a case-insensitive ".csv" ending; any other name becomes a workbook, given
    // ".xlsx" when it has no extension, as the option's help says.
    const bool csv = output.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (!csv)
        output = withExtension(output, QStringLiteral(".xlsx"));
    // A tab is optional for a workbook but required for CSV; an unknown tab name is wrong usage.
    std::optional<ResultTab> tab;
    if (a.isSet(QStringLiteral("tab"))) {
        tab = tabNamed(a.value(QStringLiteral("tab")));
        if (!tab)
            return a.usageError(QStringLiteral("--tab: strength, density, elastic, sound, speed or crack"));
    }
    if (csv && !tab)
        return a.usageError(QStringLiteral("a CSV file holds one table: --tab TAB is expected"));
    // Without --unit every quantity keeps the units stored in each project.
    UnitChoice units;
    if (a.isSet(QStringLiteral("unit"))) {
        const auto named = unitsNamed(a.value(QStringLiteral("unit")));
        if (!named)
            return a.usageError(unitsUsage());
        units = *named;
    }

    // No project is read for a file that could not be saved.
    if (const FileCause refused = roomForFile(output, 0); refused != FileCause::None)
        return {QByteArray(), fileFailureText(Text::MsgExportWriteError, output, fileCauseText(refused), l) + u'\n',
                kExitFailed};

    // A project that does not load is named with its cause and left out; the others are exported.
    QString skipped;
    std::vector<std::unique_ptr<Loaded>> loaded;
    for (const QString& file : a.positional) {
        // Each file gets its own folders, log and prompts; the prompts answer no to every
        // question, so a load never waits for input, and the messages they collect are not printed
        // here.
        auto project = std::make_unique<Loaded>();
        ProjectFolders folders;
        MessageLog log;
        log.setLanguage(l);
        CliPrompts prompts(l);
        ProjectFault fault = ProjectFault::None;
        if (loadProjectFile(project->store, folders, file, log, prompts, &fault) != ProjectLoadOutcome::Loaded) {
            // One line per failed file, naming the file and its cause.
            skipped += fileFailureText(Text::MsgProjectReadError, file, projectFaultCause(fault), l) + u'\n';
            continue;
        }
        // Only entries set in `units` overwrite the project's series units; the others keep the
        // file's own choice.
        UnitSelection chosen = project->store.seriesUnits();
        for (std::size_t q = 0; q < units.size(); ++q)
            if (units[q])
                chosen.index[q] = std::uint8_t(*units[q]);
        project->store.setSeriesUnits(chosen);
        project->name = QFileInfo(file).fileName();
        loaded.push_back(std::move(project));
    }
    // When every file failed, only their causes are printed and nothing is written.
    if (loaded.empty())
        return {QByteArray(), skipped, kExitFailed};

    std::vector<ExportProject> projects;
    for (const auto& p : loaded)
        projects.push_back({&p->store, p->name});
    // The export is stamped with the current local time.
    ExportRequest request{l, tab, QDateTime::currentDateTime()};
    std::optional<CalibrationResult> calibration;
    // This check comes after the projects are loaded, so a CSV export with --calibration is
    // refused as wrong usage only once every file has been read.
    if (a.isSet(QStringLiteral("calibration"))) {
        if (csv)
            return a.usageError(QStringLiteral("--calibration adds a sheet to a workbook, not to a CSV file"));
        const QString file = a.value(QStringLiteral("calibration"));
        const CalibrationLoadResult read = loadCalibrationFile(file);
        // An unreadable calibration file fails with exit code 1 before anything is saved.
        if (!read.ok())
            return {QByteArray(), calibrationLoadFailureText(file, read, l) + u'\n', kExitFailed};
        CalibrationOutcome fitted = calibrate(*read.document);
        // calibrate returns either a refusal or a result; a refusal is reported after the
        // calibration file's name.
        if (const auto* refused = std::get_if<CalibrationRefused>(&fitted))
            return {QByteArray(),
                    QFileInfo(file).fileName() + QStringLiteral(": ") + calibrationRefusalText(*refused, l) + u'\n',
                    kExitFailed};
        calibration = std::get<CalibrationResult>(std::move(fitted));
        // The request points into `calibration`, which lives until the save below returns.
        request.calibration = &*calibration;
    }
    // The CSV path writes only the chosen tab's table; `tab` is set here because CSV without --tab
    // was refused earlier.
    const SaveOutcome outcome = csv ? saveCsv(resultTableSheet(projects, *tab, l), output)
                                    : saveWorkbook(projects, request, output);
    // On a failed save the skipped files' lines come first, then the write error.
    if (!outcome.saved())
        return {QByteArray(),
                skipped + fileFailureText(Text::MsgExportWriteError, output, fileCauseText(outcome.cause), l) + u'\n',
                kExitFailed};
    // The saved message goes to standard output and the skipped files to standard error; any
    // skipped file makes the exit code 1 although the output was written.
    return {(withFileName(textFor(Text::LogExportSaved, l), output) + u'\n').toUtf8(), skipped,
            skipped.isEmpty() ? kExitSuccess : kExitFailed};
}

} // namespace

Command exportCommand()
{
    return {QStringLiteral("export"),
            QStringLiteral("FILE... -o OUT.xlsx|OUT.csv [--tab TAB] [--unit Q=N,...] [--calibration FILE]"),
            QStringLiteral("Project files as one spreadsheet workbook: a sheet per tab with series (or TAB\n"
                           "only), every row led by its project file and device number, a sheet of the\n"
                           "series' measurements and one of the projects. OUT.csv writes the table of TAB\n"
                           "as CSV (UTF-8, \".\" decimals). A FILE that does not load is named on standard\n"
                           "error and left out; the exit code is then 1. --unit strength=N,density=N,\n"
                           "elastic=N picks the units 0..2 of those results. --calibration FILE adds a sheet\n"
                           "of every series' strength by that calibration, flagged out of its range."),
            [] {
                // -o/--output takes OUT, --calibration takes FILE, and the tab and unit options
                // come from the shared project helpers.
                return QList<QCommandLineOption>{
                    {{QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("The workbook (.xlsx, added when no extension is given) or CSV file."),
                     QStringLiteral("OUT")},
                    tabOption(),
                    unitsOption(),
                    {QStringLiteral("calibration"),
                     QStringLiteral("Add a sheet of every series' strength by this calibration file."),
                     QStringLiteral("FILE")},
                };
            },
            exportProjects};
}

} // namespace ultrik2::cli
