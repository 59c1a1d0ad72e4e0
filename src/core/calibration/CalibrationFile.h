#pragma once
// The calibration file (".ultrik2cal"): the calibration document as UTF-8 JSON with a format name
// and version (see docs/file-formats.md). Written atomically; a file that is not JSON, belongs to
// something else, comes from a newer version or holds a missing, ill-typed or non-finite field is
// refused with the cause and the field.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"

#include "core/calibration/Calibration.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace ultrik2 {

inline constexpr char kCalibrationExtension[] = ".ultrik2cal";
inline constexpr char kCalibrationFormatName[] = "ultrik2-calibration";
inline constexpr int kCalibrationFormatVersion = 1;
// Far above any lab's calibration (a pair takes some 250 bytes).
inline constexpr qint64 kCalibrationFileLimit = 16 * 1024 * 1024;

enum class CalibrationFault : std::uint8_t {
    None,
    File,         // could not be read: see the file cause
    NotJson,      // not a JSON document
    Foreign,      // JSON, but no calibration of this program
    NewerVersion, // a format version this program does not know yet
    BadField,     // a field missing, of the wrong type, out of its range or not finite
};

struct CalibrationLoadResult {
    std::optional<CalibrationDocument> document;
    CalibrationFault fault = CalibrationFault::None;
    FileCause fileCause = FileCause::None;
    QString field; // the field a BadField names, as a path into the JSON: pairs[2].speed

    bool ok() const noexcept { return document.has_value(); }
};

QByteArray calibrationJson(const CalibrationDocument& document);
CalibrationLoadResult parseCalibration(QByteArrayView bytes);

SaveOutcome saveCalibrationFile(const QString& path, const CalibrationDocument& document);
CalibrationLoadResult loadCalibrationFile(const QString& path);

// "Error reading calibration file ''name'': cause", the cause naming the field where there is one.
QString calibrationLoadFailureText(const QString& fileName, const CalibrationLoadResult& result, Language language);

} // namespace ultrik2
