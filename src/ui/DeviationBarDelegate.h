#pragma once
// Draws the series grid's cells: centred, single-line texts cut with an ellipsis, and in the bar
// column the measurement's deviation from the series mean as a red (above) or blue (below) bar.

#include <QStyledItemDelegate>

namespace ultrik2 {

class DeviationBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace ultrik2
