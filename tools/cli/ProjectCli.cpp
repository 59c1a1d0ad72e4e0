/*
 * Implements the project commands: read fetches an instrument's archive into a project file, info
 * summarizes a project, show prints a tab's table as its clipboard copy, and signal prints one
 * measurement's signal text. Each handler validates its options first, then loads the project
 * through LoadedProject, which keeps the store, folders, log and prompts of one load together.
 * read runs an ArchiveImport session in a local event loop, with SIGINT and SIGTERM routed to the
 * running job while the loop runs. It saves the store only when it changed, falling back to
 * another folder when the chosen file refuses it. show and signal share the decimal-separator
 * check and the optional Windows-1251 output.
 */
#include "ProjectCli.h"

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/ProjectView.h"
#include "core/results/TabFacts.h"
#include "core/results/TableTexts.h"
#include "device/InstrumentService.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectCommands.h"
#include "core/app/ProjectFileCommands.h"
#include "core/instrument/ArchiveImport.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace ultrik2::cli {

// Maps a command-line tab word to a ResultTab, case-sensitively; an unknown, capitalized or empty
// word yields nothing, which callers treat as a usage error.
std::optional<ResultTab> tabNamed(const QString& name)
{
    static const QHash<QString, ResultTab> tabs = {
        {QStringLiteral("strength"), ResultTab::Strength},
        {QStringLiteral("density"), ResultTab::Density},
        {QStringLiteral("elastic"), ResultTab::ElasticModulus},
        {QStringLiteral("sound"), ResultTab::SoundIndex},
        {QStringLiteral("speed"), ResultTab::Speed},
        {QStringLiteral("crack"), ResultTab::CrackDepth},
    };
    const auto it = tabs.find(name);
    return it == tabs.end() ? std::nullopt : std::optional(*it);
}

QCommandLineOption tabOption()
{
    return {QStringLiteral("tab"), QStringLiteral("The result tab: strength, density, elastic, sound, speed or crack."),
            QStringLiteral("TAB")};
}

// Parses a comma list such as "density=2, elastic=0" into per-quantity indices. Spaces around
// names and numbers are trimmed. Quantities not named keep what UnitChoice starts with, and a
// repeated name keeps its last value. Any malformed item rejects the whole text: no single '=', an
// unknown name, a non-number or an index outside 0..2. An empty text is rejected too.
std::optional<UnitChoice> unitsNamed(const QString& text)
{
    static const QStringList quantities = {QStringLiteral("strength"), QStringLiteral("density"),
                                           QStringLiteral("elastic")};
    UnitChoice units;
    for (const QString& item : text.split(u',')) {
        const QStringList pair = item.split(u'=');
        const qsizetype quantity = pair.size() == 2 ? quantities.indexOf(pair[0].trimmed()) : -1;
        bool ok = false;
        const int index = pair.size() == 2 ? pair[1].trimmed().toInt(&ok) : -1;
        if (quantity < 0 || !ok || index < 0 || index > 2)
            return std::nullopt;
        units[std::size_t(quantity)] = index;
    }
    return units;
}

QCommandLineOption unitsOption()
{
    return {QStringLiteral("unit"), QStringLiteral("Units of strength, density, elastic modulus: Q=N,..."),
            QStringLiteral("Q=N,...")};
}

QString unitsUsage()
{
    return QStringLiteral("--unit: strength=N,density=N,elastic=N with N 0..2, any of the three");
}

namespace {

// Parses a whole decimal integer within lo..hi inclusive; text that is not a number or lies
// outside the range yields nothing, so number("0", 1, 5000) is empty.
std::optional<int> number(const QString& text, int lo, int hi)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v >= lo && v <= hi ? std::optional(v) : std::nullopt;
}

// A loaded project with what loading it logged and showed.
struct LoadedProject {
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    std::unique_ptr<CliPrompts> prompts;

    // The log takes the command's language before any load, so what loading logs is already in
    // that language.
    explicit LoadedProject(Language language)
        : prompts(std::make_unique<CliPrompts>(language))
    {
        log.setLanguage(language);
    }
    // Remembers the path for failure() before loading; fault is written by the loader and read
    // only after a refused load.
    bool load(const QString& path)
    {
        file = path;
        return loadProjectFile(store, folders, path, log, *prompts, &fault) == ProjectLoadOutcome::Loaded;
    }
    // After a refused load: the message with the file and the cause, on one line.
    QString failure(Language language) const
    {
        return fileFailureText(Text::MsgProjectReadError, file, projectFaultCause(fault), language);
    }

    // The path last passed to load; empty until load is called.
    QString file;
    ProjectFault fault = ProjectFault::None;
};

// Ctrl-C or a termination request during a read: the Abort button of the read window. Storing
// to a lock-free atomic is all a signal handler may do here.
DeviceJob* abortJob = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free);

// The pointer is read once into a local, so the test and the call use the same job; with no job
// set, the signal does nothing.
extern "C" void onAbortSignal(int)
{
    if (DeviceJob* job = abortJob)
        job->requestStop();
}

// Scoped routing of SIGINT and SIGTERM to one job. The constructor installs the handler and
// remembers the previous ones. The destructor restores them and clears the job, so the routing
// lasts exactly as long as the object's scope.
class AbortOnSignal {
public:
    explicit AbortOnSignal(DeviceJob* job)
    {
        // The job is set before the handlers are installed, so a signal arriving right after
        // installation already finds it.
        abortJob = job;
        previousInt_ = std::signal(SIGINT, onAbortSignal);
        previousTerm_ = std::signal(SIGTERM, onAbortSignal);
    }
    ~AbortOnSignal()
    {
        // The previous handlers are restored before the job is cleared, so a late signal meets
        // either the old handler or a job pointer still set.
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
        abortJob = nullptr;
    }
    // Copying is deleted, so no second object can restore the same handlers again.
    AbortOnSignal(const AbortOnSignal&) = delete;
    AbortOnSignal& operator=(const AbortOnSignal&) = delete;

private:
    void (*previousInt_)(int) = nullptr;
    void (*previousTerm_)(int) = nullptr;
};

QString deviceText(InstrumentId instrument, Language language)
{
    return deviceIdentity(instrument, language);
}

// Prints the device, the counts of cells and series, the list count of each tab in kResultTabs
// order, and the comment, one item per line.
Output info(const Invocation& a)
{
    if (a.positional.size() != 1)
        return a.usageError(QStringLiteral("one project FILE is expected"));
    LoadedProject p(a.language);
    if (!p.load(a.positional.front()))
        return failure(p.failure(a.language));
    const ProjectStore& s = p.store;
    const Language l = a.language;
    QString text;
    text += textFor(Text::CaptionDevice, l) + QStringLiteral(": ") + deviceText(s.instrument(), l) + u'\n';
    text += textFor(Text::CliCells, l) + QStringLiteral(": ") + QString::number(s.cellCount()) + u'\n';
    text += textFor(Text::CliSeries, l) + QStringLiteral(": ") + QString::number(s.seriesCount()) + u'\n';
    for (ResultTab tab : kResultTabs)
        text += resultTabTitle(tab, l) + QStringLiteral(": ") + QString::number(s.tabList(tab).count()) + u'\n';
    text += textFor(Text::TabDescription, l) + QStringLiteral(": ") + s.comment() + u'\n';
    // info offers no --cp1251 option and always answers in UTF-8 with an empty error text.
    return {text.toUtf8(), QString(), kExitSuccess};
}

// An explicit --decimal-separator wins, else the system's. checkedSeparator has already required
// the value to be one character, so front() never meets an empty string.
QChar decimalSeparator(const Invocation& a)
{
    return a.isSet(QStringLiteral("decimal-separator")) ? a.value(QStringLiteral("decimal-separator")).front()
                                                        : systemDecimalSeparator();
}

// Without --cp1251 the text goes out as UTF-8 with no warning. With it, the Windows-1251 bytes of
// the clipboard conversion are written. When some character has no such byte, a warning goes to
// the error text, while the exit code stays success.
Output encoded(const QString& text, const Invocation& a)
{
    if (!a.isSet(QStringLiteral("cp1251")))
        return {text.toUtf8(), QString(), kExitSuccess};
    const ClipboardText c = clipboardText(text);
    return {c.windows1251.bytes, c.windows1251.ok() ? QString() : textFor(Text::CliUnmappable, a.language) + u'\n',
            kExitSuccess};
}

Output show(const Invocation& a)
{
    if (a.positional.size() != 1)
        return a.usageError(QStringLiteral("one project FILE is expected"));
    // Every option is checked before the project is loaded, so a bad command line never reads the
    // file.
    const auto tab = tabNamed(a.value(QStringLiteral("tab")));
    if (!tab)
        return a.usageError(QStringLiteral("--tab: strength, density, elastic, sound, speed or crack"));
    std::optional<RowRange> rows;
    // --rows takes A-B, both in 1..5000 with A <= B: "3-7" gives rows 3 to 7, while "7-3", "3" and
    // "0-2" are refused.
    if (a.isSet(QStringLiteral("rows"))) {
        const QStringList ends = a.value(QStringLiteral("rows")).split(u'-');
        const auto top = ends.size() == 2 ? number(ends[0], 1, 5000) : std::nullopt;
        const auto bottom = ends.size() == 2 ? number(ends[1], 1, 5000) : std::nullopt;
        if (!top || !bottom || *top > *bottom)
            return a.usageError(QStringLiteral("--rows: A-B with 1 <= A <= B"));
        rows = RowRange{*top, *bottom};
    }
    std::optional<int> unit;
    if (a.isSet(QStringLiteral("unit"))) {
        unit = number(a.value(QStringLiteral("unit")), 0, 2);
        // The test relies on ResultTab's order, accepting only tabs up to ElasticModulus; on
        // sound, speed or crack even a valid unit number is refused.
        if (!unit || int(*tab) > int(ResultTab::ElasticModulus))
            return a.usageError(QStringLiteral("--unit: 0, 1 or 2, on the strength, density and elastic tabs"));
    }

    LoadedProject p(a.language);
    if (!p.load(a.positional.front()))
        return failure(p.failure(a.language));
    if (unit) {
        UnitSelection chosen = p.store.seriesUnits();
        // The chosen tab's own unit quantity is overridden on the loaded store, so the table below
        // is printed in that unit.
        chosen.index[*tabFacts(*tab).unitQuantity] = std::uint8_t(*unit);
        p.store.setSeriesUnits(chosen);
    }
    const SeriesData data = a.isSet(QStringLiteral("series-data")) ? SeriesData::With : SeriesData::Without;
    const QChar separator = decimalSeparator(a);
    const QString text = rows ? tableCopyText(p.store, *tab, *rows, data, a.language, separator)
                              : tableCopyText(p.store, *tab, data, a.language, separator);
    Output out = encoded(text, a);
    // The table stays the clipboard's; a series that lacks measurements is named beside it.
    const int lastRow = p.store.resultRowCount(*tab) - 1;
    for (int row = rows ? rows->top : 1; row <= (rows ? std::min(rows->bottom, lastRow) : lastRow); ++row)
        if (const SeriesRecord* s = p.store.seriesAtRow(*tab, row); s && seriesIncomplete(*s))
            out.err += textFor(Text::CliResultRow, a.language).arg(row) + seriesIncompleteText(*s, a.language) + u'\n';
    return out;
}

Output signalText(const Invocation& a)
{
    if (a.positional.size() != 1)
        return a.usageError(QStringLiteral("one project FILE is expected"));
    const auto tab = tabNamed(a.value(QStringLiteral("tab")));
    // A missing --row fails the number check, so --row is required in effect, while --position
    // defaults to 1.
    const auto row = number(a.value(QStringLiteral("row")), 1, 5000);
    const auto position = a.isSet(QStringLiteral("position")) ? number(a.value(QStringLiteral("position")), 1, 10)
                                                              : std::optional(1);
    if (!tab || !row || !position)
        return a.usageError(QStringLiteral("signal needs --tab T --row R (1..), --position P (1..10)"));

    LoadedProject p(a.language);
    if (!p.load(a.positional.front()))
        return failure(p.failure(a.language));
    ProjectView view(p.store);
    // The refusal message names both the row and the position that selected nothing.
    if (!view.selectSignal(*tab, *row, *position))
        return failure(textFor(Text::CliNoSignal, a.language).arg(*row).arg(*position));
    return encoded(signalCopyText(view, *tab, *row, a.language, decimalSeparator(a)), a);
}

// A name in `folder` that no file has yet: `name`, else with "-2", "-3"... before its extension.
QString freeName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QFileInfo info(name);
    QString candidate = name;
    for (int n = 2; dir.exists(candidate); ++n)
        candidate = info.completeBaseName() + u'-' + QString::number(n) + u'.' + info.suffix();
    return dir.filePath(candidate);
}

// Saves the project to a new file in the instrument's projects folder, else in the temporary
// folder; the path written, empty when neither took it.
QString saveElsewhere(ProjectStore& store, ProjectFolders& folders, std::uint16_t serial)
{
    // The name from the current time and serial is tried in the device's projects folder first,
    // then the temporary folder, each time under a free name; the first save that succeeds wins.
    const QString name = defaultProjectFileName(QDateTime::currentDateTime(), serial);
    for (const QString& folder :
         {ensureDeviceFolder(documentsFolder(), serial, DeviceFolder::Projects), QDir::tempPath()}) {
        const QString path = freeName(folder, name);
        if (saveProjectFile(store, folders, path).saved())
            return path;
    }
    return {};
}

Output readArchive(const Invocation& a)
{
    const Language l = a.language;
    LoadedProject p(l);
    if (!a.positional.isEmpty())
        return a.usageError(QStringLiteral("read takes no FILE; use -o"));
    // -o may be empty, meaning a default name chosen once the instrument's serial is known, a new
    // path, or an existing project to extend.
    QString file = a.value(QStringLiteral("output"));
    const bool existing = !file.isEmpty() && QFileInfo::exists(file);
    // A file that is there but is no acceptable project is never overwritten.
    if (existing && !p.load(file))
        return failure(p.failure(l));
    // Nothing is fetched that could not be saved.
    const QString target = file.isEmpty() ? QStringLiteral("x.ultrik2") : file;
    // With no -o the check is made on a name in the current folder, and a refusal names that
    // folder's absolute path, since the final name is not known yet.
    if (const FileCause problem = roomForFile(target, 0); problem != FileCause::None)
        return failure(fileFailureText(Text::MsgProjectWriteError,
                                       file.isEmpty() ? QFileInfo(target).absolutePath() : file, fileCauseText(problem),
                                       l));

    // Every return after this point stops the worker first, including the one for a port with no
    // instrument.
    auto worker = startInstruments(a.value(QStringLiteral("port")), l);
    if (!selectInstrument(*worker, a.value(QStringLiteral("port")))) {
        worker->stop();
        return failure(textFor(Text::MsgDeviceNotConnected, l));
    }
    const SelectedDevice device = worker->selectedDevice();
    if (file.isEmpty())
        file = defaultProjectFileName(QDateTime::currentDateTime(), device.instrument.serial);

    ProjectStore& store = p.store;
    // A project that holds cells of a different instrument is left untouched; the message names
    // the file and both devices.
    if (store.holdsCellsOfAnother(device.instrument)) {
        worker->stop();
        return failure(
            textFor(Text::CliOtherInstrument, l)
                .arg(QFileInfo(file).fileName(), deviceText(store.instrument(), l), deviceText(device.instrument, l)));
    }

    // The session adds the fetched cells to the loaded store, which is empty for a new file, and
    // logs into the project's log.
    ArchiveImport session(*worker, store, p.log);
    // The project file must take the cells about to be fetched, or the long fetch is not begun.
    FileCause noRoom = FileCause::None;
    // Called with the number of cells about to be fetched: the project's estimated size is checked
    // against the target. noRoom keeps the cause for after the loop, and returning false stops the
    // fetch.
    session.setFetchCheck([&](std::size_t cells) {
        noRoom = roomForFile(file, projectFileEstimate(store, cells));
        return noRoom == FileCause::None;
    });
    bool progressShown = false;
    // Each progress or repeat change rewrites one stderr line in place through a carriage return,
    // e.g. " 42%" padded to three places, plus the repeats text when nonzero. progressShown later
    // decides whether a closing newline is needed.
    auto showProgress = [&progressShown, &session, l] {
        const int repeats = session.repeatedExchanges();
        const QString line = QStringLiteral("\r%1%").arg(session.progress(), 3)
                             + (repeats > 0 ? QStringLiteral("  ") + archiveRepeatsText(repeats, l) : QString());
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
        progressShown = true;
    };
    QObject::connect(&session, &ArchiveImport::progressChanged, showProgress);
    QObject::connect(&session, &ArchiveImport::repeatsChanged, showProgress);
    QEventLoop loop;
    QObject::connect(&session, &ArchiveImport::finished, &loop, &QEventLoop::quit);
    {
        // The read is started before the guard is made, so the guard receives this read's running
        // job; the guard's scope ends with the loop, restoring the previous handlers before
        // anything is saved.
        session.startArchiveRead(device.instrument);
        const AbortOnSignal abortOnSignal(session.runningJob());
        loop.exec();
    }
    worker->stop();
    if (progressShown)
        std::fputs("\n", stderr);

    // A refused size check ends the command before the outcome is looked at, naming the file and
    // the cause.
    if (noRoom != FileCause::None)
        return failure(fileFailureText(Text::MsgProjectWriteError, file, fileCauseText(noRoom), l));

    // A failed or interrupted read keeps what it fetched only when asked to.
    QString failed;
    // Without --keep-partial, or when keeping the fetched cells fails, a failed or aborted read
    // ends with its message only and nothing is saved.
    if (session.outcome() != ArchiveOutcome::Done) {
        failed = archiveMessageText(session.outcome(), l) + u'\n';
        if (!a.isSet(QStringLiteral("keep-partial")) || !session.keepFetchedCells())
            return failure(failed.trimmed());
        // Re-checked after keeping: the outcome must read Done for the kept cells to be saved;
        // otherwise both messages are reported.
        if (session.outcome() != ArchiveOutcome::Done)
            return failure(failed + archiveMessageText(session.outcome(), l));
        // Series still incomplete after keeping are counted into the error text, but the save goes
        // ahead.
        if (const int incomplete = session.incompleteAfterKeep(); incomplete > 0)
            failed += archiveIncompleteText(incomplete, l) + u'\n';
    }
    // A kept partial read still exits as failed, with its messages on standard error and the
    // result line on standard output.
    const int code = failed.isEmpty() ? kExitSuccess : kExitFailed;
    // An unchanged store, such as a read that added nothing to an existing project, is not
    // rewritten.
    if (!store.projectState().modified)
        return {(archiveResultText(session.cellsRead(), l) + u'\n').toUtf8(), failed, code};
    const SaveOutcome saved = saveProjectFile(store, p.folders, file);
    if (saved.saved())
        return {(archiveResultText(session.cellsRead(), l) + u'\n').toUtf8(), failed, code};
    // The fetched cells are not lost with the file: they go to a file where they fit.
    failed += fileFailureText(Text::MsgProjectWriteError, file, fileCauseText(saved.cause), l) + u'\n';
    // Even when the other file takes the cells, the command exits as failed. The error text says
    // where the cells went, or that they were lost.
    const QString kept = saveElsewhere(store, p.folders, device.instrument.serial);
    failed += (kept.isEmpty() ? textFor(Text::CliCellsLost, l) : textFor(Text::CliCellsKeptIn, l).arg(kept)) + u'\n';
    return {(archiveResultText(session.cellsRead(), l) + u'\n').toUtf8(), failed, kExitFailed};
}

QCommandLineOption separatorOption()
{
    return {QStringLiteral("decimal-separator"), QStringLiteral("Instead of the one of the locale (LC_NUMERIC)."),
            QStringLiteral("C")};
}

QCommandLineOption cp1251Option()
{
    return {QStringLiteral("cp1251"), QStringLiteral("Write the Windows-1251 bytes instead of UTF-8.")};
}

// Checks --decimal-separator before the handler runs: an empty or multi-character value is a usage
// error, which lets decimalSeparator() take the first character.
Output checkedSeparator(const Invocation& a, Output (*run)(const Invocation&))
{
    if (a.isSet(QStringLiteral("decimal-separator")) && a.value(QStringLiteral("decimal-separator")).size() != 1)
        return a.usageError(QStringLiteral("--decimal-separator: one character"));
    return run(a);
}

} // namespace

Command readCommand()
{
    return {QStringLiteral("read"), QStringLiteral("[--port NAME] [-o FILE]"),
            QStringLiteral("Read the archive of the selected (first) instrument, or of the one on port NAME,\n"
                           "into the project FILE (default: the suggested name in this folder). An existing\n"
                           "project of the same instrument gains the series it does not hold and the\n"
                           "measurements its incomplete series lack; a project of another instrument is left\n"
                           "alone. Progress goes to standard error, the result line to standard output once\n"
                           "the project is saved. Ctrl-C aborts the read;\n"
                           "--keep-partial then, or after a failed read, adds the cells fetched so far."),
            [] {
                // --keep-partial is a flag with no value; readArchive reads it with isSet only
                // after a read that did not finish.
                return QList<QCommandLineOption>{
                    portOption(),
                    {{QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("The project file."),
                     QStringLiteral("FILE")},
                    {QStringLiteral("keep-partial"),
                     QStringLiteral("After a failed or aborted read, add the cells fetched so far to the project.")},
                };
            },
            readArchive};
}

Command infoCommand()
{
    return {QStringLiteral("info"), QStringLiteral("FILE"),
            QStringLiteral("Device, number of cells, series per tab and the comment of a project file."),
            [] { return QList<QCommandLineOption>{}; }, info};
}

Command showCommand()
{
    return {QStringLiteral("show"),
            QStringLiteral("FILE --tab TAB [--series-data] [--rows A-B] [--unit N]\n"
                           "                   [--decimal-separator C] [--cp1251]"),
            QStringLiteral("The table of one tab as the clipboard copy has it (TAB: strength, density,\n"
                           "elastic, sound, speed, crack); --series-data adds each series' measurements,\n"
                           "--rows the result rows A to B, --unit the unit 0..2 of strength, density or\n"
                           "elastic modulus."),
            [] {
                // show runs behind checkedSeparator, so the separator is checked before the tab,
                // rows or unit.
                return QList<QCommandLineOption>{
                    tabOption(),
                    {QStringLiteral("series-data"), QStringLiteral("Add each series' measurements.")},
                    {QStringLiteral("rows"), QStringLiteral("Only the result rows A to B."), QStringLiteral("A-B")},
                    {QStringLiteral("unit"), QStringLiteral("The unit 0..2 of strength, density or elastic modulus."),
                     QStringLiteral("N")},
                    separatorOption(),
                    cp1251Option(),
                };
            },
            [](const Invocation& a) { return checkedSeparator(a, show); }};
}

Command signalCommand()
{
    return {QStringLiteral("signal"),
            QStringLiteral("FILE --tab TAB --row R [--position P]\n"
                           "                   [--decimal-separator C] [--cp1251]"),
            QStringLiteral("The signal text of the measurement at position P (default 1) of result row R."),
            [] {
                // --tab and --row are declared as plain options, but signalText refuses the call
                // when either is missing or out of range; the handler runs behind checkedSeparator
                // as show does.
                return QList<QCommandLineOption>{
                    tabOption(),
                    {QStringLiteral("row"), QStringLiteral("The result row, from 1."), QStringLiteral("R")},
                    {QStringLiteral("position"), QStringLiteral("The measurement of the row, 1..10."),
                     QStringLiteral("P")},
                    separatorOption(),
                    cp1251Option(),
                };
            },
            [](const Invocation& a) { return checkedSeparator(a, signalText); }};
}

} // namespace ultrik2::cli
