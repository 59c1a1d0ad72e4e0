#include "ProjectCli.h"

#include "CliCommands.h"

#include "core/session/MessageLog.h"
#include "core/session/Prompts.h"
#include "core/common/Format.h"
#include "core/session/ArchiveReadSession.h"
#include "device/Discovery.h"
#include "core/session/Folders.h"
#include "device/SerialTransport.h"
#include "device/ThreadCdc.h"
#include "core/session/ProjectCommands.h"
#include "core/session/ProjectFileCommands.h"
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/TableTexts.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <memory>
#include <optional>

namespace ultrik2::cli {

namespace {

enum ExitCode : int { kDone = 0, kFailed = 1, kUsage = 2 };

const QStringList kCommands = {QStringLiteral("read"), QStringLiteral("info"), QStringLiteral("show"),
                               QStringLiteral("signal")};
// Options followed by a value.
const QStringList kValueOptions = {QStringLiteral("--lang"),  QStringLiteral("--port"),
                                   QStringLiteral("-o"),      QStringLiteral("--output"),
                                   QStringLiteral("--tab"),   QStringLiteral("--rows"),
                                   QStringLiteral("--unit"),  QStringLiteral("--row"),
                                   QStringLiteral("--position"), QStringLiteral("--decimal-separator")};
const QStringList kFlags = {QStringLiteral("--series-data"), QStringLiteral("--cp1251")};

struct Pair {
    const char8_t* russian;
    const char8_t* english;
    QString in(Language language) const
    {
        return QString::fromUtf8(language == Language::Russian ? russian : english);
    }
};

constexpr Pair kOtherInstrument{u8"Проект %1 принадлежит прибору %2, а не %3; чтение не выполнено",
                                u8"Project %1 belongs to %2, not to %3; nothing was read"};
constexpr Pair kCellsLabel{u8"Ячейки", u8"Cells"};
constexpr Pair kSeriesLabel{u8"Серии", u8"Series"};
constexpr Pair kNoSignal{u8"Нет сигнала: строка %1, позиция %2", u8"No signal: row %1, position %2"};
constexpr Pair kUnmappable{u8"Символ без кода Windows-1251 заменён на '?'",
                           u8"A character without a Windows-1251 code was written as '?'"};

struct Arguments {
    Language language = Language::Russian;
    QString command;
    QString file;
    QHash<QString, QString> values;
    QStringList flags;

    bool has(const char* option) const { return values.contains(QString::fromLatin1(option)); }
    QString value(const char* option) const { return values.value(QString::fromLatin1(option)); }
    bool flag(const char* option) const { return flags.contains(QString::fromLatin1(option)); }
};

// Messages the commands would show go to standard error; nothing is ever asked.
class CliPrompts : public Prompts {
public:
    explicit CliPrompts(Language language) : language_(language) {}
    void showMessage(Text text) override { shown += textFor(text, language_) + u'\n'; }
    bool askYesNo(Text) override { return false; }
    QString chooseFileToOpen(Text, const QString&, Text) override { return {}; }
    QString chooseFileToSave(Text, const QString&, const QString&, Text) override { return {}; }
    QString shown;

private:
    Language language_;
};

ProjectOutput usageError(const QString& why)
{
    return {QByteArray(), usage() + projectUsage() + QStringLiteral("\nultrik2-cli: ") + why + u'\n', kUsage};
}

ProjectOutput failure(const QString& text)
{
    return {QByteArray(), text + u'\n', kFailed};
}

std::optional<ResultTab> tabNamed(const QString& name)
{
    static const QHash<QString, ResultTab> tabs = {
        {QStringLiteral("strength"), ResultTab::Strength}, {QStringLiteral("density"), ResultTab::Density},
        {QStringLiteral("elastic"), ResultTab::ElasticModulus}, {QStringLiteral("sound"), ResultTab::SoundIndex},
        {QStringLiteral("speed"), ResultTab::Speed},       {QStringLiteral("crack"), ResultTab::CrackDepth},
    };
    const auto it = tabs.find(name);
    return it == tabs.end() ? std::nullopt : std::optional(*it);
}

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

    explicit LoadedProject(Language language) : prompts(std::make_unique<CliPrompts>(language))
    {
        log.setLanguage(language);
    }
    bool load(const QString& path)
    {
        return loadProjectFile(store, folders, path, log, *prompts) == ProjectLoadOutcome::Loaded;
    }
};

QString deviceText(std::uint8_t model, std::uint16_t serial, Language language)
{
    return deviceIdentity(serial, model, language);
}

ProjectOutput info(const Arguments& a)
{
    LoadedProject p(a.language);
    if (!p.load(a.file))
        return failure(p.prompts->shown.trimmed());
    const ProjectStore& s = p.store;
    const Language l = a.language;
    QString text;
    text += textFor(Text::CaptionDevice, l) + QStringLiteral(": ") + deviceText(s.deviceModel(), s.deviceSerial(), l)
            + u'\n';
    text += kCellsLabel.in(l) + QStringLiteral(": ") + QString::number(s.cellCount()) + u'\n';
    text += kSeriesLabel.in(l) + QStringLiteral(": ") + QString::number(s.seriesCount()) + u'\n';
    for (ResultTab tab : kResultTabs)
        text += resultTabTitle(tab, l) + QStringLiteral(": ") + QString::number(s.tabList(tab).count()) + u'\n';
    text += textFor(Text::TabDescription, l) + QStringLiteral(": ") + s.comment() + u'\n';
    return {text.toUtf8(), QString(), kDone};
}

QChar decimalSeparator(const Arguments& a)
{
    return a.has("--decimal-separator") ? a.value("--decimal-separator").front() : systemDecimalSeparator();
}

ProjectOutput encoded(const QString& text, const Arguments& a)
{
    if (!a.flag("--cp1251"))
        return {text.toUtf8(), QString(), kDone};
    const ClipboardText c = clipboardText(text);
    return {c.windows1251.bytes, c.windows1251.ok() ? QString() : kUnmappable.in(a.language) + u'\n', kDone};
}

ProjectOutput show(const Arguments& a)
{
    const auto tab = tabNamed(a.value("--tab"));
    if (!tab)
        return usageError(QStringLiteral("--tab: strength, density, elastic, sound, speed or crack"));
    std::optional<RowRange> rows;
    if (a.has("--rows")) {
        const QStringList ends = a.value("--rows").split(u'-');
        const auto top = ends.size() == 2 ? number(ends[0], 1, 5000) : std::nullopt;
        const auto bottom = ends.size() == 2 ? number(ends[1], 1, 5000) : std::nullopt;
        if (!top || !bottom || *top > *bottom)
            return usageError(QStringLiteral("--rows: A-B with 1 <= A <= B"));
        rows = RowRange{*top, *bottom};
    }
    std::optional<int> unit;
    if (a.has("--unit")) {
        unit = number(a.value("--unit"), 0, 2);
        if (!unit || int(*tab) > int(ResultTab::ElasticModulus))
            return usageError(QStringLiteral("--unit: 0, 1 or 2, on the strength, density and elastic tabs"));
    }

    LoadedProject p(a.language);
    if (!p.load(a.file))
        return failure(p.prompts->shown.trimmed());
    if (unit)
        p.store.selectUnit(std::uint8_t(*tab), *unit);
    const SeriesData data = a.flag("--series-data") ? SeriesData::With : SeriesData::Without;
    const QChar separator = decimalSeparator(a);
    const QString text = rows ? tableCopyText(p.store, *tab, *rows, data, a.language, separator)
                              : tableCopyText(p.store, *tab, data, a.language, separator);
    return encoded(text, a);
}

ProjectOutput signalText(const Arguments& a)
{
    const auto tab = tabNamed(a.value("--tab"));
    const auto row = number(a.value("--row"), 1, 5000);
    const auto position = a.has("--position") ? number(a.value("--position"), 1, 10) : std::optional(1);
    if (!tab || !row || !position)
        return usageError(QStringLiteral("signal needs --tab T --row R (1..), --position P (1..10)"));

    LoadedProject p(a.language);
    if (!p.load(a.file))
        return failure(p.prompts->shown.trimmed());
    if (!p.store.selectSignal(*tab, *row, *position))
        return failure(kNoSignal.in(a.language).arg(*row).arg(*position));
    return encoded(signalCopyText(p.store, *tab, *row, a.language, decimalSeparator(a)), a);
}

// The worker with this machine's instrument ports, plus a port named on the command line.
std::unique_ptr<ThreadCdc> startWorker(const QString& extraPort, Language language)
{
    auto worker = std::make_unique<ThreadCdc>([] { return std::unique_ptr<Transport>(new SerialTransport); },
                                              [extraPort] {
                                                  QStringList ports = enumerateInstrumentPorts();
                                                  if (!extraPort.isEmpty() && !ports.contains(extraPort))
                                                      ports.append(extraPort);
                                                  return ports;
                                              });
    worker->deviceList().setLanguage(language);
    QEventLoop loop;
    QObject::connect(worker.get(), &ThreadCdc::discoveryFinished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    return worker;
}

// Selects the instrument on `port` (the first listed one when empty); false when there is none.
bool selectInstrument(ThreadCdc& worker, const QString& port)
{
    DeviceList& list = worker.deviceList();
    if (!list.selectedDevice().connected())
        return false;
    if (port.isEmpty())
        return true;
    for (std::size_t n = 0; n < list.listCount(); ++n) {
        if (list.previousDevices()[n].portName == port) {
            worker.selectDeviceByIndex(int(n));
            return true;
        }
    }
    return false;
}

ProjectOutput readArchive(const Arguments& a)
{
    const Language l = a.language;
    LoadedProject p(l);
    QString file = a.has("-o") ? a.value("-o") : a.value("--output");
    const bool existing = !file.isEmpty() && QFileInfo::exists(file);
    // A file that is there but is no acceptable project is never overwritten.
    if (existing && !p.load(file))
        return failure(p.prompts->shown.trimmed());

    auto worker = startWorker(a.value("--port"), l);
    if (!selectInstrument(*worker, a.value("--port"))) {
        worker->stop();
        return failure(textFor(Text::MsgDeviceNotConnected, l));
    }
    const SelectedDevice device = worker->selectedDevice();
    if (file.isEmpty())
        file = defaultProjectFileName(QDateTime::currentDateTime(), device.serial);

    ProjectStore& store = p.store;
    if (store.cellCount() != 0
        && (store.deviceSerial() != device.serial || store.deviceModel() != (device.model != 0 ? 1 : 0))) {
        worker->stop();
        return failure(kOtherInstrument.in(l).arg(QFileInfo(file).fileName(),
                                                  deviceText(store.deviceModel(), store.deviceSerial(), l),
                                                  deviceText(device.model, device.serial, l)));
    }

    ThreadCdc& w = *worker;
    ArchiveReadSession session(
        w.archiveSlot(),
        [&w](bool archive) { w.setMode(archive ? WorkerMode::modeArchive : WorkerMode::modeDiscovery); }, store,
        p.log);
    QObject::connect(&w, &ThreadCdc::archiveAnswered, &session, &ArchiveReadSession::onArchiveAnswered);
    bool progressShown = false;
    QObject::connect(&session, &ArchiveReadSession::progressChanged, [&progressShown](int percent) {
        std::fprintf(stderr, "\r%3d%%", percent);
        std::fflush(stderr);
        progressShown = true;
    });
    QEventLoop loop;
    QObject::connect(&session, &ArchiveReadSession::finished, &loop, &QEventLoop::quit);
    session.startArchiveRead(device.model, device.serial);
    loop.exec();
    worker->stop();
    if (progressShown)
        std::fputs("\n", stderr);

    if (session.outcome() != ArchiveOutcome::Done)
        return failure(archiveMessageText(session.outcome(), l));
    const QString result = archiveResultText(session.cellsRead(), l) + u'\n';
    if (store.workControl().modified
        && saveProjectFile(store, p.folders, file) != ProjectSaveOutcome::Done)
        return {result.toUtf8(), textFor(Text::MsgProjectWriteError, l) + u'\n', kFailed};
    return {result.toUtf8(), QString(), kDone};
}

std::optional<Arguments> parse(const QStringList& arguments, QString& problem)
{
    Arguments a;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (kValueOptions.contains(arg)) {
            if (i + 1 >= arguments.size() || a.values.contains(arg)) {
                problem = arg + QStringLiteral(": one value expected");
                return std::nullopt;
            }
            a.values.insert(arg, arguments[++i]);
        } else if (kFlags.contains(arg)) {
            a.flags << arg;
        } else if (arg.startsWith(u'-')) {
            problem = QStringLiteral("unknown option ") + arg;
            return std::nullopt;
        } else if (a.command.isEmpty()) {
            a.command = arg;
        } else if (a.file.isEmpty()) {
            a.file = arg;
        } else {
            problem = QStringLiteral("unexpected argument ") + arg;
            return std::nullopt;
        }
    }
    if (a.has("--lang")) {
        const QString lang = a.value("--lang");
        if (lang != QLatin1String("ru") && lang != QLatin1String("en")) {
            problem = QStringLiteral("--lang: ru or en");
            return std::nullopt;
        }
        a.language = lang == QLatin1String("ru") ? Language::Russian : Language::English;
    }
    if (a.has("--decimal-separator") && a.value("--decimal-separator").size() != 1) {
        problem = QStringLiteral("--decimal-separator: one character");
        return std::nullopt;
    }
    if (a.has("-o") && a.has("--output")) {
        problem = QStringLiteral("-o and --output name the same file");
        return std::nullopt;
    }
    return a;
}

} // namespace

bool isProjectCommand(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (kValueOptions.contains(arguments[i])) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(u'-'))
            return kCommands.contains(arguments[i]);
    }
    return false;
}

QString projectUsage()
{
    return QStringLiteral(
        "\n"
        "       ultrik2-cli [--lang ru|en] read [--port NAME] [-o FILE]\n"
        "       ultrik2-cli [--lang ru|en] info FILE\n"
        "       ultrik2-cli [--lang ru|en] show FILE --tab TAB [--series-data] [--rows A-B] [--unit N]\n"
        "                   [--decimal-separator C] [--cp1251]\n"
        "       ultrik2-cli [--lang ru|en] signal FILE --tab TAB --row R [--position P]\n"
        "                   [--decimal-separator C] [--cp1251]\n"
        "\n"
        "  read      read the archive of the selected (first) instrument, or of the one on port NAME,\n"
        "            into the project FILE (default: the suggested name in this folder). An existing\n"
        "            project of the same instrument gains only series it does not hold; a project of\n"
        "            another instrument is left alone. Progress goes to standard error, the result\n"
        "            line to standard output.\n"
        "  info      device, number of cells, series per tab and the comment of a project file\n"
        "  show      the table of one tab as the clipboard copy has it (TAB: strength, density,\n"
        "            elastic, sound, speed, crack); --series-data adds each series' measurements,\n"
        "            --rows the result rows A to B, --unit the unit 0..2 of strength, density or\n"
        "            elastic modulus\n"
        "  signal    the signal text of the measurement at position P (default 1) of result row R\n"
        "  --decimal-separator C  instead of the one of the locale (LC_NUMERIC)\n"
        "  --cp1251  write the Windows-1251 bytes instead of UTF-8\n");
}

ProjectOutput runProject(const QStringList& arguments)
{
    QString problem;
    const auto parsed = parse(arguments, problem);
    if (!parsed)
        return usageError(problem);
    const Arguments& a = *parsed;
    const bool needsFile = a.command != QLatin1String("read");
    if (needsFile == a.file.isEmpty())
        return usageError(needsFile ? QStringLiteral("a project FILE is expected") : QStringLiteral("read takes no FILE; use -o"));

    // Each option belongs to some commands only.
    const QHash<QString, QStringList> allowed = {
        {QStringLiteral("read"), {QStringLiteral("--lang"), QStringLiteral("--port"), QStringLiteral("-o"), QStringLiteral("--output")}},
        {QStringLiteral("info"), {QStringLiteral("--lang")}},
        {QStringLiteral("show"), {QStringLiteral("--lang"), QStringLiteral("--tab"), QStringLiteral("--rows"), QStringLiteral("--unit"),
                                  QStringLiteral("--decimal-separator"), QStringLiteral("--series-data"), QStringLiteral("--cp1251")}},
        {QStringLiteral("signal"), {QStringLiteral("--lang"), QStringLiteral("--tab"), QStringLiteral("--row"), QStringLiteral("--position"),
                                    QStringLiteral("--decimal-separator"), QStringLiteral("--cp1251")}},
    };
    const QStringList permitted = allowed.value(a.command);
    for (const QString& option : a.values.keys() + a.flags) {
        if (!permitted.contains(option))
            return usageError(option + QStringLiteral(" does not go with ") + a.command);
    }

    if (a.command == QLatin1String("read"))
        return readArchive(a);
    if (a.command == QLatin1String("info"))
        return info(a);
    if (a.command == QLatin1String("show"))
        return show(a);
    return signalText(a);
}

} // namespace ultrik2::cli
