/*
 * Turns the emulator's command line into an Options value, or into a message and an exit code.
 * parseOptions registers every option with QCommandLineParser, defaults included, then deals with
 * parse errors, help, version and stray positional arguments before any value is read. Each value
 * then goes through integerValue or realValue, or through the list checks, and each of these
 * throws Problem on bad text. The single catch turns the first Problem into exit code 2 with its
 * text. parseNumberList expands the cell list of --used-cells. Options reaches the result only
 * when every value has passed.
 */
#include "Options.h"

#include "Prng.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ultrik2::emulator {

namespace {

// Shown above the option list of the help text through setApplicationDescription.
const char* const kDescription =
    "The ULTRIK-2 instrument on a pseudo-terminal. Prints the path of its port as the first line\n"
    "of standard output and answers identify, clock, materials, archive and screen requests\n"
    "until it is stopped (SIGTERM, SIGINT, --exit-after, --exit-on-eof) or disconnects.\n"
    "Content (archive, screen image) and fault patterns are deterministic from --seed.\n"
    "Fault rates are probabilities per answer, between 0 and 1.";

// Carries only the message, so one catch can report the first bad option and stop reading the
// rest.
struct Problem {
    QString text;
};

// toLongLong with base 0 follows the C convention, so "0x10" reads as 16 and "010" as 8. Text that
// cannot be parsed, or a value outside [lo, hi], throws Problem quoting the raw text. It is called
// only for options that have a default or were checked with isSet, so it never reads an empty
// value it did not expect.
long long integerValue(const QCommandLineParser& p, const QString& name, long long lo, long long hi)
{
    bool ok = false;
    const long long v = p.value(name).toLongLong(&ok, 0);
    if (!ok || v < lo || v > hi)
        throw Problem{QStringLiteral("--%1: expected an integer from %2 to %3, got \"%4\"")
                          .arg(name)
                          .arg(lo)
                          .arg(hi)
                          .arg(p.value(name))};
    return v;
}

// The isfinite test matters because NaN compares false against both bounds and would otherwise
// pass the range check.
double realValue(const QCommandLineParser& p, const QString& name, double lo, double hi)
{
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < lo || v > hi)
        throw Problem{QStringLiteral("--%1: expected a number from %2 to %3, got \"%4\"")
                          .arg(name)
                          .arg(lo)
                          .arg(hi)
                          .arg(p.value(name))};
    return v;
}

} // namespace

// Empty parts are skipped, so "1,,3," reads as 1 and 3, but text with no part at all gives
// nullopt. Each part is a number or a range a-b, for example "1-3,2,9" becomes 1,2,3,2,9 and then,
// after sorting and removing repeats, 1,2,3,9.
std::optional<std::vector<int>> parseNumberList(const QString& text, int lo, int hi)
{
    std::vector<int> out;
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString& raw : parts) {
        const QString part = raw.trimmed();
        // The search for '-' starts at index 1, so a leading minus stays with the first number:
        // "-5" is a single number and is then refused by the lo check.
        const qsizetype dash = part.indexOf(u'-', 1);
        bool ok1 = false, ok2 = false;
        const int a = (dash < 0 ? part : part.left(dash)).toInt(&ok1);
        const int b = dash < 0 ? a : part.mid(dash + 1).toInt(&ok2);
        // Together with a <= b, the checks a >= lo and b <= hi bound every value of the range, so
        // the loop below never adds a number outside [lo, hi]. A reversed range such as "5-3" is
        // refused.
        if (!ok1 || (dash >= 0 && !ok2) || a < lo || b > hi || a > b)
            return std::nullopt;
        for (int v = a; v <= b; ++v)
            out.push_back(v);
    }
    // std::unique only removes adjacent repeats, so the list must be sorted first. The result is
    // then ascending with no repeats, as Options::usedCells expects.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Help and version are answered before any value is checked, so a bad value never keeps them from
// being shown. Both return with exit code 0 and no options.
ParseResult parseOptions(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kDescription));
    // Lets "-seed 5" mean the same as "--seed 5" instead of being read as a bundle of one-letter
    // options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    p.addOption(help);
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and exit."));
    p.addOption(version);

    // Without valueName the option is a flag that takes no value (still-screen, exit-on-eof, log).
    // A default makes value() return it when the option is absent, while isSet still reports
    // false.
    auto add = [&p](const char* name, const char* text, const char* valueName = nullptr, const char* def = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(text));
        if (valueName)
            o.setValueName(QString::fromLatin1(valueName));
        if (def)
            o.setDefaultValue(QString::fromLatin1(def));
        p.addOption(o);
    };
    add("serial", "Serial number in the identify answer (0..65535). Default 123.", "N", "123");
    add("model", "Model byte: 0 ULTRIK-2.1, other ULTRIK-2.2. Default 1.", "N", "1");
    add("identify-status", "Status byte of the identify answer. Default 0.", "N", "0");
    add("clock-status", "Status byte of the clock answer. Default 0.", "N", "0");
    add("record",
        "Append the record of every clock request (\"clock year=24 month=5 day=1 hour=12 "
        "minute=34 second=56 status=0\", the request's raw fields) and materials write "
        "(\"materials-write status=... stored=0|1 names=...\") to FILE instead of standard error.",
        "FILE");
    add("materials-status", "Status byte of the materials read answer. Default 0.", "N", "0");
    add("write-status",
        "Status bytes of successive materials write answers, e.g. 0,0,0,1; the last "
        "repeats. A write answered 1 replaces the table served by reads. Default 1.",
        "LIST", "1");
    add("cells", "Number of used archive cells, numbers 1..N (0..2000). Default 40.", "N", "40");
    add("used-cells", "Used cell numbers instead of --cells, e.g. 1-5,9,2000 (gaps in the bitmap).", "LIST");
    add("max-piece",
        "Largest archive piece in bytes, reported in the archive information "
        "(1..4079). Default 4000.",
        "BYTES", "4000");
    add("seed", "Seed of the archive, the screen image and the fault pattern. Default 1.", "N", "1");
    add("still-screen", "Serve the same screen image every time instead of a moving one.");
    add("dump-screen",
        "Write the first screen image (76,800 RGB565 pixels, little-endian, row by row "
        "from the top left) to FILE and exit.",
        "FILE");
    add("drop", "Probability that an answer is lost.", "P", "0");
    add("corrupt", "Probability that one byte of an answer is corrupted.", "P", "0");
    add("late", "Probability that an answer comes late (after --late-ms).", "P", "0");
    add("late-ms", "Delay of a late answer in milliseconds. Default 400.", "MS", "400");
    add("wrong-seq", "Probability that an answer echoes a wrong sequence byte (checksum still valid).", "P", "0");
    add("misplace",
        "Probability that an archive piece is answered with another piece of the cell (the one "
        "before it, or after the first), intact and with the request's sequence byte.",
        "P", "0");
    add("split", "Send every answer in chunks of BYTES bytes, --split-gap apart.", "BYTES", "0");
    add("split-gap", "Pause between chunks of a split answer in milliseconds. Default 2.", "MS", "2");
    // Like stall-at, this option has no default, so it is read only when isSet shows it was given.
    add("disconnect-after", "Answer N requests, then close the port at the next one and exit.", "N");
    add("stall", "Stop answering for MS milliseconds once, from request --stall-at on, then go on.", "MS", "0");
    add("stall-at", "The request that starts the stall (default: one of requests 20..219, drawn from --seed).", "N");
    add("rate", "Throttle the link to BYTES bytes per second (0: unthrottled).", "BYTES", "0");
    add("link", "Also make PATH a symbolic link to the port (removed at exit).", "PATH");
    add("exit-after", "Exit after SECONDS seconds.", "SECONDS");
    add("exit-on-eof", "Exit when standard input reaches end of file.");
    add("log", "Print every request and answer (and every injected fault) to standard error.");

    ParseResult result;
    // Fails on an unknown option or on a value option given without its value.
    if (!p.parse(arguments)) {
        result.exitCode = 2;
        result.message = p.errorText() + QStringLiteral("\n");
        return result;
    }
    if (p.isSet(help)) {
        result.message = p.helpText();
        return result;
    }
    if (p.isSet(version)) {
        result.message = QStringLiteral("ultrik2-emulator %1\n").arg(QCoreApplication::applicationVersion());
        return result;
    }
    // The emulator takes no positional arguments, so the first one is reported and the run ends
    // with exit code 2.
    if (!p.positionalArguments().isEmpty()) {
        result.exitCode = 2;
        result.message = QStringLiteral("unexpected argument \"%1\"\n").arg(p.positionalArguments().first());
        return result;
    }

    try {
        Options o;
        o.serial = std::uint16_t(integerValue(p, QStringLiteral("serial"), 0, 65535));
        o.model = std::uint8_t(integerValue(p, QStringLiteral("model"), 0, 255));
        o.identifyStatus = std::uint8_t(integerValue(p, QStringLiteral("identify-status"), 0, 255));
        o.clockStatus = std::uint8_t(integerValue(p, QStringLiteral("clock-status"), 0, 255));
        o.materialsReadStatus = std::uint8_t(integerValue(p, QStringLiteral("materials-status"), 0, 255));
        // Kept in the given order, repeats allowed.
        o.writeStatuses.clear();
        // The clear above drops the {1} that Options starts with. Empty parts are skipped, so
        // "0,,1" gives two statuses, and a value such as "," gives none and is refused just below.
        for (const QString& s : p.value(QStringLiteral("write-status")).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = s.trimmed().toInt(&ok);
            if (!ok || v < 0 || v > 255)
                throw Problem{QStringLiteral("--write-status: expected numbers 0..255 separated by commas")};
            o.writeStatuses.push_back(std::uint8_t(v));
        }
        if (o.writeStatuses.empty())
            throw Problem{QStringLiteral("--write-status: expected numbers 0..255 separated by commas")};
        o.recordPath = p.value(QStringLiteral("record"));

        // --used-cells takes precedence: when it is given, --cells is never read, so its value is
        // not checked either.
        if (p.isSet(QStringLiteral("used-cells"))) {
            const auto cells = parseNumberList(p.value(QStringLiteral("used-cells")), 1, kArchiveCapacity);
            if (!cells)
                throw Problem{
                    QStringLiteral("--used-cells: expected cell numbers 1..2000 or ranges a-b separated by commas")};
            o.usedCells = *cells;
        } else {
            // For example, --cells 3 gives cells 1,2,3, and --cells 0 leaves usedCells empty.
            const int n = int(integerValue(p, QStringLiteral("cells"), 0, kArchiveCapacity));
            for (int c = 1; c <= n; ++c)
                o.usedCells.push_back(c);
        }
        // kLargestPieceLimit keeps a whole piece answer within the 4096 bytes a receiver accepts.
        o.largestPiece = int(integerValue(p, QStringLiteral("max-piece"), 1, kLargestPieceLimit));
        // The bound is the largest long long, so seeds above 2^63-1 cannot be given and negative
        // seeds are refused.
        o.seed = std::uint64_t(integerValue(p, QStringLiteral("seed"), 0, std::numeric_limits<long long>::max()));

        o.stillScreen = p.isSet(QStringLiteral("still-screen"));
        o.dumpScreenPath = p.value(QStringLiteral("dump-screen"));

        o.dropRate = realValue(p, QStringLiteral("drop"), 0, 1);
        o.corruptRate = realValue(p, QStringLiteral("corrupt"), 0, 1);
        o.lateRate = realValue(p, QStringLiteral("late"), 0, 1);
        o.lateMs = int(integerValue(p, QStringLiteral("late-ms"), 0, 600000));
        o.wrongSequenceRate = realValue(p, QStringLiteral("wrong-seq"), 0, 1);
        o.misplaceRate = realValue(p, QStringLiteral("misplace"), 0, 1);
        // 1 << 20 allows chunks of up to 1,048,576 bytes, and 0 keeps answers whole.
        o.splitBytes = int(integerValue(p, QStringLiteral("split"), 0, 1 << 20));
        o.splitGapMs = int(integerValue(p, QStringLiteral("split-gap"), 0, 600000));
        if (p.isSet(QStringLiteral("disconnect-after")))
            o.disconnectAfter =
                integerValue(p, QStringLiteral("disconnect-after"), 0, std::numeric_limits<long long>::max());
        o.rateBytesPerSecond = integerValue(p, QStringLiteral("rate"), 0, std::numeric_limits<int>::max());
        o.stallMs = int(integerValue(p, QStringLiteral("stall"), 0, 600000));
        // Drawn from a generator of its own, so the stall moves with the seed but no other pattern does.
        o.stallAt = p.isSet(QStringLiteral("stall-at"))
                        ? integerValue(p, QStringLiteral("stall-at"), 1, std::numeric_limits<long long>::max())
                        : Prng(o.seed ^ 0x57A11ull).range(20, 219);

        o.linkPath = p.value(QStringLiteral("link"));
        // The lower bound of 0.001 means a given value can never be 0, which in Options means
        // never exit.
        if (p.isSet(QStringLiteral("exit-after")))
            o.exitAfterSeconds = realValue(p, QStringLiteral("exit-after"), 0.001, 1e9);
        o.exitOnStdinEof = p.isSet(QStringLiteral("exit-on-eof"));
        o.log = p.isSet(QStringLiteral("log"));
        result.options = std::move(o);
    } catch (const Problem& problem) {
        result.exitCode = 2;
        result.message = problem.text + QStringLiteral("\n");
    }
    return result;
}

} // namespace ultrik2::emulator
