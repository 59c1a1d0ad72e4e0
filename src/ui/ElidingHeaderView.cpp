/*
 * Makes a horizontal header cut its captions with an ellipsis to fit each section, and shows the
 * whole caption as a tooltip only when it was cut.
 */
#include "ui/ElidingHeaderView.h"

#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace ultrik2 {

ElidingHeaderView::ElidingHeaderView(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void ElidingHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    // The room is the section width minus a margin on each side, never below zero; for example,
    // 100 px with a 4 px margin leaves 92.
    const int room = std::max(0, sectionSize(logicalIndex) - 2 * margin);
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, room);
}

bool ElidingHeaderView::viewportEvent(QEvent* event)
{
    // A header cut short shows its whole text when the pointer rests on it.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = logicalIndexAt(help->pos());
        if (section >= 0 && model()) {
            QStyleOptionHeader option;
            initStyleOptionForIndex(&option, section);
            const QString whole = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
            // The caption is elided the same way as when it is painted, so a difference from the
            // full text means it was cut. An uncut caption falls through to the default handling.
            if (option.text != whole) {
                QToolTip::showText(help->globalPos(), whole, this);
                return true;
            }
        }
    }
    return QHeaderView::viewportEvent(event);
}

} // namespace ultrik2
