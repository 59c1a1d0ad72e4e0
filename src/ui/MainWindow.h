#pragma once
// The main window: it builds the menus, the pages and the status bar and forwards their
// commands. The application object owns the language, the project folders, the project store and
// what of it is on show, the settings and the instrument service it shows, and connects the project
// actions to the project commands.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include "core/app/SettingsFile.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QPlainTextEdit;
class QTabWidget;
class QTranslator;

namespace ultrik2 {

class AboutBox;
class CalibrationWindow;
class InstrumentService;
class HistoryWindow;
class LanguageState;
class LimitedTextEdit;
class MainCommands;
class MainMenus;
class MainStatusBar;
class MaterialsEditor;
class MessageLog;
class MessageWindow;
class ProjectStore;
class ProjectView;
class Prompts;
class QuestionWindow;
class ReadWindow;
class ResultTabWidget;
class ScreenWindow;
class SignalGraphWindow;
struct ProjectFolders;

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

    // The creation steps: the loaded settings, theme, placement, limits. The instrument service is started by
    // the caller once every window exists.
    MainWindow(InstrumentService& instruments, MessageLog& log, ProjectStore& store, ProjectView& view,
               Prompts& prompts, AppSettings& settings, LanguageState& language, ProjectFolders& folders,
               const QString& documentsFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setWindows(const Windows& windows);
    QAction* projectAction(ProjectAction action) const;
    // Asked before the window closes; unset, closing is allowed.
    void setCloseCheck(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }

    Language language() const;
    int theme() const { return theme_; }
    const QString& documentsFolder() const { return documentsFolder_; }
    // The open project, from the window's creation to its destruction.
    ProjectStore& projectStore() { return store_; }
    // What of it is on show: the units and the measurement whose signal is shown.
    ProjectView& projectView() { return view_; }
    Prompts& prompts() { return prompts_; }
    MessageLog& log() { return log_; }
    InstrumentService& instruments() { return instruments_; }

    // The result tab of `tab` (pages 1 to 6).
    ResultTabWidget* resultTab(ResultTab tab) const { return resultTabs_[tabIndex(tab)]; }

    // Shows the window in the stored placement (normal rectangle, maximised or not).
    void showPlaced();
    // Restores the window if minimised (keeping a maximised state), raises and activates it.
    void bringToFront();
    // Applies a theme without logging; an index outside 0..7 counts as 0.
    void applyTheme(int index);
    // The settings as they would be saved now.
    AppSettings liveSettings() const;

signals:
    // The close check allowed closing and the instrument service has stopped.
    void windowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void connectMenus();
    void buildPages();
    void buildResultTabs();
    void onPageChanged(int page);
    void placeWindow();
    // Re-labels the window's own parts; the other windows follow the language themselves.
    void applyLanguage();
    void chooseLanguage(Language language);
    void onThemeChosen(int index);
    void onSaveSettings();
    void showCalibration();
    void setDeviceCommandsEnabled(bool enabled);
    void connectProjectStore();
    void showProjectComment();
    void updateCaption();
    // One log line, after the command that reset the tables has logged its own, so that the
    // status line shows it.
    void announceRestoredUnits();

    InstrumentService& instruments_;
    MessageLog& log_;
    ProjectStore& store_;
    ProjectView& view_;
    Prompts& prompts_;
    // The settings as loaded or last saved: what "save settings" compares the live state with.
    AppSettings& settings_;
    LanguageState& language_;
    QString documentsFolder_;
    int theme_ = 0;
    Windows windows_;
    std::function<bool()> mayClose_;
    // Qt's own texts (file dialogs, standard buttons) in the chosen language.
    std::unique_ptr<QTranslator> qtTranslator_;

    MainMenus* menus_ = nullptr;
    MainStatusBar* statusBar_ = nullptr;
    MainCommands* commands_ = nullptr;
    CalibrationWindow* calibration_ = nullptr;
    QTabWidget* pages_ = nullptr;
    LimitedTextEdit* description_ = nullptr;
    std::array<ResultTabWidget*, kResultTabCount> resultTabs_{};
    std::vector<ResultTab> restoredUnits_;

    bool shownOnce_ = false;
    bool paintedOnce_ = false;
};

} // namespace ultrik2
