/*
 * Turns one export sheet into CSV bytes, one CR LF line per row with the cells joined by commas,
 * and hands the whole text to the atomic save; appendField decides for each cell whether it needs
 * quotes.
 */
#include "export/CsvTable.h"

#include "core/common/AtomicSave.h"

namespace ultrik2 {

namespace {

void appendField(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Only a field with a comma, a quote, a CR or an LF is quoted; for example a"b becomes "a""b",
    // while abc is written bare.
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n')) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QByteArray csvText(const ExportSheet& sheet)
{
    QByteArray out;
    for (const QList<ExportCell>& row : sheet.rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += ',';
            appendField(out, row[c].text); // empty cells have no text
        }
        out += "\r\n";
    }
    return out;
}

SaveOutcome saveCsv(const ExportSheet& sheet, const QString& path)
{
    return saveAtomically(path, csvText(sheet));
}

} // namespace ultrik2
