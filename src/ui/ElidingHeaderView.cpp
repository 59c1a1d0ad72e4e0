#include "ui/ElidingHeaderView.h"

#include <QStyle>
#include <QStyleOptionHeader>

namespace ultrik2 {

ElidingHeaderView::ElidingHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void ElidingHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    const int room = std::max(0, sectionSize(logicalIndex) - 2 * margin);
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, room);
}

} // namespace ultrik2
