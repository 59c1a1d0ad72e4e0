/*
 * Paints a series-grid cell with the standard delegate first. When the model gives a DeviationRole
 * value, it then draws a black line at the bar's centre and a filled bar inside a 3-pixel inset,
 * using the positions from deviationBar; bar.negative chooses the below colour instead of the
 * above colour.
 */
#include "ui/DeviationBarDelegate.h"

#include "core/results/SeriesGridTexts.h"
#include "ui/SeriesGridModel.h"

#include <QPainter>

namespace ultrik2 {

namespace {
constexpr int kInset = 3;
const QColor kAboveColour(255, 144, 144);
const QColor kBelowColour(138, 197, 249);
} // namespace

void DeviationBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Positions without a measurement are not selectable, yet their "---" reads like the others.
    opt.state |= QStyle::State_Enabled;
    QStyledItemDelegate::paint(painter, opt, index);
    const QVariant deviation = index.data(SeriesGridModel::DeviationRole);
    if (!deviation.isValid())
        return;
    const QRect cell = option.rect;
    const QRect inset = cell.adjusted(kInset, kInset, -kInset, -kInset);
    const DeviationBar bar = deviationBar(inset.left(), inset.width(), deviation.toDouble());
    painter->save();
    painter->setPen(Qt::black);
    painter->drawLine(bar.centre, cell.top() + 2, bar.centre, cell.bottom() - 2);
    // A bar of zero width leaves only the centre line.
    if (bar.fillRight > bar.fillLeft)
        painter->fillRect(QRect(bar.fillLeft, inset.top(), bar.fillRight - bar.fillLeft, inset.height()),
                          bar.negative ? kBelowColour : kAboveColour);
    painter->restore();
}

} // namespace ultrik2
