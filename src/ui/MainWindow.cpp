/*
 * Assembles the main window from the menus, the pages and the status bar. It connects their
 * actions to MainCommands and to itself, and follows the project store, the language and the
 * theme. The menus and the commands exist before connectMenus and applyTheme, which reach their
 * items. resetStore comes after connectProjectStore, so any caption or comment signal it gives
 * reaches the window. Restored units from the result tabs are gathered and logged once per
 * event-loop turn. The window geometry is read from the settings at placement and written back
 * from live state by liveSettings.
 */
#include "ui/MainWindow.h"

#include "core/common/LanguageState.h"
#include "core/common/WindowGeometry.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectCaption.h"
#include "core/results/ProjectView.h"
#include "core/results/TableTexts.h"
#include "device/InstrumentService.h"
#include "ui/CalibrationWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/LimitedTextEdit.h"
#include "ui/MainCommands.h"
#include "ui/MainMenus.h"
#include "ui/MainStatusBar.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTabWidget.h"
#include "ui/SignalGraphWindow.h"
#include "ui/ThemeCatalog.h"
#include "ui/Themes.h"
#include "ui/WindowPlacement.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/SettingsCommand.h"
#include "core/instrument/ClockSetting.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTranslator>

// At warning level by default, the qCInfo line in paintEvent appears only when info is enabled for
// this category.
Q_LOGGING_CATEGORY(lcStartup, "ultrik2.startup", QtWarningMsg)

namespace ultrik2 {

namespace names = ui::names;

namespace {

// One caption per page, indexed like pages_.
constexpr std::array<Text, MainWindow::kPageCount> kPageTexts = {
    Text::TabDescription, Text::TabStrength, Text::TabDensity,    Text::TabElasticModulus,
    Text::TabSoundIndex,  Text::TabSpeed,    Text::TabCrackDepth,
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
        // Only the horizontal tab padding changes; every other metric comes from Fusion.
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

MainWindow::MainWindow(InstrumentService& instruments, MessageLog& log, ProjectStore& store, ProjectView& view,
                       Prompts& prompts, AppSettings& settings, LanguageState& language, ProjectFolders& folders,
                       const QString& documentsFolder, QWidget* parent)
    : QMainWindow(parent)
    , instruments_(instruments)
    , log_(log)
    , store_(store)
    , view_(view)
    , prompts_(prompts)
    , settings_(settings)
    , language_(language)
    , documentsFolder_(documentsFolder)
    , qtTranslator_(std::make_unique<QTranslator>())
{
    setObjectName(QString::fromLatin1(names::mainWindow));
    menus_ = new MainMenus(*this);
    buildPages();
    statusBar_ = new MainStatusBar(*this, instruments_, log_, folders, documentsFolder_);
    connect(statusBar_, &MainStatusBar::historyRequested, this, [this] {
        if (windows_.history)
            windows_.history->showHistory();
    });
    commands_ = new MainCommands(*this, instruments_, log_, store_, prompts_, language_, folders);
    connect(&commands_->clock(), &ClockSetting::deviceCommandsEnabled, this, &MainWindow::setDeviceCommandsEnabled);
    connectMenus();

    applyTheme(settings_.theme);
    placeWindow();
    connect(&language_, &LanguageState::languageChanged, this, &MainWindow::applyLanguage);
    connectProjectStore();
    store_.resetStore();
}

MainWindow::~MainWindow()
{
    // The result tabs read the store while they go: they go before it.
    delete takeCentralWidget();
}

Language MainWindow::language() const
{
    return language_.language();
}

QAction* MainWindow::projectAction(ProjectAction action) const
{
    using Item = MainMenus::Item;
    switch (action) {
    case ProjectAction::New: return menus_->item(Item::New);
    case ProjectAction::Open: return menus_->item(Item::Open);
    case ProjectAction::Save: return menus_->item(Item::Save);
    case ProjectAction::SaveAs: return menus_->item(Item::SaveAs);
    case ProjectAction::ReadArchive: return menus_->item(Item::DeviceRead);
    }
    // Reached only for a value outside the listed enum cases.
    return nullptr;
}

void MainWindow::setWindows(const Windows& windows)
{
    windows_ = windows;
    // Only three of the windows go to the commands; the history and graph windows are used here.
    commands_->setWindows({windows.screen, windows.materials, windows.about});
}

void MainWindow::connectMenus()
{
    using Item = MainMenus::Item;
    const auto on = [this](Item item, auto handler) {
        connect(menus_->item(item), &QAction::triggered, this, handler);
    };
    on(Item::Exit, [this] { close(); });
    on(Item::ReportPdf, [this] { commands_->reportToPdf(); });
    on(Item::ExportXlsx, [this] {
        // Page 0 is the Description; pages 1 to 6 the result tabs.
        const int page = pages_->currentIndex();
        // For example, page 3 gives kResultTabs[2], while page 0 gives nullopt.
        commands_->exportToSpreadsheet(page >= 1 && page <= int(kResultTabCount)
                                           ? std::optional<ResultTab>(kResultTabs[std::size_t(page - 1)])
                                           : std::nullopt);
    });
    on(Item::TimeSync, [this] { commands_->setClock(); });
    on(Item::MaterialEdit, [this] { commands_->editMaterials(); });
    on(Item::Screen, [this] { commands_->showScreen(); });
    on(Item::Russian, [this] { chooseLanguage(Language::Russian); });
    on(Item::English, [this] { chooseLanguage(Language::English); });
    on(Item::SaveSettings, [this] { onSaveSettings(); });
    on(Item::Help, [this] { commands_->userGuide(); });
    on(Item::About, [this] { commands_->about(); });
    on(Item::Calibration, [this] { showCalibration(); });
    connect(menus_, &MainMenus::themeChosen, this, &MainWindow::onThemeChosen);
}

void MainWindow::showCalibration()
{
    // Made on first use and kept, so the calibration on show survives closing the window.
    if (!calibration_) {
        calibration_ = new CalibrationWindow(store_, prompts_, language_, documentsFolder_, this);
        calibration_->setInstrument(instruments_, log_);
    }
    // Over the main window, shrunk to the screen where its default size does not fit; once shown
    // its frame is known, and the frame is placed again.
    const bool opening = !calibration_->isVisible();
    if (opening)
        centreOverOwner(calibration_, this);
    calibration_->show();
    if (opening)
        centreOverOwner(calibration_, this);
    calibration_->raise();
    calibration_->activateWindow();
}

void MainWindow::buildPages()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(names::pages));
    pages_->setTabPosition(QTabWidget::West);
    // The seven rotated captions have to fit the window's height side by side.
    QFont tabFont = pages_->tabBar()->font();
    tabFont.setPointSizeF(tabFont.pointSizeF() * 0.85);
    pages_->tabBar()->setFont(tabFont);
    auto* tabStyle = new CompactTabStyle;
    // setStyle does not take ownership, so the tab bar is made the style's parent to delete it.
    tabStyle->setParent(pages_->tabBar());
    pages_->tabBar()->setStyle(tabStyle);
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(names::mainPages[std::size_t(i)]));
        pages_->addTab(page, QString());
    }
    // Page 0 holds the description edit. Each change is copied to the store, and a change cut to
    // the limit arrives already cut because the edit's own slot runs first.
    description_ = new LimitedTextEdit(kDescriptionLimit, pages_->widget(0));
    description_->setObjectName(QString::fromLatin1(names::description));
    auto* layout = new QHBoxLayout(pages_->widget(0));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(description_);
    connect(description_, &QPlainTextEdit::textChanged, this,
            [this] { store_.setComment(description_->toPlainText()); });
    buildResultTabs();
    pages_->setCurrentIndex(0);
    setCentralWidget(pages_);
}

void MainWindow::buildResultTabs()
{
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        // Result tab t sits on page t + 1, and each tab gets its own saved layout from
        // settings_.tabs[t].
        QWidget* page = pages_->widget(int(t) + 1);
        auto* tab = new ResultTabWidget(kResultTabs[t], store_, view_, log_, language_, settings_.tabs[t], page);
        auto* layout = new QHBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        resultTabs_[t] = tab;
        connect(tab, &ResultTabWidget::graphRequested, this, [this] {
            if (windows_.graph)
                windows_.graph->showSignal(view_, this);
        });
        // The first restored unit of a burst queues a single announceRestoredUnits call; later
        // ones in the same turn only join the list, so tabs restoring together give one log line.
        connect(tab, &ResultTabWidget::unitRestored, this, [this](ResultTab restored) {
            restoredUnits_.push_back(restored);
            if (restoredUnits_.size() == 1)
                QMetaObject::invokeMethod(this, &MainWindow::announceRestoredUnits, Qt::QueuedConnection);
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
    // Every tab learns whether it is current; on the Description page none is.
    for (std::size_t t = 0; t < kResultTabCount; ++t)
        resultTabs_[t]->setCurrent(int(t) + 1 == page);
    if (page < 1 || page > int(kResultTabCount))
        return;
    ResultTabWidget* tab = resultTabs_[std::size_t(page - 1)];
    tab->showCurrentSeries();
    tab->table()->setFocus();
}

void MainWindow::connectProjectStore()
{
    connect(&store_, &ProjectStore::captionChanged, this, &MainWindow::updateCaption);
    connect(&store_, &ProjectStore::projectReplaced, this, &MainWindow::showProjectComment);
    connect(&store_, &ProjectStore::seriesRebuilt, this, &MainWindow::showProjectComment);
}

void MainWindow::showProjectComment()
{
    // Rewriting an unchanged text would move the user's cursor.
    if (description_->toPlainText() == store_.comment())
        return;
    // Blocking keeps the text set from the store from echoing back through textChanged into
    // setComment.
    QSignalBlocker block(description_);
    description_->setPlainText(store_.comment());
}

void MainWindow::announceRestoredUnits()
{
    const Language language = language_.language();
    // Each entry reads as title, dash and unit, and the entries are joined by commas after the
    // LogUnitsRestored text. Clearing the list lets the next burst queue a new call.
    QStringList units;
    for (ResultTab tab : restoredUnits_)
        units.append(resultTabTitle(tab, language) + QStringLiteral(" — ")
                     + resultUnitText(tab, view_.units(), language));
    restoredUnits_.clear();
    if (!units.isEmpty())
        log_.logMessage(textFor(Text::LogUnitsRestored, language) + units.join(QStringLiteral(", ")));
}

void MainWindow::updateCaption()
{
    setWindowTitle(projectCaption(store_, language_.language()));
}

void MainWindow::placeWindow()
{
    // The stored outer rectangle, shrunk and moved into the screen where it would not fit (a
    // smaller screen than the one it was saved on, or the default on a 1024 x 768 screen).
    const QRect stored(settings_.windowLeft, settings_.windowTop, settings_.windowWidth, settings_.windowHeight);
    const QRect outer = fitInto(stored, availableAreaAt(stored));
    // The stored size includes the frame, so the frame extras are taken off to get the client
    // rectangle, keeping at least 1 pixel. liveSettings adds the same extras back, so saving and
    // loading keep the size.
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
    // A minimised window is restored first, because raising alone leaves it minimised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

AppSettings MainWindow::liveSettings() const
{
    AppSettings live = settings_;
    live.language = std::uint8_t(language_.language());
    live.theme = std::uint8_t(theme_);
    const bool maximized = isMaximized();
    // While the window is maximised, the normal geometry is saved, so the stored rectangle is the
    // one leaving the maximised state returns to.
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
    // validThemeIndex turns any stored number into an index before it reaches the theme items.
    theme_ = validThemeIndex(index);
    // The tool bar's style sheet goes on after the palette, so its separators take the new colours.
    applyThemeToApplication(theme_);
    menus_->showTheme(theme_);
}

void MainWindow::applyLanguage()
{
    const Language l = language_.language();
    updateCaption();
    menus_->retranslate(l);
    // Installing or removing the translator re-labels Qt's own dialogs at once, open ones too.
    QCoreApplication::removeTranslator(qtTranslator_.get());
    if (l == Language::Russian
        && (!qtTranslator_->isEmpty()
            || qtTranslator_->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))))
        QCoreApplication::installTranslator(qtTranslator_.get());
    for (int i = 0; i < kPageCount; ++i)
        pages_->setTabText(i, textFor(kPageTexts[std::size_t(i)], l));
}

void MainWindow::chooseLanguage(Language language)
{
    // Every listener has followed the switch before the line is logged in the new language.
    if (language_.setLanguage(language))
        log_.logMessage(textFor(Text::LogLanguageSelected, language));
}

void MainWindow::onThemeChosen(int index)
{
    // The index is checked before it indexes kThemes, and the log line goes out before the theme
    // changes.
    index = validThemeIndex(index);
    log_.logMessage(textFor(kThemes[std::size_t(index)].logText, language_.language()));
    applyTheme(index);
}

void MainWindow::onSaveSettings()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The live state is written to the settings file in the documents folder, with settings_ and
    // the current time passed along.
    saveSettings(prompts_, log_, documentsFolder_ + kSettingsFileName, liveSettings(), settings_, now);
}

void MainWindow::setDeviceCommandsEnabled(bool enabled)
{
    using Item = MainMenus::Item;
    // The clock setting turns these four device commands off and on through its
    // deviceCommandsEnabled signal.
    for (Item item : {Item::DeviceRead, Item::TimeSync, Item::MaterialEdit, Item::Screen})
        menus_->item(item)->setEnabled(enabled);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The constructor sets no texts, so the first showing applies the language once; later
    // switches arrive through languageChanged.
    if (!shownOnce_) {
        shownOnce_ = true;
        applyLanguage();
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!paintedOnce_) {
        paintedOnce_ = true;
        // Logged once, at the first paint, as a startup time in milliseconds.
        qCInfo(lcStartup, "main window shown at %lld ms since the epoch", QDateTime::currentMSecsSinceEpoch());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An open calibration with unsaved changes asks first, as the project does.
    if ((calibration_ && calibration_->isVisible() && !calibration_->close()) || (mayClose_ && !mayClose_())) {
        event->ignore();
        return;
    }
    // The instrument service stops only once closing is certain, before windowClosed is emitted.
    instruments_.stop();
    event->accept();
    emit windowClosed();
}

} // namespace ultrik2
