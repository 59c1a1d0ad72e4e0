/*
 * Forwards each main-window command to its service, window or command. The report and spreadsheet
 * export go to free functions with the projects folder. The about box, materials editor and live
 * screen are reached through pointers handed in later by setWindows, and a command whose window is
 * missing does nothing. The clock setting and the guide window are made here and owned through the
 * Qt parent chain.
 */
#include "ui/MainCommands.h"

#include "device/InstrumentService.h"
#include "ui/AboutBox.h"
#include "ui/GuideWindow.h"
#include "ui/MaterialsEditor.h"
#include "ui/ScreenWindow.h"
#include "report/ReportCommand.h"
#include "export/ExportCommand.h"

#include "core/app/Folders.h"
#include "core/app/Prompts.h"
#include "core/instrument/ClockSetting.h"

namespace ultrik2 {

MainCommands::MainCommands(QWidget& owner, InstrumentService& instruments, MessageLog& log, ProjectStore& store,
                           Prompts& prompts, const LanguageState& language, const ProjectFolders& folders)
    : QObject(&owner)
    , instruments_(instruments)
    , log_(log)
    , store_(store)
    , prompts_(prompts)
    , folders_(folders)
    , clock_(new ClockSetting(instruments, log, prompts, this))
    , guide_(new GuideWindow(language, &owner))
{
}

void MainCommands::reportToPdf()
{
    ultrik2::reportToPdf(store_, folders_.projectsFolder, log_, prompts_);
}

void MainCommands::exportToSpreadsheet(std::optional<ResultTab> tabOnShow)
{
    ultrik2::exportToSpreadsheet(store_, folders_.projectsFolder, log_, prompts_, tabOnShow);
}

void MainCommands::userGuide()
{
    if (!guide_->showGuide())
        prompts_.showMessage(Text::GuideNotFound);
}

void MainCommands::about()
{
    if (windows_.about)
        windows_.about->showAbout();
}

void MainCommands::editMaterials()
{
    // When requireDevice returns false, the command stops before any window opens.
    if (!requireDevice(instruments_.selectedDevice(), prompts_))
        return;
    if (windows_.materials)
        windows_.materials->exec();
}

void MainCommands::showScreen()
{
    if (!requireDevice(instruments_.selectedDevice(), prompts_))
        return;
    if (!windows_.screen)
        return;
    // The selection is gone by the time an unplugged instrument's window has closed.
    const SelectedDevice device = instruments_.selectedDevice();
    windows_.screen->exec();
    // exec() blocks until the screen window closes. The device copied before it supplies the
    // instrument named in the message.
    if (windows_.screen->closedByLostDevice())
        prompts_.showDeviceMessage(Text::LogDeviceDisconnected, device.instrument);
}

void MainCommands::setClock()
{
    clock_->start();
}

} // namespace ultrik2
