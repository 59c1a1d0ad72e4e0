#include "ui/AppShell.h"

#include "ui/AboutBox.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MaterialsEditor.h"
#include "core/session/MessageLog.h"
#include "ui/MessageWindow.h"
#include "ui/QuestionWindow.h"
#include "ui/ReadWindow.h"
#include "ui/ScreenWindow.h"
#include "ui/SignalGraphWindow.h"
#include "core/session/ArchiveReadSession.h"
#include "device/ThreadCdc.h"
#include "core/session/ProjectCommands.h"
#include "core/project/ProjectStore.h"

#include <QApplication>

namespace ultrik2 {

AppShell::AppShell(const QString& documentsFolder)
    : AppShell(documentsFolder, std::make_unique<ThreadCdc>())
{
}

AppShell::AppShell(const QString& documentsFolder, std::unique_ptr<ThreadCdc> worker)
    : log_(std::make_unique<MessageLog>())
    , worker_(worker ? std::move(worker) : std::make_unique<ThreadCdc>())
{
    mainWindow_ = std::make_unique<MainWindow>(*worker_, *log_, documentsFolder);
    screenWindow_ = std::make_unique<ScreenWindow>();
    historyWindow_ = std::make_unique<HistoryWindow>(*log_);
    materialsEditor_ = std::make_unique<MaterialsEditor>();
    messageWindow_ = std::make_unique<MessageWindow>();
    readWindow_ = std::make_unique<ReadWindow>();
    questionWindow_ = std::make_unique<QuestionWindow>();
    aboutBox_ = std::make_unique<AboutBox>();
    signalGraphWindow_ = std::make_unique<SignalGraphWindow>();
    mainWindow_->setWindows({screenWindow_.get(), historyWindow_.get(), materialsEditor_.get(), messageWindow_.get(), readWindow_.get(),
                        questionWindow_.get(), aboutBox_.get(), signalGraphWindow_.get()});
    connectProject(documentsFolder);
    // Closing the main window ends the run, whichever other windows are open.
    QObject::connect(mainWindow_.get(), &MainWindow::formClosed, mainWindow_.get(), [this] {
        historyWindow_->close();
        signalGraphWindow_->close();
        QCoreApplication::quit();
    });
}

void AppShell::connectProject(const QString& documentsFolder)
{
    ThreadCdc& worker = *worker_;
    ProjectStore& store = mainWindow_->projectStore();
    archiveRead_ = std::make_unique<ArchiveReadSession>(
        worker.archiveSlot(),
        [&worker](bool archive) { worker.setMode(archive ? WorkerMode::modeArchive : WorkerMode::modeDiscovery); },
        store, *log_);
    readWindow_->attach(*archiveRead_, worker);

    ProjectCommands::Hooks hooks;
    hooks.selectedDevice = [&worker] { return worker.selectedDevice(); };
    hooks.startArchiveRead = [this](const SelectedDevice& device) {
        archiveRead_->startArchiveRead(device.model, device.serial);
    };
    projectCommands_ = std::make_unique<ProjectCommands>(store, mainWindow_->projectFolders(), documentsFolder, *log_,
                                                         mainWindow_->prompts(), std::move(hooks));
    ProjectCommands& commands = *projectCommands_;
    mainWindow_->setProjectActions({
        [&commands] { commands.newProject(); },
        [&commands] { commands.openProject(); },
        [&commands] { commands.saveProject(); },
        [&commands] { commands.saveProjectAs(); },
        [&commands] { commands.readArchive(); },
        [&commands] { return commands.mayClose(); },
    });
}

AppShell::~AppShell()
{
    // No worker signal may reach a window that is going away.
    worker_->stop();
}

void AppShell::openFromCommandLine(const QStringList& arguments)
{
    if (arguments.size() > 1 && !arguments.at(1).isEmpty())
        projectCommands_->openProjectFile(arguments.at(1));
}

void AppShell::start()
{
    worker_->start();
    mainWindow_->showPlaced();
}

} // namespace ultrik2
