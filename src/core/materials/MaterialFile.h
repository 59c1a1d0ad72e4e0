#pragma once
// The ".multrik2" file: a 204-byte header (magic, time of saving, serial number, lengths and
// offsets, body checksum, header checksum at 200), the description text, the table in its read
// form, and zero padding to a whole number of words.

#include "core/common/Bytes.h"
#include "core/common/CheckedHeader.h"
#include "core/common/SaveOutcome.h"
#include "core/materials/MaterialTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ultrik2 {

namespace MaterialFileField {
inline constexpr std::size_t magic = 0;
inline constexpr std::size_t reservedAfterMagic = 27; // 3 zero bytes
inline constexpr std::size_t day = 30;
inline constexpr std::size_t month = 31;
inline constexpr std::size_t year = 32; // (year + 48) mod 256
inline constexpr std::size_t hour = 33;
inline constexpr std::size_t minute = 34;
inline constexpr std::size_t second = 35;
inline constexpr std::size_t serial = 36;            // u16
inline constexpr std::size_t totalLength = 38;       // u16
inline constexpr std::size_t bodyChecksum = 40;      // u32
inline constexpr std::size_t descriptionLength = 44; // u16
inline constexpr std::size_t descriptionOffset = 46; // u16
inline constexpr std::size_t tableLength = 48;       // u16
inline constexpr std::size_t tableOffset = 50;       // u16
inline constexpr std::size_t headerChecksum = kHeaderChecksumOffset;
} // namespace MaterialFileField

inline constexpr QLatin1StringView kMaterialFileExtension{".multrik2"};
inline constexpr CheckedHeaderFormat kMaterialFileFormat{"Ultrik2 material parameters",
                                                         MaterialFileField::bodyChecksum};
inline constexpr std::size_t kMaterialFileMaxSize = 5568;
inline constexpr std::size_t kMaterialDescriptionLimit = 2000;

// Every refusal is reported to the user as the same load failure; the reason is for the log.
enum class MaterialLoadOutcome {
    Loaded,
    Unreadable,     // cannot be opened or read: the cause tells why
    TooLarge,       // more than 5568 bytes
    TooShort,       // no complete header
    HeaderChecksum, // the 51 words of bytes 0..203 do not check to 0
    LengthMismatch, // file length differs from the total length field
    BadMagic,       // bytes 0..26 are not the magic or byte 27 or 28 is not zero
    PartOutside,    // the description or the table would lie outside the file
    BodyChecksum,   // the body does not match the body checksum
};

struct MaterialLoadResult {
    MaterialLoadOutcome outcome = MaterialLoadOutcome::Unreadable;
    FileCause cause = FileCause::InputOutput; // why it was refused, as the user reads it
    QString description;                      // lines separated by '\n'
    MaterialTable table;                      // loaded = 1 when the outcome is Loaded

    bool ok() const { return outcome == MaterialLoadOutcome::Loaded; }
};

// The whole file image. Lines of the description are joined with CR LF in the file. Nothing
// when the image would exceed the largest file the reader accepts (a description over about
// 2000 bytes), so a save never produces a file that cannot be loaded again.
std::optional<QByteArray> buildMaterialFile(const MaterialTable& table, QStringView description, std::uint16_t serial,
                                            const QDateTime& savedAt);

// Checks an image in this order: size, header checksum, total length, magic; then that the
// description and table lie inside and that the body checksum holds.
MaterialLoadResult decodeMaterialFile(Bytes file);

// Writes the image through a temporary file that replaces the target only when complete.
SaveOutcome writeMaterialFile(const QString& path, const QByteArray& image);

// Reads and decodes a regular file; one larger than 5568 bytes is refused before its content is
// read, and a pipe or a device at once.
MaterialLoadResult readMaterialFile(const QString& path);

// "yyMMdd.hhmm_" followed by the device number, e.g. 230420.1530_005.
QString proposedMaterialFileName(const QDateTime& savedAt, std::uint16_t serial);

// The chosen name with ".multrik2" appended unless it already ends in exactly that extension.
QString withMaterialFileExtension(const QString& chosen);

} // namespace ultrik2
