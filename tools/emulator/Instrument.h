#pragma once
// The instrument's side of the five commands: one complete request in, at most one answer out.

#include "core/common/Bytes.h"

#include "Archive.h"
#include "Options.h"
#include "Screen.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ultrik2 {
struct MaterialTable;
} // namespace ultrik2

namespace ultrik2::emulator {

struct Answer {
    std::vector<std::uint8_t> bytes; // empty: the instrument gives no answer
    std::string what;                // short description for the log
};

class Instrument {
public:
    // `record` receives one line per clock request and per materials write.
    Instrument(const Options& options, std::FILE* record);
    ~Instrument();

    // `request` is a whole request frame whose checksum holds.
    Answer handle(Bytes request);

    Archive& archive() noexcept { return *archive_; }
    const Screen& screen() const noexcept { return *screen_; }

private:
    Answer identify(std::uint8_t sequence);
    Answer setClock(Bytes request, std::uint8_t sequence);
    Answer materials(Bytes request, std::uint8_t sequence);
    Answer archiveRequest(Bytes request, std::uint8_t sequence);
    Answer screenPiece(Bytes request, std::uint8_t sequence);

    const Options& options_;
    std::FILE* record_;
    std::unique_ptr<MaterialTable> materials_;
    std::unique_ptr<Archive> archive_;
    std::unique_ptr<Screen> screen_;
    std::size_t writesSeen_ = 0;
};

} // namespace ultrik2::emulator
