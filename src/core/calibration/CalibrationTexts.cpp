/*
 * Turns a finished CalibrationResult, and for the last two functions a single pair, into the
 * labelled strings the calibration window and protocol show. Names come from textFor in the
 * requested language, and numbers are formatted with the caller's decimal separator. Nothing is
 * computed here except the smallest slope, which the curve recomputes over the retained speed
 * range.
 */
#include "core/calibration/CalibrationTexts.h"

#include "core/common/Format.h"

namespace ultrik2 {

std::vector<CalibrationFigure> calibrationFigureTexts(const CalibrationResult& r, Language l, QChar sep)
{
    std::vector<CalibrationFigure> out;
    auto add = [&](Text name, const QString& value) { out.push_back({textFor(name, l), value}); };
    add(Text::CalibPairsGiven, QString::number(r.pairs.size()));
    add(Text::CalibPairsRetained, QString::number(r.retained));
    // The rejected count is the length of the list rejectedPairs() builds; no count of its own is
    // stored in the result.
    add(Text::CalibPairsRejected, QString::number(r.rejectedPairs().size()));
    add(Text::CalibResidualDeviation, formatFixed(r.st, 3, sep));
    add(Text::CalibCorrelation, formatFixed(r.r, 4, sep));
    add(Text::CalibMeanStrength, formatFixed(r.meanStrength, 2, sep));
    // stRatio is a fraction, so 0.123 is shown as "12.3" (the percent sign is left to the label).
    add(Text::CalibSpreadRatio, formatFixed(r.stRatio * 100.0, 1, sep));
    // Speeds are shown as whole m/s and strengths with one decimal, giving for example "3900..4500
    // (R 18.4..31.2)" with the chosen separator.
    add(Text::CalibSpeedRange, formatFixed(r.speedMin, 0, sep) + QStringLiteral("..") + formatFixed(r.speedMax, 0, sep)
                                   + QStringLiteral(" (R ") + formatFixed(r.strengthAtMin, 1, sep)
                                   + QStringLiteral("..") + formatFixed(r.strengthAtMax, 1, sep) + u')');
    // The 'g' format with two significant digits may switch to exponent form, e.g. 1.2e-05; only
    // the dot is swapped, giving "1,2e-05" with a comma separator.
    add(Text::CalibFloatDifference, QString::number(r.floatDifference, 'g', 2).replace(u'.', sep));
    return out;
}

std::vector<CalibrationCheckText> calibrationCheckTexts(const CalibrationResult& r, Language l, QChar sep)
{
    // The result keeps only the verdict of the increasing check, so the value it judged is
    // recomputed from the curve over the retained range.
    const double slope = r.curve.smallestSlope(r.speedMin, r.speedMax);
    // The order of this list is the order in which the checks are shown.
    const std::vector<std::tuple<Text, QString, bool>> checks = {
        {Text::CalibCheckPairs, QStringLiteral("N = ") + QString::number(r.retained), r.checks.pairs},
        {Text::CalibCheckCorrelation, QStringLiteral("r = ") + formatFixed(r.r, 4, sep), r.checks.correlation},
        {Text::CalibCheckSpread, formatFixed(r.stRatio * 100.0, 1, sep) + QStringLiteral(" %"), r.checks.spread},
        {Text::CalibCheckIncreasing, QStringLiteral("min dR/dV = ") + formatScientific(slope, sep),
         r.checks.increasing},
    };
    std::vector<CalibrationCheckText> out;
    for (const auto& [name, value, met] : checks)
        out.push_back({textFor(name, l), value, met, textFor(met ? Text::CalibCheckMet : Text::CalibCheckNotMet, l)});
    return out;
}

QStringList calibrationCoefficientTexts(const CalibrationResult& r, QChar sep)
{
    QStringList out;
    // All four coefficients are listed whatever the degree, matching the fixed four of the power
    // form.
    for (std::size_t i = 0; i < 4; ++i)
        out << QStringLiteral("A%1 = ").arg(i) + formatScientific(r.coefficients()[i], sep);
    return out;
}

QString calibrationFormText(int degree)
{
    static const char16_t* const terms[] = {u"A0", u" + A1·V", u" + A2·V²", u" + A3·V³"};
    QString text = QStringLiteral("R = ");
    // The form is cut at the degree: 1 gives "R = A0 + A1·V", anything above 3 stops at the cubic
    // term, and a negative degree leaves just "R = ".
    for (int i = 0; i <= degree && i < 4; ++i)
        text += QString::fromUtf16(terms[i]);
    return text;
}

QString pairStateText(const CalibrationPair& pair, const PairOutcome& outcome, Language l, QChar sep)
{
    const QString ratio = QStringLiteral(" (") + formatFixed(outcome.ratio, 2, sep) + QStringLiteral(" S_T)");
    // Rejection is tested before putBack, so a pair marked both ways shows as rejected; a retained
    // pair that was not put back has an empty state.
    if (outcome.rejected)
        return textFor(Text::CalibRejectedMark, l) + ratio;
    if (pair.putBack)
        return textFor(Text::CalibPutBackMark, l) + ratio;
    return {};
}

QString pairSourceText(const PairSource& s)
{
    QStringList parts;
    if (!s.projectFile.isEmpty())
        parts << s.projectFile;
    QString when;
    if (s.date)
        when = formatDate(s.date->day(), s.date->month(), s.date->year() - 2000);
    if (s.time)
        when += (when.isEmpty() ? QString() : QStringLiteral(" "))
                + formatTime(s.time->hour(), s.time->minute(), s.time->second());
    if (!when.isEmpty())
        parts << when;
    if (s.seriesNumber)
        parts << QStringLiteral("№") + QString::number(*s.seriesNumber);
    return parts.join(QStringLiteral(", "));
}

} // namespace ultrik2
