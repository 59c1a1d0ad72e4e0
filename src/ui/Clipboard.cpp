/*
 * Puts the text on the system clipboard as Unicode text and as Windows-1251 bytes under
 * kWindows1251Format, adding an HTML table when asked. The clipboard takes ownership of the
 * QMimeData.
 */
#include "ui/Clipboard.h"

#include "core/results/ClipboardTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace ultrik2 {

void putOnClipboard(const QString& text, ClipboardTable table)
{
    auto* data = new QMimeData;
    const ClipboardText both = clipboardText(text);
    data->setText(both.text);
    data->setData(QString::fromLatin1(kWindows1251Format), both.windows1251.bytes);
    if (table == ClipboardTable::Yes)
        data->setHtml(htmlTable(both.text));
    QApplication::clipboard()->setMimeData(data);
}

} // namespace ultrik2
