#pragma once
// Checksums fixed-size records on a second thread while the caller moves their bytes, so a load
// or a save of a large file costs little more than the file system's own work. Records are handed
// over in stream order and must stay in place until finish() or abandon().

#include "core/common/Checksum.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace ultrik2 {

class TrailingChecksum {
public:
    // Continues `from` over at most `recordCount` records of `recordSize` bytes each.
    TrailingChecksum(const ChecksumStream& from, std::size_t recordSize, std::size_t recordCount);
    TrailingChecksum(const TrailingChecksum&) = delete;
    TrailingChecksum& operator=(const TrailingChecksum&) = delete;
    ~TrailingChecksum();

    void add(const std::uint8_t* record) noexcept;
    // Several records with one wake-up of the thread.
    void add(std::span<const std::uint8_t* const> records) noexcept;

    // Waits for the records handed over so far and returns the stream continued over them.
    ChecksumStream finish();

    // Stops at the next record boundary without finishing: the records may be about to go away.
    void abandon();

private:
    static constexpr std::size_t kClosed = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);
    static constexpr std::size_t kAbandoned = kClosed >> 1;
    static constexpr std::size_t kFlags = kClosed | kAbandoned;

    void stop(std::size_t flag);
    void run() noexcept;

    ChecksumStream sum_;
    std::size_t recordSize_;
    std::vector<const std::uint8_t*> records_;
    // Records handed over, with the closed and abandoned flags in the top bits.
    std::atomic<std::size_t> published_{0};
    std::thread thread_;
};

} // namespace ultrik2
