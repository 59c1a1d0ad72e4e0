/*
 * Places window rectangles inside the screen's available area: centredOver builds a centred
 * rectangle and hands it to fitInto, which shrinks it first and then clamps its position.
 */
#include "core/common/WindowGeometry.h"

#include <algorithm>

namespace ultrik2 {

QRect fitInto(const QRect& rect, const QRect& available)
{
    if (available.isEmpty())
        return rect;
    const int width = std::min(rect.width(), available.width());
    const int height = std::min(rect.height(), available.height());
    // Because width is at most available.width(), the clamp's upper bound is never below the lower
    // one; for example, available x 0, width 1000 and rect x 900, width 300 give clamp(900, 0,
    // 700) = 700.
    const int left = std::clamp(rect.x(), available.x(), available.x() + available.width() - width);
    const int top = std::clamp(rect.y(), available.y(), available.y() + available.height() - height);
    return QRect(left, top, width, height);
}

QRect centredOver(const QRect& rect, const QRect& owner, const QRect& available)
{
    // The offset turns negative when rect is larger than owner; for example, an owner 400 wide and
    // a rect 600 wide give an offset of -100.
    const QRect centred(owner.x() + (owner.width() - rect.width()) / 2,
                        owner.y() + (owner.height() - rect.height()) / 2, rect.width(), rect.height());
    return fitInto(centred, available);
}

} // namespace ultrik2
