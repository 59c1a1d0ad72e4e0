#include "core/materials/MaterialFile.h"

#include "core/common/AtomicSave.h"
#include "core/common/Checksum.h"
#include "core/common/Format.h"
#include "core/common/Win1251.h"
#include "core/materials/MaterialBlock.h"

#include <QFile>

#include <algorithm>

namespace ultrik2 {

namespace F = MaterialFileField;

namespace {

std::size_t paddingFor(std::size_t descriptionLength) { return (4 - descriptionLength % 4) % 4; }

Bytes asBytes(const QByteArray& a) { return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())}; }

MutableBytes asMutableBytes(QByteArray& a) { return {reinterpret_cast<std::uint8_t*>(a.data()), std::size_t(a.size())}; }

} // namespace

std::optional<QByteArray> buildMaterialFile(const MaterialTable& table, QStringView description,
                                            std::uint16_t serial, const QDateTime& savedAt)
{
    QString text = description.toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray descriptionBytes = toWindows1251(text).bytes;

    const std::size_t n = std::size_t(descriptionBytes.size());
    const std::size_t tableOffset = kMaterialFileHeaderSize + n;
    const std::size_t size = tableOffset + kMaterialBlock.size + paddingFor(n);
    if (size > kMaterialFileMaxSize)
        return std::nullopt;

    QByteArray image(qsizetype(size), '\0');
    const MutableBytes out = asMutableBytes(image);
    std::copy(kMaterialFileMagic.begin(), kMaterialFileMagic.end(), image.begin());

    const QDate date = savedAt.date();
    const QTime time = savedAt.time();
    out[F::day] = std::uint8_t(date.day());
    out[F::month] = std::uint8_t(date.month());
    out[F::year] = std::uint8_t((date.year() + 48) % 256);
    out[F::hour] = std::uint8_t(time.hour());
    out[F::minute] = std::uint8_t(time.minute());
    out[F::second] = std::uint8_t(time.second());
    storeLE<std::uint16_t>(&out[F::serial], serial);
    storeLE<std::uint16_t>(&out[F::totalLength], std::uint16_t(size));
    storeLE<std::uint16_t>(&out[F::descriptionLength], std::uint16_t(n));
    storeLE<std::uint16_t>(&out[F::descriptionOffset], std::uint16_t(n > 0 ? kMaterialFileHeaderSize : 0));
    storeLE<std::uint16_t>(&out[F::tableLength], std::uint16_t(kMaterialBlock.size));
    storeLE<std::uint16_t>(&out[F::tableOffset], std::uint16_t(tableOffset));

    std::copy(descriptionBytes.begin(), descriptionBytes.end(), image.begin() + qsizetype(kMaterialFileHeaderSize));
    const QByteArray block = encodeMaterialBlock(table);
    std::copy(block.begin(), block.end(), image.begin() + qsizetype(tableOffset));

    const Bytes body = asBytes(image).subspan(kMaterialFileHeaderSize);
    storeLE<std::uint32_t>(&out[F::bodyChecksum], checksum32(body, body.size() / 4));
    storeLE<std::uint32_t>(&out[F::headerChecksum], checksum32(asBytes(image), kMaterialFileHeaderWords));
    return image;
}

MaterialLoadResult decodeMaterialFile(Bytes file)
{
    MaterialLoadResult result;
    auto refuse = [&result](MaterialLoadOutcome why) {
        result.outcome = why;
        return result;
    };

    if (file.size() > kMaterialFileMaxSize)
        return refuse(MaterialLoadOutcome::TooLarge);
    if (file.size() < kMaterialFileHeaderSize)
        return refuse(MaterialLoadOutcome::TooShort);
    // The stored header checksum follows the words it covers, so a sound header checks to 0.
    if (checksum32(file, kMaterialFileHeaderWords + 1) != 0)
        return refuse(MaterialLoadOutcome::HeaderChecksum);
    if (loadLE<std::uint16_t>(&file[F::totalLength]) != file.size())
        return refuse(MaterialLoadOutcome::LengthMismatch);
    const auto magic = file.first(kMaterialFileMagic.size());
    if (!std::equal(magic.begin(), magic.end(), kMaterialFileMagic.begin())
        || file[F::reservedAfterMagic] != 0 || file[F::reservedAfterMagic + 1] != 0)
        return refuse(MaterialLoadOutcome::BadMagic);

    const std::size_t n = loadLE<std::uint16_t>(&file[F::descriptionLength]);
    const std::size_t descriptionOffset = loadLE<std::uint16_t>(&file[F::descriptionOffset]);
    const std::size_t tableOffset = loadLE<std::uint16_t>(&file[F::tableOffset]);
    if ((n > 0 && !fits(file, descriptionOffset, n)) || !fits(file, tableOffset, kMaterialBlock.size))
        return refuse(MaterialLoadOutcome::PartOutside);

    const Bytes body = file.subspan(kMaterialFileHeaderSize);
    if (checksum32(body, body.size() / 4) != loadLE<std::uint32_t>(&file[F::bodyChecksum]))
        return refuse(MaterialLoadOutcome::BodyChecksum);

    auto table = decodeMaterialBlock(file.subspan(tableOffset, kMaterialBlock.size));
    if (!table)
        return refuse(MaterialLoadOutcome::PartOutside);
    if (n > 0) {
        const auto text = file.subspan(descriptionOffset, n);
        result.description = fromWindows1251(QByteArrayView(text.data(), qsizetype(text.size())));
        result.description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    result.table = std::move(*table);
    result.outcome = MaterialLoadOutcome::Loaded;
    return result;
}

MaterialSaveOutcome writeMaterialFile(const QString& path, const QByteArray& image)
{
    return saveAtomically(path, image) ? MaterialSaveOutcome::Saved : MaterialSaveOutcome::Failed;
}

MaterialLoadResult readMaterialFile(const QString& path)
{
    MaterialLoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    if (file.size() > qint64(kMaterialFileMaxSize)) {
        result.outcome = MaterialLoadOutcome::TooLarge;
        return result;
    }
    // One byte more than allowed, so a file that grew after the size test is still refused.
    const QByteArray bytes = file.read(qint64(kMaterialFileMaxSize) + 1);
    if (file.error() != QFileDevice::NoError)
        return result;
    return decodeMaterialFile(asBytes(bytes));
}

QString proposedMaterialFileName(const QDateTime& savedAt, std::uint16_t serial)
{
    const QDate d = savedAt.date();
    const QTime t = savedAt.time();
    return QString::asprintf("%02d%02d%02d.%02d%02d_", d.year() % 100, d.month(), d.day(), t.hour(), t.minute())
        + formatDeviceNumber(serial);
}

QString withMaterialFileExtension(const QString& chosen)
{
    if (chosen.endsWith(kMaterialFileExtension, Qt::CaseSensitive))
        return chosen;
    return chosen + kMaterialFileExtension;
}

} // namespace ultrik2
