#pragma once
// A calibration written into the instrument as one of its materials: which material is offered,
// what the user's names and the fitted coefficients may be, the table with only that material
// changed, and the doubts the user confirms before it is written. The calibration window's write
// and `ultrik2-cli calibrate --write-material` both decide here and write through the materials
// transfer.

#include "core/common/Texts.h"
#include "core/materials/MaterialTable.h"

#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationFit.h"
#include "core/instrument/MaterialsTransfer.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ultrik2 {

// The materials whose names the user chooses, 1-based: only their names travel to the instrument.
inline constexpr int kFirstNamedMaterial = int(kFirstUserMaterial) + 1;
inline constexpr int kLastNamedMaterial = int(kFirstUserMaterial + kUserMaterialCount);

struct CalibratedMaterial {
    int number = kFirstNamedMaterial; // 1-based
    QString nameRu;
    QString nameEn;
    std::array<double, 4> coefficients{}; // A0..A3 as fitted
};

// The first material whose name is still the instrument's "no name" ("Без имени..." or
// "Noname..."); the first named material when every one has a name of its own.
int defaultCalibrationMaterial(const MaterialTable& table);

// Why the material cannot be written as asked, in the user's words; nothing when it can. The
// number must be 26..30; each name is 1..22 characters the editor's cell takes; each coefficient,
// as a 32-bit float, lies strictly inside the editor's bound for strength coefficients.
std::optional<QString> calibratedMaterialRefusal(const CalibratedMaterial& material, Language language);

// `table` with the material's names and A0..A3 (as 32-bit floats) replaced, and nothing else.
MaterialTable withCalibratedMaterial(MaterialTable table, const CalibratedMaterial& material);

// What the user is asked to confirm before the write, each as its question.
enum class CalibrationWriteDoubt : std::uint8_t {
    NoEvidence,   // no strength cell of the open project shows the instrument uses this form
    Disagreeing,  // some cells' results are not their own coefficients' polynomial
    ChecksFailed, // the dependency fails a check
};
std::vector<CalibrationWriteDoubt> calibrationWriteDoubts(const FormEvidence& evidence,
                                                          const CalibrationResult& result);
Text calibrationWriteQuestion(CalibrationWriteDoubt doubt);

// "Checks: met", or "Checks: not met — " and the names of those not met.
QString checksText(const CalibrationChecks& checks, Language language);

// What a write's outcome tells the user: the read-back agreed, differed, or which exchange failed.
Text calibrationWriteOutcomeText(const MaterialsTransferOutcome& outcome);

} // namespace ultrik2
