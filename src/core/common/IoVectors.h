#pragma once
// Where a scattered read or a gathered write over many pieces stands: the vectors still to go
// (at most IOV_MAX at a time), and the piece a transfer that moved only part of them stopped in.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/uio.h>
#include <vector>

namespace ultrik2 {

template <typename Piece>
class IoVectors {
public:
    explicit IoVectors(std::span<const Piece> pieces)
        : pieces_(pieces)
    {
        vectors_.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
    }

    // The vectors of what is left; empty once nothing is.
    std::span<const iovec> remaining()
    {
        vectors_.clear();
        for (std::size_t i = next_; i < pieces_.size() && vectors_.size() < std::size_t(IOV_MAX); ++i) {
            const std::size_t skip = i == next_ ? partDone_ : 0;
            vectors_.push_back({const_cast<std::uint8_t*>(pieces_[i].data() + skip), pieces_[i].size() - skip});
        }
        if (std::all_of(vectors_.begin(), vectors_.end(), [](const iovec& v) { return v.iov_len == 0; }))
            vectors_.clear();
        return vectors_;
    }

    // Steps over the pieces moved completely; one moved in part goes on where it stopped.
    void advance(std::size_t moved)
    {
        for (std::size_t left = moved; left > 0;) {
            const std::size_t rest = pieces_[next_].size() - partDone_;
            if (left < rest) {
                partDone_ += left;
                break;
            }
            left -= rest;
            ++next_;
            partDone_ = 0;
        }
    }

private:
    std::span<const Piece> pieces_;
    std::vector<iovec> vectors_;
    std::size_t next_ = 0;     // the first piece not moved whole
    std::size_t partDone_ = 0; // what of it is moved
};

} // namespace ultrik2
