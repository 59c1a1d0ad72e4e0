#pragma once
// The cell editor of the materials grids: it always starts empty, takes only the keys the
// column's input rules allow, and hands its text over only when the edit ends with Enter; any
// other way of leaving it (another cell, Escape, Tab, focus elsewhere) drops the text.

#include "core/materials/MaterialRules.h"

#include <QStyledItemDelegate>

namespace ultrik2 {

class MaterialsCellDelegate : public QStyledItemDelegate {
public:
    MaterialsCellDelegate(MaterialPage page, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    MaterialPage page_;
};

} // namespace ultrik2
