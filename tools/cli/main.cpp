// ultrik2-cli: lists the connected instruments, sets their clock, reads their archive into
// project files, shows what project files hold, writes their PDF reports and spreadsheets, fetches the
// instrument's screen, reads and writes its material table and fits a material's strength
// dependency to calibration pairs.

#include "CalibrateCli.h"
#include "Cli.h"
#include "DeviceCli.h"
#include "ExportCli.h"
#include "InstrumentCli.h"
#include "Pages.h"
#include "ProjectCli.h"
#include "ReportCli.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace ultrik2::cli {
namespace {

// Built once on the first call and kept for the life of the program, so the pointer run takes into
// it stays valid; this order is also the order of the general usage listing.
const QList<Command>& commands()
{
    static const QList<Command> all = {
        devicesCommand(), clockCommand(),  readCommand(),       infoCommand(),      showCommand(),      signalCommand(),
        reportCommand(),  exportCommand(), screenshotCommand(), materialsCommand(), calibrateCommand(),
    };
    return all;
}

QCommandLineOption languageOption()
{
    // Not part of any command's own options: run adds it to every command's parser, and
    // commandIndex treats --lang as taking a value.
    return {QStringLiteral("lang"), QStringLiteral("Language of the output: ru (default) or en."),
            QStringLiteral("ru|en")};
}

QString generalUsage()
{
    QString text = QStringLiteral("Usage: ultrik2-cli [--lang ru|en] COMMAND [options]\n\n");
    for (const Command& c : commands())
        text += QStringLiteral("       ultrik2-cli [--lang ru|en] ") + c.name
                + (c.synopsis.isEmpty() ? QString() : u' ' + c.synopsis) + u'\n';
    text += u'\n';
    for (const Command& c : commands()) {
        QString description = c.description;
        // Continuation lines are indented 13 columns (two spaces, the name padded to 10, one
        // space), so a wrapped description lines up under its first line.
        description.replace(u'\n', u'\n' + QString(13, u' '));
        text += QStringLiteral("  ") + c.name.leftJustified(10) + u' ' + description + u'\n';
    }
    text += QStringLiteral("  --lang ru|en  language of the output (Russian by default)\n"
                           "  --version     the program's version\n"
                           "\n"
                           "ultrik2-cli COMMAND --help shows the options of one command.\n"
                           "Instruments are the serial ports of USB vendor 0483, product 5740, then the ports\n"
                           "listed in the environment variable ULTRIK2_PORTS.\n"
                           "Exit codes: 0 done, 1 the operation failed, 2 wrong usage.\n");
    return text;
}

Output generalUsageError(const QString& why)
{
    // A usage error prints nothing on standard output; the full usage and then the reason go to
    // standard error, with kExitUsage.
    return {QByteArray(), generalUsage() + QStringLiteral("\nultrik2-cli: ") + why + u'\n', kExitUsage};
}

// The command word: the first argument that is neither an option nor an option's value.
std::optional<qsizetype> commandIndex(const QStringList& arguments)
{
    // Collects every spelling, across all commands, of an option that takes a value, so its value
    // is skipped rather than taken for the command word. In "ultrik2-cli --lang en show x", index
    // 1 is --lang, index 2 is skipped and index 3, "show", is returned. Only the separate form is
    // skipped; "--lang=en" starts with '-' and is passed over on its own.
    QStringList valueOptions = {QStringLiteral("--lang")};
    for (const Command& c : commands())
        for (const QCommandLineOption& o : c.options())
            if (!o.valueName().isEmpty())
                for (const QString& name : o.names())
                    valueOptions << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    // Starts at 1 because argument 0 is the program path.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith(u'-'))
            return i;
        if (valueOptions.contains(a))
            ++i;
    }
    return std::nullopt;
}

Output run(const QStringList& arguments)
{
    const auto index = commandIndex(arguments);
    // With no command word, --version is answered first, then --help or -h; anything else is a
    // usage error.
    if (!index) {
        if (arguments.contains(QStringLiteral("--version")))
            return success(QStringLiteral("ultrik2-cli ") + QCoreApplication::applicationVersion() + u'\n');
        if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
            return success(generalUsage());
        return generalUsageError(QStringLiteral("a command is expected"));
    }
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (c.name == arguments[*index])
            command = &c;
    if (!command)
        return generalUsageError(QStringLiteral("unknown command ") + arguments[*index]);

    QCommandLineParser parser;
    parser.setApplicationDescription(command->description);
    parser.addPositionalArgument(command->name, QStringLiteral("The command."),
                                 command->name + (command->synopsis.isEmpty() ? QString() : u' ' + command->synopsis));
    const QList<QCommandLineOption> options = command->options();
    parser.addOptions(options);
    parser.addOption(languageOption());
    const QCommandLineOption helpOption = parser.addHelpOption();

    // The command word is removed before parsing, so the parser sees only options and the
    // command's own positional arguments.
    QStringList rest = arguments;
    rest.removeAt(*index);
    // The help names the program as it is known, not by the path it was started from.
    QString help = parser.helpText();
    help.replace(QStringLiteral("Usage: ") + arguments.constFirst(), QStringLiteral("Usage: ultrik2-cli"));
    // The language starts as Russian and changes only after --lang is checked below; the help text
    // is kept so that every usage error can show it.
    Invocation in{parser, {}, Language::Russian, help};
    if (!parser.parse(rest))
        return in.usageError(parser.errorText());
    if (parser.isSet(helpOption))
        return success(help);
    // QCommandLineParser accepts a value option given more than once; here each may appear once,
    // so "--tab speed --tab crack" is a usage error naming the option by its last listed name.
    for (const QCommandLineOption& o : options + QList<QCommandLineOption>{languageOption()})
        if (!o.valueName().isEmpty() && parser.values(o).size() > 1)
            return in.usageError(QStringLiteral("--") + o.names().constLast() + QStringLiteral(": one value expected"));
    if (parser.isSet(QStringLiteral("lang"))) {
        const QString lang = parser.value(QStringLiteral("lang"));
        if (lang != QLatin1String("ru") && lang != QLatin1String("en"))
            return in.usageError(QStringLiteral("--lang: ru or en"));
        in.language = lang == QLatin1String("ru") ? Language::Russian : Language::English;
    }
    in.positional = parser.positionalArguments();
    return command->run(in);
}

} // namespace

// The report and the calibration protocol lay out text, which takes the font database of a GUI application from the drawing
// module; every other command runs on the core application alone.
bool drawsPages(int argc, char* argv[])
{
    // Runs before any Qt application exists, so the arguments are decoded here from the local
    // 8-bit encoding instead of being taken from QCoreApplication::arguments.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto index = commandIndex(arguments);
    if (!index)
        return false;
    // report always draws; calibrate is checked for --pdf from the command word onward, in either
    // the "--pdf" or the "--pdf=" form.
    if (arguments[*index] == QLatin1String("report"))
        return true;
    // A calibration draws only when it writes its protocol.
    return arguments[*index] == QLatin1String("calibrate")
           && std::any_of(arguments.begin() + *index, arguments.end(), [](const QString& a) {
                  return a == QLatin1String("--pdf") || a.startsWith(QLatin1String("--pdf="));
              });
}

} // namespace ultrik2::cli

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // A file-size limit then fails the write (EFBIG), reported with the file and the cause.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::unique_ptr<QCoreApplication> app;
    // The application object must exist before run, and drawsPages chooses which one: the pages
    // module supplies one that can lay out text, and the other commands use a plain
    // QCoreApplication. If the module fails to load, the program stops with kExitFailed before any
    // argument is parsed.
    if (ultrik2::cli::drawsPages(argc, argv)) {
        QString error;
        const ultrik2::cli::PagesApi* pages = ultrik2::cli::loadPages(error);
        if (!pages) {
            std::fputs(error.toUtf8().append('\n').constData(), stderr);
            return ultrik2::cli::kExitFailed;
        }
        app.reset(pages->createApplication(argc, argv));
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("ultrik2-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ULTRIK2_VERSION));
    // The name and version are set before run, so --version and the help can print them.
    const ultrik2::cli::Output result = ultrik2::cli::run(QCoreApplication::arguments());
    // Standard output gets the raw bytes unchanged, while the error text is encoded as UTF-8; the
    // exit code is the command's own.
    std::fwrite(result.out.constData(), 1, std::size_t(result.out.size()), stdout);
    std::fputs(result.err.toUtf8().constData(), stderr);
    return result.code;
}
