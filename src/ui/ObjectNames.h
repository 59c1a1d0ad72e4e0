/*
 * Holds each object name as an inline constexpr char array, so every file that includes the header
 * shares one definition and can pass it to QString::fromLatin1, as the message window does. Every
 * string spells its own constant's name, except calibrationMenu. Most names carry their tab's or
 * window's prefix, which keeps them apart when a lookup starts from a whole window. Three arrays
 * list the main window's pages and the materials editor's pages and grids in a fixed order, for
 * code that walks them by index.
 */
#pragma once
// The object name of every window, widget and action, listed once: the windows give them, the
// tests find the controls by them. docs/object-names.md maps them to the forms they replace.

#include <array>

namespace ultrik2::ui::names {

// --- The main window -----------------------------------------------------------------------------

inline constexpr char mainWindow[] = "mainWindow";
inline constexpr char mainMenuBar[] = "mainMenuBar";
inline constexpr char mainToolBar[] = "mainToolBar";
inline constexpr char mainStatusBar[] = "mainStatusBar";
// pages names the main window's tab widget, and descriptionPage is its first entry in mainPages.
// description is the main window's text, a different name from the editor's materialsDescription.
inline constexpr char pages[] = "pages";
inline constexpr char descriptionPage[] = "descriptionPage";
inline constexpr char description[] = "description";

// Menus and their items.
inline constexpr char fileMenu[] = "fileMenu";
// Menu items name QAction objects. The tool bar buttons below get names of their own because the
// widget a tool bar makes for an action is a separate object from the action.
inline constexpr char newProject[] = "newProject";
inline constexpr char openProject[] = "openProject";
inline constexpr char saveProject[] = "saveProject";
inline constexpr char saveProjectAs[] = "saveProjectAs";
inline constexpr char printReport[] = "printReport";
inline constexpr char reportToPdf[] = "reportToPdf";
inline constexpr char exportToSpreadsheet[] = "exportToSpreadsheet";
inline constexpr char exitProgram[] = "exitProgram";
// Each of the four device menu items has a tool bar button named further down. The button for
// editMaterials is spelled materialsEditorButton, not after the item.
inline constexpr char deviceMenu[] = "deviceMenu";
inline constexpr char readArchive[] = "readArchive";
inline constexpr char setDeviceClock[] = "setDeviceClock";
inline constexpr char editMaterials[] = "editMaterials";
inline constexpr char showDeviceScreen[] = "showDeviceScreen";
// The settings menu holds the language and theme submenus, then two plain items.
inline constexpr char settingsMenu[] = "settingsMenu";
inline constexpr char languageMenu[] = "languageMenu";
inline constexpr char languageRussian[] = "languageRussian";
inline constexpr char languageEnglish[] = "languageEnglish";
inline constexpr char themeMenu[] = "themeMenu";
// There are eight theme items, one name per theme; adding a theme needs its own name here.
inline constexpr char themeAluminium[] = "themeAluminium";
inline constexpr char themeBlueGauze[] = "themeBlueGauze";
inline constexpr char themeIos4[] = "themeIos4";
inline constexpr char themeMetroUi[] = "themeMetroUi";
inline constexpr char themeTopaz[] = "themeTopaz";
inline constexpr char themeWindows8[] = "themeWindows8";
inline constexpr char themeWmp11[] = "themeWmp11";
inline constexpr char themeWot[] = "themeWot";
inline constexpr char saveSettings[] = "saveSettings";
inline constexpr char autoTimeSetting[] = "autoTimeSetting";
inline constexpr char helpMenu[] = "helpMenu";
inline constexpr char userGuide[] = "userGuide";
inline constexpr char aboutProgram[] = "aboutProgram";

// The tool bar's buttons (the items' own widgets there) and separators, left to right.
inline constexpr char newProjectButton[] = "newProjectButton";
inline constexpr char openProjectButton[] = "openProjectButton";
inline constexpr char saveProjectButton[] = "saveProjectButton";
inline constexpr char printReportButton[] = "printReportButton";
// The two separators are named like the buttons. One starts the device group, and the other stands
// before the help button.
inline constexpr char deviceButtonsSeparator[] = "deviceButtonsSeparator";
inline constexpr char readArchiveButton[] = "readArchiveButton";
inline constexpr char setDeviceClockButton[] = "setDeviceClockButton";
inline constexpr char materialsEditorButton[] = "materialsEditorButton";
inline constexpr char showDeviceScreenButton[] = "showDeviceScreenButton";
inline constexpr char helpButtonSeparator[] = "helpButtonSeparator";
// The tool bar list has no name for saving as, the PDF report, the export or exit; those four
// appear only among the menu items.
inline constexpr char userGuideButton[] = "userGuideButton";

// The status bar: the last log line (opens the history), the device list, how many instruments it
// lists, and the inert place the focus goes after a choice.
inline constexpr char lastLogLine[] = "lastLogLine";
inline constexpr char deviceList[] = "deviceList";
inline constexpr char deviceCount[] = "deviceCount";
inline constexpr char focusRest[] = "focusRest";

// --- The result tabs: one set per tab -------------------------------------------------------------
// Each tab has its page, the series table and its note, the left panel holding both, the series
// grid, the signal chart with the gain label and the graph and copy buttons, and (some tabs) a
// unit list and the coefficient labels.

inline constexpr char strengthPage[] = "strengthPage";
// The strength tab has four coefficient labels, A0 to A3. These match the four coefficient columns
// the materials grid model gives the strength page.
inline constexpr char strengthTable[] = "strengthTable";
inline constexpr char strengthNote[] = "strengthNote";
inline constexpr char strengthLeftPanel[] = "strengthLeftPanel";
inline constexpr char strengthSeriesGrid[] = "strengthSeriesGrid";
inline constexpr char strengthChart[] = "strengthChart";
inline constexpr char strengthGainLabel[] = "strengthGainLabel";
inline constexpr char strengthGraphButton[] = "strengthGraphButton";
inline constexpr char strengthSignalCopyButton[] = "strengthSignalCopyButton";
inline constexpr char strengthUnitList[] = "strengthUnitList";
inline constexpr char strengthA0Label[] = "strengthA0Label";
inline constexpr char strengthA1Label[] = "strengthA1Label";
inline constexpr char strengthA2Label[] = "strengthA2Label";
inline constexpr char strengthA3Label[] = "strengthA3Label";

// The density tab has three labels, B0 to B2, matching the density grid's three coefficient
// columns.
inline constexpr char densityPage[] = "densityPage";
inline constexpr char densityTable[] = "densityTable";
inline constexpr char densityNote[] = "densityNote";
inline constexpr char densityLeftPanel[] = "densityLeftPanel";
inline constexpr char densitySeriesGrid[] = "densitySeriesGrid";
inline constexpr char densityChart[] = "densityChart";
inline constexpr char densityGainLabel[] = "densityGainLabel";
inline constexpr char densityGraphButton[] = "densityGraphButton";
inline constexpr char densitySignalCopyButton[] = "densitySignalCopyButton";
inline constexpr char densityUnitList[] = "densityUnitList";
inline constexpr char densityB0Label[] = "densityB0Label";
inline constexpr char densityB1Label[] = "densityB1Label";
inline constexpr char densityB2Label[] = "densityB2Label";

// The elastic modulus tab has gamma and then phi, the same order as the two headers of the
// editor's elastic modulus grid.
inline constexpr char elasticModulusPage[] = "elasticModulusPage";
inline constexpr char elasticModulusTable[] = "elasticModulusTable";
inline constexpr char elasticModulusNote[] = "elasticModulusNote";
inline constexpr char elasticModulusLeftPanel[] = "elasticModulusLeftPanel";
inline constexpr char elasticModulusSeriesGrid[] = "elasticModulusSeriesGrid";
inline constexpr char elasticModulusChart[] = "elasticModulusChart";
inline constexpr char elasticModulusGainLabel[] = "elasticModulusGainLabel";
inline constexpr char elasticModulusGraphButton[] = "elasticModulusGraphButton";
inline constexpr char elasticModulusSignalCopyButton[] = "elasticModulusSignalCopyButton";
inline constexpr char elasticModulusUnitList[] = "elasticModulusUnitList";
inline constexpr char elasticModulusGammaLabel[] = "elasticModulusGammaLabel";
inline constexpr char elasticModulusPhiLabel[] = "elasticModulusPhiLabel";

// The sound index tab has a single K label and, unlike the three tabs above it, no unit list.
inline constexpr char soundIndexPage[] = "soundIndexPage";
inline constexpr char soundIndexTable[] = "soundIndexTable";
inline constexpr char soundIndexNote[] = "soundIndexNote";
inline constexpr char soundIndexLeftPanel[] = "soundIndexLeftPanel";
inline constexpr char soundIndexSeriesGrid[] = "soundIndexSeriesGrid";
inline constexpr char soundIndexChart[] = "soundIndexChart";
inline constexpr char soundIndexGainLabel[] = "soundIndexGainLabel";
inline constexpr char soundIndexGraphButton[] = "soundIndexGraphButton";
inline constexpr char soundIndexSignalCopyButton[] = "soundIndexSignalCopyButton";
inline constexpr char soundIndexKLabel[] = "soundIndexKLabel";

// The speed tab has neither a unit list nor coefficient labels.
inline constexpr char speedPage[] = "speedPage";
inline constexpr char speedTable[] = "speedTable";
inline constexpr char speedNote[] = "speedNote";
inline constexpr char speedLeftPanel[] = "speedLeftPanel";
inline constexpr char speedSeriesGrid[] = "speedSeriesGrid";
inline constexpr char speedChart[] = "speedChart";
inline constexpr char speedGainLabel[] = "speedGainLabel";
inline constexpr char speedGraphButton[] = "speedGraphButton";
inline constexpr char speedSignalCopyButton[] = "speedSignalCopyButton";

// The crack depth tab has the same set of names as the speed tab.
inline constexpr char crackDepthPage[] = "crackDepthPage";
inline constexpr char crackDepthTable[] = "crackDepthTable";
inline constexpr char crackDepthNote[] = "crackDepthNote";
inline constexpr char crackDepthLeftPanel[] = "crackDepthLeftPanel";
inline constexpr char crackDepthSeriesGrid[] = "crackDepthSeriesGrid";
inline constexpr char crackDepthChart[] = "crackDepthChart";
inline constexpr char crackDepthGainLabel[] = "crackDepthGainLabel";
inline constexpr char crackDepthGraphButton[] = "crackDepthGraphButton";
inline constexpr char crackDepthSignalCopyButton[] = "crackDepthSignalCopyButton";

// The main window's pages in order: the description, then the result tabs in ResultTab order.
inline constexpr std::array<const char*, 7> mainPages = {
    descriptionPage, strengthPage, densityPage, elasticModulusPage, soundIndexPage, speedPage, crackDepthPage,
};

// A series table's context menu (the same items on every tab).
inline constexpr char tableMenu[] = "tableMenu";
// The table menu items carry no tab prefix, so a name alone does not tell which tab's table a menu
// belongs to. A lookup for one tab has to start below that tab, because a name search from the
// window returns the first match.
inline constexpr char showWholeTable[] = "showWholeTable";
inline constexpr char copyTable[] = "copyTable";
inline constexpr char copyTableWithSeries[] = "copyTableWithSeries";
inline constexpr char copySelection[] = "copySelection";
inline constexpr char copySelectionWithSeries[] = "copySelectionWithSeries";
inline constexpr char deleteResults[] = "deleteResults";
inline constexpr char undoDeletion[] = "undoDeletion";

// The lines of a signal chart: the received signal, the marker of the measured time, and the
// point under the cursor (the graph window's chart only).
inline constexpr char signalWave[] = "signalWave";
// Like the table menu, these names are unprefixed. The same names serve every chart that draws
// these lines, so a search for one chart's lines must start from that chart.
inline constexpr char signalMarker[] = "signalMarker";
inline constexpr char signalCursorPoint[] = "signalCursorPoint";

// --- The message and question windows ----------------------------------------------------------

inline constexpr char messageWindow[] = "messageWindow";
// MessageWindow gives these names to itself, its label and its button in its constructor.
inline constexpr char messageText[] = "messageText";
inline constexpr char messageOkButton[] = "messageOkButton";

// The question window has two answer buttons where the message window has one.
inline constexpr char questionWindow[] = "questionWindow";
inline constexpr char questionText[] = "questionText";
inline constexpr char questionYes[] = "questionYes";
inline constexpr char questionNo[] = "questionNo";

// --- The read window ---------------------------------------------------------------------------

inline constexpr char readWindow[] = "readWindow";
// These are the read window's progress, message, abort, close and repeats parts, then the keep
// offer with its keep and discard buttons, and the incomplete series part.
inline constexpr char readProgress[] = "readProgress";
inline constexpr char readMessageText[] = "readMessageText";
inline constexpr char readAbortButton[] = "readAbortButton";
inline constexpr char readCloseButton[] = "readCloseButton";
inline constexpr char readRepeatsText[] = "readRepeatsText";
inline constexpr char readKeepOffer[] = "readKeepOffer";
inline constexpr char readKeepButton[] = "readKeepButton";
inline constexpr char readDiscardButton[] = "readDiscardButton";
inline constexpr char readIncompleteSeries[] = "readIncompleteSeries";

// --- The screen window ---------------------------------------------------------------------------

inline constexpr char screenWindow[] = "screenWindow";
// These are the screen window's image and its button row with pause, save, copy and close,
// followed by the frame rate.
inline constexpr char screenImage[] = "screenImage";
inline constexpr char screenButtons[] = "screenButtons";
inline constexpr char screenPauseButton[] = "screenPauseButton";
inline constexpr char screenSaveButton[] = "screenSaveButton";
inline constexpr char screenCopyButton[] = "screenCopyButton";
inline constexpr char screenCloseButton[] = "screenCloseButton";
inline constexpr char screenFrameRate[] = "screenFrameRate";

// --- The materials editor ------------------------------------------------------------------------

inline constexpr char materialsWindow[] = "materialsWindow";
// The button for reading a table from a file is spelled materialsOpenFileButton, and the one for
// the default table materialsDefaultTableButton.
inline constexpr char materialsToolBar[] = "materialsToolBar";
inline constexpr char materialsOpenFileButton[] = "materialsOpenFileButton";
inline constexpr char materialsSaveFileButton[] = "materialsSaveFileButton";
inline constexpr char materialsReadDeviceButton[] = "materialsReadDeviceButton";
inline constexpr char materialsWriteDeviceButton[] = "materialsWriteDeviceButton";
inline constexpr char materialsDefaultTableButton[] = "materialsDefaultTableButton";
inline constexpr char materialsRefusal[] = "materialsRefusal";
inline constexpr char materialsPages[] = "materialsPages";
inline constexpr char materialsDescriptionPage[] = "materialsDescriptionPage";
inline constexpr char materialsDescription[] = "materialsDescription";
inline constexpr char materialsStrengthPage[] = "materialsStrengthPage";
inline constexpr char materialsStrengthGrid[] = "materialsStrengthGrid";
inline constexpr char materialsDensityPage[] = "materialsDensityPage";
inline constexpr char materialsDensityGrid[] = "materialsDensityGrid";
inline constexpr char materialsElasticModulusPage[] = "materialsElasticModulusPage";
inline constexpr char materialsElasticModulusGrid[] = "materialsElasticModulusGrid";
inline constexpr char materialsSoundIndexPage[] = "materialsSoundIndexPage";
inline constexpr char materialsSoundIndexGrid[] = "materialsSoundIndexGrid";
// There is one cell editor name for all four grids, with no page prefix.
inline constexpr char materialsCellEditor[] = "materialsCellEditor";

// The editor's grid pages in MaterialPage order (grid k on page k + 1).
inline constexpr std::array<const char*, 4> materialsGridPages = {materialsStrengthPage, materialsDensityPage,
                                                                  materialsElasticModulusPage, materialsSoundIndexPage};
// Both arrays hold pointers to the char arrays above, not copies of the text. An extra initializer
// fails to compile, but a missing one would silently leave a null pointer. Their four entries
// match MaterialsEditor::kGridCount.
inline constexpr std::array<const char*, 4> materialsGrids = {materialsStrengthGrid, materialsDensityGrid,
                                                              materialsElasticModulusGrid, materialsSoundIndexGrid};

// --- The other windows -----------------------------------------------------------------------------

inline constexpr char historyWindow[] = "historyWindow";
// The history window has a single log view.
inline constexpr char historyLog[] = "historyLog";

// The about window has a caption for each contact line with its value or link under it. The two
// phone names share the one phone caption.
inline constexpr char aboutWindow[] = "aboutWindow";
inline constexpr char aboutContacts[] = "aboutContacts";
inline constexpr char aboutLogo[] = "aboutLogo";
inline constexpr char aboutProgramName[] = "aboutProgramName";
inline constexpr char aboutVersion[] = "aboutVersion";
inline constexpr char aboutMaker[] = "aboutMaker";
inline constexpr char aboutPhoneCaption[] = "aboutPhoneCaption";
inline constexpr char aboutPhone1[] = "aboutPhone1";
inline constexpr char aboutPhone2[] = "aboutPhone2";
inline constexpr char aboutSiteCaption[] = "aboutSiteCaption";
inline constexpr char aboutSiteLink[] = "aboutSiteLink";
inline constexpr char aboutGeneralMailCaption[] = "aboutGeneralMailCaption";
inline constexpr char aboutGeneralMailLink[] = "aboutGeneralMailLink";
inline constexpr char aboutSupportMailCaption[] = "aboutSupportMailCaption";
inline constexpr char aboutSupportMailLink[] = "aboutSupportMailLink";
inline constexpr char aboutServiceMailCaption[] = "aboutServiceMailCaption";
inline constexpr char aboutServiceMailLink[] = "aboutServiceMailLink";
inline constexpr char aboutCloseButton[] = "aboutCloseButton";

// The graph window's chart has its own name, distinct from every tab chart's name, next to the
// readout frame, the readout and the time.
inline constexpr char graphWindow[] = "graphWindow";
inline constexpr char graphReadoutFrame[] = "graphReadoutFrame";
inline constexpr char graphReadout[] = "graphReadout";
inline constexpr char graphTime[] = "graphTime";
inline constexpr char graphChart[] = "graphChart";

// These are the guide window and its text browser.
inline constexpr char guideWindow[] = "guideWindow";
inline constexpr char guideBrowser[] = "guideBrowser";

// The file choosers the program opens itself.
inline constexpr char openFileDialog[] = "openFileDialog";
// There is one name per kind of chooser, shared by every place that opens one.
inline constexpr char saveFileDialog[] = "saveFileDialog";

// --- The calibration window ----------------------------------------------------------------------

inline constexpr char calibrationWindow[] = "calibrationWindow";
// The string here is calibrationToolsMenu, not the constant's name, so a search by the string must
// use that spelling.
inline constexpr char calibrationMenu[] = "calibrationToolsMenu";
inline constexpr char calibrationMenuItem[] = "calibrationMenuItem";
inline constexpr char calibrationNewButton[] = "calibrationNewButton";
inline constexpr char calibrationOpenButton[] = "calibrationOpenButton";
inline constexpr char calibrationSaveButton[] = "calibrationSaveButton";
inline constexpr char calibrationSaveUnderButton[] = "calibrationSaveUnderButton";
inline constexpr char calibrationSeriesPickerButton[] = "calibrationSeriesPickerButton";
inline constexpr char calibrationSeriesFileButton[] = "calibrationSeriesFileButton";
inline constexpr char calibrationImportCsvButton[] = "calibrationImportCsvButton";
inline constexpr char calibrationDeleteButton[] = "calibrationDeleteButton";
inline constexpr char calibrationUndoButton[] = "calibrationUndoButton";
inline constexpr char calibrationProtocolButton[] = "calibrationProtocolButton";
inline constexpr char calibrationPairsTable[] = "calibrationPairsTable";
inline constexpr char calibrationMethodList[] = "calibrationMethodList";
inline constexpr char calibrationDegreeList[] = "calibrationDegreeList";
inline constexpr char calibrationDegreeLabel[] = "calibrationDegreeLabel";
// The chart is followed by its five series: the retained and rejected points, the curve, and the
// band's low and high edges.
inline constexpr char calibrationChart[] = "calibrationChart";
inline constexpr char calibrationRetainedSeries[] = "calibrationRetainedSeries";
inline constexpr char calibrationRejectedSeries[] = "calibrationRejectedSeries";
inline constexpr char calibrationCurveSeries[] = "calibrationCurveSeries";
inline constexpr char calibrationBandLowSeries[] = "calibrationBandLowSeries";
inline constexpr char calibrationBandHighSeries[] = "calibrationBandHighSeries";
inline constexpr char calibrationFiguresTable[] = "calibrationFiguresTable";
inline constexpr char calibrationChecksTable[] = "calibrationChecksTable";
inline constexpr char calibrationCoefficientsText[] = "calibrationCoefficientsText";
inline constexpr char calibrationRefusalLabel[] = "calibrationRefusalLabel";
inline constexpr char calibrationEvidenceLabel[] = "calibrationEvidenceLabel";
inline constexpr char calibrationStatusText[] = "calibrationStatusText";
inline constexpr char calibrationStrengthsTable[] = "calibrationStrengthsTable";
inline constexpr char calibrationLabFields[] = "calibrationLabFields";
// These are the series picker dialog, its list, and its add and cancel buttons.
inline constexpr char calibrationSeriesDialog[] = "calibrationSeriesDialog";
inline constexpr char calibrationSeriesList[] = "calibrationSeriesList";
inline constexpr char calibrationSeriesAddButton[] = "calibrationSeriesAddButton";
inline constexpr char calibrationSeriesCancelButton[] = "calibrationSeriesCancelButton";
// The write dialog's parts share the calibrationWrite prefix with calibrationWriteButton, so a
// search by that prefix also finds the button.
inline constexpr char calibrationWriteButton[] = "calibrationWriteButton";
inline constexpr char calibrationWriteDialog[] = "calibrationWriteDialog";
inline constexpr char calibrationWriteEvidence[] = "calibrationWriteEvidence";
inline constexpr char calibrationWriteMaterialList[] = "calibrationWriteMaterialList";
inline constexpr char calibrationWriteNameRuEdit[] = "calibrationWriteNameRuEdit";
inline constexpr char calibrationWriteNameEnEdit[] = "calibrationWriteNameEnEdit";
inline constexpr char calibrationWriteStatus[] = "calibrationWriteStatus";
inline constexpr char calibrationWriteConfirmButton[] = "calibrationWriteConfirmButton";
inline constexpr char calibrationWriteCancelButton[] = "calibrationWriteCancelButton";

// These six edits end in Edit, like the write dialog's two name edits, so a search by that suffix
// among calibration names finds all eight.
inline constexpr char calibrationOrganizationEdit[] = "calibrationOrganizationEdit";
inline constexpr char calibrationObjectEdit[] = "calibrationObjectEdit";
inline constexpr char calibrationStructureEdit[] = "calibrationStructureEdit";
inline constexpr char calibrationConcreteEdit[] = "calibrationConcreteEdit";
inline constexpr char calibrationMethodEdit[] = "calibrationMethodEdit";
inline constexpr char calibrationInstrumentEdit[] = "calibrationInstrumentEdit";

} // namespace ultrik2::ui::names
