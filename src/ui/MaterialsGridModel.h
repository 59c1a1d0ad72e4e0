#pragma once
// One grid of the materials editor: the 30 materials of the session's table in the columns of a
// page (number, the two names, the page's coefficients). Only editable cells can be selected;
// an edit is handed to the session, which applies the page's value rules.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"
#include "core/materials/MaterialRules.h"

#include "core/instrument/MaterialsEditing.h"

#include <QAbstractTableModel>

#include <functional>

namespace ultrik2 {

class MaterialsGridModel : public QAbstractTableModel {
public:
    // The session's verdict on an edit, its page and the edited text.
    using EditReport = std::function<void(MaterialEditOutcome, MaterialPage, const QString&)>;

    // The headers follow `language`.
    MaterialsGridModel(MaterialsEditing& session, MaterialPage page, const LanguageState& language,
                       QObject* parent = nullptr);

    void setEditReport(EditReport report) { report_ = std::move(report); }
    MaterialPage page() const { return page_; }
    // Redraws every cell (the table was replaced).
    void refresh();

    // Model rows 0..29 are materials (grid rows) 1..30.
    static int materialRow(const QModelIndex& index) { return index.row() + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    MaterialsEditing& session_;
    MaterialPage page_;
    const LanguageState& language_;
    EditReport report_;
};

} // namespace ultrik2
