#pragma once
// The part of ultrik2-cli that draws pages and pictures (the PDF report, the PNG of a screen
// image). It needs Qt's GUI library and everything that library loads, about 6 MB of memory and
// the time to map it, so it lives in a module beside the tool that is loaded only by the commands
// that draw: reading an archive, setting a clock or listing instruments never carries it.

#include "core/common/SaveOutcome.h"
#include "report/CalibrationProtocol.h"

#include "core/calibration/Calibration.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace ultrik2::cli {

// What `ultrik2-cli report` asks of the module, checked for wrong usage by the tool.
struct ReportOrder {
    QString project;
    QString output;
    int tab = -1; // a ResultTab, or -1 for every tab that has series
    bool english = false;
    // The unit index of strength, density and elastic modulus; -1 leaves the project's own.
    std::array<int, 3> units{-1, -1, -1};
};

// What `ultrik2-cli calibrate --pdf` asks of the module: the protocol of a calibration that fits.
struct ProtocolOrder {
    CalibrationDocument document;
    QString output;
    bool english = false;
    CalibrationLab lab; // as the calibration window's fields give it
};

// The module's entry points, found by name when it is loaded.
struct PagesApi {
    // The application object of a command that lays out text (the report): it takes the font
    // database of a GUI application, and draws on no display.
    QCoreApplication* (*createApplication)(int& argc, char** argv);
    // The report of a project file: 0 with the line to print, or 1 with the reason to show.
    int (*writeReport)(const ReportOrder& order, QString& text);
    // A screen image in the instrument's bitmap file layout, as a PNG of the same picture.
    SaveOutcome (*writePng)(const std::uint8_t* bitmapFile, std::size_t size, const QString& path);
    // The calibration protocol: 0 with the line to print, or 1 with the reason to show.
    int (*writeProtocol)(const ProtocolOrder& order, QString& text);
};

// The module's one exported symbol: its entry points.
inline constexpr char kPagesApiSymbol[] = "ultrik2_cli_pages";

// Loads the module from beside the tool (or from its installed folder) once; nothing, with the
// reason in `error`, when it cannot be loaded.
const PagesApi* loadPages(QString& error);

} // namespace ultrik2::cli
