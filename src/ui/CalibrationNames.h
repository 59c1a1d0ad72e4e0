/*
 * Holds the object names of the calibration window, its menu entries, buttons, tables, chart
 * series, labels and series pick dialog as compile-time strings, one constant for each name.
 */
#pragma once
// Object names of the calibration window's widgets and actions, by which tests and screenshots
// find them.

namespace ultrik2::names {

inline constexpr char calibrationWindow[] = "calibrationWindow";
// This constant's name differs from its string; lookups by object name must use the string, while
// every other constant here equals its string.
inline constexpr char calibrationMenu[] = "calibrationToolsMenu";
inline constexpr char calibrationMenuItem[] = "calibrationMenuItem";
// Names of the window's command buttons, from file handling to undo and the protocol.
inline constexpr char calibrationNewButton[] = "calibrationNewButton";
inline constexpr char calibrationOpenButton[] = "calibrationOpenButton";
inline constexpr char calibrationSaveButton[] = "calibrationSaveButton";
inline constexpr char calibrationSaveAsButton[] = "calibrationSaveAsButton";
inline constexpr char calibrationAddSeriesButton[] = "calibrationAddSeriesButton";
inline constexpr char calibrationImportCsvButton[] = "calibrationImportCsvButton";
inline constexpr char calibrationDeleteButton[] = "calibrationDeleteButton";
inline constexpr char calibrationUndoButton[] = "calibrationUndoButton";
inline constexpr char calibrationProtocolButton[] = "calibrationProtocolButton";
// The pairs table, which the series picker focuses on the first added row once pairs are added.
inline constexpr char calibrationPairsTable[] = "calibrationPairsTable";
inline constexpr char calibrationMethodList[] = "calibrationMethodList";
inline constexpr char calibrationDegreeList[] = "calibrationDegreeList";
inline constexpr char calibrationDegreeLabel[] = "calibrationDegreeLabel";
inline constexpr char calibrationChart[] = "calibrationChart";
// Chart series: the retained and rejected points, the curve, and the low and high edges of a band.
inline constexpr char calibrationRetainedSeries[] = "calibrationRetainedSeries";
inline constexpr char calibrationRejectedSeries[] = "calibrationRejectedSeries";
inline constexpr char calibrationCurveSeries[] = "calibrationCurveSeries";
inline constexpr char calibrationBandLowSeries[] = "calibrationBandLowSeries";
inline constexpr char calibrationBandHighSeries[] = "calibrationBandHighSeries";
// Result tables and labels of the window.
inline constexpr char calibrationFiguresTable[] = "calibrationFiguresTable";
inline constexpr char calibrationChecksTable[] = "calibrationChecksTable";
inline constexpr char calibrationCoefficientsLabel[] = "calibrationCoefficientsLabel";
inline constexpr char calibrationRefusalLabel[] = "calibrationRefusalLabel";
inline constexpr char calibrationEvidenceLabel[] = "calibrationEvidenceLabel";
inline constexpr char calibrationStatusLabel[] = "calibrationStatusLabel";
inline constexpr char calibrationStrengthsTable[] = "calibrationStrengthsTable";
inline constexpr char calibrationLabFields[] = "calibrationLabFields";
// Names of the pick dialog and its parts, as set by CalibrationWindow::pickSeries.
inline constexpr char calibrationSeriesDialog[] = "calibrationSeriesDialog";
inline constexpr char calibrationSeriesList[] = "calibrationSeriesList";
inline constexpr char calibrationSeriesAddButton[] = "calibrationSeriesAddButton";
inline constexpr char calibrationSeriesCancelButton[] = "calibrationSeriesCancelButton";

} // namespace ultrik2::names
