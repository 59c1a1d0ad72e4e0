/*
 * Builds and reads the material file image. The image is a checked header at MaterialFileField
 * offsets, then a Windows-1251 description with CRLF line ends, then the 3360-byte read form, then
 * zero padding that brings the description and padding to a multiple of 4. buildMaterialFile lays
 * out the parts, fills the header fields, copies the parts in and seals the header with the body
 * checksum last. decodeMaterialFile checks size, header, length, magic, part bounds and body
 * checksum in that order before decoding anything. Reading and writing go through whole-file
 * helpers, and two small helpers propose a file name and add the extension.
 */
#include "core/materials/MaterialFile.h"

#include "core/common/AtomicSave.h"
#include "core/common/Checksum.h"
#include "core/common/Format.h"
#include "core/common/SafeFile.h"
#include "core/common/Win1251.h"
#include "core/materials/MaterialBlock.h"

#include <algorithm>

namespace ultrik2 {

namespace F = MaterialFileField;

namespace {

// The bytes needed to reach a multiple of 4: a length of 5 gives 3, a length of 8 gives 0.
std::size_t paddingFor(std::size_t descriptionLength)
{
    return (4 - descriptionLength % 4) % 4;
}

Bytes asBytes(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

MutableBytes asMutableBytes(QByteArray& a)
{
    return {reinterpret_cast<std::uint8_t*>(a.data()), std::size_t(a.size())};
}

} // namespace

std::optional<QByteArray> buildMaterialFile(const MaterialTable& table, QStringView description, std::uint16_t serial,
                                            const QDateTime& savedAt)
{
    QString text = description.toString();
    // CRLF is first reduced to LF so the next replacement cannot produce CR CR LF; "a\r\nb\nc"
    // becomes "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray descriptionBytes = toWindows1251(text).bytes;

    const std::size_t n = std::size_t(descriptionBytes.size());
    // The description follows the header directly and the table follows the description; the
    // padding goes at the very end. A 5-byte description gives kCheckedHeaderSize + 5 + 3360 + 3
    // bytes.
    const std::size_t tableOffset = kCheckedHeaderSize + n;
    const std::size_t size = tableOffset + kMaterialBlock.size + paddingFor(n);
    // An oversized image is refused before anything is allocated or written.
    if (size > kMaterialFileMaxSize)
        return std::nullopt;

    QByteArray image(qsizetype(size), '\0');
    const MutableBytes out = asMutableBytes(image);

    const QDate date = savedAt.date();
    const QTime time = savedAt.time();
    out[F::day] = std::uint8_t(date.day());
    out[F::month] = std::uint8_t(date.month());
    // The year is kept in one byte as (year + 48) mod 256.
    out[F::year] = std::uint8_t((date.year() + 48) % 256);
    out[F::hour] = std::uint8_t(time.hour());
    out[F::minute] = std::uint8_t(time.minute());
    out[F::second] = std::uint8_t(time.second());
    storeLE<std::uint16_t>(&out[F::serial], serial);
    storeLE<std::uint16_t>(&out[F::totalLength], std::uint16_t(size));
    storeLE<std::uint16_t>(&out[F::descriptionLength], std::uint16_t(n));
    // With no description the offset field is 0, not the header size.
    storeLE<std::uint16_t>(&out[F::descriptionOffset], std::uint16_t(n > 0 ? kCheckedHeaderSize : 0));
    storeLE<std::uint16_t>(&out[F::tableLength], std::uint16_t(kMaterialBlock.size));
    storeLE<std::uint16_t>(&out[F::tableOffset], std::uint16_t(tableOffset));

    std::copy(descriptionBytes.begin(), descriptionBytes.end(), image.begin() + qsizetype(kCheckedHeaderSize));
    const QByteArray block = encodeMaterialBlock(table);
    std::copy(block.begin(), block.end(), image.begin() + qsizetype(tableOffset));

    // The checksum covers everything after the checked header, so it is computed only after the
    // description and table are in place.
    sealHeader(kMaterialFileFormat, out, bodyChecksum(asBytes(image).subspan(kCheckedHeaderSize)));
    return image;
}

MaterialLoadResult decodeMaterialFile(Bytes file)
{
    MaterialLoadResult result;
    // TooLarge and TooShort keep their own file cause; every other refusal counts as Damaged.
    auto refuse = [&result](MaterialLoadOutcome why) {
        result.outcome = why;
        result.cause = why == MaterialLoadOutcome::TooLarge   ? FileCause::TooLarge
                       : why == MaterialLoadOutcome::TooShort ? FileCause::TooShort
                                                              : FileCause::Damaged;
        return result;
    };

    // The checks run in this order so that no header field is read before the file is known to
    // hold the whole header.
    if (file.size() > kMaterialFileMaxSize)
        return refuse(MaterialLoadOutcome::TooLarge);
    if (file.size() < kCheckedHeaderSize)
        return refuse(MaterialLoadOutcome::TooShort);
    if (!headerIntact(file))
        return refuse(MaterialLoadOutcome::HeaderChecksum);
    // The stated total must equal the file size exactly, so trailing bytes are refused.
    if (loadLE<std::uint16_t>(&file[F::totalLength]) != file.size())
        return refuse(MaterialLoadOutcome::LengthMismatch);
    if (!hasMagic(kMaterialFileFormat, file) || file[F::reservedAfterMagic] != 0
        || file[F::reservedAfterMagic + 1] != 0)
        return refuse(MaterialLoadOutcome::BadMagic);

    const std::size_t n = loadLE<std::uint16_t>(&file[F::descriptionLength]);
    const std::size_t descriptionOffset = loadLE<std::uint16_t>(&file[F::descriptionOffset]);
    const std::size_t tableOffset = loadLE<std::uint16_t>(&file[F::tableOffset]);
    // The description bounds are checked only when a description exists, since its offset is 0
    // otherwise.
    if ((n > 0 && !fits(file, descriptionOffset, n)) || !fits(file, tableOffset, kMaterialBlock.size))
        return refuse(MaterialLoadOutcome::PartOutside);

    if (bodyChecksum(file.subspan(kCheckedHeaderSize)) != statedBodyChecksum(kMaterialFileFormat, file))
        return refuse(MaterialLoadOutcome::BodyChecksum);

    auto table = decodeMaterialBlock(file.subspan(tableOffset, kMaterialBlock.size));
    // A block that still fails to decode is reported the same way as one lying outside the file.
    if (!table)
        return refuse(MaterialLoadOutcome::PartOutside);
    if (n > 0) {
        const auto text = file.subspan(descriptionOffset, n);
        result.description = fromWindows1251(QByteArrayView(text.data(), qsizetype(text.size())));
        // Turns CRLF back into LF, undoing what buildMaterialFile did.
        result.description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    result.table = std::move(*table);
    result.outcome = MaterialLoadOutcome::Loaded;
    result.cause = FileCause::None;
    return result;
}

SaveOutcome writeMaterialFile(const QString& path, const QByteArray& image)
{
    return saveAtomically(path, image);
}

MaterialLoadResult readMaterialFile(const QString& path)
{
    // The read is capped at the largest allowed file. A TooLarge cause keeps its own outcome; any
    // other failure becomes Unreadable, and the underlying cause is passed on.
    const FileContent content = readRegularFile(path, qint64(kMaterialFileMaxSize));
    if (content.ok())
        return decodeMaterialFile(asBytes(content.bytes));
    MaterialLoadResult result;
    result.outcome = content.cause == FileCause::TooLarge ? MaterialLoadOutcome::TooLarge
                                                          : MaterialLoadOutcome::Unreadable;
    result.cause = content.cause;
    return result;
}

QString proposedMaterialFileName(const QDateTime& savedAt, std::uint16_t serial)
{
    const QDate d = savedAt.date();
    const QTime t = savedAt.time();
    // Two-digit year, month and day, a dot, hour and minute, an underscore, then the formatted
    // device number.
    return QString::asprintf("%02d%02d%02d.%02d%02d_", d.year() % 100, d.month(), d.day(), t.hour(), t.minute())
           + formatDeviceNumber(serial);
}

QString withMaterialFileExtension(const QString& chosen)
{
    // The comparison is case-sensitive, so a name ending in the extension in another letter case
    // still gets the extension appended.
    if (chosen.endsWith(kMaterialFileExtension, Qt::CaseSensitive))
        return chosen;
    return chosen + kMaterialFileExtension;
}

} // namespace ultrik2
