// Arbitrary bytes as a calibration file and as a CSV table of pairs. Besides the sanitizers'
// checks: a file that loads is written and loaded back unchanged; every pair the CSV gives is
// finite and positive, on ascending lines; and the fit of what was read, at every degree, is
// either refused or gives finite figures.
#include "core/calibration/CalibrationCsv.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationFit.h"

#include <cmath>
#include <cstdlib>

using namespace ultrik2;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkFit(CalibrationDocument doc)
{
    // A fit of very many pairs proves nothing more and slows the search down.
    if (doc.pairs.size() > 200)
        doc.pairs.resize(200);
    for (int degree = kCalibrationMinDegree; degree <= kCalibrationMaxDegree; ++degree) {
        doc.degree = degree;
        const CalibrationOutcome outcome = calibrate(doc);
        const auto* r = std::get_if<CalibrationResult>(&outcome);
        if (!r)
            continue;
        check(r->retained >= degree + 2 && r->retained <= int(doc.pairs.size()));
        check(std::isfinite(r->st) && r->st >= 0 && std::isfinite(r->r) && std::isfinite(r->meanStrength));
        check(r->speedMin <= r->speedMax);
        for (const PairOutcome& p : r->pairs)
            check(!std::isnan(p.ratio));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));

    const CalibrationLoadResult file = parseCalibration(bytes);
    check(file.ok() == (file.fault == CalibrationFault::None));
    if (file.ok()) {
        const CalibrationLoadResult again = parseCalibration(calibrationJson(*file.document));
        check(again.ok() && *again.document == *file.document);
        checkFit(*file.document);
    }

    const auto csv = parseCalibrationCsv(bytes);
    if (const auto* pairs = std::get_if<CsvPairs>(&csv)) {
        check(!pairs->pairs.empty() && pairs->pairs.size() == pairs->lines.size());
        for (std::size_t i = 0; i < pairs->pairs.size(); ++i) {
            const CalibrationPair& p = pairs->pairs[i];
            check(std::isfinite(p.speed) && p.speed > 0 && std::isfinite(p.strength) && p.strength > 0);
            check(i == 0 || pairs->lines[i] > pairs->lines[i - 1]);
        }
        checkFit({pairs->pairs, 1});
    }
    return 0;
}
