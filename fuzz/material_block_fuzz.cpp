// Arbitrary bytes as a material read block. Besides the sanitizers' checks: a block of full size
// always decodes, its coefficient rows travel bit for bit, and encoding the decoded table gives
// back every name slot's length and characters.
#include "core/materials/MaterialBlock.h"

#include <cstdlib>
#include <cstring>

using namespace ultrik2;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto table = decodeMaterialBlock(Bytes(data, size));
    check(table.has_value() == (size >= kMaterialBlock.size));
    if (!table)
        return 0;

    const QByteArray again = encodeMaterialBlock(*table);
    check(std::size_t(again.size()) == kMaterialBlock.size);
    const auto* out = reinterpret_cast<const std::uint8_t*>(again.constData());
    const std::size_t rows = kMaterialBlock.coefficientOffset;
    check(std::memcmp(out + rows, data + rows, kMaterialBlock.size - rows) == 0);

    for (std::size_t slot = 0; slot < 2 * kMaterialCount; ++slot) {
        const std::uint8_t* in = data + slot * kMaterialBlock.nameSlotSize;
        const std::uint8_t* re = out + slot * kMaterialBlock.nameSlotSize;
        const std::size_t length = in[0] > kLongNameLength ? kLongNameLength : in[0];
        check(re[0] == length);
        check(std::memcmp(re + 1, in + 1, length) == 0);
    }

    const QByteArray write = encodeMaterialWriteBlock(*table);
    check(std::size_t(write.size()) == kMaterialWriteBlock.size);
    check(
        std::memcmp(write.constData() + kMaterialWriteBlock.coefficientOffset, data + rows, kMaterialBlock.size - rows)
        == 0);
    return 0;
}
