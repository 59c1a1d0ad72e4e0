#pragma once
// The running program: the message log, the worker, the nine windows (created in their order)
// and the project commands with the archive read session behind them, kept for the whole run.

#include <QString>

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

    MessageLog& log() { return *log_; }
    ThreadCdc& worker() { return *worker_; }
    MainWindow& mainWindow() { return *form1_; }
    ScreenWindow& screenWindow() { return *form2_; }
    HistoryWindow& historyWindow() { return *form3_; }
    MaterialsEditor& materialsEditor() { return *form4_; }
    MessageWindow& messageWindow() { return *form5_; }
    ReadWindow& readWindow() { return *form6_; }
    QuestionWindow& questionWindow() { return *form7_; }
    AboutBox& aboutBox() { return *form8_; }
    SignalGraphWindow& signalGraphWindow() { return *form9_; }
    ArchiveReadSession& archiveReadSession() { return *archiveRead_; }

private:
    void connectProject(const QString& documentsFolder);

    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<ThreadCdc> worker_;
    std::unique_ptr<MainWindow> form1_;
    std::unique_ptr<ScreenWindow> form2_;
    std::unique_ptr<HistoryWindow> form3_;
    std::unique_ptr<MaterialsEditor> form4_;
    std::unique_ptr<MessageWindow> form5_;
    std::unique_ptr<ReadWindow> form6_;
    std::unique_ptr<QuestionWindow> form7_;
    std::unique_ptr<AboutBox> form8_;
    std::unique_ptr<SignalGraphWindow> form9_;
    std::unique_ptr<ArchiveReadSession> archiveRead_;
    std::unique_ptr<ProjectCommands> projectCommands_;
};

} // namespace ultrik2
