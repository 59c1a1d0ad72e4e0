#include "core/results/TableTexts.h"

#include "core/common/Format.h"
#include "core/project/ProjectStore.h"

#include <algorithm>
#include <span>

namespace ultrik2 {

namespace {

enum class Col : std::uint8_t {
    RowNumber, Date, Time, Number, Material, MeanTime, MeanSpeed, Result, Class,
    MaxDeviation, Spread, Base, WorkMode, CrackDepth, Method, Sensor,
};

struct Column {
    Col kind;
    Text header;
};

constexpr Column kStrengthColumns[] = {
    {Col::RowNumber, Text::StrengthRowNumber}, {Col::Date, Text::StrengthDate},
    {Col::Time, Text::StrengthTime},           {Col::Number, Text::StrengthNumber},
    {Col::Material, Text::StrengthMaterial},   {Col::MeanTime, Text::StrengthMeanTime},
    {Col::MeanSpeed, Text::StrengthMeanSpeed}, {Col::Result, Text::StrengthResult},
    {Col::Class, Text::StrengthClass},         {Col::MaxDeviation, Text::StrengthMaxDeviation},
    {Col::Spread, Text::StrengthSpread},       {Col::Base, Text::StrengthBase},
    {Col::WorkMode, Text::StrengthWorkMode},
};
constexpr Column kDensityColumns[] = {
    {Col::RowNumber, Text::DensityRowNumber},       {Col::Date, Text::DensityDate},
    {Col::Time, Text::DensityTime},                 {Col::Number, Text::DensityNumber},
    {Col::Material, Text::DensityMaterial},         {Col::MeanTime, Text::DensityMeanTime},
    {Col::MeanSpeed, Text::DensityMeanSpeed},       {Col::Result, Text::DensityResult},
    {Col::MaxDeviation, Text::DensityMaxDeviation}, {Col::Spread, Text::DensitySpread},
    {Col::Base, Text::DensityBase},                 {Col::WorkMode, Text::DensityWorkMode},
};
constexpr Column kElasticColumns[] = {
    {Col::RowNumber, Text::ElasticRowNumber},       {Col::Date, Text::ElasticDate},
    {Col::Time, Text::ElasticTime},                 {Col::Number, Text::ElasticNumber},
    {Col::Material, Text::ElasticMaterial},         {Col::MeanTime, Text::ElasticMeanTime},
    {Col::MeanSpeed, Text::ElasticMeanSpeed},       {Col::Result, Text::ElasticResult},
    {Col::MaxDeviation, Text::ElasticMaxDeviation}, {Col::Spread, Text::ElasticSpread},
    {Col::Base, Text::ElasticBase},                 {Col::WorkMode, Text::ElasticWorkMode},
};
constexpr Column kSoundColumns[] = {
    {Col::RowNumber, Text::SoundRowNumber},       {Col::Date, Text::SoundDate},
    {Col::Time, Text::SoundTime},                 {Col::Number, Text::SoundNumber},
    {Col::Material, Text::SoundMaterial},         {Col::MeanTime, Text::SoundMeanTime},
    {Col::MeanSpeed, Text::SoundMeanSpeed},       {Col::Result, Text::SoundResult},
    {Col::MaxDeviation, Text::SoundMaxDeviation}, {Col::Spread, Text::SoundSpread},
    {Col::Base, Text::SoundBase},                 {Col::WorkMode, Text::SoundWorkMode},
};
// On the speed tab the mean result (a speed) stands under "V, м/с"; the mean measured speed is
// not shown.
constexpr Column kSpeedColumns[] = {
    {Col::RowNumber, Text::SpeedRowNumber},       {Col::Date, Text::SpeedDate},
    {Col::Time, Text::SpeedTime},                 {Col::Number, Text::SpeedNumber},
    {Col::Material, Text::SpeedMaterial},         {Col::MeanTime, Text::SpeedMeanTime},
    {Col::Result, Text::SpeedMeanSpeed},          {Col::MaxDeviation, Text::SpeedMaxDeviation},
    {Col::Spread, Text::SpeedSpread},             {Col::Base, Text::SpeedBase},
    {Col::WorkMode, Text::SpeedWorkMode},
};
constexpr Column kCrackColumns[] = {
    {Col::RowNumber, Text::CrackRowNumber}, {Col::Date, Text::CrackDate},
    {Col::Time, Text::CrackTime},           {Col::Number, Text::CrackNumber},
    {Col::Material, Text::CrackMaterial},   {Col::CrackDepth, Text::CrackDepthMm},
    {Col::Base, Text::CrackBase},           {Col::Method, Text::CrackMethod},
    {Col::Sensor, Text::CrackSensor},
};

std::span<const Column> columnsOf(ResultTab tab) noexcept
{
    switch (tab) {
    case ResultTab::Strength: return kStrengthColumns;
    case ResultTab::Density: return kDensityColumns;
    case ResultTab::ElasticModulus: return kElasticColumns;
    case ResultTab::SoundIndex: return kSoundColumns;
    case ResultTab::Speed: return kSpeedColumns;
    case ResultTab::CrackDepth: return kCrackColumns;
    }
    return {};
}

// Surface and through work-mode texts of each tab, in tab order (crack depth has none).
constexpr Text kSurfaceText[] = {Text::StrengthSurface, Text::DensitySurface, Text::ElasticSurface,
                                 Text::SoundSurface, Text::SpeedSurface, Text::StrengthSurface};
constexpr Text kThroughText[] = {Text::StrengthThrough, Text::DensityThrough, Text::ElasticThrough,
                                 Text::SoundThrough, Text::SpeedThrough, Text::StrengthThrough};

constexpr Text kTabTitles[] = {Text::TabStrength, Text::TabDensity, Text::TabElasticModulus,
                               Text::TabSoundIndex, Text::TabSpeed, Text::TabCrackDepth};

// Series-data headers of each tab: number, time, then speed, result and deviation where present.
constexpr Text kStrengthSeriesHeaders[] = {Text::StrengthRowNumber, Text::StrengthMeanTime, Text::StrengthMeanSpeed,
                                           Text::StrengthResult, Text::StrengthDeltaResult};
constexpr Text kDensitySeriesHeaders[] = {Text::DensityRowNumber, Text::DensityMeanTime, Text::DensityMeanSpeed,
                                          Text::DensityResult, Text::DensityDeltaResult};
constexpr Text kElasticSeriesHeaders[] = {Text::ElasticRowNumber, Text::ElasticMeanTime, Text::ElasticMeanSpeed,
                                          Text::ElasticResult, Text::ElasticDeltaResult};
constexpr Text kSoundSeriesHeaders[] = {Text::SoundRowNumber, Text::SoundMeanTime, Text::SoundMeanSpeed,
                                        Text::SoundResult, Text::SoundDeltaResult};
constexpr Text kSpeedSeriesHeaders[] = {Text::SpeedRowNumber, Text::SpeedMeanTime, Text::SpeedMeanSpeed,
                                        Text::SpeedDeltaResult};
constexpr Text kCrackSeriesHeaders[] = {Text::CrackRowNumber, Text::CrackMeanTime};

std::span<const Text> seriesHeadersOf(ResultTab tab) noexcept
{
    switch (tab) {
    case ResultTab::Strength: return kStrengthSeriesHeaders;
    case ResultTab::Density: return kDensitySeriesHeaders;
    case ResultTab::ElasticModulus: return kElasticSeriesHeaders;
    case ResultTab::SoundIndex: return kSoundSeriesHeaders;
    case ResultTab::Speed: return kSpeedSeriesHeaders;
    case ResultTab::CrackDepth: return kCrackSeriesHeaders;
    }
    return {};
}

QString integerText(long long value)
{
    return QString::number(value);
}

// Percentage of an entry's value off the series mean; 0 for a zero mean.
double deviationPct(float value, float mean) noexcept
{
    return mean == 0.0f ? 0.0 : double(value) * 100.0 / double(mean) - 100.0;
}

QString cellText(const SeriesRecord& s, int row, ResultTab tab, Col kind, Language language,
                 const UnitSelection& units, QChar sep)
{
    const std::size_t t = tabIndex(tab);
    const bool spreadShown = s.seriesSize >= 2 && s.foundCount >= 2;
    switch (kind) {
    case Col::RowNumber: return integerText(row);
    case Col::Date: return formatDate(s.day, s.month, s.year);
    case Col::Time: return formatTime(s.hour, s.minute, s.second);
    case Col::Number: return integerText(s.measurementNumber);
    case Col::Material: return s.materialName[language == Language::Russian ? 0 : 1];
    case Col::MeanTime: return formatFixed(s.meanTimeUs, 2, sep);
    case Col::MeanSpeed: return formatFixed(s.meanSpeed, 0, sep);
    case Col::Result: return formatFixed(s.meanResult, resultDecimals(tab, units), sep);
    case Col::Class: return strengthClassName(s.classIndex);
    case Col::MaxDeviation: return spreadShown ? formatFixed(s.maxDeviationPct, 1, sep) : QString();
    case Col::Spread: return spreadShown ? formatFixed(s.spreadPct, 1, sep) : QString();
    case Col::Base: return integerText(s.baseMm);
    case Col::WorkMode: return textFor(s.workMode == kWorkModeSurface ? kSurfaceText[t] : kThroughText[t], language);
    case Col::CrackDepth: return formatFixed(s.crackDepthMm, 1, sep);
    case Col::Method:
        return textFor(s.crackMethod == 0 ? Text::CrackMethodRussian : Text::CrackMethodEnglish, language);
    case Col::Sensor:
        return textFor(s.sensorType == 0 ? Text::CrackSensorSurface : Text::CrackSensorThrough, language);
    }
    return QString();
}

} // namespace

int resultColumnCount(ResultTab tab) noexcept
{
    return int(columnsOf(tab).size());
}

ResultColumnKind resultColumnKind(ResultTab tab, int column) noexcept
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return ResultColumnKind::Text;
    switch (columns[std::size_t(column)].kind) {
    case Col::RowNumber:
    case Col::Number:
    case Col::Base: return ResultColumnKind::Integer;
    case Col::Date: return ResultColumnKind::Date;
    case Col::Time: return ResultColumnKind::Time;
    case Col::MeanTime:
    case Col::MeanSpeed:
    case Col::Result:
    case Col::MaxDeviation:
    case Col::Spread:
    case Col::CrackDepth: return ResultColumnKind::Fixed;
    case Col::Material:
    case Col::Class:
    case Col::WorkMode:
    case Col::Method:
    case Col::Sensor: return ResultColumnKind::Text;
    }
    return ResultColumnKind::Text;
}

int resultColumnDecimals(ResultTab tab, int column, const UnitSelection& units) noexcept
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return 0;
    switch (columns[std::size_t(column)].kind) {
    case Col::MeanTime: return 2;
    case Col::Result: return resultDecimals(tab, units);
    case Col::MaxDeviation:
    case Col::Spread:
    case Col::CrackDepth: return 1;
    default: return 0;
    }
}

int resultValueColumn(ResultTab tab) noexcept
{
    const auto columns = columnsOf(tab);
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].kind == Col::Result)
            return int(c);
    return -1;
}

QString resultHeaderText(ResultTab tab, int column, Language language)
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return QString();
    return textFor(columns[std::size_t(column)].header, language);
}

QStringList resultHeaderTexts(ResultTab tab, Language language)
{
    QStringList out;
    for (const Column& c : columnsOf(tab))
        out.append(textFor(c.header, language));
    return out;
}

int resultDecimals(ResultTab tab, const UnitSelection& units) noexcept
{
    switch (tab) {
    case ResultTab::Strength: return units.of(kQuantityStrength) == 2 ? 0 : 1;
    case ResultTab::Density: return units.of(kQuantityDensity) == 0 ? 0 : 2;
    case ResultTab::ElasticModulus: return units.of(kQuantityElasticModulus) == 2 ? 0 : 1;
    case ResultTab::SoundIndex: return 0;
    case ResultTab::Speed: return 0;
    case ResultTab::CrackDepth: return 1;
    }
    return 0;
}

QString resultCellText(const SeriesRecord& s, int row, int column, ResultTab tab, Language language,
                       const UnitSelection& units, QChar separator)
{
    const auto columns = columnsOf(tab);
    if (column < 0 || std::size_t(column) >= columns.size())
        return QString();
    return cellText(s, row, tab, columns[std::size_t(column)].kind, language, units, separator);
}

QStringList resultRowTexts(const SeriesRecord& s, int row, ResultTab tab, Language language,
                           const UnitSelection& units, QChar separator)
{
    QStringList out;
    for (const Column& c : columnsOf(tab))
        out.append(cellText(s, row, tab, c.kind, language, units, separator));
    return out;
}

QList<QStringList> resultTableTexts(const ProjectStore& store, ResultTab tab, Language language,
                                    QChar separator)
{
    QList<QStringList> table;
    table.append(resultHeaderTexts(tab, language));
    if (!store.tabHasSeries(tab))
        return table;
    const int rows = store.tabList(tab).count();
    table.reserve(rows + 1);
    for (int row = 1; row <= rows; ++row)
        table.append(resultRowTexts(*store.seriesAtRow(tab, row), row, tab, language, store.units(), separator));
    return table;
}

QString resultTabTitle(ResultTab tab, Language language)
{
    return textFor(kTabTitles[tabIndex(tab)], language);
}

int seriesDataFieldCount(ResultTab tab) noexcept
{
    return int(seriesHeadersOf(tab).size());
}

QStringList seriesDataHeaderTexts(ResultTab tab, Language language)
{
    QStringList out;
    for (Text t : seriesHeadersOf(tab))
        out.append(textFor(t, language));
    return out;
}

std::array<QString, 5> seriesPositionTexts(const SeriesRecord& s, int position, ResultTab tab,
                                           const UnitSelection& units, QChar separator)
{
    std::array<QString, 5> field;
    const SeriesEntry* e = s.entryAt(position);
    if (!e)
        return field;
    field[0] = integerText(position);
    if (tab == ResultTab::CrackDepth) {
        field[1] = formatFixed(e->timeUs, 2, separator);
        return field;
    }
    const int fields = seriesDataFieldCount(tab);
    if (!e->used) {
        for (int i = 1; i < fields; ++i)
            field[std::size_t(i)] = QStringLiteral("---");
        return field;
    }
    field[1] = formatFixed(e->timeUs, 2, separator);
    if (tab == ResultTab::Speed) {
        field[2] = formatFixed(e->value, 0, separator);
    } else {
        field[2] = formatFixed(e->speed, 0, separator);
        field[3] = formatFixed(e->value, resultDecimals(tab, units), separator);
    }
    field[std::size_t(fields - 1)] = formatFixed(deviationPct(e->value, s.meanResult), 2, separator);
    return field;
}

double entryDeviationPct(const SeriesRecord& s, int position) noexcept
{
    const SeriesEntry* e = s.entryAt(position);
    return e ? deviationPct(e->value, s.meanResult) : 0.0;
}

SeriesTexts prepareSeriesTexts(const SeriesRecord& s, int count, ResultTab tab, const UnitSelection& units,
                               QChar separator)
{
    SeriesTexts out;
    count = std::clamp(count, 0, int(kSeriesPositions));
    for (int p = 1; p <= count; ++p) {
        std::array<QString, 5> fields = seriesPositionTexts(s, p, tab, units, separator);
        for (std::size_t f = 0; f < fields.size(); ++f)
            out.text[10 * f + std::size_t(p - 1)] = std::move(fields[f]);
    }
    return out;
}

SeriesTexts prepareSeriesTexts(const ProjectStore& store, ResultTab tab, int row, int count,
                               QChar separator)
{
    const SeriesRecord* s = store.seriesAtRow(tab, row);
    return s ? prepareSeriesTexts(*s, count, tab, store.units(), separator) : SeriesTexts{};
}

int wholeTablePanelWidth(ResultTab tab, int columnWidthSum, bool verticalScrollBar, int scrollBarWidth,
                         int gridLineWidth) noexcept
{
    int lines = 0;
    switch (tab) {
    case ResultTab::Strength: lines = 11; break;
    case ResultTab::Density:
    case ResultTab::ElasticModulus:
    case ResultTab::SoundIndex: lines = 10; break;
    case ResultTab::Speed: lines = 9; break;
    case ResultTab::CrackDepth: lines = verticalScrollBar ? 9 : 7; break;
    }
    return columnWidthSum + (verticalScrollBar ? scrollBarWidth : 0) + gridLineWidth * lines + 5;
}

QString resultsDeletedLogText(ResultTab tab, int rows, Language language)
{
    return textFor(Text::LogResultsDeleted, language) + textFor(Text::LogTabPrefix, language)
           + resultTabTitle(tab, language) + QStringLiteral("''): ") + integerText(rows);
}

} // namespace ultrik2
