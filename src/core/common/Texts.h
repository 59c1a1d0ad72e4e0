#pragma once
// The bilingual texts of the user interface. Every pair holds the Russian text first and the
// English one second; pairs are kept in one fixed order, and texts that repeat under several
// topics (table headers of each tab, "Save As...", the mail hints) are separate pairs. Spaces at
// either end belong to the text: callers join values to them. All texts fit Windows-1251.

#include "core/common/Language.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ultrik2 {

enum class Text : std::uint16_t {
    // Main window caption: title, instrument, models, file
    AppTitle,
    CaptionDevice,
    CaptionModel21,
    CaptionModel22,
    CaptionFile,

    // Main menu: captions, the language submenu, themes
    MenuFile,
    MenuDevice,
    MenuSettings,
    MenuHelp,
    MenuOpen,
    MenuNewProject,
    MenuSave,
    MenuSaveAs,
    MenuPrintReport,
    MenuExit,
    MenuReadFromDevice,
    MenuTimeSync,
    MenuMaterialsEdit,
    MenuScreenshot,
    MenuLanguage,
    MenuAutoTimeSetting,
    MenuHelpContents,
    MenuAbout,
    MenuAppearance,
    MenuTheme1,
    MenuTheme2,
    MenuTheme3,
    MenuTheme4,
    MenuTheme5,
    MenuTheme6,
    MenuTheme7,
    MenuTheme8,
    MenuSaveSettings,

    // Screen window: caption, buttons, save dialog
    ScreenCaption,
    ScreenStop,
    ScreenContinue,
    ScreenSaveToFile,
    ScreenCopyToClipboard,
    ScreenClose,
    ScreenSaveAs,
    ScreenSaveFilter,

    // History window caption and the main window's tab captions
    HistoryCaption,
    TabDescription,
    TabStrength,
    TabDensity,
    TabElasticModulus,
    TabSoundIndex,
    TabSpeed,
    TabCrackDepth,

    // Strength tab: table headers, work modes, unit selector
    StrengthRowNumber,
    StrengthDate,
    StrengthTime,
    StrengthNumber,
    StrengthMaterial,
    StrengthMeanTime,
    StrengthMeanSpeed,
    StrengthResult,
    StrengthDeltaResult,
    StrengthClass,
    StrengthMaxDeviation,
    StrengthSpread,
    StrengthBase,
    StrengthWorkMode,
    StrengthSurface,
    StrengthThrough,
    StrengthUnit,
    StrengthUnitMPa,
    StrengthUnitNmm2,
    StrengthUnitKgcm2,

    // Density tab: table headers, work modes, unit selector
    DensityRowNumber,
    DensityDate,
    DensityTime,
    DensityNumber,
    DensityMaterial,
    DensityMeanTime,
    DensityMeanSpeed,
    DensityResult,
    DensityDeltaResult,
    DensityMaxDeviation,
    DensitySpread,
    DensityBase,
    DensityWorkMode,
    DensitySurface,
    DensityThrough,
    DensityUnit,
    DensityUnitKgm3,
    DensityUnitTm3,
    DensityUnitGcm3,

    // Elastic modulus tab: table headers, work modes, unit selector
    ElasticRowNumber,
    ElasticDate,
    ElasticTime,
    ElasticNumber,
    ElasticMaterial,
    ElasticMeanTime,
    ElasticMeanSpeed,
    ElasticResult,
    ElasticDeltaResult,
    ElasticMaxDeviation,
    ElasticSpread,
    ElasticBase,
    ElasticWorkMode,
    ElasticSurface,
    ElasticThrough,
    ElasticUnit,
    ElasticUnitGPa,
    ElasticUnitHmm2,
    ElasticUnitKgcm2,

    // Sound index tab: table headers, work modes
    SoundRowNumber,
    SoundDate,
    SoundTime,
    SoundNumber,
    SoundMaterial,
    SoundMeanTime,
    SoundMeanSpeed,
    SoundResult,
    SoundDeltaResult,
    SoundMaxDeviation,
    SoundSpread,
    SoundBase,
    SoundWorkMode,
    SoundSurface,
    SoundThrough,

    // Speed tab: table headers, work modes
    SpeedRowNumber,
    SpeedDate,
    SpeedTime,
    SpeedNumber,
    SpeedMaterial,
    SpeedMeanTime,
    SpeedMeanSpeed,
    SpeedDeltaResult,
    SpeedMaxDeviation,
    SpeedSpread,
    SpeedBase,
    SpeedWorkMode,
    SpeedSurface,
    SpeedThrough,

    // Crack depth tab: table headers, method and sensor names
    CrackRowNumber,
    CrackDate,
    CrackTime,
    CrackNumber,
    CrackMaterial,
    CrackDepthMm,
    CrackBase,
    CrackMethod,
    CrackSensor,
    CrackMeanTime,
    CrackMethodRussian,
    CrackMethodEnglish,
    CrackSensorSurface,
    CrackSensorThrough,

    // Signal chart, gain label and the result tables' context menu
    ChartSignalTitle,
    ChartTimeAxis,
    ChartSeparateWindowHint,
    ChartCopyHint,
    GainPrefix,
    GainSuffix,
    PopupShowWholeTable,
    PopupCopyTable,
    PopupCopyTableWithSeries,
    PopupCopySelection,
    PopupCopySelectionWithSeries,
    PopupDeleteResults,

    // Log: instruments, language, screen, clock
    LogDeviceConnected,
    LogDeviceDisconnected,
    LogDeviceSelected,
    LogLanguageSelected,
    LogScreenOpened,
    LogScreenClosed,
    LogScreenCopied,
    LogScreenSaveError,
    LogScreenSaved,
    LogClockError,
    LogClockDone,

    // Log: materials editor and archive reading
    LogMaterialsOpened,
    LogMaterialsReadFromDevice,
    LogMaterialsReadFromDeviceError,
    LogMaterialsReadErrorDefaults,
    LogMaterialsDefaults,
    LogMaterialsWriteToDeviceError,
    LogMaterialsWrittenToDevice,
    LogMaterialsSaveError,
    LogMaterialsSaved,
    LogMaterialsReadFromFileError,
    LogMaterialsReadFromFile,
    LogMaterialsClosed,
    LogArchiveOpened,
    LogArchiveReadError,
    LogArchiveInterrupted,
    LogArchiveClosed,

    // Log: files, tables, graph
    LogFileWriteError,
    LogFileSaved,
    LogFileReadError,
    LogFileRead,
    LogNewProject,
    LogTableCopied,
    LogResultsDeleted,
    LogTabPrefix,
    LogGraphCopied,

    // Log: themes and settings
    LogTheme1,
    LogTheme2,
    LogTheme3,
    LogTheme4,
    LogTheme5,
    LogTheme6,
    LogTheme7,
    LogTheme8,
    LogSettingsSaveError,
    LogSettingsSaved,

    // Window captions, dialog titles, materials editor hints, coefficient names, buttons
    MaterialsCaption,
    DialogSaveAs,
    DialogOpen,
    MaterialsReadFromFile,
    MaterialsSaveToFile,
    MaterialsReadFromDevice,
    MaterialsWriteToDevice,
    MaterialsDefaults,
    CoefficientGamma,
    CoefficientPhi,
    ReadCaption,
    ReadAbort,
    ReadClose,
    MessageCaption,
    ProjectFileFilter,

    // Message window texts
    MsgMaterialsReadFromDeviceError,
    MsgMaterialsReadFromDevice,
    MsgMaterialsDefaults,
    MsgMaterialsWriteToDeviceError,
    MsgMaterialsWrittenToDevice,
    MsgMaterialsSaveError,
    MsgMaterialsSaved,
    MsgMaterialsReadFromFileError,
    MsgMaterialsReadFromFile,
    MsgClockError,
    MsgClockDone,
    MsgDeviceNotConnected,
    MsgNoDataToSave,
    MsgProjectSaved,
    MsgProjectWriteError,
    MsgProjectReadError,
    MsgProjectRead,

    // Question window and the note placeholder
    QuestionCaption,
    QuestionYes,
    QuestionNo,
    QuestionSaveProject,
    QuestionSaveSettings,
    NotePlaceholder,

    // About box: version, contact labels, button, link hints (one mail hint per mail line)
    AboutVersion,
    AboutPhoneFax,
    AboutSite,
    AboutGeneralQuestions,
    AboutTechnicalSupport,
    AboutService,
    AboutClose,
    AboutOpenWebsiteHint,
    AboutGeneralMailHint,
    AboutSupportMailHint,
    AboutServiceMailHint,

    // Measurement details and the signal graph window
    DetailsDevice,
    DetailsModel21,
    DetailsModel22,
    DetailsDate,
    DetailsTime,
    DetailsMeasurementNumber,
    DetailsNumberInSeries,
    DetailsWorkMode,
    DetailsSurfaceSounding,
    DetailsThroughSounding,
    DetailsCrackDepth,
    DetailsSurfaceSensor,
    DetailsThroughSensor,
    DetailsRussianMethod,
    DetailsEnglishMethod,
    DetailsBase,
    DetailsMmSuffix,
    DetailsGain,
    DetailsHardwareDelay,
    DetailsUsSuffix,
    DetailsStartMarker,
    DetailsFirstArrivalMarker,
    DetailsPulseStartTime,
    DetailsFirstArrivalTime,
    DetailsMeasuredTime,
    DetailsMeasuredSpeed,
    DetailsMsSuffix,
    GraphCaption,
    GraphTitle,
    GraphTimeAxis,

    // Texts of this program's own additions follow, each block after the last one.

    // Command-line tool: project summary and refusals
    CliOtherInstrument,
    CliCells,
    CliSeries,
    CliNoSignal,
    CliUnmappable,
    CliResultRow,

    // The maker's contacts in the about box (a national site in Russian, an international one in English)
    AboutMakerLine,
    AboutPhoneLine1,
    AboutPhoneLine2,
    AboutSiteAddress,

    // PDF report: the File menu entry, its file dialog, the report's own headings, log and message
    MenuReportPdf,
    ReportPdfFilter,
    ReportTitle,
    ReportProjectFile,
    ReportUnsavedProject,
    ReportDate,
    ReportPage,
    LogReportSaved,
    LogReportWriteError,
    MsgReportWriteError,

    // Screen window's status line, material file dialogs, command-line screen and materials
    ScreenFrameRate,
    MaterialsSaveFilter,
    MaterialsOpenFilter,
    CliNoScreenImage,
    CliMaterialsNumber,
    CliMaterialsNameRu,
    CliMaterialsNameEn,
    MaterialsRefusedNotNumber,
    MaterialsRefusedStrengthDensity,
    MaterialsRefusedElastic,
    MaterialsRefusedSound,

    // Read window: message and result texts, cells kept after a failed read, repeated exchanges,
    // series a kept read left incomplete and their mark in the result tables
    ReadErrorMessage,
    ReadInterruptedMessage,
    ReadNoRoomMessage,
    ReadResultPrefix,
    ReadSuffixOne,
    ReadSuffixFew,
    ReadSuffixMany,
    ReadKeepCellsQuestion,
    ReadRepeatedExchanges,
    ReadIncompleteSeries,
    SeriesIncompleteTip,

    // User files: why a file could not be read or written; where the cells of a read went when
    // their file could not take them
    FileCauseNotFound,
    FileCauseFolder,
    FileCauseNoPermission,
    FileCauseNotRegular,
    FileCauseTooShort,
    FileCauseDamaged,
    FileCauseReadFailed,
    FileCauseFolderNotFound,
    FileCauseFolderNotWritable,
    FileCauseTooLarge,
    FileCauseNoSpace,
    FileCauseSizeLimit,
    FileCauseReadOnly,
    FileCauseWriteProtected,
    FileCauseWriteFailed,
    CliCellsKeptIn,
    CliCellsLost,

    // Undoing a deletion of results
    PopupUndoDeletion,
    LogDeletionUndone,

    // The user guide window
    GuideNotFound,

    // Spreadsheet export: the File menu entry, its file dialog, sheet and column names, log and message
    MenuExportXlsx,
    ExportXlsxFilter,
    ExportSheetSeriesData,
    ExportSheetProjects,
    ExportProjectFile,
    ExportDeviceNumber,
    ExportDevice,
    ExportProjectComment,
    ExportDate,
    ExportTab,
    ExportResultRow,
    ExportPosition,
    ExportTime,
    ExportSpeed,
    ExportResult,
    ExportQuantity,
    ExportDeviation,
    ExportUnsavedProject,
    LogExportSaved,
    LogExportWriteError,
    MsgExportWriteError,

    // A port named in ULTRIK2_PORTS that cannot be an instrument's, and why
    LogPortUnusable,
    PortCauseNotDevice,
    PortCauseNotTerminal,

    // A file name longer than the system allows
    FileCauseNameTooLong,

    // A reset of the tables that put the units the user had chosen back to the saved settings
    LogUnitsRestored,

    // Calibration: destructive methods, refusals of a fit, checks, figures, the file and the CSV of pairs
    CalibMethodCores,
    CalibMethodPullOut,
    CalibMethodSpecimens,
    CalibMethodOther,
    CalibRefusedTooFewPairs,
    CalibRefusedTooFewSpeeds,
    CalibRefusedBadSpeed,
    CalibRefusedBadStrength,
    CalibCheckPairs,
    CalibCheckCorrelation,
    CalibCheckSpread,
    CalibCheckIncreasing,
    CalibCheckMet,
    CalibCheckNotMet,
    CalibDegree,
    CalibCoefficients,
    CalibPairsGiven,
    CalibPairsRetained,
    CalibPairsRejected,
    CalibResidualDeviation,
    CalibCorrelation,
    CalibMeanStrength,
    CalibSpreadRatio,
    CalibSpeedRange,
    CalibFloatDifference,
    CalibOutOfRange,
    CalibNoSeries,
    CalibFileSaved,
    CalibFileReadError,
    CalibFileWriteError,
    CalibCauseNotJson,
    CalibCauseForeign,
    CalibCauseNewerVersion,
    CalibCauseBadField,
    CalibCsvLine,
    CalibCsvColumns,
    CalibCsvNotNumber,
    CalibCsvNotPositive,
    CalibCsvAmbiguousComma,
    CalibCsvNoPairs,
    CalibCsvReadError,

    TextCount // not a text: the number of pairs
};

inline constexpr std::size_t kTextPairCount = static_cast<std::size_t>(Text::TextCount);

// The text of `text` in `language`; a language index other than Russian reads English, an
// identifier outside the table reads empty.
QString textFor(Text text, Language language);

// Strength class names for class indices 0..20, strongest first.
inline constexpr std::array<std::string_view, 21> kStrengthClassNames = {
    "B75", "B70",   "B65", "B60", "B55",   "B50", "B45",  "B40", "B35",  "B30",  "B27.5",
    "B25", "B22.5", "B20", "B15", "B12.5", "B10", "B7.5", "B5",  "B3.5", "B2.5",
};

// Shown for class index 21 (no class reached, or not a strength series).
inline constexpr std::string_view kUnknownClassName = "???";

// The class name for a class index; every index outside 0..20 reads kUnknownClassName.
QString strengthClassName(int classIndex);

namespace detail {

struct TextPairSource {
    Text id;
    const char8_t* russian;
    const char8_t* english;
};

// Defined next to the table data, in the order of Text.
extern const std::array<TextPairSource, kTextPairCount> kTextPairSources;

} // namespace detail

} // namespace ultrik2
