/*
 * Turns the bytes of a calibration CSV into pairs, each tagged with its 1-based line, or into the
 * first error met. The bytes are decoded once. Each non-blank line then gets its own separator, is
 * split into fields with double quotes honoured, and has its speed and strength columns read as
 * numbers. A first line whose two number columns both fail to read is taken as a header and
 * skipped. Any later failure stops the parse and reports the line and the text that failed.
 */
#include "core/calibration/CalibrationCsv.h"

#include "core/common/Win1251.h"

#include <QStringDecoder>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace ultrik2 {

namespace {

// The Windows-1251 decoder reads the whole input whenever the stateless UTF-8 decoder reports any
// error, so no text mixes the two. A leading three-byte marker is sliced off before either decoder
// sees the bytes.
QString decodeText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? fromWindows1251(bytes) : text;
}

// The separator is chosen line by line, ";" before a tab and a tab before ",". So "a;4,5;20" keeps
// its decimal comma in the speed column.
QChar separatorOf(const QString& line)
{
    if (line.contains(u';'))
        return u';';
    if (line.contains(u'\t'))
        return u'\t';
    return u',';
}

// Splits at the separator outside double quotes; "" inside quotes is one quote.
QStringList splitFields(const QString& line, QChar separator)
{
    QStringList fields;
    if (!line.contains(u'"')) {
        for (QStringView f : QStringView(line).split(separator))
            fields << f.trimmed().toString();
        // Trailing empty fields past the third are dropped, so "a;4000;30;;" still has three
        // columns.
        while (fields.size() > 3 && fields.constLast().isEmpty())
            fields.removeLast();
        return fields;
    }
    // A lone quote only toggles the quoted state and is not kept in the field. A separator met
    // while quoted becomes part of the field.
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field.trimmed();
    while (fields.size() > 3 && fields.constLast().isEmpty())
        fields.removeLast();
    return fields;
}

// Fills an ASCII buffer for from_chars: spaces and no-break spaces are skipped and "," becomes
// ".". Input needing more than 64 characters, or holding any non-ASCII character, is refused.
// Example: "4 250,5" reads as 4250.5.
std::optional<double> numberOf(QStringView text)
{
    // Spaces may group thousands ("4 250"); either decimal separator reads.
    std::array<char, 64> digits;
    std::size_t n = 0;
    for (QChar c : text) {
        if (c == u' ' || c == QChar(0x00A0))
            continue;
        if (n == digits.size() || c.unicode() > 0x7F)
            return std::nullopt;
        digits[n++] = c == u',' ? '.' : char(c.unicode());
    }
    // from_chars takes no leading plus sign.
    const std::size_t from = n > 0 && digits[0] == '+' ? 1 : 0;
    double v = 0.0;
    const auto [end, error] = std::from_chars(digits.data() + from, digits.data() + n, v);
    // Refuses an empty text or a lone "+", a parse error, trailing characters as in "12abc", and
    // infinite or NaN results.
    if (from == n || error != std::errc() || end != digits.data() + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

std::variant<CsvPairs, CsvError> parseCalibrationCsv(QByteArrayView bytes)
{
    const QStringList lines = decodeText(bytes).split(u'\n');
    CsvPairs out;
    bool first = true;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const int lineNumber = int(n + 1);
        const QChar separator = separatorOf(line);
        const QStringList fields = splitFields(line, separator);
        // A comma-separated line with more than three fields is reported as ambiguous, since
        // decimal commas would split its numbers: "a,4,5,20" gives four fields.
        if (fields.size() != 3)
            return CsvError{lineNumber,
                            separator == u',' && fields.size() > 3 ? Text::CalibCsvAmbiguousComma
                                                                   : Text::CalibCsvColumns,
                            {}};
        const auto speed = numberOf(fields[1]);
        const auto strength = numberOf(fields[2]);
        // Only the first non-blank line can be a header, and only when neither number column
        // reads. The label column is never examined.
        const bool header = first && !speed && !strength;
        first = false;
        if (header)
            continue;
        if (!speed)
            return CsvError{lineNumber, Text::CalibCsvNotNumber, fields[1]};
        if (!strength)
            return CsvError{lineNumber, Text::CalibCsvNotNumber, fields[2]};
        // Sign checks come after both columns have read as numbers, so a non-number on a line is
        // reported before a non-positive value.
        if (*speed <= 0.0)
            return CsvError{lineNumber, Text::CalibCsvNotPositive, fields[1]};
        if (*strength <= 0.0)
            return CsvError{lineNumber, Text::CalibCsvNotPositive, fields[2]};
        CalibrationPair pair;
        pair.label = fields[0];
        pair.speed = *speed;
        pair.strength = *strength;
        out.pairs.push_back(std::move(pair));
        out.lines.push_back(lineNumber);
    }
    if (out.pairs.empty())
        return CsvError{0, Text::CalibCsvNoPairs, {}};
    return out;
}

QString csvErrorText(const CsvError& error, Language language)
{
    QString text;
    if (error.line > 0)
        text = textFor(Text::CalibCsvLine, language) + QString::number(error.line) + QStringLiteral(": ");
    text += textFor(error.cause, language);
    if (!error.detail.isEmpty())
        text += error.detail;
    return text;
}

} // namespace ultrik2
