/*
 * Builds each theme's application palette and its tool bar style sheet from two tables indexed by
 * theme number, both sized by kThemeCount and kept in the same order. Every entry point passes the
 * index through validThemeIndex before using it to index a table. themePalette takes most roles
 * straight from one ThemeColours row and derives the Fusion bevel shades and the disabled colours
 * from that row's button and window colours. applyThemeToApplication switches to Fusion only when
 * another style is active, then installs that palette for the whole application. The tool bar
 * strip needs a separate style sheet because a palette has no role for it.
 */
#include "ui/Themes.h"

#include "ui/ObjectNames.h"
#include "ui/ThemeCatalog.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>

#include <array>

namespace ultrik2 {

namespace {

// One row per theme, in the same order as kToolBarBackgrounds. The values are written as 0xRRGGBB
// without an alpha byte, and QColor's QRgb constructor makes them opaque. text serves WindowText,
// Text and ButtonText alike, and disabledText serves both the placeholder and the disabled roles.
struct ThemeColours {
    QRgb window;
    QRgb text;
    QRgb base;
    QRgb alternateBase;
    QRgb button;
    QRgb highlight;
    QRgb highlightedText;
    QRgb link;
    QRgb disabledText;
    QRgb toolTipBase;
    QRgb toolTipText;
};

// Light themes first in the order of the skins; MetroUI, WMP11 and WOT are dark.
constexpr std::array<ThemeColours, kThemeCount> kColours = {{
    // Aluminium: brushed grey metal
    {0xd6d8db, 0x1a1a1a, 0xffffff, 0xeef0f2, 0xe1e3e6, 0x5a6470, 0xffffff, 0x0645ad, 0x5f6164, 0xfdfbe3, 0x1a1a1a},
    // BlueGauze: pale blue
    {0xbcd3f2, 0x10243e, 0xf7faff, 0xe6eef9, 0xd3e2f6, 0x2d5f9e, 0xffffff, 0x0b4fb3, 0x51627a, 0xf7faff, 0x10243e},
    // iOS4: silver with a bright blue selection
    {0xe4e7ec, 0x202327, 0xffffff, 0xf2f4f7, 0xf4f5f7, 0x1f6fd6, 0xffffff, 0x1a5fb8, 0x656a71, 0x2c2f33, 0xf4f5f7},
    // MetroUI: flat charcoal with a teal accent
    {0x2b2b2b, 0xf2f2f2, 0x1f1f1f, 0x262626, 0x383838, 0x00796b, 0xffffff, 0x5cb8ff, 0x8f8f8f, 0x383838, 0xf2f2f2},
    // Topaz: warm amber
    {0xe9dcc0, 0x2b1d0e, 0xfffaf0, 0xf6ecd8, 0xefe3c8, 0x8a5a12, 0xffffff, 0x7a3e00, 0x6c5c46, 0xfffaf0, 0x2b1d0e},
    // Windows 8: flat white with a light blue selection
    {0xf0f0f0, 0x000000, 0xffffff, 0xf7f7f7, 0xe5e5e5, 0xcce8ff, 0x000000, 0x0066cc, 0x6d6d6d, 0xffffff, 0x000000},
    // WMP11: deep blue-black
    {0x1e2733, 0xe8eef5, 0x121922, 0x18212c, 0x2b3746, 0x2f66a8, 0xffffff, 0x7fb6ff, 0x8d9aaa, 0x2b3746, 0xe8eef5},
    // WOT: dark olive with gold
    {0x36352a, 0xece4c8, 0x25241c, 0x2d2c23, 0x45432f, 0xb08a2e, 0x1a1608, 0xe0b655, 0x979178, 0x45432f, 0xece4c8},
}};

// Each theme's signature: the tool bar strip (icons only, so no text has to stand on it).
constexpr std::array<const char*, kThemeCount> kToolBarBackgrounds = {
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f3f4, stop:1 #bfc3c8)",
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef5fe, stop:1 #a9c6ee)",
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b7c3d4, stop:0.5 #8797b0, stop:1 #6d84a2)",
    "#00796b",
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7e9c8, stop:1 #d6b26c)",
    "#ffffff",
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #46546a, stop:0.5 #202a38, stop:1 #121821)",
    "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6a674a, stop:1 #2e2d22)",
};

} // namespace

QString themeStyleSheet(int index)
{
    // The selector matches by object name, so only the tool bar named ui::names::mainToolBar picks
    // up the strip. Other tool bars keep the palette's look.
    return QStringLiteral("QToolBar#%1 { background: %2; border: none; padding: 2px; }")
        .arg(QLatin1String(ui::names::mainToolBar),
             QLatin1String(kToolBarBackgrounds[std::size_t(validThemeIndex(index))]));
}

QPalette themePalette(int index)
{
    const ThemeColours& c = kColours[std::size_t(validThemeIndex(index))];
    const QColor window(c.window);
    const QColor button(c.button);
    // Lightness runs from 0 to 255, so a theme counts as dark when its window colour lies in the
    // lower half. This one flag then chooses every derived shade below.
    const bool dark = window.lightness() < 128;

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, QColor(c.text));
    p.setColor(QPalette::Base, QColor(c.base));
    p.setColor(QPalette::AlternateBase, QColor(c.alternateBase));
    p.setColor(QPalette::Text, QColor(c.text));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, QColor(c.text));
    // Bright text has to stand out from the window, so it is white on dark themes and a fixed red
    // on light ones.
    p.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(QRgb(0xc00000)));
    p.setColor(QPalette::Highlight, QColor(c.highlight));
    p.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
    p.setColor(QPalette::Link, QColor(c.link));
    p.setColor(QPalette::LinkVisited, QColor(c.link));
    p.setColor(QPalette::ToolTipBase, QColor(c.toolTipBase));
    p.setColor(QPalette::ToolTipText, QColor(c.toolTipText));
    p.setColor(QPalette::PlaceholderText, QColor(c.disabledText));
    // Bevels of the Fusion style come from these.
    p.setColor(QPalette::Light, button.lighter(dark ? 160 : 130));
    // lighter and darker take a percentage: lighter(130) gives 130 % of the brightness, and
    // darker(125) gives 1/1.25 of it. Dark buttons get stronger lightening and weaker darkening so
    // that their bevels stay visible.
    p.setColor(QPalette::Midlight, button.lighter(dark ? 130 : 115));
    p.setColor(QPalette::Mid, button.darker(dark ? 115 : 125));
    p.setColor(QPalette::Dark, button.darker(dark ? 140 : 170));
    // Darkening an already dark button would barely change it, so dark themes use plain black for
    // the shadow. Light themes take a third of the button's brightness.
    p.setColor(QPalette::Shadow, dark ? QColor(Qt::black) : button.darker(300));

    // Setting a colour without a group sets it for every group, so these disabled overrides must
    // come after the calls above or they would be overwritten.
    const QColor disabled(c.disabledText);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    // darker with a factor below 100 returns a lighter colour. On dark themes the disabled
    // selection is therefore slightly lighter than the button, and on light themes slightly
    // darker.
    p.setColor(QPalette::Disabled, QPalette::Highlight, button.darker(dark ? 90 : 115));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    // Disabled input fields take the window colour so that they merge into the background instead
    // of looking editable.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

void applyThemeToApplication(int index)
{
    // The name comparison ignores case, so repeated theme switches leave the current Fusion style
    // in place and only replace the palette.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette is installed after the style because switching the application style resets the
    // palette.
    QApplication::setPalette(themePalette(index));
}

} // namespace ultrik2
