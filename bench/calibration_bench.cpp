// The calibration command's work on a table of 1000 pairs: the CSV read into pairs and the fit
// with its rejection and statistics, as `ultrik2-cli calibrate` does them, against the least any
// reader must do with the same bytes (splitting them into lines).
#include "core/calibration/CalibrationCsv.h"
#include "core/calibration/CalibrationFit.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <random>

using namespace ultrik2;

namespace {

// Sections over 3300..4900 m/s on the heavy-concrete line with normal scatter of 1.5 MPa and a few
// gross errors, written as a Russian spreadsheet exports them.
QByteArray pairsCsv(int count)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> speed(3300.0, 4900.0);
    std::normal_distribution<double> scatter(0.0, 1.5);
    QByteArray csv = "Участок;V, м/с;R, МПа\r\n";
    for (int i = 0; i < count; ++i) {
        const double v = speed(rng);
        const double r = -27.3 + 0.016 * v + scatter(rng) + (i % 97 == 0 ? 9.0 : 0.0);
        csv += "K-" + QByteArray::number(i + 1) + ';' + QByteArray::number(v, 'f', 1).replace('.', ',') + ';'
               + QByteArray::number(r, 'f', 2).replace('.', ',') + "\r\n";
    }
    return csv;
}

const QByteArray& table()
{
    static const QByteArray csv = pairsCsv(1000);
    return csv;
}

void BM_CalibrateCsv(benchmark::State& state)
{
    const int degree = int(state.range(0));
    for (auto _ : state) {
        auto parsed = parseCalibrationCsv(table());
        if (const auto* error = std::get_if<CsvError>(&parsed)) {
            state.SkipWithError(csvErrorText(*error, Language::English).toStdString().c_str());
            break;
        }
        CalibrationDocument doc{std::move(std::get<CsvPairs>(parsed).pairs), degree};
        const CalibrationOutcome outcome = calibrate(doc);
        const auto* result = std::get_if<CalibrationResult>(&outcome);
        if (!result) {
            state.SkipWithError("the fit was refused");
            break;
        }
        benchmark::DoNotOptimize(result->st);
    }
}
BENCHMARK(BM_CalibrateCsv)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ParseCsvOnly(benchmark::State& state)
{
    for (auto _ : state) {
        auto parsed = parseCalibrationCsv(table());
        benchmark::DoNotOptimize(std::get<CsvPairs>(parsed).pairs.data());
    }
}
BENCHMARK(BM_ParseCsvOnly)->Unit(benchmark::kMicrosecond);

void BM_SplitLinesOnly(benchmark::State& state)
{
    for (auto _ : state) {
        const QList<QByteArray> lines = table().split('\n');
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_SplitLinesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
