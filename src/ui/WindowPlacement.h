#pragma once
// Placing windows on the desktop.

class QWidget;

namespace ultrik2 {

// Moves the window so that its frame stands in the middle of the desktop of its screen.
void centreOnDesktop(QWidget* window);

// (clientWidth - controlWidth) / 2, truncated toward zero; negative when the control is wider.
constexpr int centredLeft(int clientWidth, int controlWidth)
{
    return (clientWidth - controlWidth) / 2;
}

} // namespace ultrik2
