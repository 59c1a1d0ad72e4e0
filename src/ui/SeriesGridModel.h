#pragma once
// The measurements of the series selected in a result table: one row per series position, texts
// read from the store when drawn; the deviation of each measurement for the bar column.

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

    SeriesGridModel(const ProjectStore& store, ResultTab tab, QObject* parent = nullptr);

    void setLanguage(Language language) { language_ = language; }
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
    Language language_ = Language::Russian;
    QChar separator_;
    int resultRow_ = 1;
};

} // namespace ultrik2
