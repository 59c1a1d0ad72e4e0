/*
 * Writes a calibration document as indented JSON and reads it back, checking every field. Writing
 * turns each pair into an object and leaves out source fields that hold no value. Reading checks
 * the format name, then the version, then the degree, then each pair. Each check goes through a
 * FieldReader that records the JSON path of the first field that fails, so a refusal names a field
 * such as "pairs[2].speed". Loading from disk reads the file under a size limit, hands its bytes
 * to the same parser, and the failure text turns each fault into a message.
 */
#include "core/calibration/CalibrationFile.h"

#include "core/common/AtomicSave.h"
#include "core/common/SafeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>
#include <cmath>
#include <utility>

namespace ultrik2 {

namespace {

// One table serves both directions: names are looked up from methods when writing and methods from
// names when reading.
constexpr std::array<std::pair<DestructiveMethod, const char*>, 4> kMethodNames = {{
    {DestructiveMethod::Cores, "cores"},
    {DestructiveMethod::PullOut, "pull-out"},
    {DestructiveMethod::Specimens, "specimens"},
    {DestructiveMethod::Other, "other"},
}};

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

QJsonObject pairObject(const CalibrationPair& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("label"), p.label);
    o.insert(QStringLiteral("speed"), p.speed);
    o.insert(QStringLiteral("strength"), p.strength);
    // Only a method listed in the table is written under "method", and readPair requires that key.
    for (const auto& [method, name] : kMethodNames)
        if (method == p.method)
            o.insert(QStringLiteral("method"), QString::fromLatin1(name));
    o.insert(QStringLiteral("putBack"), p.putBack);
    QJsonObject source;
    // Each source field is written only when it holds a value, and "source" only when at least one
    // did. readSource reads an absent "source" as an empty PairSource.
    if (!p.source.projectFile.isEmpty())
        source.insert(QStringLiteral("project"), p.source.projectFile);
    if (p.source.date)
        source.insert(QStringLiteral("date"), p.source.date->toString(kDateFormat));
    if (p.source.time)
        source.insert(QStringLiteral("time"), p.source.time->toString(kTimeFormat));
    if (p.source.seriesNumber)
        source.insert(QStringLiteral("series"), *p.source.seriesNumber);
    if (p.source.measurements)
        source.insert(QStringLiteral("measurements"), *p.source.measurements);
    if (!source.isEmpty())
        o.insert(QStringLiteral("source"), source);
    return o;
}

// Reads the fields of one object, remembering the first that fails.
class FieldReader {
public:
    // `failed` is a string shared by every reader of one parse, including the nested readers for
    // pairs and sources. It must outlive the reader.
    FieldReader(const QJsonObject& object, QString path, QString* failed)
        : object_(object)
        , path_(std::move(path))
        , failed_(failed)
    {
    }

    bool has(const char* key) const { return object_.contains(QLatin1String(key)); }

    std::optional<double> number(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        // A missing key reads as undefined and so fails here, like a non-number or a non-finite
        // value.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(key);
        return v.toDouble();
    }
    std::optional<int> integer(const char* key, int lo, int hi)
    {
        const auto v = number(key);
        if (!v)
            return std::nullopt;
        // Only whole numbers within [lo, hi] pass. With the range 0 to 256, 12.0 gives 12, while
        // 12.5 and 300 fail.
        if (*v != std::floor(*v) || *v < lo || *v > hi)
            return fail(key);
        return int(*v);
    }
    std::optional<QString> text(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isString())
            return fail(key);
        return v.toString();
    }
    std::optional<bool> flag(const char* key)
    {
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isBool())
            return fail(key);
        return v.toBool();
    }
    // With path "pairs[2]" and key "speed" this gives "pairs[2].speed". At the root, where the
    // path is empty, it is the bare key.
    QString pathOf(const char* key) const { return path_.isEmpty() ? QString::fromLatin1(key) : path_ + u'.' + key; }
    std::nullopt_t fail(const char* key)
    {
        // Later failures leave the first recorded path in place, so a refusal names the earliest
        // field that failed.
        if (failed_->isEmpty())
            *failed_ = pathOf(key);
        return std::nullopt;
    }

private:
    QJsonObject object_;
    QString path_;
    QString* failed_;
};

std::optional<PairSource> readSource(const QJsonValue& value, const QString& path, QString* failed)
{
    PairSource s;
    // An absent "source" yields an empty source. A value that is present but not an object is
    // refused under the source path itself.
    if (value.isUndefined())
        return s;
    if (!value.isObject()) {
        *failed = path;
        return std::nullopt;
    }
    FieldReader f(value.toObject(), path, failed);
    if (f.has("project")) {
        const auto project = f.text("project");
        if (!project)
            return std::nullopt;
        s.projectFile = *project;
    }
    if (f.has("date")) {
        const auto text = f.text("date");
        // A date that is not a string, or not in yyyy-MM-dd form, fails on "date". If text()
        // already recorded it, fail() keeps that same path.
        const QDate date = text ? QDate::fromString(*text, kDateFormat) : QDate();
        if (!date.isValid())
            return f.fail("date");
        s.date = date;
    }
    if (f.has("time")) {
        const auto text = f.text("time");
        const QTime time = text ? QTime::fromString(*text, kTimeFormat) : QTime();
        if (!time.isValid())
            return f.fail("time");
        s.time = time;
    }
    if (f.has("series")) {
        // Series numbers may run from 0 to 65535, and measurement counts from 0 to 256.
        s.seriesNumber = f.integer("series", 0, 65535);
        if (!s.seriesNumber)
            return std::nullopt;
    }
    if (f.has("measurements")) {
        s.measurements = f.integer("measurements", 0, 256);
        if (!s.measurements)
            return std::nullopt;
    }
    return s;
}

std::optional<CalibrationPair> readPair(const QJsonValue& value, const QString& path, QString* failed)
{
    if (!value.isObject()) {
        *failed = path;
        return std::nullopt;
    }
    FieldReader f(value.toObject(), path, failed);
    // All five fields are read before any is tested, so the recorded path is the first failure in
    // this order: label, speed, strength, method, putBack.
    const auto label = f.text("label");
    const auto speed = f.number("speed");
    const auto strength = f.number("strength");
    const auto methodName = f.text("method");
    const auto putBack = f.flag("putBack");
    if (!label || !speed || !strength || !methodName || !putBack)
        return std::nullopt;
    CalibrationPair p{*label, *speed, *strength, DestructiveMethod::Cores, *putBack, {}};
    // The method name must equal one of the table's names exactly, otherwise the pair fails on
    // "method".
    bool known = false;
    for (const auto& [method, name] : kMethodNames)
        if (*methodName == QLatin1String(name)) {
            p.method = method;
            known = true;
        }
    if (!known)
        return f.fail("method");
    // The source comes from the pair's own object and is reported under the pair's path, as in
    // "pairs[0].source.date".
    auto source = readSource(value.toObject().value(QLatin1String("source")), f.pathOf("source"), failed);
    if (!source)
        return std::nullopt;
    p.source = *source;
    return p;
}

// A refusal holds no document, so ok() is false. The field stays empty except where a caller
// passes one.
CalibrationLoadResult refused(CalibrationFault fault, QString field = {})
{
    CalibrationLoadResult r;
    r.fault = fault;
    r.field = std::move(field);
    return r;
}

} // namespace

QByteArray calibrationJson(const CalibrationDocument& document)
{
    QJsonArray pairs;
    for (const CalibrationPair& p : document.pairs)
        pairs.append(pairObject(p));
    QJsonObject root;
    root.insert(QStringLiteral("format"), QString::fromLatin1(kCalibrationFormatName));
    root.insert(QStringLiteral("version"), kCalibrationFormatVersion);
    root.insert(QStringLiteral("degree"), document.degree);
    root.insert(QStringLiteral("pairs"), pairs);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

CalibrationLoadResult parseCalibration(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return refused(CalibrationFault::NotJson);
    // object() of a document that is not an object is empty, so an array, or an object without the
    // right format name, ends as Foreign.
    const QJsonObject root = json.object();
    if (!json.isObject() || root.value(QLatin1String("format")).toString() != QLatin1String(kCalibrationFormatName))
        return refused(CalibrationFault::Foreign);

    QString failed;
    FieldReader f(root, QString(), &failed);
    // A newer version may have changed anything else, so it is told before any other field.
    const auto version = f.number("version");
    if (!version)
        return refused(CalibrationFault::BadField, failed);
    if (*version > kCalibrationFormatVersion)
        return refused(CalibrationFault::NewerVersion);
    // A version below the current one, or a fraction such as 0.5, is refused as a bad "version"
    // field rather than as newer.
    if (*version != kCalibrationFormatVersion)
        return refused(CalibrationFault::BadField, QStringLiteral("version"));

    CalibrationDocument doc;
    // The degree must be a whole number between kCalibrationMinDegree and kCalibrationMaxDegree.
    const auto degree = f.integer("degree", kCalibrationMinDegree, kCalibrationMaxDegree);
    if (!degree)
        return refused(CalibrationFault::BadField, failed);
    doc.degree = *degree;
    const QJsonValue pairs = root.value(QLatin1String("pairs"));
    // A missing or non-array "pairs" is reported by that name. An empty array is accepted and
    // gives a document without pairs.
    if (!pairs.isArray())
        return refused(CalibrationFault::BadField, QStringLiteral("pairs"));
    const QJsonArray list = pairs.toArray();
    doc.pairs.reserve(std::size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Each pair's path carries its index, as in "pairs[3]", and the first bad pair ends the
        // parse.
        auto pair = readPair(list[i], QStringLiteral("pairs[%1]").arg(i), &failed);
        if (!pair)
            return refused(CalibrationFault::BadField, failed);
        doc.pairs.push_back(std::move(*pair));
    }
    CalibrationLoadResult r;
    r.document = std::move(doc);
    return r;
}

SaveOutcome saveCalibrationFile(const QString& path, const CalibrationDocument& document)
{
    // The whole JSON is built in memory before saveAtomically gets it.
    return saveAtomically(path, calibrationJson(document));
}

CalibrationLoadResult loadCalibrationFile(const QString& path)
{
    // A read refused by readRegularFile keeps its file cause for the message, and no parse is
    // attempted.
    const FileContent content = readRegularFile(path, kCalibrationFileLimit);
    if (!content.ok()) {
        CalibrationLoadResult r = refused(CalibrationFault::File);
        r.fileCause = content.cause;
        return r;
    }
    return parseCalibration(content.bytes);
}

QString calibrationLoadFailureText(const QString& fileName, const CalibrationLoadResult& result, Language language)
{
    QString cause;
    // None contributes no cause, so the message then ends after the file name.
    switch (result.fault) {
    case CalibrationFault::None: break;
    case CalibrationFault::File: cause = textFor(fileCauseText(result.fileCause), language); break;
    case CalibrationFault::NotJson: cause = textFor(Text::CalibCauseNotJson, language); break;
    case CalibrationFault::Foreign: cause = textFor(Text::CalibCauseForeign, language); break;
    case CalibrationFault::NewerVersion: cause = textFor(Text::CalibCauseNewerVersion, language); break;
    case CalibrationFault::BadField: cause = textFor(Text::CalibCauseBadField, language) + result.field; break;
    }
    return textFor(Text::CalibFileReadError, language) + QStringLiteral(" ''") + fileName + QStringLiteral("'': ")
           + cause;
}

} // namespace ultrik2
