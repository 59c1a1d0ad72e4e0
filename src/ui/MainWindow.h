#pragma once
// The main window (TForm1). It holds the language and theme indices, the folders and the device
// list of the status bar; the application object owns the project store, the settings and the
// worker it shows, and connects the project actions to the project commands.

#include "core/session/SettingsFile.h"
#include "core/common/Texts.h"
#include "core/session/DeviceList.h"
#include "core/session/Folders.h"
#include "core/project/SeriesRecord.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTranslator;

namespace ultrik2 {

class AboutBox;
class ClockCommand;
class DeviceComboBox;
class GuideWindow;
class HistoryWindow;
class MaterialsEditor;
class MessageLog;
class MessageWindow;
class QuestionWindow;
class ReadWindow;
class ScreenWindow;
class SignalGraphWindow;
class StatusLineButton;
class ProjectStore;
class ResultTabWidget;
class DeviceWorker;
class Prompts;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 1200;
    static constexpr int kClientHeight = 653;
    static constexpr int kDescriptionLimit = 2000;
    static constexpr int kPageCount = 7;
    // The stored placement is the outer rectangle; this much of it is the window frame.
    static constexpr int kFrameExtraWidth = 16;
    static constexpr int kFrameExtraHeight = 39;

    struct Windows {
        ScreenWindow* screen = nullptr;
        HistoryWindow* history = nullptr;
        MaterialsEditor* materials = nullptr;
        MessageWindow* message = nullptr;
        ReadWindow* read = nullptr;
        QuestionWindow* question = nullptr;
        AboutBox* about = nullptr;
        SignalGraphWindow* graph = nullptr;
    };

    // The menu items whose commands live outside the window.
    enum class ProjectAction { New, Open, Save, SaveAs, ReadArchive };

    // The creation steps: folders, the loaded settings, theme, placement, limits. The worker is
    // started by the caller once every window exists.
    MainWindow(DeviceWorker& worker, MessageLog& log, ProjectStore& store, Prompts& prompts, AppSettings& settings,
               const QString& documentsFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setWindows(const Windows& windows);
    QAction* projectAction(ProjectAction action) const;
    // Asked before the window closes; unset, closing is allowed.
    void setCloseCheck(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

    Language language() const { return language_; }
    int theme() const { return theme_; }
    const AppSettings& workSettings() const { return settings_; }
    const QString& documentsFolder() const { return documentsFolder_; }
    ProjectFolders& projectFolders() { return folders_; }
    // The open project, from the window's creation to its destruction.
    ProjectStore& projectStore() { return store_; }
    Prompts& prompts() { return prompts_; }
    MessageLog& log() { return log_; }
    DeviceWorker& worker() { return worker_; }

    // The result tab of `tab` (pages 1 to 6).
    ResultTabWidget* resultTab(ResultTab tab) const { return resultTabs_[tabIndex(tab)]; }

    // Shows the window in the stored placement (normal rectangle, maximised or not).
    void showPlaced();
    // Restores the window if minimised (keeping a maximised state), raises and activates it.
    void bringToFront();
    // Re-labels every window in the current language.
    void applyLanguage();
    // Applies a theme without logging; an index outside 0..7 counts as 0.
    void applyTheme(int index);
    // The settings as they would be saved now.
    AppSettings liveSettings() const;

    // Menu and tool bar handlers of the window's own commands.
    void onReportToPdf();
    void onExportToSpreadsheet();
    void onExit();
    void onSetClock();
    void onEditMaterials();
    void onShowScreen();
    void onRussianChosen();
    void onEnglishChosen();
    void onThemeChosen(QAction* item);
    void onSaveSettings();
    void onAbout();
    // Help > User guide and F1: the guide in the current language, or a message when it is missing.
    void onUserGuide();

    // Status bar device list.
    void onDeviceListDropDown();
    void onDeviceChosen();
    void selectListedDevice();

signals:
    // After every re-labelling, for the parts of the window that other layers fill.
    void languageApplied(ultrik2::Language language);
    // The close check allowed closing and the worker has stopped.
    void windowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildPages();
    void buildResultTabs();
    void onPageChanged(int page);
    void buildStatusBar();
    void connectWorker();
    void placeWindow();
    void setLanguage(Language language);
    void setDeviceCommandsEnabled(bool enabled);
    void fillDeviceList(const DeviceListView& view);
    void connectProjectStore();
    void showProjectComment();
    void updateCaption();
    QAction* addItem(QMenu* menu, const char* name, void (MainWindow::*handler)());

    DeviceWorker& worker_;
    MessageLog& log_;
    ProjectStore& store_;
    Prompts& prompts_;
    // The settings as loaded or last saved: what "save settings" compares the live state with.
    AppSettings& settings_;
    QString documentsFolder_;
    ProjectFolders folders_;
    Language language_ = Language::Russian;
    int theme_ = 0;
    Windows windows_;
    std::function<bool()> mayClose_;
    // Qt's own texts (file dialogs, standard buttons) in the chosen language.
    std::unique_ptr<QTranslator> qtTranslator_;
    ClockCommand* clock_ = nullptr;
    GuideWindow* guide_ = nullptr;

    QMenu* menuFile_ = nullptr;
    QMenu* menuDevice_ = nullptr;
    QMenu* menuSettings_ = nullptr;
    QMenu* menuHelp_ = nullptr;
    QMenu* menuLanguage_ = nullptr;
    QMenu* menuAppearance_ = nullptr;
    QAction* itemNew_ = nullptr;
    QAction* itemOpen_ = nullptr;
    QAction* itemSave_ = nullptr;
    QAction* itemSaveAs_ = nullptr;
    QAction* itemPrint_ = nullptr;
    QAction* itemReportPdf_ = nullptr;
    QAction* itemExportXlsx_ = nullptr;
    QAction* itemExit_ = nullptr;
    QAction* itemDeviceRead_ = nullptr;
    QAction* itemTimeSync_ = nullptr;
    QAction* itemMaterialEdit_ = nullptr;
    QAction* itemScreen_ = nullptr;
    QAction* itemRussian_ = nullptr;
    QAction* itemEnglish_ = nullptr;
    std::array<QAction*, 8> themeActions_{};
    QActionGroup* themeGroup_ = nullptr;
    QAction* saveSettingsAction_ = nullptr;
    QAction* itemAutoTime_ = nullptr;
    QAction* itemHelp_ = nullptr;
    QAction* itemAbout_ = nullptr;
    QToolBar* toolBar_ = nullptr;

    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    std::array<ResultTabWidget*, kResultTabCount> resultTabs_{};
    StatusLineButton* logButton_ = nullptr;
    DeviceComboBox* deviceList_ = nullptr;
    QLabel* deviceCount_ = nullptr;
    QLabel* focusRest_ = nullptr;

    bool shownOnce_ = false;
    bool paintedOnce_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
};

} // namespace ultrik2
