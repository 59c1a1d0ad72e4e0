#include "core/results/SeriesGridTexts.h"

#include "core/results/TableTexts.h"

#include <array>
#include <cmath>

namespace ultrik2 {

namespace {

// The Greek and delta headers read the same in both languages.
constexpr std::array<const char16_t*, 4> kStrengthHeads = {u"R", u"ΔR, %", u"ΔR", nullptr};
constexpr std::array<const char16_t*, 4> kDensityHeads = {u"ρ", u"Δρ, %", u"Δρ", nullptr};
constexpr std::array<const char16_t*, 4> kElasticHeads = {u"E", u"ΔE, %", u"ΔE", nullptr};
constexpr std::array<const char16_t*, 4> kSoundHeads = {u"C", u"ΔC, %", u"ΔC", nullptr};
constexpr std::array<const char16_t*, 4> kSpeedHeads = {u"ΔV, %", u"ΔV", nullptr, nullptr};

constexpr int kFourTabWidths[] = {35, 50, 50, 50, 50};
constexpr int kSpeedWidths[] = {35, 50, 50, 50};
constexpr int kCrackWidths[] = {35, 70};

} // namespace

int seriesGridColumnCount(ResultTab tab) noexcept
{
    switch (tab) {
    case ResultTab::Speed: return 5;
    case ResultTab::CrackDepth: return 2;
    default: return 6;
    }
}

int seriesGridBarColumn(ResultTab tab) noexcept
{
    return tab == ResultTab::CrackDepth ? -1 : seriesGridColumnCount(tab) - 1;
}

QStringList seriesGridHeaderTexts(ResultTab tab, Language language)
{
    // Number, time and speed come from the series-data headers of the clipboard copies.
    QStringList out = seriesDataHeaderTexts(tab, language).mid(0, tab == ResultTab::CrackDepth ? 2 : 3);
    const std::array<const char16_t*, 4>* heads = nullptr;
    switch (tab) {
    case ResultTab::Strength: heads = &kStrengthHeads; break;
    case ResultTab::Density: heads = &kDensityHeads; break;
    case ResultTab::ElasticModulus: heads = &kElasticHeads; break;
    case ResultTab::SoundIndex: heads = &kSoundHeads; break;
    case ResultTab::Speed: heads = &kSpeedHeads; break;
    case ResultTab::CrackDepth: break;
    }
    if (heads)
        for (const char16_t* h : *heads)
            if (h)
                out.append(QString::fromUtf16(h));
    return out;
}

QString seriesGridCellText(const SeriesRecord& s, int position, int column, ResultTab tab, const UnitSelection& units,
                           QChar separator)
{
    if (column < 0 || column >= seriesGridColumnCount(tab))
        return QString();
    if (column == seriesGridBarColumn(tab)) {
        const SeriesEntry* e = s.entryAt(position);
        return e && !e->used ? QStringLiteral("---") : QString();
    }
    return seriesPositionTexts(s, position, tab, units, separator)[std::size_t(column)];
}

bool seriesGridRowSelectable(const SeriesRecord& s, int position) noexcept
{
    const SeriesEntry* e = s.entryAt(position);
    return e && e->used;
}

DeviationBar deviationBar(int insetLeft, int insetWidth, double deviationPct) noexcept
{
    double d = deviationPct;
    if (std::isnan(d) || d < -10.0)
        d = -10.0;
    else if (d > 10.0)
        d = 10.0;
    const int half = (insetWidth - 1) / 2;
    const int length = int(std::lround(d * half * 0.1));
    DeviationBar bar;
    bar.centre = insetLeft + insetWidth / 2;
    bar.negative = d < 0.0;
    if (bar.negative) {
        bar.fillLeft = bar.centre + length;
        bar.fillRight = bar.centre;
    } else {
        bar.fillLeft = bar.centre + 1;
        bar.fillRight = bar.centre + 1 + length;
    }
    return bar;
}

std::span<const int> seriesGridFixedWidths(ResultTab tab) noexcept
{
    switch (tab) {
    case ResultTab::Speed: return kSpeedWidths;
    case ResultTab::CrackDepth: return kCrackWidths;
    default: return kFourTabWidths;
    }
}

} // namespace ultrik2
