/*
 * Wires the running program together: the constructor loads the settings, builds the shared
 * services, picks the prompts (the window prompts or a wrapper made around them), creates the
 * windows, hands their pointers to the main window and the prompts, then connects the project
 * actions and the instrument windows. Handed-over paths queue in handedOver_ and open in batches
 * only while no modal window is active, with a 50 ms retry otherwise. The refusals of a batch are
 * gathered by CollectedFileMessages and shown in one message. The destructor stops the instrument
 * service before the members are destroyed.
 */
#include "ui/AppShell.h"

#include "core/common/LanguageState.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "device/InstrumentService.h"
#include "ui/AboutBox.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MaterialsEditor.h"
#include "ui/MessageWindow.h"
#include "ui/QuestionWindow.h"
#include "ui/ReadWindow.h"
#include "ui/ScreenWindow.h"
#include "ui/SignalGraphWindow.h"
#include "ui/WindowPrompts.h"

#include "core/app/MessageLog.h"
#include "core/app/ProjectCommands.h"
#include "core/instrument/ArchiveImport.h"
#include "core/instrument/LiveScreen.h"
#include "core/instrument/MaterialsEditing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTimer>

namespace ultrik2 {

namespace {

// The refusals of handed-over files, kept to be shown together: the files handed over while one
// message was open are listed in the next one, not in a window each.
class CollectedFileMessages final : public Prompts {
public:
    explicit CollectedFileMessages(Prompts& prompts)
        : prompts_(prompts)
    {
    }
    void showMessage(Text text) override { prompts_.showMessage(text); }
    // Only file refusals are held back; every other prompt reaches the user at once through the
    // wrapped prompts.
    void showFileMessage(Text text, const QString& fileName, Text cause) override
    {
        messages.append({text, fileName, cause});
    }
    void showDeviceMessage(Text text, InstrumentId instrument) override
    {
        prompts_.showDeviceMessage(text, instrument);
    }
    bool askYesNo(Text question) override { return prompts_.askYesNo(question); }
    QString chooseFileToOpen(Text title, const QString& folder, Text filter) override
    {
        return prompts_.chooseFileToOpen(title, folder, filter);
    }
    QString chooseFileToSave(Text title, const QString& folder, const QString& suggestedName, Text filter) override
    {
        return prompts_.chooseFileToSave(title, folder, suggestedName, filter);
    }
    SaveChoice chooseFileToSaveAs(Text title, const QString& folder, const QString& suggestedName, Text filter) override
    {
        return prompts_.chooseFileToSaveAs(title, folder, suggestedName, filter);
    }

    // Filled during one batch and passed to showFileMessages after it; it stays empty when no file
    // was refused.
    QList<FileMessage> messages;

private:
    Prompts& prompts_;
};

} // namespace

AppShell::AppShell(const QString& documentsFolder)
    : AppShell(documentsFolder, Options{})
{
}

AppShell::AppShell(const QString& documentsFolder, std::unique_ptr<InstrumentService> instruments)
    : AppShell(documentsFolder, Options{std::move(instruments), {}})
{
}

// settings_ is the first member, so it is loaded before the language reads it; a stored language
// of 0 selects Russian, any other value English.
AppShell::AppShell(const QString& documentsFolder, Options options)
    : settings_(loadSettingsFile(documentsFolder + kSettingsFileName))
    , language_(std::make_unique<LanguageState>(settings_.language == 0 ? Language::Russian : Language::English))
    , folders_{documentsFolder, documentsFolder}
    , log_(std::make_unique<MessageLog>())
    , instruments_(options.instruments ? std::move(options.instruments) : std::make_unique<InstrumentService>())
    , store_(std::make_unique<ProjectStore>())
    , view_(std::make_unique<ProjectView>(*store_, [this] { return storedUnits(settings_); }))
{
    // A folder that cannot be created is not fatal: saves into it report their own failure.
    QDir().mkpath(documentsFolder + QStringLiteral("Devices/"));
    log_->followLanguage(*language_);
    instruments_->followLanguage(*language_);
    // The prompts read the language through a callback, so they follow a switch without being
    // told; they get no dialog parent until the main window exists.
    windowPrompts_ = std::make_unique<WindowPrompts>([this] { return language_->language(); }, nullptr);
    if (options.prompts)
        wrappedPrompts_ = options.prompts(*windowPrompts_);
    // prompts_ points at the wrapper when the option made one, otherwise at the window prompts;
    // the commands and the main window all share this one object.
    prompts_ = wrappedPrompts_ ? wrappedPrompts_.get() : windowPrompts_.get();

    mainWindow_ = std::make_unique<MainWindow>(*instruments_, *log_, *store_, *view_, *prompts_, settings_, *language_,
                                               folders_, documentsFolder);
    // The prompts exist before the main window, so their dialog parent can only be set here.
    windowPrompts_->setDialogParent(mainWindow_.get());
    screenWindow_ = std::make_unique<ScreenWindow>(*language_);
    historyWindow_ = std::make_unique<HistoryWindow>(*log_, *language_);
    materialsEditor_ = std::make_unique<MaterialsEditor>(*language_);
    messageWindow_ = std::make_unique<MessageWindow>();
    readWindow_ = std::make_unique<ReadWindow>(*language_);
    questionWindow_ = std::make_unique<QuestionWindow>();
    aboutBox_ = std::make_unique<AboutBox>(*language_);
    signalGraphWindow_ = std::make_unique<SignalGraphWindow>(*language_);
    windowPrompts_->setWindows(messageWindow_.get(), questionWindow_.get());
    mainWindow_->setWindows({screenWindow_.get(), historyWindow_.get(), materialsEditor_.get(), messageWindow_.get(),
                             readWindow_.get(), questionWindow_.get(), aboutBox_.get(), signalGraphWindow_.get()});
    // The windows must exist before these calls, which attach them to their sessions.
    connectProject(documentsFolder);
    connectInstrumentWindows(documentsFolder);
    // Closing the main window ends the run, whichever other windows are open.
    QObject::connect(mainWindow_.get(), &MainWindow::windowClosed, mainWindow_.get(), [this] {
        // The history and signal graph windows are closed explicitly before quitting.
        historyWindow_->close();
        signalGraphWindow_->close();
        QCoreApplication::quit();
    });
}

void AppShell::connectProject(const QString& documentsFolder)
{
    InstrumentService& instruments = *instruments_;
    archiveRead_ = std::make_unique<ArchiveImport>(instruments, *store_, *log_);
    readWindow_->attach(*archiveRead_);

    ProjectCommands::Hooks hooks;
    hooks.selectedDevice = [&instruments] { return instruments.selectedDevice(); };
    hooks.startArchiveRead = [this](const SelectedDevice& device) {
        archiveRead_->startArchiveRead(device.instrument);
    };
    projectCommands_ =
        std::make_unique<ProjectCommands>(*store_, folders_, documentsFolder, *log_, *prompts_, std::move(hooks));
    ProjectCommands* commands = projectCommands_.get();
    using Action = MainWindow::ProjectAction;
    // Each project action's triggered signal calls the matching ProjectCommands member through a
    // pointer to member; the main window is the context object, so the connections end with it.
    const auto connectAction = [this, commands](Action action, void (ProjectCommands::*command)()) {
        QObject::connect(mainWindow_->projectAction(action), &QAction::triggered, mainWindow_.get(),
                         [commands, command] { (commands->*command)(); });
    };
    connectAction(Action::New, &ProjectCommands::newProject);
    connectAction(Action::Open, &ProjectCommands::openProject);
    connectAction(Action::Save, &ProjectCommands::saveProject);
    connectAction(Action::SaveAs, &ProjectCommands::saveProjectAs);
    connectAction(Action::ReadArchive, &ProjectCommands::readArchive);
    // A close of the main window goes through the commands' mayClose.
    mainWindow_->setCloseCheck([commands] { return commands->mayClose(); });
}

void AppShell::connectInstrumentWindows(const QString& documentsFolder)
{
    InstrumentService& instruments = *instruments_;
    liveScreen_ = std::make_unique<LiveScreen>(instruments, *log_);
    screenWindow_->attach(*liveScreen_, instruments, documentsFolder, mainWindow_->prompts());
    materialsEditing_ = std::make_unique<MaterialsEditing>(instruments, *log_, mainWindow_->prompts());
    materialsEditor_->attach(*materialsEditing_, instruments, documentsFolder);
}

AppShell::~AppShell()
{
    // No instrument service signal may reach a window that is going away.
    instruments_->stop();
}

void AppShell::openFromCommandLine(const QStringList& arguments)
{
    // The first argument is the program itself; an empty second argument opens nothing.
    if (arguments.size() > 1 && !arguments.at(1).isEmpty())
        projectCommands_->openProjectFile(arguments.at(1));
}

void AppShell::receiveHandOver(const QString& path)
{
    mainWindow_->bringToFront();
    // A question or editor that is open stays on top, where the user answers it first.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    if (path.isEmpty())
        return;
    // Queued before opening, so a path arriving while others open is picked up by the running loop
    // or a later call.
    handedOver_.append(path);
    openHandedOverFiles();
}

void AppShell::openHandedOverFiles()
{
    // One at a time: an open that asks its own question is still running below this call.
    if (openingHandedOver_)
        return;
    // While a modal window is up, a single-shot 50 ms timer, created on first need and restarted
    // on each call, retries until it is gone.
    if (QApplication::activeModalWidget()) {
        if (!handOverRetry_) {
            handOverRetry_ = std::make_unique<QTimer>();
            handOverRetry_->setSingleShot(true);
            handOverRetry_->setInterval(50);
            QObject::connect(handOverRetry_.get(), &QTimer::timeout, mainWindow_.get(),
                             [this] { openHandedOverFiles(); });
        }
        handOverRetry_->start();
        return;
    }
    openingHandedOver_ = true;
    CollectedFileMessages refusals(*prompts_);
    // The loop also stops when an open leaves a modal window up; the remaining paths wait for the
    // next call.
    while (!handedOver_.isEmpty() && !QApplication::activeModalWidget())
        projectCommands_->openProjectFile(handedOver_.takeFirst(), refusals);
    // What is handed over while this message is open waits for it, and is listed in the next one.
    prompts_->showFileMessages(refusals.messages);
    openingHandedOver_ = false;
    // Paths left over or added while the message was open start a new batch, going through the
    // timer if a modal window is still up.
    if (!handedOver_.isEmpty())
        openHandedOverFiles();
}

void AppShell::start()
{
    instruments_->start();
    mainWindow_->showPlaced();
}

} // namespace ultrik2
