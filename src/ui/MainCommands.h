#pragma once
// The main window's commands that open other windows or write files: the report and the
// spreadsheet export, the user guide, the about box, the materials editor, the live screen and
// the clock setting. Each one checks what it needs and hands over to its window or command.

#include "core/project/SeriesRecord.h"

#include <QObject>

#include <optional>

class QWidget;

namespace ultrik2 {

class AboutBox;
class ClockSetting;
class InstrumentService;
class GuideWindow;
class LanguageState;
class MaterialsEditor;
class MessageLog;
class ProjectStore;
class Prompts;
class ScreenWindow;
struct ProjectFolders;

class MainCommands : public QObject {
    Q_OBJECT
public:
    struct Windows {
        ScreenWindow* screen = nullptr;
        MaterialsEditor* materials = nullptr;
        AboutBox* about = nullptr;
    };

    // `owner` is the main window: the guide opens over it.
    MainCommands(QWidget& owner, InstrumentService& instruments, MessageLog& log, ProjectStore& store, Prompts& prompts,
                 const LanguageState& language, const ProjectFolders& folders);

    void setWindows(const Windows& windows) { windows_ = windows; }
    ClockSetting& clock() { return *clock_; }

    void reportToPdf();
    // `tabOnShow`: the result tab on show, the one a CSV holds; none on the Description tab.
    void exportToSpreadsheet(std::optional<ResultTab> tabOnShow);
    // The guide in the current language, or a message when it is missing.
    void userGuide();
    void about();
    void editMaterials();
    // The live screen; when it closed because the instrument went, a message says so.
    void showScreen();
    void setClock();

private:
    InstrumentService& instruments_;
    MessageLog& log_;
    ProjectStore& store_;
    Prompts& prompts_;
    const ProjectFolders& folders_;
    Windows windows_;
    ClockSetting* clock_ = nullptr;
    GuideWindow* guide_ = nullptr;
};

} // namespace ultrik2
