// Arbitrary bytes as the answers and requests of the link. Besides the sanitizers' checks: every
// span a decoder hands out lies inside the frame's content, a piece's data is exactly its count,
// and a decoded answer encodes back to a frame that decodes to the same fields.
#include "core/protocol/Messages.h"

#include <algorithm>
#include <cstdlib>

using namespace ultrik2;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// `part` lies inside the content of `frame`, in front of its checksum.
void inside(Bytes part, Bytes frame)
{
    const Bytes content = frameContent(frame);
    check(part.empty()
          || (part.data() >= content.data() && part.data() + part.size() <= content.data() + content.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes f(data, size);
    const Bytes content = frameContent(f);
    check(content.size() <= size && (content.empty() || content.data() == data));
    if (!content.empty())
        check(content.size() == std::min(*frameSizeAnnounced(f), size) - frame::kChecksumSize);
    // Answers are built again only where the link could carry them.
    const bool fitsLink = content.size() + frame::kChecksumSize <= frame::kMaxFrameSize;

    const auto header = decodeFrameHeader(f);
    check(!header || content.size() > frame::kOffsetParameter);
    const std::uint8_t sequence = header ? header->sequence : 0;

    if (const auto a = decodeIdentifyAnswer(f)) {
        const auto back = decodeIdentifyAnswer(encodeIdentifyAnswer(sequence, *a));
        check(back && *back == *a);
    }
    if (const auto s = decodeAnswerStatus(f)) {
        const auto back = decodeAnswerStatus(encodeStatusAnswer(sequence, cmdSetClock, *s));
        check(back && *back == *s);
    }
    if (const auto m = decodeMaterialsReadAnswer(f)) {
        inside(m->block, f);
        // The decoded block points into the frame: the frame built again must outlive it.
        const auto again = fitsLink ? encodeMaterialsReadAnswer(sequence, m->status, m->block)
                                    : std::vector<std::uint8_t>{};
        const auto back = fitsLink ? decodeMaterialsReadAnswer(again) : m;
        check(back && back->status == m->status && back->block.size() >= m->block.size()
              && std::equal(m->block.begin(), m->block.end(), back->block.begin()));
    }
    if (const auto info = decodeArchiveInformation(f)) {
        check(content.size() >= archive_info::end);
        const auto back = decodeArchiveInformation(encodeArchiveInformation(sequence, *info));
        check(back && *back == *info);
    }
    if (const auto piece = decodeArchivePiece(f)) {
        check(piece->data.size() == piece->count);
        inside(piece->data, f);
        const auto again = fitsLink ? encodeArchivePiece(sequence, *piece) : std::vector<std::uint8_t>{};
        const auto back = fitsLink ? decodeArchivePiece(again) : piece;
        check(back && back->status == piece->status && back->cell == piece->cell && back->offset == piece->offset
              && back->count == piece->count
              && std::equal(piece->data.begin(), piece->data.end(), back->data.begin(), back->data.end()));
    }

    // The instrument's side.
    if (const auto clock = decodeClockRequest(f)) {
        const auto back = decodeClockRequest(frame::makeClockRequest(*clock, sequence));
        check(back && back->year == clock->year && back->month == clock->month && back->day == clock->day
              && back->hour == clock->hour && back->minute == clock->minute && back->second == clock->second);
    }
    if (const auto m = decodeMaterialsRequest(f)) {
        check(m->write || m->block.empty());
        inside(m->block, f);
    }
    if (const auto a = decodeArchiveRequest(f)) {
        if (a->kind == ArchiveRequest::Kind::Piece) {
            const auto back = decodeArchiveRequest(frame::makeArchivePieceRequest(a->cell, a->offset, a->count));
            check(back && back->cell == a->cell && back->offset == a->offset && back->count == a->count);
        }
    }
    if (const auto start = decodeScreenImageRequest(f)) {
        check(*start < (1u << 24));
        check(decodeScreenImageRequest(frame::makeScreenImageRequest(*start)) == start);
    }
    return 0;
}
