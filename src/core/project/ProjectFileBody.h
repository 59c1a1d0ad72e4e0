#pragma once
// The streaming halves of the project file: the body writer that feeds the checksum stream while
// it gathers the body into few large writes, and the body reader that never reads past the stated
// length. Only the project file uses them; they are apart so each file keeps one job.

#include "core/common/Bytes.h"
#include "core/common/Checksum.h"
#include "core/common/SafeFile.h"
#include "core/project/ProjectFile.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ultrik2::project_file {

// Small pieces (note records, the comment) are copied together before they reach the device.
inline constexpr std::size_t kWriteStage = 64 * 1024;
inline constexpr std::size_t kFilePage = 4096;
// A write gathers this much, or this many pieces, at most.
inline constexpr std::size_t kWriteGather = 2 * 1024 * 1024;
inline constexpr std::size_t kWriteGatherPieces = 512;

// Feeds the checksum stream and counts the body while gathering its pieces into large writes.
// Cells are written from where they lie; small pieces are copied into a stage first. Every write
// but the last ends on a page boundary of the file: the kernel then takes whole pages.
class BodyWriter {
public:
    BodyWriter(QIODevice& device, ChecksumStream& sum, std::uint64_t position)
        : device_(device)
        , sum_(sum)
        , position_(position)
    {
        stage_.reserve(kWriteStage);
    }

    void put(Bytes bytes)
    {
        sum_.feed(bytes);
        length_ += bytes.size();
        while (!bytes.empty()) {
            if (stage_.size() == stage_.capacity())
                send(Cut::AtPage);
            const std::size_t n = std::min(bytes.size(), stage_.capacity() - stage_.size());
            const std::uint8_t* at = stage_.data() + stage_.size();
            stage_.insert(stage_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
            if (!pending_.empty() && pending_.back().data() + pending_.back().size() == at)
                pending_.back() = Bytes(pending_.back().data(), pending_.back().size() + n);
            else
                pending_.push_back(Bytes(at, n));
            pendingBytes_ += n;
            bytes = bytes.subspan(n);
        }
    }

    // Bytes that stay where they are until flush(); summed now, they are still in the cache when
    // written.
    void putInPlace(Bytes bytes)
    {
        sum_.feed(bytes);
        length_ += bytes.size();
        pending_.push_back(bytes);
        pendingBytes_ += bytes.size();
        if (pendingBytes_ >= kWriteGather || pending_.size() >= kWriteGatherPieces)
            send(Cut::AtPage);
    }

    void putByte(std::uint8_t b) { put(Bytes(&b, 1)); }

    template <typename T>
    void putLE(T value)
    {
        std::array<std::uint8_t, sizeof(T)> raw;
        storeLE<T>(raw.data(), value);
        put(raw);
    }

    void flush() { send(Cut::All); }

    std::uint64_t length() const noexcept { return length_; }
    bool ok() const noexcept { return ok_; }

private:
    enum class Cut : std::uint8_t { AtPage, All };

    // Writes what is pending up to the last page boundary it reaches (or all of it); the rest,
    // less than a page, moves to the front of the stage.
    void send(Cut cut)
    {
        const std::uint64_t end = position_ + pendingBytes_;
        const std::uint64_t upTo = cut == Cut::All ? end : end / kFilePage * kFilePage;
        if (upTo <= position_)
            return;
        std::size_t count = std::size_t(upTo - position_);
        std::vector<Bytes> pieces;
        pieces.reserve(pending_.size());
        std::size_t i = 0;
        for (; i < pending_.size() && count > 0; ++i) {
            const std::size_t n = std::min(count, pending_[i].size());
            pieces.push_back(pending_[i].first(n));
            count -= n;
        }
        if (ok_ && !writeGathered(device_, pieces))
            ok_ = false;
        position_ = upTo;

        std::array<std::uint8_t, kFilePage> rest;
        std::size_t restSize = 0;
        if (i > 0 && pieces.back().size() < pending_[i - 1].size()) {
            const Bytes tail = pending_[i - 1].subspan(pieces.back().size());
            std::copy(tail.begin(), tail.end(), rest.begin());
            restSize = tail.size();
        }
        for (; i < pending_.size(); ++i) {
            std::copy(pending_[i].begin(), pending_[i].end(), rest.begin() + std::ptrdiff_t(restSize));
            restSize += pending_[i].size();
        }
        stage_.assign(rest.begin(), rest.begin() + std::ptrdiff_t(restSize));
        pending_.clear();
        if (restSize > 0)
            pending_.push_back(Bytes(stage_.data(), restSize));
        pendingBytes_ = restSize;
    }

    QIODevice& device_;
    ChecksumStream& sum_;
    std::uint64_t position_; // where the first pending byte goes
    std::vector<std::uint8_t> stage_;
    std::vector<Bytes> pending_;
    std::size_t pendingBytes_ = 0;
    std::uint64_t length_ = 0;
    bool ok_ = true;
};

// Reads the body strictly inside its stated length, feeding every byte to the checksum stream.
class BodyReader {
public:
    BodyReader(QIODevice& device, ChecksumStream& sum, std::uint64_t length)
        : device_(device)
        , sum_(sum)
        , remaining_(length)
    {
    }

    bool take(std::uint8_t* dest, std::size_t n)
    {
        if (fault_ != ProjectFault::None)
            return false;
        if (n > remaining_) {
            fault_ = ProjectFault::Layout;
            return false;
        }
        while (n > 0) {
            const std::size_t piece = std::min(n, kProjectReadPiece);
            const qint64 got = device_.read(reinterpret_cast<char*>(dest), qint64(piece));
            if (got < 0) {
                fault_ = ProjectFault::DeviceError;
                return false;
            }
            if (got == 0) {
                fault_ = ProjectFault::ShortRead;
                return false;
            }
            sum_.feed(Bytes(dest, std::size_t(got)));
            dest += got;
            n -= std::size_t(got);
            remaining_ -= std::uint64_t(got);
        }
        return true;
    }

    // Reads what is left of the body; keeps it in `kept` only when it is at most `keepLimit` bytes.
    bool drain(std::vector<std::uint8_t>& kept, std::size_t keepLimit)
    {
        kept.clear();
        if (remaining_ <= keepLimit) {
            kept.resize(std::size_t(remaining_));
            return take(kept.data(), kept.size());
        }
        std::vector<std::uint8_t> scratch(kProjectReadPiece);
        while (remaining_ > 0) {
            if (!take(scratch.data(), std::size_t(std::min<std::uint64_t>(remaining_, scratch.size()))))
                return false;
        }
        return true;
    }

    // Whole records, one after another in the file, each into its own place; their checksum is
    // taken elsewhere.
    bool takeRecords(std::span<const MutableBytes> records)
    {
        if (fault_ != ProjectFault::None)
            return false;
        const std::uint64_t n = std::uint64_t(records.size()) * kRecordSize;
        if (n > remaining_) {
            fault_ = ProjectFault::Layout;
            return false;
        }
        const qint64 got = readScattered(device_, records);
        if (got < 0)
            fault_ = ProjectFault::DeviceError;
        else if (std::uint64_t(got) != n)
            fault_ = ProjectFault::ShortRead;
        else
            remaining_ -= n;
        return fault_ == ProjectFault::None;
    }

    std::uint64_t remaining() const noexcept { return remaining_; }
    ProjectFault fault() const noexcept { return fault_; }

private:
    QIODevice& device_;
    ChecksumStream& sum_;
    std::uint64_t remaining_;
    ProjectFault fault_ = ProjectFault::None;
};

} // namespace ultrik2::project_file
