#pragma once
// The eight visual themes: index, menu item, skin name and log text.

#include "core/common/Texts.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ultrik2 {

inline constexpr int kThemeCount = 8;

struct ThemeInfo {
    std::string_view skinName;
    std::string_view menuItemName; // object name of its menu item
    Text menuText;
    Text logText;
};

inline constexpr std::array<ThemeInfo, kThemeCount> kThemes = {{
    {"Aluminium (internal)", "itemThema1", Text::MenuTheme1, Text::LogTheme1},
    {"BlueGauze (internal)", "itemThema2", Text::MenuTheme2, Text::LogTheme2},
    {"iOS4 (internal)", "itemThema3", Text::MenuTheme3, Text::LogTheme3},
    {"MetroUI (internal)", "itemThema4", Text::MenuTheme4, Text::LogTheme4},
    {"Topaz (internal)", "itemThema5", Text::MenuTheme5, Text::LogTheme5},
    {"Windows 8 (internal)", "itemThema6", Text::MenuTheme6, Text::LogTheme6},
    {"WMP11 (internal)", "itemThema7", Text::MenuTheme7, Text::LogTheme7},
    {"WOT (internal)", "itemThema8", Text::MenuTheme8, Text::LogTheme8},
}};

// A stored index or menu tag outside 0..7 counts as the first theme.
constexpr int validThemeIndex(int index)
{
    return index >= 0 && index < kThemeCount ? index : 0;
}

} // namespace ultrik2
