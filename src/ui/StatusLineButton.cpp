/*
 * Paints a flat, left-aligned clickable text line from the widget's palette: a translucent
 * highlight fill while hovered or pressed, then the text in the window-text colour for the enabled
 * state, cut with an ellipsis to fit. Enter and leave events only trigger a repaint, since the
 * hover fill depends on underMouse.
 */
#include "ui/StatusLineButton.h"

#include <QPainter>

namespace ultrik2 {

namespace {
constexpr int kTextMargin = 4;
} // namespace

StatusLineButton::StatusLineButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Without this the widget gets no hover events, and underMouse would not be refreshed for
    // painting.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

QSize StatusLineButton::sizeHint() const
{
    // The full text plus the margin on each side; the height is the font's plus 6 pixels.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kTextMargin, fontMetrics().height() + 6};
}

void StatusLineButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted from the palette, so a theme change reaches it like every other control.
    if (underMouse() || isDown()) {
        QColor hover = palette().color(QPalette::Highlight);
        // A stronger fill while pressed (alpha 90) than while hovered (50).
        hover.setAlpha(isDown() ? 90 : 50);
        p.fillRect(rect(), hover);
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect area = rect().adjusted(kTextMargin, 0, -kTextMargin, 0);
    // Text wider than the area ends in an ellipsis instead of being clipped.
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void StatusLineButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void StatusLineButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace ultrik2
