#pragma once
// The series of one result tab as a table: one row per listed series, cell texts read from the
// store when drawn (nothing is copied), headers in the current language.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QAbstractTableModel>

namespace ultrik2 {

class ProjectStore;

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Texts in the current `language`; the owner refreshes them after a switch.
    ResultTableModel(const ProjectStore& store, ResultTab tab, const LanguageState& language,
                     QObject* parent = nullptr);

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
    const LanguageState& language_;
    QChar separator_;
};

} // namespace ultrik2
