#pragma once
// The protocol of a calibration on A4 pages: the title and date, the lab's particulars, every pair
// (retained and rejected, with its deviation from the dependency), the form and coefficients, the
// figures, each check met or not, and the chart of the pairs, the curve and the ±2·S_T band.

#include "core/common/SaveOutcome.h"
#include "core/common/Texts.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"

#include <QChar>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace ultrik2 {

class Prompts;

// What the lab types for the protocol; an empty field is printed empty.
struct CalibrationLab {
    QString organization;
    QString object;
    QString structure;
    QString concrete; // class or mix
    QString method;   // the destructive method as the lab names it
    QString instrument;
};

struct ProtocolRequest {
    Language language = Language::Russian;
    QDateTime date;
    QChar decimalSeparator = u'.';
    CalibrationLab lab;
};

SaveOutcome writeCalibrationProtocol(const CalibrationDocument& document, const CalibrationResult& result,
                                     const ProtocolRequest& request, QIODevice& device);
// Through a temporary file: a failed write leaves what was there and tells its cause.
SaveOutcome saveCalibrationProtocol(const CalibrationDocument& document, const CalibrationResult& result,
                                    const ProtocolRequest& request, const QString& path);

// The protocol as a user asks for it: a file chosen through `prompts` in `folder` (named after the
// calibration file, ".pdf" added when missing), written, a failure shown. The status line's text
// on success; empty when the choice was cancelled or the write failed.
QString protocolToPdf(const CalibrationDocument& document, const CalibrationResult& result,
                      const ProtocolRequest& request, const QString& calibrationPath, const QString& folder,
                      Prompts& prompts);

} // namespace ultrik2
