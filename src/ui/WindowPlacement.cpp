#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ultrik2 {

void centreOnDesktop(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // Before the first show the frame is not known yet: take the client size.
    if (frame.width() < window->width() || frame.height() < window->height())
        frame.setSize(window->size());
    frame.moveCenter(desktop.center());
    window->move(frame.topLeft());
}

} // namespace ultrik2
