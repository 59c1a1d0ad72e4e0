#pragma once
// The running program: it owns the language, the message log, the instrument service, the project
// store and the view of it the windows share, the settings, the project folders and the prompts,
// creates the nine windows in their order, and
// connects the project actions of the main window to the project commands with the archive read
// session behind them.

#include "core/app/Folders.h"
#include "core/app/SettingsFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace ultrik2 {

class AboutBox;
class ArchiveImport;
class HistoryWindow;
class LanguageState;
class MainWindow;
class MaterialsEditor;
class MaterialsEditing;
class MessageLog;
class MessageWindow;
class ProjectCommands;
class ProjectStore;
class ProjectView;
class Prompts;
class QuestionWindow;
class ReadWindow;
class LiveScreen;
class ScreenWindow;
class SignalGraphWindow;
class InstrumentService;
class WindowPrompts;

class AppShell {
public:
    struct Options {
        // Another instrument service (its ports and transport); it must not be running yet. Unset: the
        // service of this machine's serial ports.
        std::unique_ptr<InstrumentService> instruments;
        // Wraps the prompts of the windows (message and question windows, file dialogs), for
        // example to script the file choices of a test. Unset: the window prompts themselves.
        std::function<std::unique_ptr<Prompts>(Prompts& windowPrompts)> prompts;
    };

    // With the instrument service of this machine's serial ports and the window prompts.
    explicit AppShell(const QString& documentsFolder);
    AppShell(const QString& documentsFolder, Options options);
    AppShell(const QString& documentsFolder, std::unique_ptr<InstrumentService> instruments);
    ~AppShell();
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Starts the instrument service, then shows the main window in its stored placement.
    void start();
    // Opens the project file named by the first argument after the program's name, if any.
    void openFromCommandLine(const QStringList& arguments);
    // A later start handed over `path` (empty: nothing to open): the main window comes to the
    // front and the file opens as File > Open would, once no modal window is active.
    void receiveHandOver(const QString& path);

    LanguageState& language() { return *language_; }
    // The projects folder the project dialogs offer, moved by every choice of an instrument.
    ProjectFolders& projectFolders() { return folders_; }
    MessageLog& log() { return *log_; }
    InstrumentService& instruments() { return *instruments_; }
    ProjectStore& projectStore() { return *store_; }
    // What of the project is on show: the units (returned to the settings' on every New or load)
    // and the measurement whose signal is shown.
    ProjectView& projectView() { return *view_; }
    Prompts& prompts() { return *prompts_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    ScreenWindow& screenWindow() { return *screenWindow_; }
    HistoryWindow& historyWindow() { return *historyWindow_; }
    MaterialsEditor& materialsEditor() { return *materialsEditor_; }
    MessageWindow& messageWindow() { return *messageWindow_; }
    ReadWindow& readWindow() { return *readWindow_; }
    QuestionWindow& questionWindow() { return *questionWindow_; }
    AboutBox& aboutBox() { return *aboutBox_; }
    SignalGraphWindow& signalGraphWindow() { return *signalGraphWindow_; }
    ArchiveImport& archiveImport() { return *archiveRead_; }
    LiveScreen& liveScreen() { return *liveScreen_; }
    MaterialsEditing& materialsEditing() { return *materialsEditing_; }

private:
    void openHandedOverFiles();
    void connectProject(const QString& documentsFolder);
    void connectInstrumentWindows(const QString& documentsFolder);

    AppSettings settings_;
    std::unique_ptr<LanguageState> language_;
    ProjectFolders folders_;
    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<InstrumentService> instruments_;
    std::unique_ptr<ProjectStore> store_;
    std::unique_ptr<ProjectView> view_;
    std::unique_ptr<WindowPrompts> windowPrompts_;
    std::unique_ptr<Prompts> wrappedPrompts_;
    Prompts* prompts_ = nullptr;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<ScreenWindow> screenWindow_;
    std::unique_ptr<HistoryWindow> historyWindow_;
    std::unique_ptr<MaterialsEditor> materialsEditor_;
    std::unique_ptr<MessageWindow> messageWindow_;
    std::unique_ptr<ReadWindow> readWindow_;
    std::unique_ptr<QuestionWindow> questionWindow_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<SignalGraphWindow> signalGraphWindow_;
    std::unique_ptr<ArchiveImport> archiveRead_;
    std::unique_ptr<ProjectCommands> projectCommands_;
    std::unique_ptr<LiveScreen> liveScreen_;
    std::unique_ptr<MaterialsEditing> materialsEditing_;
    QStringList handedOver_;
    bool openingHandedOver_ = false;
    std::unique_ptr<QTimer> handOverRetry_;
};

} // namespace ultrik2
