#pragma once
// The series of one result tab as a table: one row per listed series, cell texts read from the
// store when drawn (nothing is copied), headers in the current language.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QAbstractTableModel>

namespace ultrik2 {

class ProjectStore;

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ResultTableModel(const ProjectStore& store, ResultTab tab, QObject* parent = nullptr);

    void setLanguage(Language language) { language_ = language; }
    // New row count (after a rebuild of the lists): the view loses its selection.
    void reload();
    // Same rows, new texts (unit or language): the view keeps its selection.
    void refreshTexts();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ProjectStore& store_;
    ResultTab tab_;
    Language language_ = Language::Russian;
    QChar separator_;
};

} // namespace ultrik2
