#pragma once
// Texts of the coefficient and gain labels beside the result tables.

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace ultrik2 {

class ProjectStore;
class ProjectView;

// Coefficient labels of a tab, in coefficient order: strength "A0".."A3", density "B0".."B2",
// elastic modulus "Гамма"/"Gamma" and "Пси"/"Phi", sound index "K"; none for speed and crack
// depth. Without a series each reads its "---" form ("A0 = ---").
QStringList coefficientLabelTexts(ResultTab tab, const SeriesRecord* series, Language language, QChar separator);
QStringList coefficientLabelTexts(const ProjectStore& store, ResultTab tab, int row, Language language,
                                  QChar separator);

// "Усиление: 30 дБ"; "Усиление: --- дБ" without a gain.
QString gainLabelText(std::optional<int> gainDb, Language language);
// The gain of the cell on show when `tab` has series and a signal is selected.
QString gainLabelText(const ProjectView& view, ResultTab tab, Language language);

} // namespace ultrik2
