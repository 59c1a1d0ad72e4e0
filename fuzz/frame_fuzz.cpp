// Arbitrary bytes as instrument deliveries: the response tests must stay inside the delivery, and
// the assembler, fed the same bytes in pieces, must only ever hand out whole frames of L + 4 bytes.
#include "core/common/Bytes.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include <cstddef>
#include <cstdint>

using namespace ultrik2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The first two bytes choose the request being answered and the piece size of the reads.
    const std::uint8_t sequence = data[0];
    const std::uint8_t command = std::uint8_t(1 + data[1] % 5);
    const std::size_t piece = 1 + data[2] % 64;
    const Bytes delivery(data + 3, size - 3);

    const ResponseCheck check = validateResponse(delivery, sequence, command);
    if (check == ResponseCheck::Valid) {
        // A valid response is a whole frame within the delivery whose checksum folds to zero.
        const std::size_t length = *frameSizeAnnounced(delivery) - frame::kChecksumSize;
        if (length % 4 != 0 || length + 4 > delivery.size() || length + 4 > frame::kMaxFrameSize)
            __builtin_trap();
        const auto header = decodeFrameHeader(delivery.first(length + 4));
        if (!header || header->sequence != sequence || header->command != 0x80 + command
            || !frame::checksumHolds(delivery.first(length + 4)))
            __builtin_trap();
    }

    FrameAssembler assembler(frame::Direction::Response);
    std::size_t at = 0;
    while (at < delivery.size()) {
        const std::size_t n = std::min(piece, delivery.size() - at);
        auto state = assembler.feed(delivery.subspan(at, n));
        at += n;
        while (state == FrameAssembler::State::Complete) {
            const Bytes f = assembler.frame();
            if (f.size() < 4 || f.size() > frame::kMaxFrameSize || f.size() != assembler.expectedSize())
                __builtin_trap();
            if (f[0] != 0xAA || f[1] != 0x55 || loadLE<std::uint16_t>(f.data() + 2) + 4u != f.size())
                __builtin_trap();
            state = assembler.takeFrame();
        }
        if (state != FrameAssembler::State::NeedMore)
            assembler.reset();
    }
    return 0;
}
