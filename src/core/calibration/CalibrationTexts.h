#pragma once
// What the calibration window and its protocol show of a fit: the figures, the four checks with the
// value each one judged, the coefficients and the state of every pair, in one language.

#include "core/common/Texts.h"

#include "core/calibration/CalibrationFit.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace ultrik2 {

struct CalibrationFigure {
    QString name;
    QString value;
};

struct CalibrationCheckText {
    QString name;
    QString value; // what the check judged: the count, r, the ratio, the smallest slope
    bool met = false;
    QString verdict; // "выполнено" / "не выполнено"
};

std::vector<CalibrationFigure> calibrationFigureTexts(const CalibrationResult& result, Language language,
                                                      QChar separator);
std::vector<CalibrationCheckText> calibrationCheckTexts(const CalibrationResult& result, Language language,
                                                        QChar separator);
// "A0 = 1.2346E+01" .. "A3 = ...", in the scientific form of the result tabs.
QStringList calibrationCoefficientTexts(const CalibrationResult& result, QChar separator);
// "R = A0 + A1·V + A2·V²" up to the result's degree.
QString calibrationFormText(int degree);
// A pair's state: "" while retained, "отбракована (2,41 S_T)" or "возвращена (2,41 S_T)".
QString pairStateText(const CalibrationPair& pair, const PairOutcome& outcome, Language language, QChar separator);
// Where a pair came from: "a.ultrik2, 05.03.23 09:07:45, №3", empty for a typed pair.
QString pairSourceText(const PairSource& source);

} // namespace ultrik2
