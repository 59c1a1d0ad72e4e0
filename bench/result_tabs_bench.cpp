// The result tabs with a full project of 5000 cells (500 series of ten, every cell with a
// signal): opening it in the main window until the strength tab is painted, against
// `ultrik2-cli info` on the same file; selecting a series row until its chart is painted; opening
// the signal graph window (2 x 21,070 points). Runs offscreen (software rendering). The counters
// carry the ratio and the median of the row selection.
// With ULTRIK2_BENCH_PROJECT set, the generated project is also copied to that path.

#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"
#include "ui/ResultTabWidget.h"
#include "ui/SignalChart.h"
#include "ui/SignalGraphWindow.h"

#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectFileCommands.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace ultrik2;

namespace {

// Shared state for all four benchmarks. It holds the generated project file, one application shell
// with its main window, and the CLI time that BM_CliInfo leaves for the ratio.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<AppShell> shell;
    // Stays 0 unless BM_CliInfo has run in this process, and then no ratio counter is written.
    double cliMs = 0;

    Fixture()
    {
        ProjectImage image;
        image.deviceModel = 1;
        image.deviceSerial = 123;
        image.cells.resize(kStoreCellCapacity);
        // Every cell gets the same signal, so the project's size and paint cost do not depend on
        // which row is chosen.
        std::vector<std::uint16_t> samples(21090);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::uint16_t(2048 + 1500 * std::sin(double(i) / 13.0) * std::exp(-double(i) / 8000.0));
        for (std::size_t i = 0; i < image.cells.size(); ++i) {
            MeasurementCell& cell = image.cells[i];
            cell.state = 1;
            RecordWriter w(cell.record);
            const auto series = std::uint32_t(i / 10);
            // Every sixth series is a crack series. Cell 57 is in series 5, so it gets work mode 2
            // and quantity 0. The other series take quantity series % 6, which runs 0..4.
            const bool crack = series % 6 == 5;
            w.setSeriesKey(series + 1).setSeriesPosition(std::uint8_t(i % 10 + 1)).setSeriesSize(10);
            w.setWorkMode(crack ? 2 : 0).setQuantity(std::uint8_t(crack ? 0 : series % 6));
            w.setResultValue(float(20 + i % 10)).setMeasuredTimeUs(float(40 + i % 7)).setMeasuredSpeed(4000);
            w.setDate(5, 3, 2023).setTime(9, 7, 45).setMaterialNameRu(u"Бетон").setMaterialNameEn(u"Concrete");
            w.setStartMarker(20).setFirstArrivalMarker(600).setGainCode(5);
            w.setSignal(samples);
            w.stampChecksums();
        }
        path = dir.filePath("bench.ultrik2");
        if (saveProjectImage(path, image, QDateTime::currentDateTime()) != SaveOutcome::done())
            std::abort();
        // A copy for measuring the program itself (`ultrik2 FILE`).
        if (const QString keep = qEnvironmentVariable("ULTRIK2_BENCH_PROJECT"); !keep.isEmpty())
            QFile::copy(path, keep);
        // The shell's docs folder is put under the temporary folder, so it goes away with the
        // rest.
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/docs/"));
        shell->mainWindow().showPlaced();
        // Lets the window finish being shown before any benchmark starts its clock.
        QCoreApplication::processEvents();
    }

    MainWindow& main() { return shell->mainWindow(); }
    QTabWidget* pages() { return main().findChild<QTabWidget*>(QString::fromLatin1(ui::names::pages)); }

    // Switches to page 0 first, so that moving to page 1 after the load is a real tab change.
    // repaint() paints at once instead of queueing, so the timed span ends with the strength tab
    // drawn.
    void open()
    {
        pages()->setCurrentIndex(0);
        loadProjectFile(main().projectStore(), shell->projectFolders(), path, shell->log(), main().prompts());
        pages()->setCurrentIndex(1);
        main().repaint();
    }
};

Fixture& fixture()
{
    // Built on first use, which is outside every timed loop, and shared by all the benchmarks.
    static Fixture f;
    return f;
}

void BM_CliInfo(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString cli = QStringLiteral(ULTRIK2_BIN_DIR "/tools/cli/ultrik2-cli");
    QElapsedTimer clock;
    qint64 total = 0;
    // Each iteration starts a new process, so the time covers start, reading the file and exit.
    for (auto _ : state) {
        clock.start();
        QProcess p;
        p.start(cli, {QStringLiteral("info"), f.path});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("ultrik2-cli info failed");
        total += clock.nsecsElapsed();
    }
    // Saved for BM_OpenProjectUntilStrengthTabPainted. It runs after this benchmark in
    // registration order.
    f.cliMs = double(total) / 1e6 / double(state.iterations());
}

void BM_OpenProjectUntilStrengthTabPainted(benchmark::State& state)
{
    Fixture& f = fixture();
    QElapsedTimer clock;
    qint64 total = 0;
    for (auto _ : state) {
        clock.start();
        f.open();
        total += clock.nsecsElapsed();
    }
    const double ms = double(total) / 1e6 / double(state.iterations());
    state.counters["rows"] = f.main().resultTab(ResultTab::Strength)->table()->model()->rowCount();
    if (f.cliMs > 0)
        state.counters["ratio_to_cli_info"] = ms / f.cliMs;
}

void BM_SelectSeriesRowUntilChartPainted(benchmark::State& state)
{
    Fixture& f = fixture();
    // Loads the project when this benchmark runs without the open benchmark before it.
    if (f.main().projectStore().cellCount() == 0)
        f.open();
    f.pages()->setCurrentIndex(1);
    ResultTabWidget* tab = f.main().resultTab(ResultTab::Strength);
    auto* chart = tab->findChild<SignalChart*>(QString::fromLatin1(ui::names::strengthChart));
    const int rows = tab->table()->model()->rowCount();
    std::vector<double> times;
    QElapsedTimer clock;
    int row = 0;
    for (auto _ : state) {
        // The row moves on by one each time, so every iteration is a real change of selection.
        row = (row + 1) % rows;
        clock.start();
        tab->table()->selectRow(row);
        // The chart's viewport is painted synchronously, so the timing includes drawing the new
        // series.
        chart->viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times. With four samples this is index 2, the upper of the two
    // middle values.
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["points"] = chart->wave()->count() + chart->marker()->count();
}

void BM_OpenSignalGraphWindow(benchmark::State& state)
{
    Fixture& f = fixture();
    // A project is loaded only when no signal cell is selected yet.
    if (f.main().projectView().signalCell() == kNoSignalCell)
        f.open();
    SignalGraphWindow& graph = f.shell->signalGraphWindow();
    for (auto _ : state) {
        graph.showSignal(f.main().projectView());
        graph.repaint();
        // Closing is left out of the timing, so each iteration measures only showing and painting.
        state.PauseTiming();
        graph.close();
        state.ResumeTiming();
    }
    state.counters["points"] = graph.chart()->wave()->count();
}

} // namespace

BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenProjectUntilStrengthTabPainted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SelectSeriesRowUntilChartPainted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSignalGraphWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // Offscreen is the default, and a QT_QPA_PLATFORM that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shell and its windows are destroyed here, while QApplication still exists. The static
    // fixture itself is only destroyed after main returns.
    fixture().shell.reset();
    benchmark::Shutdown();
    return 0;
}
