#pragma once
// Placing windows on the desktop: every window opens inside its screen's available area.

class QLabel;
class QRect;
class QWidget;

namespace ultrik2 {

// The available area (without task bars) of the screen the window is on, or of the screen that
// holds `near`'s centre when given; the primary screen's when none does.
QRect availableArea(const QWidget* window);
QRect availableAreaAt(const QRect& near);

// Moves the window so that its frame stands in the middle of the desktop of its screen, shrunk
// to the available area when larger.
void centreOnDesktop(QWidget* window);

// Keeps a window centred on the desktop once the window manager has framed it: before the first
// show only the client size is known, so each show centres the frame again when it appears.
void recentreOnDesktopWhenFramed(QWidget* window);

// Centres the window's frame over its owner's, kept inside the available area; on the desktop
// when there is no owner on show.
void centreOverOwner(QWidget* window, const QWidget* owner);

// Moves (and if need be shrinks) the window so that its frame lies inside the available area.
void keepOnScreen(QWidget* window);

// Where a modal window's message goes: a text that fits `minClientWidth` stays on one line in
// the window of that width; a longer one wraps, and the window grows (up to a width that leaves
// the screen room) to hold it. The label gets its size; the window's client size comes back.
struct MessageFrame {
    int clientWidth = 0;
    int labelWidth = 0;
    int labelHeight = 0;
};
MessageFrame fitMessage(QLabel* label, int minClientWidth, const QWidget* window);

// (clientWidth - controlWidth) / 2, truncated toward zero; negative when the control is wider.
constexpr int centredLeft(int clientWidth, int controlWidth)
{
    return (clientWidth - controlWidth) / 2;
}

} // namespace ultrik2
