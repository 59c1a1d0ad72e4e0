#pragma once
// Palettes of the eight themes, all on the Fusion style.

#include <QPalette>
#include <QString>

namespace ultrik2 {

// The palette of a theme; an index outside 0..7 gives the first theme's.
QPalette themePalette(int index);

// Fusion style (set once), the theme's palette and its few extra rules, for every window.
void applyThemeToApplication(int index);

} // namespace ultrik2
