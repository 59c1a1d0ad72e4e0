#include "core/results/ResultLabels.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"

namespace ultrik2 {

namespace {

struct LabelDef {
    const char* name;                 // the same in both languages
    std::optional<Text> languageName; // taken from the text table instead of `name`
    std::size_t coefficient;
    bool scientific;
};

std::span<const LabelDef> labelDefs(ResultTab tab) noexcept
{
    static constexpr LabelDef strength[] = {
        {"A0", {}, 0, true}, {"A1", {}, 1, true}, {"A2", {}, 2, true}, {"A3", {}, 3, true},
    };
    static constexpr LabelDef density[] = {{"B0", {}, 4, true}, {"B1", {}, 5, true}, {"B2", {}, 6, true}};
    static constexpr LabelDef elastic[] = {
        {nullptr, Text::CoefficientGamma, 7, false},
        {nullptr, Text::CoefficientPhi, 8, false},
    };
    static constexpr LabelDef sound[] = {{"K", {}, 9, false}};
    switch (tab) {
    case ResultTab::Strength: return strength;
    case ResultTab::Density: return density;
    case ResultTab::ElasticModulus: return elastic;
    case ResultTab::SoundIndex: return sound;
    default: return {};
    }
}

} // namespace

QStringList coefficientLabelTexts(ResultTab tab, const SeriesRecord* series, Language language, QChar separator)
{
    QStringList out;
    for (const LabelDef& label : labelDefs(tab)) {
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

QStringList coefficientLabelTexts(const ProjectStore& store, ResultTab tab, int row, Language language,
                                  QChar separator)
{
    return coefficientLabelTexts(tab, store.seriesAtRow(tab, row), language, separator);
}

QString gainLabelText(std::optional<int> gainDb, Language language)
{
    return textFor(Text::GainPrefix, language)
           + (gainDb ? QString::number(*gainDb) : QStringLiteral("---"))
           + textFor(Text::GainSuffix, language);
}

QString gainLabelText(const ProjectStore& store, ResultTab tab, Language language)
{
    std::optional<int> gain;
    if (store.tabHasSeries(tab))
        if (const std::optional<RecordView> r = store.recordOnShow())
            gain = r->gainDb();
    return gainLabelText(gain, language);
}
} // namespace ultrik2
