/*
 * Draws 16-pixel line icons for tool buttons in the palette's ButtonText colour, with one pixmap
 * for the Normal mode and one for the Disabled mode. Both are redrawn after every palette change,
 * so the icon keeps following the theme.
 */
#include "ui/GlyphButton.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ultrik2 {

namespace {

constexpr int kGlyphSize = 16;

// Each call starts from a fresh transparent pixmap and draws in 16×16 coordinates with a
// round-capped 1.4 pen.
QPixmap drawGlyph(Glyph glyph, const QColor& colour)
{
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::SignalGraph: {
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        QPainterPath wave;
        wave.moveTo(3, 9);
        wave.lineTo(5, 9);
        wave.lineTo(7, 4);
        wave.lineTo(9, 13);
        wave.lineTo(11, 7);
        wave.lineTo(13, 9);
        p.drawPath(wave);
        break;
    }
    case Glyph::CopyText:
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        p.setBrush(colour);
        // The front sheet is filled and overlaps the outlined back sheet.
        p.drawRect(QRectF(6.5, 4.5, 8, 10));
        break;
    }
    return pixmap;
}

} // namespace

GlyphButton::GlyphButton(Glyph glyph, QWidget* parent)
    : QToolButton(parent)
    , glyph_(glyph)
{
    setIconSize(QSize(kGlyphSize, kGlyphSize));
    drawIcon();
}

void GlyphButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // Only palette changes redraw the icon, and only after the base class has handled the event.
    if (event->type() == QEvent::PaletteChange)
        drawIcon();
}

void GlyphButton::drawIcon()
{
    QIcon icon;
    // The Disabled pixmap uses the palette's disabled colour, so a disabled button looks different
    // from an enabled one.
    icon.addPixmap(drawGlyph(glyph_, palette().color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(drawGlyph(glyph_, palette().color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    setIcon(icon);
}

} // namespace ultrik2
