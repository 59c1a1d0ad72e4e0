#include "ui/MainMenus.h"

#include "ui/AccessLetters.h"
#include "ui/CalibrationNames.h"
#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace ultrik2 {

namespace {

// The language submenu's icon: a small flag of the chosen language.
QIcon languageIcon(Language language)
{
    QPixmap pixmap(18, 12);
    QPainter p(&pixmap);
    if (language == Language::Russian) {
        p.fillRect(0, 0, 18, 4, Qt::white);
        p.fillRect(0, 4, 18, 4, QColor(QRgb(0x0039a6)));
        p.fillRect(0, 8, 18, 4, QColor(QRgb(0xd52b1e)));
    } else {
        p.fillRect(0, 0, 18, 12, QColor(QRgb(0x012169)));
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(9, 0, 9, 12);
        p.drawLine(0, 6, 18, 6);
        p.setPen(QPen(QColor(QRgb(0xc8102e)), 2));
        p.drawLine(9, 0, 9, 12);
        p.drawLine(0, 6, 18, 6);
    }
    p.setPen(QColor(QRgb(0x606060)));
    p.drawRect(0, 0, 17, 11);
    return QIcon(pixmap);
}

} // namespace

MainMenus::MainMenus(QMainWindow& window)
    : QObject(&window)
    , window_(window)
{
    buildMenus();
    buildToolBar();
}

QAction* MainMenus::add(QMenu* menu, Item which, const char* name)
{
    auto* action = new QAction(&window_);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    items_[std::size_t(which)] = action;
    return action;
}

void MainMenus::buildMenus()
{
    QMenuBar* bar = window_.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    menuFile_ = bar->addMenu(QString());
    menuFile_->setObjectName(QStringLiteral("menuFile"));
    add(menuFile_, Item::New, "itemNew");
    add(menuFile_, Item::Open, "itemOpen");
    add(menuFile_, Item::Save, "itemSave");
    add(menuFile_, Item::SaveAs, "itemSaveAs");
    menuFile_->addSeparator();
    add(menuFile_, Item::Print, "itemPrint")->setVisible(false);
    QAction* exit = add(menuFile_, Item::Exit, "itemExit");
    // With the other output, above Exit.
    menuFile_->insertAction(exit, add(menuFile_, Item::ReportPdf, "itemReportPdf"));
    menuFile_->insertAction(exit, add(menuFile_, Item::ExportXlsx, "itemExportXlsx"));

    menuDevice_ = bar->addMenu(QString());
    menuDevice_->setObjectName(QStringLiteral("menuDevice"));
    add(menuDevice_, Item::DeviceRead, "itemDeviceRead");
    add(menuDevice_, Item::TimeSync, "itemTimeSync");
    add(menuDevice_, Item::MaterialEdit, "itemMaterialEdit");
    add(menuDevice_, Item::Screen, "itemScreen");

    menuSettings_ = bar->addMenu(QString());
    menuSettings_->setObjectName(QStringLiteral("menuSettings"));
    menuLanguage_ = menuSettings_->addMenu(QString());
    menuLanguage_->setObjectName(QStringLiteral("N1"));
    add(menuLanguage_, Item::Russian, "N2")->setText(QStringLiteral("Русский"));
    add(menuLanguage_, Item::English, "N3")->setText(QStringLiteral("English"));
    menuAppearance_ = menuSettings_->addMenu(QString());
    menuAppearance_->setObjectName(QStringLiteral("itemAppearance"));
    auto* themeGroup = new QActionGroup(&window_);
    themeGroup->setExclusive(true);
    for (int i = 0; i < kThemeCount; ++i) {
        const std::string_view name = kThemes[std::size_t(i)].menuItemName;
        auto* item = new QAction(&window_);
        item->setObjectName(QString::fromLatin1(name.data(), qsizetype(name.size())));
        item->setCheckable(true);
        item->setData(i); // the tag
        themeGroup->addAction(item);
        menuAppearance_->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { emit themeChosen(i); });
        themeItems_[std::size_t(i)] = item;
    }
    add(menuSettings_, Item::SaveSettings, "itemSaveIni");
    add(menuSettings_, Item::AutoTime, "itemAutoTime")->setVisible(false);

    menuTools_ = bar->addMenu(QString());
    menuTools_->setObjectName(QString::fromLatin1(names::calibrationMenu));
    add(menuTools_, Item::Calibration, names::calibrationMenuItem);

    menuHelp_ = bar->addMenu(QString());
    menuHelp_->setObjectName(QStringLiteral("menuHelp"));
    add(menuHelp_, Item::Help, "itemHelp")->setShortcut(QKeySequence::HelpContents);
    add(menuHelp_, Item::About, "itemAbout");
}

void MainMenus::buildToolBar()
{
    toolBar_ = window_.addToolBar(QString());
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->toggleViewAction()->setVisible(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    QStyle* s = window_.style();
    const std::array<std::pair<Item, QStyle::StandardPixmap>, 9> icons = {{
        {Item::New, QStyle::SP_FileIcon},
        {Item::Open, QStyle::SP_DirOpenIcon},
        {Item::Save, QStyle::SP_DialogSaveButton},
        {Item::Print, QStyle::SP_FileDialogContentsView},
        {Item::DeviceRead, QStyle::SP_ArrowDown},
        {Item::TimeSync, QStyle::SP_BrowserReload},
        {Item::MaterialEdit, QStyle::SP_FileDialogDetailedView},
        {Item::Screen, QStyle::SP_ComputerIcon},
        {Item::Help, QStyle::SP_DialogHelpButton},
    }};
    for (const auto& [which, icon] : icons)
        item(which)->setIcon(s->standardIcon(icon));

    int number = 0;
    auto addButton = [&](Item which) {
        toolBar_->addAction(item(which));
        toolBar_->widgetForAction(item(which))->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
    };
    auto addSeparator = [&] { toolBar_->addSeparator()->setObjectName(QStringLiteral("ToolButton%1").arg(++number)); };
    addButton(Item::New);
    addButton(Item::Open);
    addButton(Item::Save);
    addButton(Item::Print);
    addSeparator();
    addButton(Item::DeviceRead);
    addButton(Item::TimeSync);
    addButton(Item::MaterialEdit);
    addButton(Item::Screen);
    addSeparator();
    addButton(Item::Help);
}

void MainMenus::retranslate(Language l)
{
    menuFile_->setTitle(textFor(Text::MenuFile, l));
    menuDevice_->setTitle(textFor(Text::MenuDevice, l));
    menuSettings_->setTitle(textFor(Text::MenuSettings, l));
    menuTools_->setTitle(textFor(Text::MenuTools, l));
    menuHelp_->setTitle(textFor(Text::MenuHelp, l));
    menuLanguage_->setIcon(languageIcon(l));

    const std::array<std::pair<QAction*, Text>, 19> items = {{
        {item(Item::New), Text::MenuNewProject},
        {item(Item::Open), Text::MenuOpen},
        {item(Item::Save), Text::MenuSave},
        {item(Item::SaveAs), Text::MenuSaveAs},
        {item(Item::Print), Text::MenuPrintReport},
        {item(Item::ReportPdf), Text::MenuReportPdf},
        {item(Item::ExportXlsx), Text::MenuExportXlsx},
        {item(Item::Exit), Text::MenuExit},
        {item(Item::DeviceRead), Text::MenuReadFromDevice},
        {item(Item::TimeSync), Text::MenuTimeSync},
        {item(Item::MaterialEdit), Text::MenuMaterialsEdit},
        {item(Item::Screen), Text::MenuScreenshot},
        {menuLanguage_->menuAction(), Text::MenuLanguage},
        {item(Item::AutoTime), Text::MenuAutoTimeSetting},
        {item(Item::Help), Text::MenuHelpContents},
        {item(Item::About), Text::MenuAbout},
        {item(Item::Calibration), Text::MenuCalibration},
        {menuAppearance_->menuAction(), Text::MenuAppearance},
        {item(Item::SaveSettings), Text::MenuSaveSettings},
    }};
    for (const auto& [action, text] : items) {
        action->setText(textFor(text, l));
        // Tool bar hints read as the menu entries.
        action->setToolTip(textFor(text, l));
    }
    for (int i = 0; i < kThemeCount; ++i)
        themeItems_[std::size_t(i)]->setText(textFor(kThemes[std::size_t(i)].menuText, l));
    markAccessLetters(window_.menuBar());
}

void MainMenus::showTheme(int index)
{
    themeItems_[std::size_t(index)]->setChecked(true);
    toolBar_->setStyleSheet(themeStyleSheet(index));
}

} // namespace ultrik2
