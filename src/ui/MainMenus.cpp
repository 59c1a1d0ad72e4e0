/*
 * Builds the main window's menu bar, tool bar and theme items, and stores each action in items_ by
 * its Item so that item() can reach it. Actions are created without text, so retranslate has to
 * run before they read sensibly. Theme choices leave through themeChosen with the theme's index;
 * the window connects every other action itself.
 */
#include "ui/MainMenus.h"

#include "ui/AccessLetters.h"
#include "ui/ObjectNames.h"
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

namespace names = ui::names;

// The language submenu's icon: a small flag of the chosen language.
QIcon languageIcon(Language language)
{
    // Both branches paint the whole 18 x 12 area, so none of the pixmap's uninitialised content
    // shows.
    QPixmap pixmap(18, 12);
    QPainter p(&pixmap);
    if (language == Language::Russian) {
        p.fillRect(0, 0, 18, 4, Qt::white);
        p.fillRect(0, 4, 18, 4, QColor(QRgb(0x0039a6)));
        p.fillRect(0, 8, 18, 4, QColor(QRgb(0xd52b1e)));
    } else {
        p.fillRect(0, 0, 18, 12, QColor(QRgb(0x012169)));
        // The wide white cross is drawn first and the narrower coloured cross over it on the same
        // lines, leaving white edges on both sides.
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(9, 0, 9, 12);
        p.drawLine(0, 6, 18, 6);
        p.setPen(QPen(QColor(QRgb(0xc8102e)), 2));
        p.drawLine(9, 0, 9, 12);
        p.drawLine(0, 6, 18, 6);
    }
    // With a one-pixel pen, drawRect covers width + 1 by height + 1 pixels, so 17 x 11 puts the
    // outline on the pixmap's last column and row.
    p.setPen(QColor(QRgb(0x606060)));
    p.drawRect(0, 0, 17, 11);
    return QIcon(pixmap);
}

} // namespace

// The menus come first because the tool bar reuses their actions.
MainMenus::MainMenus(QMainWindow& window)
    : QObject(&window)
    , window_(window)
{
    buildMenus();
    buildToolBar();
}

// The action is owned by the window rather than the menu, so the same action can also sit in the
// tool bar. A later add for the same Item would overwrite its slot.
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
    bar->setObjectName(QString::fromLatin1(names::mainMenuBar));
    menuFile_ = bar->addMenu(QString());
    menuFile_->setObjectName(QString::fromLatin1(names::fileMenu));
    add(menuFile_, Item::New, names::newProject);
    add(menuFile_, Item::Open, names::openProject);
    add(menuFile_, Item::Save, names::saveProject);
    add(menuFile_, Item::SaveAs, names::saveProjectAs);
    menuFile_->addSeparator();
    // Print is hidden but still built, so item() and retranslate can reach it.
    add(menuFile_, Item::Print, names::printReport)->setVisible(false);
    QAction* exit = add(menuFile_, Item::Exit, names::exitProgram);
    // With the other output, above Exit.
    menuFile_->insertAction(exit, add(menuFile_, Item::ReportPdf, names::reportToPdf));
    menuFile_->insertAction(exit, add(menuFile_, Item::ExportXlsx, names::exportToSpreadsheet));

    menuDevice_ = bar->addMenu(QString());
    menuDevice_->setObjectName(QString::fromLatin1(names::deviceMenu));
    add(menuDevice_, Item::DeviceRead, names::readArchive);
    add(menuDevice_, Item::TimeSync, names::setDeviceClock);
    add(menuDevice_, Item::MaterialEdit, names::editMaterials);
    add(menuDevice_, Item::Screen, names::showDeviceScreen);

    menuSettings_ = bar->addMenu(QString());
    menuSettings_->setObjectName(QString::fromLatin1(names::settingsMenu));
    menuLanguage_ = menuSettings_->addMenu(QString());
    menuLanguage_->setObjectName(QString::fromLatin1(names::languageMenu));
    // The language names are set only here, never in retranslate, so each reads in its own
    // language whatever language is current.
    add(menuLanguage_, Item::Russian, names::languageRussian)->setText(QStringLiteral("Русский"));
    add(menuLanguage_, Item::English, names::languageEnglish)->setText(QStringLiteral("English"));
    menuAppearance_ = menuSettings_->addMenu(QString());
    menuAppearance_->setObjectName(QString::fromLatin1(names::themeMenu));
    // Because the group is exclusive, checking one theme item clears the one checked before.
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
        // i is captured by value, so each item emits its own index into kThemes.
        connect(item, &QAction::triggered, this, [this, i] { emit themeChosen(i); });
        themeItems_[std::size_t(i)] = item;
    }
    add(menuSettings_, Item::SaveSettings, names::saveSettings);
    add(menuSettings_, Item::AutoTime, names::autoTimeSetting)->setVisible(false);

    menuTools_ = bar->addMenu(QString());
    menuTools_->setObjectName(QString::fromLatin1(names::calibrationMenu));
    add(menuTools_, Item::Calibration, names::calibrationMenuItem);

    menuHelp_ = bar->addMenu(QString());
    menuHelp_->setObjectName(QString::fromLatin1(names::helpMenu));
    // HelpContents is the platform's standard help key.
    add(menuHelp_, Item::Help, names::userGuide)->setShortcut(QKeySequence::HelpContents);
    add(menuHelp_, Item::About, names::aboutProgram);
}

void MainMenus::buildToolBar()
{
    // The bar cannot be moved or floated, and its toggle action and context menu are hidden, so
    // the user cannot hide it.
    toolBar_ = window_.addToolBar(QString());
    toolBar_->setObjectName(QString::fromLatin1(names::mainToolBar));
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

    // widgetForAction returns the tool button made for the action, which gets an object name of
    // its own, separate from the action's.
    auto addButton = [&](Item which, const char* name) {
        toolBar_->addAction(item(which));
        toolBar_->widgetForAction(item(which))->setObjectName(QString::fromLatin1(name));
    };
    auto addSeparator = [&](const char* name) { toolBar_->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    addButton(Item::New, names::newProjectButton);
    addButton(Item::Open, names::openProjectButton);
    addButton(Item::Save, names::saveProjectButton);
    addButton(Item::Print, names::printReportButton);
    addSeparator(names::deviceButtonsSeparator);
    addButton(Item::DeviceRead, names::readArchiveButton);
    addButton(Item::TimeSync, names::setDeviceClockButton);
    addButton(Item::MaterialEdit, names::materialsEditorButton);
    addButton(Item::Screen, names::showDeviceScreenButton);
    addSeparator(names::helpButtonSeparator);
    addButton(Item::Help, names::userGuideButton);
}

void MainMenus::retranslate(Language l)
{
    menuFile_->setTitle(textFor(Text::MenuFile, l));
    menuDevice_->setTitle(textFor(Text::MenuDevice, l));
    menuSettings_->setTitle(textFor(Text::MenuSettings, l));
    menuTools_->setTitle(textFor(Text::MenuTools, l));
    menuHelp_->setTitle(textFor(Text::MenuHelp, l));
    menuLanguage_->setIcon(languageIcon(l));

    // The 19 entries are every Item except Russian and English, which keep their fixed names, plus
    // the language and appearance submenu actions.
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
    // This runs after every text is set, so it works on the texts of the new language.
    markAccessLetters(window_.menuBar());
}

// index must lie in 0..7 because it indexes themeItems_ directly; the window passes it through
// validThemeIndex first.
void MainMenus::showTheme(int index)
{
    themeItems_[std::size_t(index)]->setChecked(true);
    toolBar_->setStyleSheet(themeStyleSheet(index));
}

} // namespace ultrik2
