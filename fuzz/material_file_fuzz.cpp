// Arbitrary bytes as a material-parameter file, once as they come and once with both checksums
// made to fit, so that the length, magic and offset checks are reached. Besides the sanitizers'
// checks: a loaded file passed every test, and the table it gave is saved and loaded unchanged.
#include "core/common/Checksum.h"
#include "core/materials/MaterialFile.h"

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

void checkLoaded(Bytes file, const MaterialLoadResult& r)
{
    if (!r.ok()) {
        check(r.table.loaded == 0);
        return;
    }
    check(file.size() >= kCheckedHeaderSize && file.size() <= kMaterialFileMaxSize);
    check(checksum32(file, kHeaderCheckedWords + 1) == 0);
    check(loadLE<std::uint16_t>(file.data() + MaterialFileField::totalLength) == file.size());
    check(hasMagic(kMaterialFileFormat, file));
    check(r.table.loaded == 1);

    const auto rebuilt = buildMaterialFile(r.table, r.description, 1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    if (!rebuilt)
        return; // a description with lone line feeds can grow past the limit when written as CR LF
    const MaterialLoadResult again = decodeMaterialFile(
        Bytes(reinterpret_cast<const std::uint8_t*>(rebuilt->constData()), std::size_t(rebuilt->size())));
    check(again.ok());
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        check(again.table.entries[m].nameRu == r.table.entries[m].nameRu);
        check(again.table.entries[m].nameEn == r.table.entries[m].nameEn);
        check(std::memcmp(again.table.entries[m].coefficients.data(), r.table.entries[m].coefficients.data(),
                          sizeof(float) * kCoefficientCount)
              == 0);
    }
    if (!r.description.contains(QLatin1Char('\r')))
        check(again.description == r.description);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes raw(data, size);
    checkLoaded(raw, decodeMaterialFile(raw));

    if (size < kCheckedHeaderSize || size > kMaterialFileMaxSize)
        return 0;
    std::vector<std::uint8_t> sealed(data, data + size);
    const Bytes body = Bytes(sealed).subspan(kCheckedHeaderSize);
    storeLE<std::uint32_t>(&sealed[MaterialFileField::bodyChecksum], checksum32(body, body.size() / 4));
    storeLE<std::uint32_t>(&sealed[MaterialFileField::headerChecksum], checksum32(sealed, kHeaderCheckedWords));
    const MaterialLoadResult r = decodeMaterialFile(sealed);
    check(r.outcome != MaterialLoadOutcome::HeaderChecksum && r.outcome != MaterialLoadOutcome::BodyChecksum);
    checkLoaded(sealed, r);
    return 0;
}
