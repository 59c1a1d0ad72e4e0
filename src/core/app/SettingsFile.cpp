/*
 * Converts the settings to and from their fixed-size file image and supplies the defaults used
 * when no image is accepted. forEachField lists every stored field with its offset once, and both
 * encodeSettingsFile and decodeSettingsFile walk it, so writing and reading share one layout.
 * Encoding stamps the moment of saving and the length, then seals the header with a checksum of
 * the body. Decoding checks the size, header, length and terminator before any field is read.
 * Reading caps the file at the image size, and writing goes through saveAtomically.
 */
#include "core/app/SettingsFile.h"

#include "core/common/AtomicSave.h"
#include "core/common/SafeFile.h"
#include "core/results/TabFacts.h"

#include <algorithm>
#include <type_traits>

namespace ultrik2 {

namespace F = SettingsField;

namespace {

// Calls visit(offset, field) for every stored field, so that writing and reading walk the same
// layout.
template <typename Settings, typename Visit>
void forEachField(Settings& s, Visit&& visit)
{
    visit(F::language, s.language);
    visit(F::theme, s.theme);
    visit(F::windowLeft, s.windowLeft);
    visit(F::windowTop, s.windowTop);
    visit(F::windowHeight, s.windowHeight);
    visit(F::windowWidth, s.windowWidth);
    visit(F::windowMaximized, s.windowMaximized);
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        const TabBlockLayout& block = kTabBlocks[t];
        auto& tab = s.tabs[t];
        // Column widths are two-byte fields packed from the block's offset; after the loop `at`
        // points at the series grid's last-column width, and the three other panel sizes follow
        // two bytes apart: the block at 204 with 13 columns puts that width at 230 and the unit
        // byte at 238.
        std::size_t at = block.offset;
        for (std::size_t c = 0; c < block.columns; ++c, at += 2)
            visit(at, tab.columnWidths[c]);
        visit(at, tab.seriesLastColumnWidth);
        visit(at + 2, tab.noteHeight);
        visit(at + 4, tab.leftPanelWidth);
        visit(at + 6, tab.seriesGridHeight);
        // Only blocks marked hasUnit store a unit byte; for the other tabs, unitIndex is neither
        // written nor read.
        if (block.hasUnit)
            visit(at + 8, tab.unitIndex);
    }
}

Bytes asBytes(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

struct TabDefaults {
    std::array<std::int16_t, kMaxResultColumns> columns;
    std::int16_t seriesLastColumnWidth;
    std::int16_t leftPanelWidth;
    std::int16_t seriesGridHeight;
};

// One row per result tab in kTabBlocks order, each with as many widths as its tab has columns (13,
// 12, 12, 12, 11, 9); the unused trailing entries are zero.
constexpr std::array<TabDefaults, kResultTabCount> kTabDefaults = {{
    {{35, 55, 55, 45, 190, 50, 50, 50, 55, 35, 35, 125, 95}, 100, 891, 117},
    {{35, 55, 55, 45, 190, 50, 50, 50, 35, 35, 125, 95}, 100, 835, 117},
    {{35, 55, 55, 45, 190, 50, 50, 50, 35, 35, 125, 95}, 100, 835, 117},
    {{35, 55, 55, 45, 190, 50, 50, 50, 35, 35, 125, 95}, 100, 835, 117},
    {{35, 55, 55, 45, 190, 50, 50, 35, 35, 125, 95}, 100, 784, 117},
    {{35, 55, 55, 45, 190, 130, 125, 80, 95}, 70, 822, 60},
}};

constexpr std::int16_t kDefaultNoteHeight = 87;

} // namespace

UnitSelection storedUnits(const AppSettings& settings) noexcept
{
    UnitSelection units;
    for (std::size_t t = 0; t < kResultTabCount; ++t)
        if (const std::optional<std::uint8_t> quantity = tabFacts(kResultTabs[t]).unitQuantity) {
            // A stored index above 2 is read as 2, the last unit; a tab whose facts give no unit
            // quantity leaves `units` untouched.
            units.index[*quantity] = std::min<std::uint8_t>(settings.tabs[t].unitIndex, 2);
        }
    return units;
}

AppSettings defaultSettings()
{
    AppSettings s;
    // Only the window size is set; position, language, theme, the maximized flag and every
    // unitIndex stay 0.
    s.windowHeight = 712;
    s.windowWidth = 1216;
    for (std::size_t t = 0; t < kResultTabCount; ++t) {
        const TabDefaults& d = kTabDefaults[t];
        TabLayout& tab = s.tabs[t];
        tab.columnWidths = d.columns;
        tab.seriesLastColumnWidth = d.seriesLastColumnWidth;
        tab.noteHeight = kDefaultNoteHeight;
        tab.leftPanelWidth = d.leftPanelWidth;
        tab.seriesGridHeight = d.seriesGridHeight;
    }
    return s;
}

QByteArray encodeSettingsFile(const AppSettings& settings, const QDateTime& savedAt)
{
    // Bytes that no write below covers stay zero; decodeSettingsFile requires the byte at the
    // terminator offset to be zero.
    QByteArray image(qsizetype(kSettingsFileSize), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(image.data());

    const QDate date = savedAt.date();
    const QTime time = savedAt.time();
    out[F::savedDay] = std::uint8_t(date.day());
    out[F::savedMonth] = std::uint8_t(date.month());
    out[F::savedYear] = std::uint8_t(date.year() - 2000);
    out[F::savedHour] = std::uint8_t(time.hour());
    out[F::savedMinute] = std::uint8_t(time.minute());
    out[F::savedSecond] = std::uint8_t(time.second());
    storeLE<std::uint16_t>(out + F::fileLength, std::uint16_t(kSettingsFileSize));
    // storeLE takes its width from the field's type: one byte for the uint8 fields, four for the
    // window placement and two for each tab size.
    forEachField(settings, [out](std::size_t offset, const auto& value) { storeLE(out + offset, value); });

    const MutableBytes bytes(out, kSettingsFileSize);
    // Sealed last, because the body checksum depends on every field written above.
    sealHeader(kSettingsFileFormat, bytes, bodyChecksum(bytes.subspan(kCheckedHeaderSize)));
    return image;
}

std::optional<AppSettings> decodeSettingsFile(Bytes file)
{
    // The size is tested first, so the fixed offsets below never read past the data.
    if (file.size() != kSettingsFileSize)
        return std::nullopt;
    const std::uint8_t* in = file.data();
    if (!checkedImageHolds(kSettingsFileFormat, file) || loadLE<std::uint16_t>(in + F::fileLength) != kSettingsFileSize
        || in[F::terminator] != 0)
        return std::nullopt;

    AppSettings s;
    // Fields are read into a default AppSettings, so any unitIndex without a stored byte stays 0;
    // the moment of saving is skipped.
    forEachField(s, [in](std::size_t offset, auto& value) {
        value = loadLE<std::remove_cvref_t<decltype(value)>>(in + offset);
    });
    return s;
}

std::optional<AppSettings> readSettingsFile(const QString& path)
{
    // The expected size is passed to the read; content of any other length is refused by
    // decodeSettingsFile.
    const FileContent content = readRegularFile(path, qint64(kSettingsFileSize));
    if (!content.ok())
        return std::nullopt;
    return decodeSettingsFile(asBytes(content.bytes));
}

AppSettings loadSettingsFile(const QString& path)
{
    // The defaults are built even when the file is accepted, because value_or evaluates its
    // argument first.
    return readSettingsFile(path).value_or(defaultSettings());
}

SaveOutcome writeSettingsFile(const QString& path, const QByteArray& image)
{
    return saveAtomically(path, image);
}

} // namespace ultrik2
