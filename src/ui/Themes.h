#pragma once
// Palettes of the eight themes, all on the Fusion style.

#include <QPalette>
#include <QString>

namespace ultrik2 {

// The palette of a theme; an index outside 0..7 gives the first theme's.
QPalette themePalette(int index);

// The main window's tool bar strip in a theme, which a palette cannot express.
QString themeStyleSheet(int index);

// Fusion style (set once) and the theme's palette, for every window.
void applyThemeToApplication(int index);

} // namespace ultrik2
