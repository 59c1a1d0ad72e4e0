#pragma once
// Texts the result tabs put on the clipboard: a result table (whole or selected rows, with or
// without the measurements of each series) and the signal of the measurement on show with its
// details. Built as Unicode; clipboardText() adds the Windows-1251 bytes other programs expect
// and reports a character the code page lacks instead of dropping it.

#include "core/common/Texts.h"
#include "core/common/Win1251.h"
#include "core/project/SeriesRecord.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace ultrik2 {

class ProjectStore;
class ProjectView;

// Result rows top..bottom, 1-based, inclusive.
struct RowRange {
    int top = 1;
    int bottom = 0;
};

enum class SeriesData : bool { Without, With };

// A note as one field: CR dropped, LF and TAB turned into spaces.
QString flattenNote(QStringView note);

// The tab-separated table text: a header line, then one line per row of `rows` that lies in the
// tab's list (CR LF line ends). With series data, each series' measurements follow on lines of
// their own, up to ten per series.
QString tableCopyText(const ProjectStore& store, ResultTab tab, RowRange rows, SeriesData seriesData, Language language,
                      QChar separator);
// Every row of the tab.
QString tableCopyText(const ProjectStore& store, ResultTab tab, SeriesData seriesData, Language language,
                      QChar separator);

// All 21,090 samples of the signal on show, one per line, with the measurement's details beside
// the first fifteen and the note of result row `tableRow` of `tab` beside the seventeenth. The
// first 17 lines end in LF, the others in CR LF. Empty when no signal is on show.
QString signalCopyText(const ProjectView& view, ResultTab tab, int tableRow, Language language, QChar separator);

// The tab-separated text as an HTML table, one row per line, so a paste into a word processor
// keeps the columns.
QString htmlTable(QStringView tabSeparated);

struct ClipboardText {
    QString text;
    Win1251Encoded windows1251; // check windows1251.ok() before offering only the bytes
};
ClipboardText clipboardText(QString text);

} // namespace ultrik2
