#pragma once
// Rectangle arithmetic for placing windows: every window opens inside the screen's available
// area, however large it was stored or asked to be.

#include <QRect>

namespace ultrik2 {

// `rect` shrunk to the size of `available` where it is larger, then moved the shortest way to lie
// inside it. An empty `available` (no screen known) leaves `rect` as it is.
QRect fitInto(const QRect& rect, const QRect& available);

// A rectangle of `rect`'s size centred over `owner` (the left and top offsets halved, truncated
// toward zero), then fitted into `available`.
QRect centredOver(const QRect& rect, const QRect& owner, const QRect& available);

} // namespace ultrik2
