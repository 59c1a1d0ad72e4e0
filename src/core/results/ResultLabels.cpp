/*
 * Formats the texts beside a result table. It builds one "name = value" label for each coefficient
 * the tab's facts list, and the gain of the measurement on show. Each comes in a form taking the
 * data directly and a form that looks it up in the store or view.
 */
#include "core/results/ResultLabels.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"
#include "core/results/ProjectView.h"
#include "core/results/TabFacts.h"

namespace ultrik2 {

QStringList coefficientLabelTexts(ResultTab tab, const SeriesRecord* series, Language language, QChar separator)
{
    QStringList out;
    for (const CoefficientLabelFacts& label : tabFacts(tab).coefficients) {
        // A name from the text table is translated; otherwise the fixed Latin-1 name serves both
        // languages.
        QString text = label.languageName ? textFor(*label.languageName, language) : QString::fromLatin1(label.name);
        text += QStringLiteral(" = ");
        if (!series) {
            text += QStringLiteral("---");
        } else {
            const double c = series->coefficients[label.coefficient];
            text += label.scientific ? formatScientific(c, separator) : formatFixed(c, 2, separator);
        }
        out.append(text);
    }
    return out;
}

QStringList coefficientLabelTexts(const ProjectStore& store, ResultTab tab, int row, Language language, QChar separator)
{
    return coefficientLabelTexts(tab, store.seriesAtRow(tab, row), language, separator);
}

QString gainLabelText(std::optional<int> gainDb, Language language)
{
    return textFor(Text::GainPrefix, language) + (gainDb ? QString::number(*gainDb) : QStringLiteral("---"))
           + textFor(Text::GainSuffix, language);
}

QString gainLabelText(const ProjectView& view, ResultTab tab, Language language)
{
    std::optional<int> gain;
    // The gain needs both series on the tab and a signal on show, so a tab without series reads
    // "---" even while a signal stays selected.
    if (view.store().tabHasSeries(tab))
        if (const std::optional<RecordView> r = view.recordOnShow())
            gain = r->gainDb();
    return gainLabelText(gain, language);
}
} // namespace ultrik2
