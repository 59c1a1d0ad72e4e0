// Arbitrary bytes as a settings file, once as they come and once cut or padded to 456 bytes with
// both checksums made to fit. Besides the sanitizers' checks: only a file with the right size,
// length field, magic and terminator is taken, and what is taken is written and read unchanged.
#include "core/common/Checksum.h"

#include "core/app/SettingsFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ultrik2;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkTaken(Bytes file, const std::optional<AppSettings>& s)
{
    if (!s)
        return;
    check(file.size() == kSettingsFileSize);
    check(hasMagic(kSettingsFileFormat, file) && file[SettingsField::terminator] == 0);
    const QByteArray again = encodeSettingsFile(*s, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    const auto back =
        decodeSettingsFile(Bytes(reinterpret_cast<const std::uint8_t*>(again.constData()), std::size_t(again.size())));
    check(back.has_value() && *back == *s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes raw(data, size);
    checkTaken(raw, decodeSettingsFile(raw));

    std::vector<std::uint8_t> sealed(data, data + std::min(size, kSettingsFileSize));
    sealed.resize(kSettingsFileSize, 0);
    storeLE<std::uint32_t>(&sealed[SettingsField::bodyChecksum],
                           bodyChecksum(Bytes(sealed).subspan(kCheckedHeaderSize)));
    storeLE<std::uint32_t>(&sealed[SettingsField::headerChecksum], checksum32(sealed, kHeaderCheckedWords));
    const auto s = decodeSettingsFile(sealed);
    const bool headerFits = hasMagic(kSettingsFileFormat, sealed) && sealed[SettingsField::terminator] == 0
                            && loadLE<std::uint16_t>(&sealed[SettingsField::fileLength]) == kSettingsFileSize;
    check(s.has_value() == headerFits);
    checkTaken(sealed, s);
    return 0;
}
