#pragma once
// Pairs of a calibration from a CSV table: one pair a line, columns label, speed (m/s), strength
// (MPa). A header line is recognised and skipped. Columns are separated by ";" or a tab when the
// line holds one, otherwise by ","; numbers take "." or "," as decimal separator (so a comma-
// separated line cannot also use decimal commas: that is refused as ambiguous). Text is UTF-8, or
// Windows-1251 when it is not valid UTF-8 (what spreadsheets on Russian systems write).

#include "core/common/Texts.h"

#include "core/calibration/Calibration.h"

#include <QByteArrayView>
#include <QString>

#include <variant>
#include <vector>

namespace ultrik2 {

struct CsvPairs {
    std::vector<CalibrationPair> pairs;
    std::vector<int> lines; // 1-based line of each pair
};

struct CsvError {
    int line = 0; // 1-based; 0 for the file as a whole
    Text cause = Text::CalibCsvColumns;
    QString detail; // the text that failed, where there is one
};

std::variant<CsvPairs, CsvError> parseCalibrationCsv(QByteArrayView bytes);

// "line 5: not a number: abc"
QString csvErrorText(const CsvError& error, Language language);

} // namespace ultrik2
