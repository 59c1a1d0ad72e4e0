/*
 * Serves the measurements of one series as a table: the series is looked up in the store by tab
 * and result row on every call, so nothing is cached here. View row r shows series position r + 1,
 * and a bar column can also give a deviation through DeviationRole. showSeriesOfRow switches the
 * series with a full reset. refreshTexts only signals that headers and cells changed, so the view
 * redraws them in the current language without losing its selection.
 */
#include "ui/SeriesGridModel.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/SeriesGridTexts.h"
#include "core/results/TableTexts.h"

namespace ultrik2 {

SeriesGridModel::SeriesGridModel(const ProjectStore& store, ResultTab tab, const LanguageState& language,
                                 QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , tab_(tab)
    , language_(language)
    , separator_(systemDecimalSeparator())
{
}

void SeriesGridModel::showSeriesOfRow(int row)
{
    // A reset rather than a change signal, since the row count and every cell may differ for
    // another series.
    beginResetModel();
    resultRow_ = row;
    endResetModel();
}

void SeriesGridModel::refreshTexts()
{
    // Headers and cells are re-read through headerData and data, which take the language and texts
    // afresh.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int SeriesGridModel::rowCount(const QModelIndex& parent) const
{
    // One fewer row than the store's count, and data adds one back, so view row 0 shows position
    // 1.
    return parent.isValid() ? 0 : store_.seriesGridRowCount(tab_, resultRow_) - 1;
}

int SeriesGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : seriesGridColumnCount(tab_);
}

QVariant SeriesGridModel::data(const QModelIndex& index, int role) const
{
    // Answered before the series lookup, so cells stay centred even when the result row has no
    // series.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const SeriesRecord* s = store_.seriesAtRow(tab_, resultRow_);
    if (!s)
        return {};
    const int position = index.row() + 1;
    if (role == DeviationRole) {
        // Deviation is given only in the bar column and only for a position that
        // seriesGridRowSelectable accepts; any other cell gets an empty value.
        if (index.column() != seriesGridBarColumn(tab_) || !seriesGridRowSelectable(*s, position))
            return {};
        return entryDeviationPct(*s, position);
    }
    if (role != Qt::DisplayRole)
        return {};
    return seriesGridCellText(*s, position, index.column(), tab_, store_.seriesUnits(), separator_);
}

QVariant SeriesGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    // value() gives an empty string for a section beyond the header list instead of failing.
    return seriesGridHeaderTexts(tab_, language_.language()).value(section);
}

Qt::ItemFlags SeriesGridModel::flags(const QModelIndex& index) const
{
    // With no series at the row, every cell stays enabled and selectable.
    const SeriesRecord* s = store_.seriesAtRow(tab_, resultRow_);
    // A position without a measurement cannot be chosen.
    if (s && !seriesGridRowSelectable(*s, index.row() + 1))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace ultrik2
