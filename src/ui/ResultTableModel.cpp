/*
 * Serves one result tab's series to a Qt table view, reading every cell and header text from the
 * store and the language state each time a view asks, so nothing is cached here. View row r stands
 * for store row r + 1, and the row count is one less than the store's count. After a rebuild of
 * the lists the owner calls reload, and after a unit or language change it calls refreshTexts.
 */
#include "ui/ResultTableModel.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/TabFacts.h"
#include "core/results/TableTexts.h"

namespace ultrik2 {

ResultTableModel::ResultTableModel(const ProjectStore& store, ResultTab tab, const LanguageState& language,
                                   QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , tab_(tab)
    , language_(language)
    , separator_(systemDecimalSeparator())
{
}

void ResultTableModel::reload()
{
    // The data lives in the store, so the reset brackets nothing; its effect is that views drop
    // their selection and ask again for the row and column counts.
    beginResetModel();
    endResetModel();
}

void ResultTableModel::refreshTexts()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    // For example, a store count of 4 gives three rows, which ask for store rows 1 to 3.
    return parent.isValid() ? 0 : store_.resultRowCount(tab_) - 1;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : resultColumnCount(tab_);
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // View row 0 reads store row 1; a row with no series gives an empty cell.
    const SeriesRecord* s = store_.seriesAtRow(tab_, index.row() + 1);
    if (!s)
        return {};
    QString text = resultCellText(*s, index.row() + 1, index.column(), tab_, language_.language(), store_.seriesUnits(),
                                  separator_);
    // A series that lacks measurements is marked at its number and explained on every cell; the
    // copies keep the plain texts.
    const QString incomplete = seriesIncompleteText(*s, language_.language());
    if (incomplete.isEmpty())
        return text;
    // The tooltip carries the cell text and the explanation on the next line, or only the
    // explanation when the cell is empty.
    if (role == Qt::ToolTipRole)
        return text.isEmpty() ? incomplete : text + u'\n' + incomplete;
    // For example, a number "7" in the first column shows as "7 *"; other columns keep their text.
    return index.column() == 0 ? text + QStringLiteral(" *") : text;
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers count from 1: section 0 shows 1.
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The screen shows the Greek letter; the copies keep "Ro".
    if (tab_ == ResultTab::Density && section == tabFacts(tab_).valueColumn())
        return QStringLiteral("ρ");
    return resultHeaderText(tab_, section, language_.language());
}

} // namespace ultrik2
