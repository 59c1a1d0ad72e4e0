// The drawing module of ultrik2-cli: the PDF report and the PNG of a screen image, over Qt's GUI
// library, which the tool itself does not load.

#include "core/common/AtomicSave.h"
#include "core/common/Format.h"
#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"
#include "core/protocol/ScreenImage.h"
#include "report/CalibrationProtocol.h"
#include "report/PdfReport.h"

#include "Cli.h"
#include "Pages.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>

namespace ultrik2::cli {
namespace {

// Forcing the offscreen platform before the GUI application is made lets it lay out text with
// fonts on a machine with no display; the caller owns the returned object.
QCoreApplication* createApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}

int writeReport(const ReportOrder& order, QString& text)
{
    // english false means Russian; no other language is chosen here.
    const Language l = order.english ? Language::English : Language::Russian;
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    log.setLanguage(l);
    CliPrompts prompts(l);
    ProjectFault fault = ProjectFault::None;
    // The project is loaded into a store local to this call; on refusal, the fault recorded by the
    // loader gives the cause.
    if (loadProjectFile(store, folders, order.project, log, prompts, &fault) != ProjectLoadOutcome::Loaded) {
        // The path as given, as the other commands name the files they refuse.
        text = fileFailureText(Text::MsgProjectReadError, order.project, projectFaultCause(fault), l);
        return kExitFailed;
    }
    // Each of the three units that is 0 or more overrides the project's own, and -1 keeps it:
    // units {-1, 2, -1} changes only density to index 2.
    UnitSelection chosen = store.seriesUnits();
    for (std::size_t q = 0; q < order.units.size(); ++q)
        if (order.units[q] >= 0)
            chosen.index[q] = std::uint8_t(order.units[q]);
    store.setSeriesUnits(chosen);
    // ReportOrder's -1 becomes no tab, which asks for every tab that has series; any other value
    // is taken as a ResultTab.
    const std::optional<ResultTab> tab = order.tab < 0 ? std::nullopt : std::optional(ResultTab(order.tab));
    const ReportRequest request{l, tab, QDateTime::currentDateTime(), systemDecimalSeparator()};
    if (const SaveOutcome written = savePdfReport(store, request, order.output); !written.saved()) {
        text = fileFailureText(Text::MsgReportWriteError, order.output, fileCauseText(written.cause), l);
        return kExitFailed;
    }
    text = withFileName(textFor(Text::LogReportSaved, l), order.output);
    return kExitSuccess;
}

// Only a buffer of exactly the bitmap file size is accepted; anything else fails as WriteFailed
// before any file is touched.
SaveOutcome writePng(const std::uint8_t* bitmapFile, std::size_t size, const QString& path)
{
    if (size != screen_bitmap::kFileSize)
        return SaveOutcome::failed(FileCause::WriteFailed);
    // The bitmap's rows run bottom-up after its header.
    const QImage rows(bitmapFile + screen_bitmap::kHeaderBytes, screen_bitmap::kWidth, screen_bitmap::kHeight,
                      int(screen_bitmap::kRowBytes), QImage::Format_BGR888);
    // Flipping vertically turns the bottom-up rows into a top-down picture; the mirrored result is
    // a new image, so it does not point into bitmapFile.
    const QImage picture = rows.mirrored(false, true);
    // The PNG is written through saveAtomically, and the encoder's result decides whether the save
    // counts.
    return saveAtomically(path, [&picture](QIODevice& file) { return picture.save(&file, "PNG"); });
}

int writeProtocol(const ProtocolOrder& order, QString& text)
{
    const Language l = order.english ? Language::English : Language::Russian;
    // The fit is run here from the document; a refusal becomes the text to show and exits as
    // failed.
    const CalibrationOutcome fitted = calibrate(order.document);
    if (const auto* refused = std::get_if<CalibrationRefused>(&fitted)) {
        text = calibrationRefusalText(*refused, l);
        return kExitFailed;
    }
    ProtocolRequest request;
    request.language = l;
    request.date = QDateTime::currentDateTime();
    request.decimalSeparator = systemDecimalSeparator();
    request.lab = order.lab;
    const SaveOutcome written =
        saveCalibrationProtocol(order.document, std::get<CalibrationResult>(fitted), request, order.output);
    if (!written.saved()) {
        text = textFor(Text::CalibProtocolWriteError, l) + QStringLiteral(" ''") + order.output + QStringLiteral("'': ")
               + textFor(fileCauseText(written.cause), l);
        return kExitFailed;
    }
    text = withFileName(textFor(Text::CalibProtocolSaved, l), order.output);
    return kExitSuccess;
}

// The entry points in PagesApi's field order; the table lives for the whole program, so the
// pointer handed out stays valid.
constexpr PagesApi kApi{createApplication, writeReport, writePng, writeProtocol};

} // namespace
} // namespace ultrik2::cli

// The one exported C-linkage symbol, spelled as kPagesApiSymbol, so the tool can resolve it by
// name; every call returns the same table.
extern "C" Q_DECL_EXPORT const ultrik2::cli::PagesApi* ultrik2_cli_pages()
{
    return &ultrik2::cli::kApi;
}
