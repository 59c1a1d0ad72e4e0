#include "ui/MainWindow.h"

#include "ui/AboutBox.h"
#include "ui/DeviceComboBox.h"
#include "ui/GuideWindow.h"
#include "device/DeviceCommands.h"
#include "ui/HistoryWindow.h"
#include "ui/MaterialsEditor.h"
#include "core/session/MessageLog.h"
#include "core/session/Prompts.h"
#include "ui/ReadWindow.h"
#include "ui/ResultTabWidget.h"
#include "ui/ScreenWindow.h"
#include "core/session/SettingsCommand.h"
#include "ui/SignalGraphWindow.h"
#include "ui/StatusLineButton.h"
#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"
#include "ui/WindowPlacement.h"
#include "core/common/WindowGeometry.h"
#include "core/session/DeviceSelection.h"
#include "device/DeviceWorker.h"
#include "core/project/ProjectStore.h"
#include "export/ExportCommand.h"
#include "report/ReportCommand.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcStartup, "ultrik2.startup", QtWarningMsg)

namespace ultrik2 {

namespace {

constexpr int kLogPanelWidth = 700;
constexpr int kLogButtonWidth = 692;
constexpr int kDevicePanelWidth = 160;
constexpr int kCountPanelWidth = 31;
constexpr int kLastPanelWidth = 50;

constexpr std::array<Text, MainWindow::kPageCount> kPageTexts = {
    Text::TabDescription, Text::TabStrength,   Text::TabDensity,    Text::TabElasticModulus,
    Text::TabSoundIndex,  Text::TabSpeed,      Text::TabCrackDepth,
};

// Fusion with narrower tab padding, for the rotated captions of the page control.
class CompactTabStyle : public QProxyStyle {
public:
    CompactTabStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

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

MainWindow::MainWindow(DeviceWorker& worker, MessageLog& log, ProjectStore& store, Prompts& prompts,
                       AppSettings& settings, const QString& documentsFolder, QWidget* parent)
    : QMainWindow(parent)
    , worker_(worker)
    , log_(log)
    , store_(store)
    , prompts_(prompts)
    , settings_(settings)
    , documentsFolder_(documentsFolder)
    , qtTranslator_(std::make_unique<QTranslator>())
{
    setObjectName(QStringLiteral("TForm1"));
    buildMenus();
    buildToolBar();
    buildPages();
    buildStatusBar();
    guide_ = new GuideWindow(this);

    // A folder that cannot be created is not fatal: saves into it report their own failure.
    QDir().mkpath(documentsFolder_ + QStringLiteral("Devices/"));
    folders_.projectsFolder = documentsFolder_;
    folders_.previousProjectsFolder = documentsFolder_;

    language_ = settings_.language == 0 ? Language::Russian : Language::English;
    log_.setLanguage(language_);
    worker_.deviceList().setLanguage(language_);
    applyTheme(settings_.theme);
    placeWindow();

    clock_ = new ClockCommand(worker_, log_, prompts_, this);
    connect(clock_, &ClockCommand::deviceCommandsEnabled, this, &MainWindow::setDeviceCommandsEnabled);
    connectWorker();
    connectProjectStore();
    store_.resetStore();
}

MainWindow::~MainWindow()
{
    // The result tabs read the store while they go: they go before it.
    delete takeCentralWidget();
}

QAction* MainWindow::projectAction(ProjectAction action) const
{
    switch (action) {
    case ProjectAction::New:
        return itemNew_;
    case ProjectAction::Open:
        return itemOpen_;
    case ProjectAction::Save:
        return itemSave_;
    case ProjectAction::SaveAs:
        return itemSaveAs_;
    case ProjectAction::ReadArchive:
        return itemDeviceRead_;
    }
    return nullptr;
}

void MainWindow::setWindows(const Windows& windows)
{
    windows_ = windows;
}

QAction* MainWindow::addItem(QMenu* menu, const char* name, void (MainWindow::*handler)())
{
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    menuFile_ = bar->addMenu(QString());
    menuFile_->setObjectName(QStringLiteral("menuFile"));
    itemNew_ = addItem(menuFile_, "itemNew", nullptr);
    itemOpen_ = addItem(menuFile_, "itemOpen", nullptr);
    itemSave_ = addItem(menuFile_, "itemSave", nullptr);
    itemSaveAs_ = addItem(menuFile_, "itemSaveAs", nullptr);
    menuFile_->addSeparator();
    itemPrint_ = addItem(menuFile_, "itemPrint", nullptr);
    itemPrint_->setVisible(false);
    itemExit_ = addItem(menuFile_, "itemExit", &MainWindow::onExit);
    itemReportPdf_ = addItem(menuFile_, "itemReportPdf", &MainWindow::onReportToPdf);
    menuFile_->insertAction(itemExit_, itemReportPdf_); // with the other output, above Exit
    itemExportXlsx_ = addItem(menuFile_, "itemExportXlsx", &MainWindow::onExportToSpreadsheet);
    menuFile_->insertAction(itemExit_, itemExportXlsx_);

    menuDevice_ = bar->addMenu(QString());
    menuDevice_->setObjectName(QStringLiteral("menuDevice"));
    itemDeviceRead_ = addItem(menuDevice_, "itemDeviceRead", nullptr);
    itemTimeSync_ = addItem(menuDevice_, "itemTimeSync", &MainWindow::onSetClock);
    itemMaterialEdit_ = addItem(menuDevice_, "itemMaterialEdit", &MainWindow::onEditMaterials);
    itemScreen_ = addItem(menuDevice_, "itemScreen", &MainWindow::onShowScreen);

    menuSettings_ = bar->addMenu(QString());
    menuSettings_->setObjectName(QStringLiteral("menuSettings"));
    menuLanguage_ = menuSettings_->addMenu(QString());
    menuLanguage_->setObjectName(QStringLiteral("N1"));
    itemRussian_ = addItem(menuLanguage_, "N2", &MainWindow::onRussianChosen);
    itemEnglish_ = addItem(menuLanguage_, "N3", &MainWindow::onEnglishChosen);
    itemRussian_->setText(QStringLiteral("Русский"));
    itemEnglish_->setText(QStringLiteral("English"));
    menuAppearance_ = menuSettings_->addMenu(QString());
    menuAppearance_->setObjectName(QStringLiteral("itemAppearance"));
    themeGroup_ = new QActionGroup(this);
    themeGroup_->setExclusive(true);
    for (int i = 0; i < kThemeCount; ++i) {
        const std::string_view name = kThemes[std::size_t(i)].menuItemName;
        auto* item = new QAction(this);
        item->setObjectName(QString::fromLatin1(name.data(), qsizetype(name.size())));
        item->setCheckable(true);
        item->setData(i); // the tag
        themeGroup_->addAction(item);
        menuAppearance_->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { onThemeChosen(item); });
        themeActions_[std::size_t(i)] = item;
    }
    saveSettingsAction_ = addItem(menuSettings_, "itemSaveIni", &MainWindow::onSaveSettings);
    itemAutoTime_ = addItem(menuSettings_, "itemAutoTime", nullptr);
    itemAutoTime_->setVisible(false);

    menuHelp_ = bar->addMenu(QString());
    menuHelp_->setObjectName(QStringLiteral("menuHelp"));
    itemHelp_ = addItem(menuHelp_, "itemHelp", &MainWindow::onUserGuide);
    itemHelp_->setShortcut(QKeySequence::HelpContents);
    itemAbout_ = addItem(menuHelp_, "itemAbout", &MainWindow::onAbout);
}

void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(QString());
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->toggleViewAction()->setVisible(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    QStyle* s = style();
    itemNew_->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    itemOpen_->setIcon(s->standardIcon(QStyle::SP_DirOpenIcon));
    itemSave_->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    itemPrint_->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    itemDeviceRead_->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    itemTimeSync_->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    itemMaterialEdit_->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    itemScreen_->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    itemHelp_->setIcon(s->standardIcon(QStyle::SP_DialogHelpButton));

    int number = 0;
    auto addButton = [&](QAction* action) {
        toolBar_->addAction(action);
        toolBar_->widgetForAction(action)->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
    };
    auto addSeparator = [&] {
        toolBar_->addSeparator()->setObjectName(QStringLiteral("ToolButton%1").arg(++number));
    };
    addButton(itemNew_);
    addButton(itemOpen_);
    addButton(itemSave_);
    addButton(itemPrint_);
    addSeparator();
    addButton(itemDeviceRead_);
    addButton(itemTimeSync_);
    addButton(itemMaterialEdit_);
    addButton(itemScreen_);
    addSeparator();
    addButton(itemHelp_);
}

void MainWindow::buildPages()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("sPageControl1"));
    pages_->setTabPosition(QTabWidget::West);
    // The seven rotated captions have to fit the window's height side by side.
    QFont tabFont = pages_->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.85);
    pages_->tabBar()->setFont(tabFont);
    auto* tabStyle = new CompactTabStyle;
    tabStyle->setParent(pages_->tabBar());
    pages_->tabBar()->setStyle(tabStyle);
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("sTabSheet%1").arg(i + 1));
        pages_->addTab(page, QString());
    }
    description_ = new QPlainTextEdit(pages_->widget(0));
    description_->setObjectName(QStringLiteral("sMemo1"));
    auto* layout = new QHBoxLayout(pages_->widget(0));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(description_);
    // Typing or pasting past the limit keeps only the first 2000 characters.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = description_->toPlainText();
        if (text.size() <= kDescriptionLimit) {
            store_.setComment(text);
            return;
        }
        store_.setComment(QStringView(text).left(kDescriptionLimit));
        QTextCursor cursor = description_->textCursor();
        const int position = std::min(cursor.position(), kDescriptionLimit);
        QSignalBlocker block(description_);
        description_->setPlainText(text.left(kDescriptionLimit));
        cursor = description_->textCursor();
        cursor.setPosition(position);
        description_->setTextCursor(cursor);
    });
    buildResultTabs();
    pages_->setCurrentIndex(0);
    setCentralWidget(pages_);
}

void MainWindow::buildResultTabs()
{
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        QWidget* page = pages_->widget(int(t) + 1);
        auto* tab = new ResultTabWidget(kResultTabs[t], store_, log_, page);
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        resultTabs_[t] = tab;
        connect(tab, &ResultTabWidget::graphRequested, this, [this] {
            if (windows_.graph)
                windows_.graph->showSignal(store_, language_, this);
        });
    }
    connect(pages_, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
    // Ctrl+PgDown / Ctrl+PgUp walk the pages from anywhere in the window.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this,
            [this] { pages_->setCurrentIndex((pages_->currentIndex() + 1) % pages_->count()); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    connect(previous, &QShortcut::activated, this,
            [this] { pages_->setCurrentIndex((pages_->currentIndex() + pages_->count() - 1) % pages_->count()); });
}

void MainWindow::onPageChanged(int page)
{
    for (std::size_t t = 0; t < kResultTabCount; ++t)
        resultTabs_[t]->setCurrent(int(t) + 1 == page);
    if (page < 1 || page > int(kResultTabCount))
        return;
    ResultTabWidget* tab = resultTabs_[std::size_t(page - 1)];
    tab->showCurrentSeries();
    tab->table()->setFocus();
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sStatusBar1"));
    bar->setSizeGripEnabled(false);
    // "Прибор не подключен" has to fit the 160-pixel device list.
    QFont barFont = bar->font();
    barFont.setPointSizeF(barFont.pointSizeF() * 0.85);
    bar->setFont(barFont);

    auto* panel0 = new QWidget;
    panel0->setFixedWidth(kLogPanelWidth);
    logButton_ = new StatusLineButton(panel0);
    logButton_->setObjectName(QStringLiteral("sSpeedButtonLog"));
    logButton_->setFocusPolicy(Qt::NoFocus);
    logButton_->setFixedWidth(kLogButtonWidth);
    auto* panel0Layout = new QHBoxLayout(panel0);
    panel0Layout->setContentsMargins(0, 0, 0, 0);
    panel0Layout->addWidget(logButton_);
    panel0Layout->addStretch();
    connect(logButton_, &StatusLineButton::clicked, this, [this] {
        if (windows_.history)
            windows_.history->showHistory();
    });
    connect(&log_, &MessageLog::messageLogged, logButton_,
            [this](const QString& text) { logButton_->setText(text); });

    deviceList_ = new DeviceComboBox;
    deviceList_->setObjectName(QStringLiteral("sComboBox1"));
    deviceList_->setFixedWidth(kDevicePanelWidth);
    connect(deviceList_, &DeviceComboBox::dropDown, this, &MainWindow::onDeviceListDropDown);
    connect(deviceList_, &DeviceComboBox::closeUp, this, &MainWindow::onDeviceChosen);
    // The entry shown is always the instrument the commands reach.
    connect(deviceList_, &DeviceComboBox::chosenWhileClosed, this, &MainWindow::selectListedDevice);

    deviceCount_ = new QLabel(QStringLiteral("0"));
    deviceCount_->setObjectName(QStringLiteral("StatusPanel2"));
    deviceCount_->setFixedWidth(kCountPanelWidth);
    deviceCount_->setAlignment(Qt::AlignCenter);

    focusRest_ = new QLabel;
    focusRest_->setObjectName(QStringLiteral("StatusPanel3"));
    focusRest_->setFixedWidth(kLastPanelWidth);
    focusRest_->setFocusPolicy(Qt::ClickFocus); // the inert place the focus goes after a choice

    bar->addWidget(panel0);
    bar->addWidget(deviceList_);
    bar->addWidget(deviceCount_);
    bar->addWidget(focusRest_);
}

void MainWindow::connectWorker()
{
    connect(&worker_, &DeviceWorker::deviceListChanged, this, &MainWindow::fillDeviceList);
    connect(&worker_, &DeviceWorker::deviceLogged, this,
            [this](const DeviceLogLine& line) { log_.logDeviceMessage(line.text, line.serial, line.model); });
    connect(&worker_, &DeviceWorker::clockAnswered, clock_, &ClockCommand::onClockAnswered);
}

void MainWindow::connectProjectStore()
{
    connect(&store_, &ProjectStore::captionChanged, this, &MainWindow::updateCaption);
    connect(&store_, &ProjectStore::viewsReset, this, &MainWindow::showProjectComment);
    connect(&store_, &ProjectStore::viewsRefreshed, this, &MainWindow::showProjectComment);
    connect(&store_, &ProjectStore::viewsReset, this, [this] {
        for (std::size_t t = 0; t < kResultTabCount; ++t)
            resultTabs_[t]->resetView(settings_.tabs[t]);
    });
    connect(&store_, &ProjectStore::viewsRefreshed, this, [this] {
        for (ResultTabWidget* tab : resultTabs_)
            tab->refreshView();
        const int page = pages_->currentIndex();
        if (page >= 1 && page <= int(kResultTabCount))
            resultTabs_[std::size_t(page - 1)]->showCurrentSeries();
    });
}

void MainWindow::showProjectComment()
{
    // Rewriting an unchanged text would move the user's cursor.
    if (description_->toPlainText() == store_.comment())
        return;
    QSignalBlocker block(description_);
    description_->setPlainText(store_.comment());
}

void MainWindow::updateCaption()
{
    setWindowTitle(store_.captionText(language_));
}

void MainWindow::placeWindow()
{
    // The stored outer rectangle, shrunk and moved into the screen where it would not fit (a
    // smaller screen than the one it was saved on, or the default on a 1024 x 768 screen).
    const QRect stored(settings_.windowLeft, settings_.windowTop, settings_.windowWidth, settings_.windowHeight);
    const QRect outer = fitInto(stored, availableAreaAt(stored));
    const QRect normal(outer.x(), outer.y(), std::max(1, outer.width() - kFrameExtraWidth),
                       std::max(1, outer.height() - kFrameExtraHeight));
    setGeometry(normal);
}

void MainWindow::showPlaced()
{
    show();
    // Maximised only once shown in the normal rectangle, so leaving the maximised state
    // restores that rectangle.
    if (settings_.windowMaximized == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

AppSettings MainWindow::liveSettings() const
{
    AppSettings live = settings_;
    live.language = std::uint8_t(language_);
    live.theme = std::uint8_t(theme_);
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : geometry();
    live.windowLeft = normal.x();
    live.windowTop = normal.y();
    live.windowWidth = normal.width() + kFrameExtraWidth;
    live.windowHeight = normal.height() + kFrameExtraHeight;
    live.windowMaximized = maximized ? 1 : 0;
    for (std::size_t t = 0; t < kResultTabCount; ++t)
        live.tabs[t] = resultTabs_[t]->layout();
    return live;
}

void MainWindow::applyTheme(int index)
{
    theme_ = validThemeIndex(index);
    themeActions_[std::size_t(theme_)]->setChecked(true);
    applyThemeToApplication(theme_);
    toolBar_->setStyleSheet(themeStyleSheet(theme_));
}

void MainWindow::applyLanguage()
{
    const Language l = language_;
    worker_.deviceList().setLanguage(l);
    worker_.refillDeviceList();
    updateCaption();

    menuFile_->setTitle(textFor(Text::MenuFile, l));
    menuDevice_->setTitle(textFor(Text::MenuDevice, l));
    menuSettings_->setTitle(textFor(Text::MenuSettings, l));
    menuHelp_->setTitle(textFor(Text::MenuHelp, l));
    // Installing or removing the translator re-labels Qt's own dialogs at once, open ones too.
    QCoreApplication::removeTranslator(qtTranslator_.get());
    if (l == Language::Russian
        && (!qtTranslator_->isEmpty()
            || qtTranslator_->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))))
        QCoreApplication::installTranslator(qtTranslator_.get());

    const std::array<std::pair<QAction*, Text>, 18> items = {{
        {itemNew_, Text::MenuNewProject},
        {itemOpen_, Text::MenuOpen},
        {itemSave_, Text::MenuSave},
        {itemSaveAs_, Text::MenuSaveAs},
        {itemPrint_, Text::MenuPrintReport},
        {itemReportPdf_, Text::MenuReportPdf},
        {itemExportXlsx_, Text::MenuExportXlsx},
        {itemExit_, Text::MenuExit},
        {itemDeviceRead_, Text::MenuReadFromDevice},
        {itemTimeSync_, Text::MenuTimeSync},
        {itemMaterialEdit_, Text::MenuMaterialsEdit},
        {itemScreen_, Text::MenuScreenshot},
        {menuLanguage_->menuAction(), Text::MenuLanguage},
        {itemAutoTime_, Text::MenuAutoTimeSetting},
        {itemHelp_, Text::MenuHelpContents},
        {itemAbout_, Text::MenuAbout},
        {menuAppearance_->menuAction(), Text::MenuAppearance},
        {saveSettingsAction_, Text::MenuSaveSettings},
    }};
    for (const auto& [action, text] : items) {
        action->setText(textFor(text, l));
        // Tool bar hints read as the menu entries.
        action->setToolTip(textFor(text, l));
    }
    for (int i = 0; i < kThemeCount; ++i)
        themeActions_[std::size_t(i)]->setText(textFor(kThemes[std::size_t(i)].menuText, l));

    for (int i = 0; i < kPageCount; ++i)
        pages_->setTabText(i, textFor(kPageTexts[std::size_t(i)], l));
    for (ResultTabWidget* tab : resultTabs_)
        tab->setLanguage(l);

    if (windows_.screen)
        windows_.screen->applyLanguage(l);
    if (windows_.history)
        windows_.history->applyLanguage(l);
    if (windows_.materials)
        windows_.materials->applyLanguage(l);
    if (windows_.read)
        windows_.read->applyLanguage(l);
    if (windows_.about)
        windows_.about->applyLanguage(l);
    if (windows_.graph)
        windows_.graph->applyLanguage(l);
    guide_->applyLanguage(l);
    emit languageApplied(l);
}

void MainWindow::setLanguage(Language language)
{
    if (language_ == language)
        return;
    language_ = language;
    log_.setLanguage(language);
    menuLanguage_->setIcon(languageIcon(language));
    applyLanguage();
    log_.logMessage(textFor(Text::LogLanguageSelected, language));
}

void MainWindow::onRussianChosen()
{
    setLanguage(Language::Russian);
}

void MainWindow::onEnglishChosen()
{
    setLanguage(Language::English);
}

void MainWindow::onThemeChosen(QAction* item)
{
    const int index = validThemeIndex(item->data().toInt());
    log_.logMessage(textFor(kThemes[std::size_t(index)].logText, language_));
    applyTheme(index);
}

void MainWindow::onSaveSettings()
{
    const QDateTime now = QDateTime::currentDateTime();
    saveSettings(prompts_, log_, documentsFolder_ + kSettingsFileName, liveSettings(), settings_, now);
}

void MainWindow::onAbout()
{
    if (windows_.about)
        windows_.about->showAbout(language_);
}

void MainWindow::onReportToPdf()
{
    reportToPdf(store_, folders_.projectsFolder, log_, prompts_);
}

void MainWindow::onExportToSpreadsheet()
{
    exportToSpreadsheet(store_, folders_.projectsFolder, log_, prompts_);
}

void MainWindow::onExit()
{
    close();
}

void MainWindow::onSetClock()
{
    clock_->onSetClock();
}

void MainWindow::onEditMaterials()
{
    if (!requireDevice(worker_.selectedDevice(), prompts_))
        return;
    if (windows_.materials)
        windows_.materials->exec();
}

void MainWindow::onUserGuide()
{
    if (!guide_->showGuide(language_))
        prompts_.showMessage(Text::GuideNotFound);
}

void MainWindow::onShowScreen()
{
    if (!requireDevice(worker_.selectedDevice(), prompts_))
        return;
    if (windows_.screen)
        windows_.screen->exec();
}

void MainWindow::setDeviceCommandsEnabled(bool enabled)
{
    for (QAction* action : {itemDeviceRead_, itemTimeSync_, itemMaterialEdit_, itemScreen_})
        action->setEnabled(enabled);
}

void MainWindow::fillDeviceList(const DeviceListView& view)
{
    deviceList_->replaceItems(view.texts, view.index);
    deviceCount_->setText(view.countText);
}

void MainWindow::onDeviceListDropDown()
{
    pointerY_ = QCursor::pos().y();
    pointerX_ = kLogPanelWidth + x() + kDevicePanelWidth / 2;
}

void MainWindow::onDeviceChosen()
{
    focusRest_->setFocus();
    QCursor::setPos(pointerX_, pointerY_);
    selectListedDevice();
}

void MainWindow::selectListedDevice()
{
    if (const auto line = chooseDevice(worker_.deviceList(), deviceList_->currentIndex(), folders_,
                                       documentsFolder_))
        log_.logDeviceMessage(line->text, line->serial, line->model);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        menuLanguage_->setIcon(languageIcon(language_));
        applyLanguage();
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!paintedOnce_) {
        paintedOnce_ = true;
        qCInfo(lcStartup, "main window shown at %lld ms since the epoch",
               QDateTime::currentMSecsSinceEpoch());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (mayClose_ && !mayClose_()) {
        event->ignore();
        return;
    }
    worker_.stop();
    event->accept();
    emit windowClosed();
}

} // namespace ultrik2
