// A result tab's commands: the context menu, the table's keys, the copies, the deletion and its
// undo.
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"
#include "ui/Clipboard.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTabWidget.h"

#include "core/app/MessageLog.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace ultrik2 {

namespace names = ui::names;

void ResultTabWidget::buildMenu()
{
    // Built once, with empty texts. applyLanguage sets every text, and prepareContextMenu sets the
    // enabled states before each popup.
    menu_ = new QMenu(this);
    menu_->setObjectName(QString::fromLatin1(names::tableMenu));
    const auto add = [this](const char* name) {
        auto* item = menu_->addAction(QString());
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };
    showWholeTableItem_ = add(names::showWholeTable);
    menu_->addSeparator();
    QAction* copyAll = add(names::copyTable);
    QAction* copyAllSeries = add(names::copyTableWithSeries);
    QAction* copyPart = add(names::copySelection);
    QAction* copyPartSeries = add(names::copySelectionWithSeries);
    menu_->addSeparator();
    QAction* remove = add(names::deleteResults);
    undoItem_ = add(names::undoDeletion);
    // The Undo key is shown beside the item. While the table has focus, undoKey below also answers
    // that key.
    undoItem_->setShortcut(QKeySequence::Undo);
    // Order matters: applyLanguage reads these by index 0 to 4 to give each item its text.
    dataItems_ = {copyAll, copyAllSeries, copyPart, copyPartSeries, remove};
    connect(showWholeTableItem_, &QAction::triggered, this, &ResultTabWidget::showWholeTable);
    connect(copyAll, &QAction::triggered, this, [this] { this->copyTable(false, SeriesData::Without); });
    connect(copyAllSeries, &QAction::triggered, this, [this] { this->copyTable(false, SeriesData::With); });
    connect(copyPart, &QAction::triggered, this, [this] { this->copyTable(true, SeriesData::Without); });
    connect(copyPartSeries, &QAction::triggered, this, [this] { this->copyTable(true, SeriesData::With); });
    connect(remove, &QAction::triggered, this, &ResultTabWidget::deleteSelectedResults);
    connect(undoItem_, &QAction::triggered, this, &ResultTabWidget::undoDeletion);

    // The keys users of table programs expect, while the table has the focus.
    auto* copyKey = new QAction(table_);
    copyKey->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits these keys to the table, so Copy and Delete keep their usual meaning
    // in the note box.
    copyKey->setShortcutContext(Qt::WidgetShortcut);
    connect(copyKey, &QAction::triggered, this, [this] {
        // Copy copies the selection without series data, like the Copy selection item, and does
        // nothing on a tab without series.
        if (store_.tabHasSeries(tab_))
            this->copyTable(true, SeriesData::Without);
    });
    auto* deleteKey = new QAction(table_);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, [this] {
        if (store_.tabHasSeries(tab_))
            deleteSelectedResults();
    });
    auto* undoKey = new QAction(table_);
    undoKey->setShortcut(QKeySequence::Undo);
    undoKey->setShortcutContext(Qt::WidgetShortcut);
    connect(undoKey, &QAction::triggered, this, &ResultTabWidget::undoDeletion);
    table_->addAction(copyKey);
    table_->addAction(deleteKey);
    table_->addAction(undoKey);
}

void ResultTabWidget::prepareContextMenu()
{
    const bool enabled = store_.tabHasSeries(tab_);
    for (QAction* item : dataItems_)
        item->setEnabled(enabled);
    showWholeTableItem_->setEnabled(true);
    // Undo is enabled from the store's state, not this tab's, because undoDeletion brings back a
    // deletion made on any tab.
    undoItem_->setEnabled(store_.canUndoDeletion());
}

void ResultTabWidget::copyTable(bool selectionOnly, SeriesData seriesData)
{
    // Rows are 1-based: the whole table runs from 1 to the list's count. The text is put on the
    // clipboard as a table.
    const RowRange rows = selectionOnly ? selectedRows() : RowRange{1, store_.tabList(tab_).count()};
    putOnClipboard(tableCopyText(store_, tab_, rows, seriesData, language(), separator_), ClipboardTable::Yes);
    log_.logMessage(textFor(Text::LogTableCopied, language()));
}

void ResultTabWidget::deleteSelectedResults()
{
    const RowRange rows = selectedRows();
    // The logged count is bottom - top + 1, so rows 3 to 5 log 3 results.
    log_.logMessage(resultsDeletedLogText(tab_, rows.bottom - rows.top + 1, language()));
    // Rebuilds, refreshes every tab (this one included) and marks the project modified.
    store_.deleteResultRows(tab_, rows.top, rows.bottom);
}

void ResultTabWidget::undoDeletion()
{
    // The last deletion comes back whichever tab it was made on.
    if (store_.undoDeletion() > 0)
        log_.logMessage(textFor(Text::LogDeletionUndone, language()));
}

void ResultTabWidget::copySignal()
{
    // Without a measurement on show the clipboard keeps what it holds.
    if (!view_.recordOnShow())
        return;
    // Unlike the table copies, the signal text goes on the clipboard with ClipboardTable::No.
    putOnClipboard(signalCopyText(view_, tab_, currentRow(), language(), separator_), ClipboardTable::No);
    log_.logMessage(textFor(Text::LogGraphCopied, language()));
}

} // namespace ultrik2
