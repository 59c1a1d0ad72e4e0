#pragma once
// The running program: the message log, the worker, the nine windows (created in their order)
// and the project commands with the archive read session behind them, kept for the whole run.

#include <QString>
#include <QStringList>

#include <memory>

namespace ultrik2 {

class AboutBox;
class ArchiveReadSession;
class HistoryWindow;
class MainWindow;
class MaterialsEditor;
class MessageLog;
class MessageWindow;
class ProjectCommands;
class QuestionWindow;
class ReadWindow;
class ScreenWindow;
class SignalGraphWindow;
class ThreadCdc;

class AppShell {
public:
    // With the worker of this machine's serial ports.
    explicit AppShell(const QString& documentsFolder);
    // With another worker (its ports and transport); it must not be running yet.
    AppShell(const QString& documentsFolder, std::unique_ptr<ThreadCdc> worker);
    ~AppShell();
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Starts the worker, then shows the main window in its stored placement.
    void start();
    // Opens the project file named by the first argument after the program's name, if any.
    void openFromCommandLine(const QStringList& arguments);

    MessageLog& log() { return *log_; }
    ThreadCdc& worker() { return *worker_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    ScreenWindow& screenWindow() { return *screenWindow_; }
    HistoryWindow& historyWindow() { return *historyWindow_; }
    MaterialsEditor& materialsEditor() { return *materialsEditor_; }
    MessageWindow& messageWindow() { return *messageWindow_; }
    ReadWindow& readWindow() { return *readWindow_; }
    QuestionWindow& questionWindow() { return *questionWindow_; }
    AboutBox& aboutBox() { return *aboutBox_; }
    SignalGraphWindow& signalGraphWindow() { return *signalGraphWindow_; }
    ArchiveReadSession& archiveReadSession() { return *archiveRead_; }

private:
    void connectProject(const QString& documentsFolder);

    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<ThreadCdc> worker_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<ScreenWindow> screenWindow_;
    std::unique_ptr<HistoryWindow> historyWindow_;
    std::unique_ptr<MaterialsEditor> materialsEditor_;
    std::unique_ptr<MessageWindow> messageWindow_;
    std::unique_ptr<ReadWindow> readWindow_;
    std::unique_ptr<QuestionWindow> questionWindow_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<SignalGraphWindow> signalGraphWindow_;
    std::unique_ptr<ArchiveReadSession> archiveRead_;
    std::unique_ptr<ProjectCommands> projectCommands_;
};

} // namespace ultrik2
