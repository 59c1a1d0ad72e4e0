/*
 * Implements the calibrate command line: pairs of speed and destructive strength, read from a CSV
 * table or a calibration file, are fitted by calibrate, and the figures are printed as text or as
 * one JSON line. calibrateCommandRun checks the options first: nothing is read or computed when an
 * option is wrong or the -o file could not be saved. After that the steps run in this order: read,
 * fit, the --force check, the PDF protocol, the printed figures, the saved calibration file, and
 * the material written into the instrument. The apply form instead fits a saved calibration file
 * and prints the strength of every series of a project. Each step hands back an Output holding
 * standard output bytes, standard error text and an exit code.
 */
#include "CalibrateCli.h"

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/common/SafeFile.h"
#include "core/results/TableTexts.h"
#include "device/InstrumentService.h"

#include "Pages.h"
#include "core/app/ProjectFileCommands.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationCsv.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationFit.h"
#include "core/instrument/CalibrationWrite.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace ultrik2::cli {

namespace {

// A table of pairs is read whole; ten million pairs would not reach this.
constexpr qint64 kPairsFileLimit = 256 * 1024 * 1024;

// The document read and, for a CSV table, the line of each pair; when lines is not empty it must
// hold one entry per pair in the document's pair order, since messages index it by pair position.
struct Pairs {
    CalibrationDocument document;
    std::vector<int> lines; // CSV line of each pair; empty for a calibration file
};

// Only the last path component, used to prefix refusal messages so they stay short.
QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// A calibration file when the text starts as a JSON object, otherwise a CSV table.
std::variant<Pairs, QString> readPairs(const QString& path, Language l)
{
    // At most kPairsFileLimit bytes (256 MiB) are read; a missing, oversized or unreadable file
    // becomes the CSV read error with the quoted path and the cause in the chosen language.
    const FileContent content = readRegularFile(path, kPairsFileLimit);
    if (!content.ok())
        return textFor(Text::CalibCsvReadError, l) + QStringLiteral(" ''") + path + QStringLiteral("'': ")
               + textFor(fileCauseText(content.cause), l);
    QByteArrayView bytes = content.bytes;
    // A UTF-8 byte order mark and leading white space are skipped only to decide the format, so a
    // text that opens with { after them is parsed as a calibration file.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (bytes.trimmed().startsWith('{')) {
        CalibrationLoadResult loaded = parseCalibration(bytes);
        if (!loaded.ok())
            return calibrationLoadFailureText(path, loaded, l);
        return Pairs{std::move(*loaded.document), {}};
    }
    // The CSV parser gets the bytes as read, byte order mark included.
    auto parsed = parseCalibrationCsv(content.bytes);
    if (const auto* error = std::get_if<CsvError>(&parsed))
        return textFor(Text::CalibCsvReadError, l) + QStringLiteral(" ''") + path + QStringLiteral("'': ")
               + csvErrorText(*error, l);
    CsvPairs& csv = std::get<CsvPairs>(parsed);
    // The document is built from the pairs and 1, and lines travels beside it so later messages
    // can name the CSV line of a pair.
    return Pairs{{std::move(csv.pairs), 1}, std::move(csv.lines)};
}

QString number(double v, int decimals)
{
    // Fixed decimals with the system's decimal separator, so printed figures follow the user's
    // locale.
    return formatFixed(v, decimals, systemDecimalSeparator());
}

QString coefficient(double v)
{
    // Nine significant digits in the shorter of fixed or exponent form, then the dot becomes the
    // system separator; for example 12.5 prints as 12,5 where the separator is a comma.
    QString text = QString::number(v, 'g', 9);
    return text.replace(u'.', systemDecimalSeparator());
}

QString metText(bool met, Language l)
{
    return textFor(met ? Text::CalibCheckMet : Text::CalibCheckNotMet, l);
}

QString figuresText(const CalibrationResult& r, const Pairs& in, Language l)
{
    // Each figure is one "name: value" line ending in a newline, with the name in the chosen
    // language.
    auto line = [](const QString& name, const QString& value) { return name + QStringLiteral(": ") + value + u'\n'; };
    QString text;
    text += line(textFor(Text::CalibDegree, l), QString::number(r.degree));
    QString coefficients;
    // All four coefficients print, A0 to A3, each after the first preceded by two spaces, whatever
    // the degree.
    for (std::size_t i = 0; i < 4; ++i)
        coefficients += QStringLiteral("%1A%2 = %3")
                            .arg(i ? QStringLiteral("  ") : QString())
                            .arg(i)
                            .arg(coefficient(r.coefficients()[i]));
    text += line(textFor(Text::CalibCoefficients, l), coefficients);
    text += line(textFor(Text::CalibPairsGiven, l), QString::number(r.pairs.size()));
    text += line(textFor(Text::CalibPairsRetained, l), QString::number(r.retained));
    QStringList rejected;
    for (int i : r.rejectedPairs()) {
        QString item = QString::number(i + 1);
        if (!in.lines.empty())
            item += QStringLiteral(" (") + textFor(Text::CalibCsvLine, l) + QString::number(in.lines[std::size_t(i)])
                    + u')';
        rejected << item + QStringLiteral(": ") + number(r.pairs[std::size_t(i)].ratio, 2) + QStringLiteral(" S_T");
    }
    // A plain 0 when no pair was rejected, otherwise the items joined by commas.
    text += line(textFor(Text::CalibPairsRejected, l),
                 rejected.isEmpty() ? QStringLiteral("0") : rejected.join(QStringLiteral(", ")));
    text += line(textFor(Text::CalibResidualDeviation, l), number(r.st, 3));
    text += line(textFor(Text::CalibCorrelation, l), number(r.r, 4));
    text += line(textFor(Text::CalibMeanStrength, l), number(r.meanStrength, 2));
    // stRatio is a fraction and prints as a percentage; for example 0.1234 gives 12.3.
    text += line(textFor(Text::CalibSpreadRatio, l), number(r.stRatio * 100.0, 1));
    // The speed range with 0 decimals and, in brackets, the strengths at its two ends with 1
    // decimal.
    text += line(textFor(Text::CalibSpeedRange, l), number(r.speedMin, 0) + QStringLiteral("..") + number(r.speedMax, 0)
                                                        + QStringLiteral(" (R ") + number(r.strengthAtMin, 1)
                                                        + QStringLiteral("..") + number(r.strengthAtMax, 1) + u')');
    // Two significant digits, in the 'g' form, so a tiny difference may print with an exponent.
    text += line(textFor(Text::CalibFloatDifference, l), QString::number(r.floatDifference, 'g', 2));
    // Each check prints as met or not met, in this fixed order.
    const std::pair<Text, bool> checks[] = {
        {Text::CalibCheckPairs, r.checks.pairs},
        {Text::CalibCheckCorrelation, r.checks.correlation},
        {Text::CalibCheckSpread, r.checks.spread},
        {Text::CalibCheckIncreasing, r.checks.increasing},
    };
    for (const auto& [name, met] : checks)
        text += line(textFor(name, l), metText(met, l));
    return text;
}

// The same figures unformatted: coefficients as plain numbers, stRatio as a fraction, rejected
// pairs 1-based.
QJsonObject figuresJson(const CalibrationResult& r)
{
    QJsonArray coefficients, rejected;
    for (double a : r.coefficients())
        coefficients.append(a);
    for (int i : r.rejectedPairs())
        rejected.append(i + 1);
    QJsonObject checks;
    checks.insert(QStringLiteral("pairs"), r.checks.pairs);
    checks.insert(QStringLiteral("correlation"), r.checks.correlation);
    checks.insert(QStringLiteral("spread"), r.checks.spread);
    checks.insert(QStringLiteral("increasing"), r.checks.increasing);
    QJsonObject o;
    o.insert(QStringLiteral("degree"), r.degree);
    o.insert(QStringLiteral("coefficients"), coefficients);
    o.insert(QStringLiteral("pairs"), int(r.pairs.size()));
    o.insert(QStringLiteral("retained"), r.retained);
    o.insert(QStringLiteral("rejected"), rejected);
    o.insert(QStringLiteral("st"), r.st);
    o.insert(QStringLiteral("r"), r.r);
    o.insert(QStringLiteral("meanStrength"), r.meanStrength);
    o.insert(QStringLiteral("stRatio"), r.stRatio);
    o.insert(QStringLiteral("speedMin"), r.speedMin);
    o.insert(QStringLiteral("speedMax"), r.speedMax);
    o.insert(QStringLiteral("strengthAtMin"), r.strengthAtMin);
    o.insert(QStringLiteral("strengthAtMax"), r.strengthAtMax);
    o.insert(QStringLiteral("floatDifference"), r.floatDifference);
    o.insert(QStringLiteral("checks"), checks);
    return o;
}

QByteArray jsonLine(const QJsonObject& o)
{
    // Compact JSON on one line ending in a newline, so each result is one line of output.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// The pairs fitted, or why they could not be.
std::variant<CalibrationResult, QString> fitPairs(const QString& path, const Pairs& in, Language l)
{
    // A refusal carries the index of the pair it concerns, or a negative value when it concerns
    // none.
    CalibrationOutcome outcome = calibrate(in.document);
    if (const auto* refused = std::get_if<CalibrationRefused>(&outcome)) {
        QString why = calibrationRefusalText(*refused, l);
        // For pairs read from CSV the refused pair's table line is appended; calibration files
        // carry no lines, so nothing is added for them.
        if (refused->pair >= 0 && !in.lines.empty())
            why += QStringLiteral(" (") + textFor(Text::CalibCsvLine, l)
                   + QString::number(in.lines[std::size_t(refused->pair)]) + u')';
        // Prefixed by the file name without its folder.
        return fileName(path) + QStringLiteral(": ") + why;
    }
    return std::get<CalibrationResult>(std::move(outcome));
}

// The protocol's lab fields, each an option of its own, in the order the protocol prints them.
constexpr std::array<const char*, 6> kLabOptions = {"organization", "object", "structure",
                                                    "concrete",     "method", "instrument"};

// Each option maps to the CalibrationLab field at the same position, so the order of kLabOptions
// and of the lab's fields must stay in step.
CalibrationLab labOf(const Invocation& a)
{
    auto field = [&a](std::size_t i) { return a.value(QString::fromLatin1(kLabOptions[i])); };
    return {field(0), field(1), field(2), field(3), field(4), field(5)};
}

QString tabName(ResultTab tab)
{
    // Indexed by tabIndex, so the order must follow the ResultTab indices; these are the tab keys
    // of the JSON output.
    static const char* const names[] = {"strength", "density", "elastic", "sound", "speed", "crack"};
    return QString::fromLatin1(names[tabIndex(tab)]);
}

Output applyCalibration(const Invocation& a)
{
    const Language l = a.language;
    // positional[0] is apply itself, hence three words: apply, FILE and PROJECT.
    if (a.positional.size() != 3)
        return a.usageError(QStringLiteral("apply takes a calibration FILE and a PROJECT"));
    // The fit uses the degree stored in the file and this form saves nothing, so --degree and -o
    // are refused rather than silently ignored.
    if (a.isSet(QStringLiteral("degree")) || a.isSet(QStringLiteral("output")))
        return a.usageError(QStringLiteral("apply takes the degree of its FILE and writes nothing"));
    const QString file = a.positional[1];
    const CalibrationLoadResult loaded = loadCalibrationFile(file);
    if (!loaded.ok())
        return failure(calibrationLoadFailureText(file, loaded, l));
    // Refitted with no CSV lines, so a refusal names no line.
    const auto fitted = fitPairs(file, {*loaded.document, {}}, l);
    if (const auto* why = std::get_if<QString>(&fitted))
        return failure(*why);
    const CalibrationResult& calibration = std::get<CalibrationResult>(fitted);

    const QString project = a.positional[2];
    // Every series' strength comes from this fit; a project that fails to load is reported with
    // its path and the cause.
    const ProjectStrengths strengths = strengthsOfProjectFile(project, calibration);
    if (strengths.outcome != ProjectLoadOutcome::Loaded)
        return failure(fileFailureText(Text::MsgProjectReadError, project, projectFaultCause(strengths.fault), l));

    // The JSON object always carries the fit's speed range and a series array, which is empty when
    // the project has no series.
    if (a.isSet(QStringLiteral("json"))) {
        QJsonArray series;
        for (const SeriesStrength& s : strengths.series) {
            QJsonObject o;
            o.insert(QStringLiteral("tab"), tabName(s.tab));
            o.insert(QStringLiteral("date"), formatDate(s.day, s.month, s.year));
            o.insert(QStringLiteral("time"), formatTime(s.hour, s.minute, s.second));
            o.insert(QStringLiteral("number"), s.number);
            o.insert(QStringLiteral("speed"), s.speed);
            o.insert(QStringLiteral("strength"), s.strength);
            o.insert(QStringLiteral("outOfRange"), s.outOfRange);
            series.append(o);
        }
        QJsonObject o;
        o.insert(QStringLiteral("speedMin"), calibration.speedMin);
        o.insert(QStringLiteral("speedMax"), calibration.speedMax);
        o.insert(QStringLiteral("series"), series);
        return {jsonLine(o), QString(), kExitSuccess};
    }
    // Text output instead prints a single line saying there are no series.
    if (strengths.series.empty())
        return success(textFor(Text::CalibNoSeries, l) + u'\n');
    QString text;
    for (const SeriesStrength& s : strengths.series) {
        // One tab-separated line per series: tab title, date, time, number, speed with 0 decimals
        // and strength with 1 decimal, plus the out-of-range marker as a seventh field only when
        // the series is flagged.
        QStringList fields = {resultTabTitle(s.tab, l),
                              formatDate(s.day, s.month, s.year),
                              formatTime(s.hour, s.minute, s.second),
                              QString::number(s.number),
                              number(s.speed, 0),
                              number(s.strength, 1)};
        if (s.outOfRange)
            fields << textFor(Text::CalibOutOfRange, l);
        text += fields.join(u'\t') + u'\n';
    }
    return success(text);
}

// --write-material N with its names, checked before anything is written: nothing when not asked,
// the material, or the refusal.
using MaterialRequest = std::variant<std::monostate, CalibratedMaterial, Output>;
MaterialRequest materialToWrite(const Invocation& a)
{
    // Names or --force without --write-material are a usage error rather than being ignored.
    if (!a.isSet(QStringLiteral("write-material"))) {
        if (a.isSet(QStringLiteral("name-ru")) || a.isSet(QStringLiteral("name-en"))
            || a.isSet(QStringLiteral("force")))
            return a.usageError(QStringLiteral("--name-ru, --name-en and --force go with --write-material N"));
        return std::monostate();
    }
    const QString number = a.value(QStringLiteral("write-material"));
    CalibratedMaterial material;
    bool isNumber = false;
    // A non-number gives 0, which the range check below refuses like any other number out of
    // range.
    material.number = number.toInt(&isNumber);
    if (!isNumber)
        material.number = 0; // refused with the range below
    material.nameRu = a.value(QStringLiteral("name-ru"));
    material.nameEn = a.value(QStringLiteral("name-en"));
    // The refusal message echoes the number exactly as typed, not the parsed value.
    if (const auto why = calibratedMaterialRefusal(material, a.language))
        return failure(QStringLiteral("--write-material ") + number + QStringLiteral(": ") + *why);
    return material;
}

// Writes the fitted material into the instrument: read its table, change that material, write,
// read back and compare. The line that says how it went.
Output writeMaterial(const Invocation& a, CalibratedMaterial material)
{
    Output refusal;
    // When the service cannot be provided it comes back empty and refusal holds the Output to
    // return.
    auto instruments = instrumentService(a, refusal);
    if (!instruments)
        return refusal;
    // The lambda gets the table as read from the selected instrument and returns it with only this
    // material replaced.
    const MaterialsTransferOutcome outcome = transferMaterials(*instruments, [&](MaterialsTransfer& t) {
        t.update(instruments->selectedDevice().instrument,
                 [&material](const MaterialTable& read) { return withCalibratedMaterial(read, material); });
    });
    // Stopped whatever the outcome, before the message is built.
    instruments->stop();
    const QString said = textFor(calibrationWriteOutcomeText(outcome), a.language);
    // On success the outcome line goes to standard error and standard output stays empty, so the
    // figures printed by the caller stay alone on standard output.
    return outcome.done() ? Output{QByteArray(), said + u'\n', kExitSuccess} : failure(said);
}

Output calibrateCommandRun(const Invocation& a)
{
    const Language l = a.language;
    // Lab fields reach only the PDF protocol, so without --pdf they are refused; because this
    // check runs before the apply dispatch, apply refuses them too.
    for (const char* lab : kLabOptions)
        if (a.isSet(QString::fromLatin1(lab)) && !a.isSet(QStringLiteral("pdf")))
            return a.usageError(QStringLiteral("--%1 is a field of the protocol: it needs --pdf").arg(lab));
    if (!a.positional.isEmpty() && a.positional.front() == QLatin1String("apply"))
        return applyCalibration(a);
    if (a.positional.size() != 1)
        return a.usageError(QStringLiteral("one PAIRS.csv or calibration FILE is expected"));
    std::optional<int> degree;
    if (a.isSet(QStringLiteral("degree"))) {
        const QString d = a.value(QStringLiteral("degree"));
        // Compared as text, so forms such as 01 or 2.0 are refused.
        if (d != QLatin1String("1") && d != QLatin1String("2") && d != QLatin1String("3"))
            return a.usageError(QStringLiteral("--degree: 1, 2 or 3"));
        degree = d.toInt();
    }
    QString output;
    if (a.isSet(QStringLiteral("output"))) {
        // The extension is added when missing, then roomForFile checks the target, with size 0,
        // before any work is done.
        output = withExtension(a.value(QStringLiteral("output")), QString::fromLatin1(kCalibrationExtension));
        // Nothing is computed for a file that could not be saved.
        if (const FileCause refused = roomForFile(output, 0); refused != FileCause::None)
            return failure(textFor(Text::CalibFileWriteError, l) + QStringLiteral(" ''") + output
                           + QStringLiteral("'': ") + textFor(fileCauseText(refused), l));
    }

    // Checked before the pairs are read, so a bad number or name means nothing is read, fitted or
    // written.
    const MaterialRequest request = materialToWrite(a);
    if (const auto* refused = std::get_if<Output>(&request))
        return *refused;
    // Null when --write-material was not given.
    const auto* toWrite = std::get_if<CalibratedMaterial>(&request);

    const QString path = a.positional.front();
    auto read = readPairs(path, l);
    if (const auto* why = std::get_if<QString>(&read))
        return failure(*why);
    Pairs& in = std::get<Pairs>(read);
    // --degree overrides the degree that the file or CSV brought, and the override also reaches
    // the PDF protocol and the saved file.
    if (degree)
        in.document.degree = *degree;
    const auto fitted = fitPairs(path, in, l);
    if (const auto* why = std::get_if<QString>(&fitted))
        return failure(*why);
    const CalibrationResult& result = std::get<CalibrationResult>(fitted);
    // A dependency that fails a check goes into the instrument only with --force; without
    // --write-material, failed checks only show in the figures.
    if (toWrite && !result.checks.allMet() && !a.isSet(QStringLiteral("force")))
        return failure(checksText(result.checks, l) + QStringLiteral(" (--force writes it all the same)"));

    Output out;
    if (a.isSet(QStringLiteral("pdf"))) {
        QString error;
        // Returns null with its reason in error when the pages API cannot be loaded.
        const PagesApi* pages = loadPages(error);
        if (!pages)
            return failure(error);
        QString said;
        // The protocol takes the document with any degree override, the .pdf extension added when
        // missing, English when the command runs in English, and the lab fields.
        const ProtocolOrder order{in.document, withExtension(a.value(QStringLiteral("pdf")), QStringLiteral(".pdf")),
                                  l == Language::English, labOf(a)};
        if (pages->writeProtocol(order, said) != kExitSuccess)
            return failure(said);
        // Protocol messages go to standard error, leaving standard output to the figures.
        out.err += said + u'\n';
    }
    // Standard output is either the one JSON line or the text figures encoded as UTF-8.
    out.out = a.isSet(QStringLiteral("json")) ? jsonLine(figuresJson(result)) : figuresText(result, in, l).toUtf8();
    if (!output.isEmpty()) {
        // A failed save returns only the failure, so the figures prepared above are not printed,
        // though a protocol already written stays on disk.
        if (const SaveOutcome saved = saveCalibrationFile(output, in.document); !saved.saved())
            return failure(textFor(Text::CalibFileWriteError, l) + QStringLiteral(" ''") + output
                           + QStringLiteral("'': ") + textFor(fileCauseText(saved.cause), l));
        out.err += withFileName(textFor(Text::CalibFileSaved, l), output) + u'\n';
    }
    if (toWrite) {
        // Copied so the fitted coefficients can be added to the number and names already checked.
        CalibratedMaterial material = *toWrite;
        material.coefficients = result.coefficients();
        const Output written = writeMaterial(a, material);
        out.err += written.err;
        // The instrument's exit code becomes the command's, so a failed write fails the command
        // while the figures are still printed.
        out.code = written.code;
    }
    return out;
}

} // namespace

Command calibrateCommand()
{
    // The command's name, its usage synopsis, the help text, a function that builds the options,
    // and the function that runs it.
    return {QStringLiteral("calibrate"),
            QStringLiteral(
                "PAIRS.csv|FILE [--degree 1|2|3] [-o FILE] [--pdf PROTOCOL.pdf [LAB FIELDS]] [--json]\n"
                "                   [--write-material N --name-ru TEXT --name-en TEXT [--force] [--port NAME]] |\n"
                "                   apply FILE PROJECT [--json]"),
            QStringLiteral("Fits a material's strength dependency R = A0 + A1 V + A2 V^2 + A3 V^3 (V m/s,\n"
                           "R MPa) to pairs of speed and destructive strength: a CSV table of label, speed,\n"
                           "strength (\";\", tab or \",\" between columns, \".\" or \",\" decimals, a header line\n"
                           "skipped) or a calibration file. Pairs beyond 2 S_T of the first fit are rejected\n"
                           "and the rest fitted again; prints the coefficients, S_T, r, the mean strength,\n"
                           "S_T/R, the speed range and the checks; -o saves the calibration file, --pdf\n"
                           "writes its protocol (pairs, figures, checks, chart) with the lab's fields\n"
                           "--organization, --object, --structure, --concrete, --method, --instrument. With\n"
                           "--json one object (stRatio as a fraction, rejected as 1-based positions).\n"
                           "--write-material N writes it into the selected (first) instrument, or the one\n"
                           "on port NAME, as material N (26..30) with the two names: the instrument's table\n"
                           "is read, only that material changed, written, read back and compared. A\n"
                           "dependency that fails a check is written only with --force.\n"
                           "apply FILE PROJECT: every series' strength by it, flagged out of range."),
            [] {
                // Built on each call; entries with a value name take an argument, json and force
                // are plain flags, and o is the short form of output.
                return QList<QCommandLineOption>{
                    {QStringLiteral("degree"), QStringLiteral("Degree of the dependency: 1 (default), 2 or 3."),
                     QStringLiteral("1|2|3")},
                    {{QStringLiteral("o"), QStringLiteral("output")},
                     QStringLiteral("Save the calibration file (.ultrik2cal, added when missing)."),
                     QStringLiteral("FILE")},
                    {QStringLiteral("pdf"), QStringLiteral("Write the calibration protocol (.pdf added when missing)."),
                     QStringLiteral("PROTOCOL.pdf")},
                    {QStringLiteral("organization"), QStringLiteral("Protocol: the organization."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("object"), QStringLiteral("Protocol: the object."), QStringLiteral("TEXT")},
                    {QStringLiteral("structure"), QStringLiteral("Protocol: the structure."), QStringLiteral("TEXT")},
                    {QStringLiteral("concrete"), QStringLiteral("Protocol: the concrete class or mix."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("method"), QStringLiteral("Protocol: the destructive method."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("instrument"), QStringLiteral("Protocol: the instrument's model and number."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("json"), QStringLiteral("Print one JSON object.")},
                    {QStringLiteral("write-material"),
                     QStringLiteral("Write the dependency into the instrument as material N (26..30)."),
                     QStringLiteral("N")},
                    {QStringLiteral("name-ru"), QStringLiteral("The material's Russian name (at most 22 characters)."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("name-en"), QStringLiteral("The material's English name (at most 22 characters)."),
                     QStringLiteral("TEXT")},
                    {QStringLiteral("force"), QStringLiteral("Write a dependency that fails a check.")},
                    portOption(),
                };
            },
            calibrateCommandRun};
}

} // namespace ultrik2::cli
