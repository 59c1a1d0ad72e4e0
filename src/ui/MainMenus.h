#pragma once
// The main window's menu bar and tool bar: every menu and item with its object name, order and
// shortcut, the texts in the current language and the theme items. The window connects the items
// to their commands.

#include "core/common/Texts.h"

#include <QObject>

#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace ultrik2 {

class MainMenus : public QObject {
    Q_OBJECT
public:
    enum class Item {
        New,
        Open,
        Save,
        SaveAs,
        Print,
        ReportPdf,
        ExportXlsx,
        Exit,
        DeviceRead,
        TimeSync,
        MaterialEdit,
        Screen,
        Russian,
        English,
        SaveSettings,
        AutoTime,
        Help,
        About,
        Calibration,
        Count
    };

    // Builds both bars in `window`; the actions are the window's children.
    explicit MainMenus(QMainWindow& window);

    QAction* item(Item which) const { return items_[std::size_t(which)]; }
    // Menu titles, items, tool bar hints, theme items and the language submenu's flag.
    void retranslate(Language language);
    // Checks the theme's item and gives the tool bar the theme's look.
    void showTheme(int index);

signals:
    // A theme item was chosen (its tag, 0..7).
    void themeChosen(int index);

private:
    QAction* add(QMenu* menu, Item which, const char* name);
    void buildMenus();
    void buildToolBar();

    QMainWindow& window_;
    std::array<QAction*, std::size_t(Item::Count)> items_{};
    std::array<QAction*, 8> themeItems_{};
    QMenu* menuFile_ = nullptr;
    QMenu* menuDevice_ = nullptr;
    QMenu* menuSettings_ = nullptr;
    QMenu* menuTools_ = nullptr;
    QMenu* menuHelp_ = nullptr;
    QMenu* menuLanguage_ = nullptr;
    QMenu* menuAppearance_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

} // namespace ultrik2
