/*
 * Builds clipboard texts from the project's result tables and the shown signal. Table rows become
 * tab-separated lines ending in CR LF, optionally followed by one line per series position whose
 * fields sit under the series headers. The signal text lists the samples, with the record details
 * and the series note beside the first lines. Notes are flattened to one line so they cannot break
 * the tab and line structure. htmlTable turns tab-separated text into an HTML table, and
 * clipboardText pairs a text with its Windows-1251 bytes.
 */
#include "core/results/ClipboardTexts.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"

#include <algorithm>

namespace ultrik2 {

namespace {

constexpr QChar kTab = QLatin1Char('\t');
const QString kCrLf = QStringLiteral("\r\n");

// Every field carries a trailing TAB, so fields can be appended without tracking which one comes
// first.
void appendField(QString& line, const QString& text)
{
    line += text;
    line += kTab;
}

// Ends a line whose fields each carry a trailing TAB.
void endLine(QString& out, QString& line)
{
    // Drops the TAB after the last field, so no line ends with an empty column.
    line.chop(1);
    out += line;
    out += kCrLf;
    line.clear();
}

// Only crack depth mode adds sensor and method; an unknown mode gives an empty text.
QString modeText(RecordView r, Language language)
{
    switch (r.workMode()) {
    case kWorkModeSurface: return textFor(Text::DetailsSurfaceSounding, language);
    case kWorkModeThrough: return textFor(Text::DetailsThroughSounding, language);
    case kWorkModeCrackDepth:
        return textFor(Text::DetailsCrackDepth, language) + QStringLiteral(", ")
               + textFor(r.sensorType() == 0 ? Text::DetailsSurfaceSensor : Text::DetailsThroughSensor, language)
               + QStringLiteral(", ")
               + textFor(r.crackMethod() == 0 ? Text::DetailsRussianMethod : Text::DetailsEnglishMethod, language);
    default: return QString();
    }
}

} // namespace

// Example: "a\r\nb\tc" becomes "a b c": CR is dropped, and LF and TAB turn into spaces.
QString flattenNote(QStringView note)
{
    QString out;
    out.reserve(note.size());
    for (QChar c : note) {
        if (c == QLatin1Char('\r'))
            continue;
        out += (c == QLatin1Char('\n') || c == QLatin1Char('\t')) ? QChar(QLatin1Char(' ')) : c;
    }
    return out;
}

QString tableCopyText(const ProjectStore& store, ResultTab tab, RowRange rows, SeriesData seriesData, Language language,
                      QChar separator)
{
    const bool withSeries = seriesData == SeriesData::With;
    // Row 0 of the table holds the column headers, and data rows start at 1.
    const QList<QStringList> table = resultTableTexts(store, tab, language, separator);
    const int columns = resultColumnCount(tab);
    const QStringList seriesHeaders = seriesDataHeaderTexts(tab, language);
    const int fields = int(seriesHeaders.size());

    QString out;
    QString line;
    for (const QString& h : table.front())
        appendField(line, h);
    // The extra TAB leaves an empty column between the table and the series headers.
    if (withSeries) {
        line += kTab;
        for (const QString& h : seriesHeaders)
            appendField(line, h);
    }
    // The note header also follows an empty column; as the last field it has no trailing TAB, so
    // the line is closed here instead of by endLine.
    line += kTab;
    line += textFor(Text::NotePlaceholder, language);
    out += line;
    out += kCrLf;
    line.clear();

    // Clamping keeps the header row 0 out of the data and stops at the table's last row.
    const int top = std::max(rows.top, 1);
    const int bottom = std::min(rows.bottom, int(table.size()) - 1);
    for (int row = top; row <= bottom; ++row) {
        const SeriesRecord& s = *store.seriesAtRow(tab, row);
        const SeriesNote* note = store.noteOfSeries(s);
        for (const QString& cell : table[row])
            appendField(line, cell);
        // The note gets the same empty column before it as its header did.
        const auto appendNote = [&] {
            if (note) {
                line += kTab;
                appendField(line, flattenNote(note->text));
            }
        };
        if (!withSeries) {
            appendNote();
            endLine(out, line);
            continue;
        }
        // Only the first kSeriesPositions values of a series are copied.
        const int count = std::min<int>(s.seriesSize, int(kSeriesPositions));
        if (count == 0) {
            endLine(out, line);
            continue;
        }
        const SeriesTexts texts = prepareSeriesTexts(s, count, tab, store.seriesUnits(), separator);
        // The first position continues the row's line; later positions start new lines padded by
        // columns + 1 TABs, the table columns plus the empty column.
        for (int p = 1; p <= count; ++p) {
            // Every position's fields start under the series headers.
            line += p == 1 ? QString(kTab) : QString(columns + 1, kTab);
            for (int f = 0; f < fields; ++f)
                appendField(line, texts.at(f, p));
            // The note is written once, on the row's first line.
            if (p == 1)
                appendNote();
            endLine(out, line);
        }
    }
    return out;
}

QString tableCopyText(const ProjectStore& store, ResultTab tab, SeriesData seriesData, Language language,
                      QChar separator)
{
    // Rows 1 to the tab's row count cover every data row; the clamp in the overload above keeps
    // this inside the table.
    return tableCopyText(store, tab, RowRange{1, store.tabList(tab).count()}, seriesData, language, separator);
}

QString signalCopyText(const ProjectView& view, ResultTab tab, int tableRow, Language language, QChar separator)
{
    const ProjectStore& store = view.store();
    const std::optional<RecordView> shown = view.recordOnShow();
    // With no record on show there is nothing to copy, and the text is empty.
    if (!shown)
        return QString();
    const RecordView r = *shown;
    // formatDate receives the year minus 2000.
    const RecordDate date = decodeDate(r);
    const auto us = [&](double v) { return formatFixed(v, 2, separator) + textFor(Text::DetailsUsSuffix, language); };
    const QString details[15] = {
        textFor(Text::DetailsDevice, language)
            + textFor(store.showsSignals() ? Text::DetailsModel22 : Text::DetailsModel21, language)
            + QStringLiteral(", №") + formatDeviceNumber(store.deviceSerial()),
        textFor(Text::DetailsDate, language) + formatDate(date.day, date.month, date.year - 2000),
        textFor(Text::DetailsTime, language) + formatTime(r.hour(), r.minute(), r.second()),
        textFor(Text::DetailsMeasurementNumber, language) + QString::number(r.measurementNumber()),
        textFor(Text::DetailsNumberInSeries, language) + QString::number(r.seriesPosition()) + QLatin1Char('/')
            + QString::number(r.seriesSize()),
        textFor(Text::DetailsWorkMode, language) + modeText(r, language),
        textFor(Text::DetailsBase, language) + QString::number(r.baseMm()) + textFor(Text::DetailsMmSuffix, language),
        textFor(Text::DetailsGain, language) + QString::number(r.gainDb()) + textFor(Text::GainSuffix, language),
        textFor(Text::DetailsHardwareDelay, language) + us(r.hardwareDelayUs()),
        textFor(Text::DetailsStartMarker, language) + QString::number(int(r.startMarker()) + 1),
        textFor(Text::DetailsFirstArrivalMarker, language) + QString::number(int(r.firstArrivalMarker()) + 1),
        textFor(Text::DetailsPulseStartTime, language) + us(double(r.pulseStartNs()) * 0.001),
        textFor(Text::DetailsFirstArrivalTime, language) + us(double(r.firstArrivalStartNs()) * 0.001),
        textFor(Text::DetailsMeasuredTime, language) + us(r.measuredTimeUs()),
        textFor(Text::DetailsMeasuredSpeed, language) + formatFixed(r.measuredSpeed(), 0, separator)
            + textFor(Text::DetailsMsSuffix, language),
    };

    const auto samples = view.signalSamples();
    QString out;
    out.reserve(qsizetype(samples.size()) * 7 + 2048);
    const QChar lf = QLatin1Char('\n');
    // Each sample starts its own line; the first 15 carry the details after two TABs, the 16th is
    // bare, and the 17th holds the series note when there is one.
    for (std::size_t j = 0; j < samples.size(); ++j) {
        out += QString::number(samples[j]);
        if (j < 15) {
            out += kTab;
            out += kTab;
            out += details[j];
            out += lf;
        } else if (j == 15) {
            out += lf;
        } else if (j == 16) {
            out += kTab;
            const SeriesRecord* s = store.seriesAtRow(tab, tableRow);
            if (const SeriesNote* note = s ? store.noteOfSeries(*s) : nullptr) {
                out += kTab;
                out += flattenNote(note->text);
            }
            out += lf;
        } else {
            out += kCrLf;
        }
    }
    return out;
}

QString htmlTable(QStringView tabSeparated)
{
    QString out = QStringLiteral("<table border=\"1\" cellspacing=\"0\">\n");
    // Empty lines are skipped, and a CR left by CR LF endings is cut off before the line is split
    // into cells.
    for (QStringView line : tabSeparated.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        out += QStringLiteral("<tr>");
        for (QStringView field : line.split(kTab))
            out += QStringLiteral("<td>") + field.toString().toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    return out;
}

ClipboardText clipboardText(QString text)
{
    ClipboardText out;
    // The conversion has to run before `text` is moved into the result.
    out.windows1251 = toWindows1251(text);
    out.text = std::move(text);
    return out;
}

} // namespace ultrik2
