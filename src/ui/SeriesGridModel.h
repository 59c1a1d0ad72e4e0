#pragma once
// The measurements of the series selected in a result table: one row per series position, texts
// read from the store when drawn; the deviation of each measurement for the bar column.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QAbstractTableModel>

namespace ultrik2 {

class ProjectStore;

class SeriesGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The deviation in percent of a measurement (bar column; none without a measurement).
    static constexpr int DeviationRole = Qt::UserRole + 1;

    // Texts in the current `language`; the owner refreshes them after a switch.
    SeriesGridModel(const ProjectStore& store, ResultTab tab, const LanguageState& language, QObject* parent = nullptr);

    // Shows the series of result row `row` (1-based).
    void showSeriesOfRow(int row);
    int resultRow() const { return resultRow_; }
    void refreshTexts();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ProjectStore& store_;
    ResultTab tab_;
    const LanguageState& language_;
    QChar separator_;
    int resultRow_ = 1;
};

} // namespace ultrik2
