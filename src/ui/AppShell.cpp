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
    form1_ = std::make_unique<MainWindow>(*worker_, *log_, documentsFolder);
    form2_ = std::make_unique<ScreenWindow>();
    form3_ = std::make_unique<HistoryWindow>(*log_);
    form4_ = std::make_unique<MaterialsEditor>();
    form5_ = std::make_unique<MessageWindow>();
    form6_ = std::make_unique<ReadWindow>();
    form7_ = std::make_unique<QuestionWindow>();
    form8_ = std::make_unique<AboutBox>();
    form9_ = std::make_unique<SignalGraphWindow>();
    form1_->setWindows({form2_.get(), form3_.get(), form4_.get(), form5_.get(), form6_.get(),
                        form7_.get(), form8_.get(), form9_.get()});
    connectProject(documentsFolder);
    // Closing the main window ends the run, whichever other windows are open.
    QObject::connect(form1_.get(), &MainWindow::formClosed, form1_.get(), [this] {
        form3_->close();
        form9_->close();
        QCoreApplication::quit();
    });
}

void AppShell::connectProject(const QString& documentsFolder)
{
    ThreadCdc& worker = *worker_;
    TStructureForm1Base& store = form1_->projectStore();
    archiveRead_ = std::make_unique<ArchiveReadSession>(
        worker.archiveSlot(),
        [&worker](bool archive) { worker.setMode(archive ? WorkerMode::modeArchive : WorkerMode::modeDiscovery); },
        store, *log_);
    form6_->attach(*archiveRead_, worker);

    ProjectCommands::Hooks hooks;
    hooks.selectedDevice = [&worker] { return worker.selectedDevice(); };
    hooks.startArchiveRead = [this](const SelectedDevice& device) {
        archiveRead_->startArchiveRead(device.model, device.serial);
    };
    projectCommands_ = std::make_unique<ProjectCommands>(store, form1_->projectFolders(), documentsFolder, *log_,
                                                         form1_->prompts(), std::move(hooks));
    ProjectCommands& commands = *projectCommands_;
    form1_->setProjectCommands({
        [&commands] { commands.itemNewClick(); },
        [&commands] { commands.itemOpenClick(); },
        [&commands] { commands.itemSaveClick(); },
        [&commands] { commands.itemSaveAsClick(); },
        [&commands] { commands.itemDeviceReadClick(); },
        [&commands] { return commands.FormCloseQuery(); },
    });
}

AppShell::~AppShell()
{
    // No worker signal may reach a window that is going away.
    worker_->stop();
}

void AppShell::start()
{
    worker_->start();
    form1_->showPlaced();
}

} // namespace ultrik2
