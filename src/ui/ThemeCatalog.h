#pragma once
// The eight visual themes: index, menu item, skin name and log text.

#include "core/common/Texts.h"
#include "ui/ObjectNames.h"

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
    {"Aluminium (internal)", ui::names::themeAluminium, Text::MenuTheme1, Text::LogTheme1},
    {"BlueGauze (internal)", ui::names::themeBlueGauze, Text::MenuTheme2, Text::LogTheme2},
    {"iOS4 (internal)", ui::names::themeIos4, Text::MenuTheme3, Text::LogTheme3},
    {"MetroUI (internal)", ui::names::themeMetroUi, Text::MenuTheme4, Text::LogTheme4},
    {"Topaz (internal)", ui::names::themeTopaz, Text::MenuTheme5, Text::LogTheme5},
    {"Windows 8 (internal)", ui::names::themeWindows8, Text::MenuTheme6, Text::LogTheme6},
    {"WMP11 (internal)", ui::names::themeWmp11, Text::MenuTheme7, Text::LogTheme7},
    {"WOT (internal)", ui::names::themeWot, Text::MenuTheme8, Text::LogTheme8},
}};

// A stored index or menu tag outside 0..7 counts as the first theme.
constexpr int validThemeIndex(int index)
{
    return index >= 0 && index < kThemeCount ? index : 0;
}

} // namespace ultrik2
