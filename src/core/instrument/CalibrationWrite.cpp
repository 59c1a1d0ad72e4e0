/*
 * Decides whether a fitted calibration may be written as one of the instrument's named materials,
 * and builds what gets written. It covers the offered material number, the refusal text for a bad
 * number, name or coefficient, the table with one entry replaced, the doubts the user confirms,
 * and the texts for the checks and the transfer outcome. calibratedMaterialRefusal is meant to run
 * before withCalibratedMaterial, which indexes the table by the number as given.
 */
#include "core/instrument/CalibrationWrite.h"

#include "core/materials/MaterialRules.h"

#include <cmath>

namespace ultrik2 {

namespace {

// Either language's name starting with the default marks the entry as unnamed, so naming only one
// language still leaves the material on offer.
bool noName(const MaterialEntry& entry)
{
    return entry.nameRu.startsWith(QStringLiteral("Без имени")) || entry.nameEn.startsWith(QStringLiteral("Noname"));
}

// Why a name cannot be stored in the editor's name column `column` (1 Russian, 2 English): the
// field, and the first character the cell would not take.
std::optional<QString> nameRefusal(const QString& name, int column, Language language)
{
    // Every refusal starts with the same text naming the field; only the bad-character case
    // appends the character in quotes.
    const QString why = textFor(Text::CalibWriteNameRefused, language)
                        + textFor(column == 1 ? Text::CalibWriteNameRussian : Text::CalibWriteNameEnglish, language);
    // Blank names and names longer than kUserNameLength are refused before any character is looked
    // at.
    if (name.trimmed().isEmpty() || name.size() > kUserNameLength)
        return why;
    for (int i = 0; i < name.size(); ++i)
        // The keys the editor's cell takes, the name typed so far counted.
        if (!acceptsKey(MaterialPage::Strength, column, i, name[i]))
            return why + QStringLiteral(" \"") + name[i] + u'"';
    return std::nullopt;
}

} // namespace

int defaultCalibrationMaterial(const MaterialTable& table)
{
    // Material numbers are 1-based and entries 0-based, so material 26 is entries[25].
    for (int n = kFirstNamedMaterial; n <= kLastNamedMaterial; ++n)
        if (noName(table.entries[std::size_t(n - 1)]))
            return n;
    return kFirstNamedMaterial;
}

std::optional<QString> calibratedMaterialRefusal(const CalibratedMaterial& material, Language language)
{
    if (material.number < kFirstNamedMaterial || material.number > kLastNamedMaterial)
        return textFor(Text::CalibWriteBadMaterial, language);
    if (auto why = nameRefusal(material.nameRu, 1, language))
        return why;
    if (auto why = nameRefusal(material.nameEn, 2, language))
        return why;
    for (double a : material.coefficients) {
        // The value is checked as the float it will be stored as. A double that is finite but
        // overflows float becomes infinite and is refused, and the bound is tested on the rounded
        // value.
        const double stored = double(float(a));
        if (!std::isfinite(stored) || std::abs(stored) >= kCoefficientBound)
            return textFor(Text::MaterialsRefusedStrengthDensity, language) + QString::number(a, 'g', 9);
    }
    return std::nullopt;
}

MaterialTable withCalibratedMaterial(MaterialTable table, const CalibratedMaterial& material)
{
    // The number is used unchecked, so it must already lie within the named range.
    MaterialEntry& entry = table.entries[std::size_t(material.number - 1)];
    entry.nameRu = material.nameRu;
    entry.nameEn = material.nameEn;
    for (std::size_t i = 0; i < material.coefficients.size(); ++i)
        entry.coefficients[index(Coefficient::A0) + i] = float(material.coefficients[i]);
    return table;
}

std::vector<CalibrationWriteDoubt> calibrationWriteDoubts(const FormEvidence& evidence, const CalibrationResult& result)
{
    std::vector<CalibrationWriteDoubt> doubts;
    // Doubts come in a fixed order, one question each; an empty result means nothing to confirm.
    if (evidence.agreeing == 0)
        doubts.push_back(CalibrationWriteDoubt::NoEvidence);
    if (evidence.disagreeing > 0)
        doubts.push_back(CalibrationWriteDoubt::Disagreeing);
    if (!result.checks.allMet())
        doubts.push_back(CalibrationWriteDoubt::ChecksFailed);
    return doubts;
}

Text calibrationWriteQuestion(CalibrationWriteDoubt doubt)
{
    switch (doubt) {
    case CalibrationWriteDoubt::NoEvidence: return Text::CalibWriteNoEvidence;
    case CalibrationWriteDoubt::Disagreeing: return Text::CalibWriteDisagree;
    case CalibrationWriteDoubt::ChecksFailed: break;
    }
    // ChecksFailed, and any value outside the enum, fall through to the checks-failed question.
    return Text::CalibWriteChecksFailed;
}

QString checksText(const CalibrationChecks& checks, Language language)
{
    const std::pair<Text, bool> all[] = {
        {Text::CalibCheckPairs, checks.pairs},
        {Text::CalibCheckCorrelation, checks.correlation},
        {Text::CalibCheckSpread, checks.spread},
        {Text::CalibCheckIncreasing, checks.increasing},
    };
    QStringList failed;
    for (const auto& [text, met] : all)
        if (!met)
            failed << textFor(text, language);
    // With only correlation and spread unmet, the text is the title, ": ", the not-met word, " —
    // ", then both names joined by ", ".
    QString said = textFor(Text::CalibChecksTitle, language) + QStringLiteral(": ")
                   + textFor(failed.isEmpty() ? Text::CalibCheckMet : Text::CalibCheckNotMet, language);
    if (!failed.isEmpty())
        said += QStringLiteral(" — ") + failed.join(QStringLiteral(", "));
    return said;
}

Text calibrationWriteOutcomeText(const MaterialsTransferOutcome& outcome)
{
    using Status = MaterialsTransferOutcome::Status;
    switch (outcome.status) {
    case Status::Done: return Text::CalibWriteDone;
    case Status::Differs: return Text::CalibWriteMismatch;
    case Status::WriteFailed: return Text::MsgMaterialsWriteToDeviceError;
    case Status::ReadFailed:
    case Status::ReadBackFailed: break;
    }
    // Both read failures, of the first read or the read-back, share the read-error text.
    return Text::MsgMaterialsReadFromDeviceError;
}

} // namespace ultrik2
