#pragma once
// "Ultrik2.ini": the user's preferences as a fixed 456-byte image with a magic text, a length
// field, a checksum of the tab layouts (the body, from 204) and a header checksum at 200.
// A file that fails any test is ignored as a whole and the defaults are used.

#include "core/common/Bytes.h"
#include "core/common/CheckedHeader.h"
#include "core/common/SaveOutcome.h"
#include "core/project/SeriesRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ultrik2 {

inline constexpr QLatin1StringView kSettingsFileName{"Ultrik2.ini"};
inline constexpr std::size_t kSettingsFileSize = 456;

namespace SettingsField {
inline constexpr std::size_t magic = 0;
inline constexpr std::size_t terminator = 16;
inline constexpr std::size_t savedDay = 17;
inline constexpr std::size_t savedMonth = 18;
inline constexpr std::size_t savedYear = 19; // year minus 2000
inline constexpr std::size_t savedHour = 20;
inline constexpr std::size_t savedMinute = 21;
inline constexpr std::size_t savedSecond = 22;
inline constexpr std::size_t language = 23;
inline constexpr std::size_t theme = 24;
inline constexpr std::size_t fileLength = 25;   // u16
inline constexpr std::size_t bodyChecksum = 27; // u32
inline constexpr std::size_t windowLeft = 31;   // i32
inline constexpr std::size_t windowTop = 35;    // i32
inline constexpr std::size_t windowHeight = 39; // i32
inline constexpr std::size_t windowWidth = 43;  // i32
inline constexpr std::size_t windowMaximized = 47;
inline constexpr std::size_t headerChecksum = kHeaderChecksumOffset; // u32
} // namespace SettingsField

// The magic is followed by a zero byte.
inline constexpr CheckedHeaderFormat kSettingsFileFormat{"Ultrik2 ini file", SettingsField::bodyChecksum};

inline constexpr std::size_t kMaxResultColumns = 13;

struct TabBlockLayout {
    std::size_t offset;  // in the file
    std::size_t columns; // result-table columns of the tab
    bool hasUnit;        // a unit selector byte follows the four panel sizes
};

inline constexpr std::array<TabBlockLayout, kResultTabCount> kTabBlocks = {{
    {204, 13, true},
    {249, 12, true},
    {292, 12, true},
    {335, 12, false},
    {377, 11, false},
    {417, 9, false},
}};

// Layout of one result tab; the panel sizes are in pixels.
struct TabLayout {
    std::array<std::int16_t, kMaxResultColumns> columnWidths{}; // only the tab's columns are used
    std::int16_t seriesLastColumnWidth = 0;
    std::int16_t noteHeight = 0;
    std::int16_t leftPanelWidth = 0;
    std::int16_t seriesGridHeight = 0;
    std::uint8_t unitIndex = 0; // Strength, Density and Elastic modulus only

    friend bool operator==(const TabLayout&, const TabLayout&) = default;
};

struct AppSettings {
    std::uint8_t language = 0;
    std::uint8_t theme = 0;
    // The normal (not maximized) placement of the main window.
    std::int32_t windowLeft = 0;
    std::int32_t windowTop = 0;
    std::int32_t windowHeight = 0;
    std::int32_t windowWidth = 0;
    std::uint8_t windowMaximized = 0;
    std::array<TabLayout, kResultTabCount> tabs{};

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// What a missing or refused file gives.
AppSettings defaultSettings();

// The units the settings keep: the layout of each tab with a unit selector holds the unit of its
// quantity (one past the last reads as the last).
UnitSelection storedUnits(const AppSettings& settings) noexcept;

// The 456-byte image, stamped with the moment of saving.
QByteArray encodeSettingsFile(const AppSettings& settings, const QDateTime& savedAt);

// Accepts exactly 456 bytes whose header and body checksums, length field, magic and
// terminator all hold; the moment of saving is not used.
std::optional<AppSettings> decodeSettingsFile(Bytes file);

// The file's settings, or nothing when it is missing, no regular file, not 456 bytes long or
// refused. A pipe or a device is refused at once.
std::optional<AppSettings> readSettingsFile(const QString& path);

// The file's settings or, on any failure, the complete defaults.
AppSettings loadSettingsFile(const QString& path);

// Writes through a temporary file that replaces the target only when complete.
SaveOutcome writeSettingsFile(const QString& path, const QByteArray& image);

} // namespace ultrik2
