// ultrik2-emulator-loop: a bare client that reads archive pieces back to back, to measure how
// many exchanges per second the emulator (or any port) sustains without the program around it.
// Single-threaded, no event loop: each request is written and its whole answer read before the next.
//
//   ultrik2-emulator-loop PORT [SECONDS [PIECE [CELLS]]]   exchanges for SECONDS (default 5)
//   ultrik2-emulator-loop PORT --full [-o FILE] [PIECE [CELLS]]
//                                                           one whole read as the program makes it: the
//                                                           information, the first CELLS used cells piece
//                                                           by piece, the end; with -o the records are
//                                                           written to FILE back to back, then synced
//   ultrik2-emulator-loop PORT --screen [SECONDS [GAP]]     whole screen images for SECONDS (default 5),
//                                                           each piece asked where the last one ended,
//                                                           GAP ms (default 0) between images

#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "core/protocol/ScreenImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ultrik2;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kRecordSize = 32020;

// One exchange: the request out, the whole answer in (or 300 ms gone), all tests passed.
bool exchange(int fd, const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& answer)
{
    const std::optional<FrameHeader> asked = decodeFrameHeader(request);
    if (!asked || ::write(fd, request.data(), request.size()) != ssize_t(request.size()))
        return false;
    answer.clear();
    std::uint8_t buffer[8192];
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    for (;;) {
        if (const auto size = frameSizeAnnounced(answer); size && answer.size() >= *size)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        answer.insert(answer.end(), buffer, buffer + n);
    }
    return validateResponse(answer, asked->sequence, asked->command) == ResponseCheck::Valid;
}

// A piece answer that carries exactly the bytes asked for.
std::optional<ArchivePiece> pieceAsked(const std::vector<std::uint8_t>& answer, std::uint16_t cell,
                                       std::uint16_t offset, std::uint16_t count)
{
    const std::optional<ArchivePiece> piece = decodeArchivePiece(answer);
    if (!piece || piece->status != archive_piece::statusPiece || piece->cell != cell || piece->offset != offset
        || piece->count != count)
        return std::nullopt;
    return piece;
}

// Screen images back to back: the chain of pieces from pixel 0 to 76,800, decoded as they come.
int screenLoop(int fd, double seconds, int gapMs)
{
    auto pixels = std::make_unique<ScreenPixels>();
    std::vector<std::uint8_t> answer;
    long long images = 0, pieces = 0, failed = 0;
    std::uint8_t sequence = 0;
    std::uint32_t next = 0;
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
        if (!exchange(fd, frame::makeScreenImageRequest(next, sequence), answer)) {
            ++failed;
            ::tcflush(fd, TCIFLUSH);
            next = 0;
            continue;
        }
        ++sequence;
        ++pieces;
        const ScreenPieceResult piece = decodeScreenPiece(answer, *pixels);
        if (!piece.decoded()) {
            ++failed;
            next = 0;
        } else if (piece.imageComplete()) {
            ++images;
            next = 0;
            if (gapMs > 0)
                ::usleep(useconds_t(gapMs) * 1000);
        } else {
            next = piece.next;
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%lld screen images (%lld pieces) in %.2f s: %.1f images per second, %lld failed\n", images, pieces,
                elapsed, double(images) / elapsed, failed);
    return failed == 0 ? 0 : 1;
}

// Writes the records back to back and makes them durable: what a program that keeps its read pays.
bool saveRecords(const char* path, const std::vector<std::uint8_t>& records)
{
    const int out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::perror(path);
        return false;
    }
    std::size_t written = 0;
    while (written < records.size()) {
        const ssize_t n = ::write(out, records.data() + written, records.size() - written);
        if (n <= 0) {
            std::perror(path);
            ::close(out);
            return false;
        }
        written += std::size_t(n);
    }
    const bool synced = ::fsync(out) == 0;
    if (!synced)
        std::perror(path);
    return ::close(out) == 0 && synced;
}

// One whole read: the information, the first `cells` used cells piece by piece, the end; a failed
// exchange is asked again (at most 100 times in all), as the program would.
int fullRead(int fd, int piece, int cells, const char* output)
{
    std::vector<std::uint8_t> answer;
    std::uint8_t sequence = 0;
    long long good = 0, failed = 0, bytes = 0;
    const auto ask = [&](const std::vector<std::uint8_t>& request) {
        for (;;) {
            if (exchange(fd, request, answer)) {
                ++good;
                bytes += static_cast<long long>(answer.size());
                ++sequence;
                return true;
            }
            ::tcflush(fd, TCIFLUSH);
            if (++failed > 100)
                return false;
        }
    };

    const auto start = Clock::now();
    if (!ask(frame::makeArchiveInformationRequest(sequence))) {
        std::fprintf(stderr, "no archive information\n");
        return 1;
    }
    const std::optional<ArchiveInformation> info = decodeArchiveInformation(answer);
    if (!info || info->recordSize != kRecordSize || info->maxPiece == 0) {
        std::fprintf(stderr, "archive information refused\n");
        return 1;
    }
    const auto pieceSize = std::size_t(std::min<int>(piece, info->maxPiece));
    // Room for exactly the records to read: a growing vector would hold up to twice their size.
    std::vector<std::uint8_t> records;
    records.reserve(std::size_t(std::min<int>(cells, info->usedCount)) * kRecordSize);
    int read = 0;
    for (std::size_t k = 0; k < kArchiveCapacity && read < cells; ++k) {
        if (!info->cellUsed(k))
            continue;
        const auto cell = std::uint16_t(k + 1);
        for (std::size_t offset = 0; offset < kRecordSize;) {
            const auto count = std::uint16_t(std::min(pieceSize, kRecordSize - offset));
            const auto request = frame::makeArchivePieceRequest(cell, std::uint16_t(offset), count, sequence);
            if (!ask(request))
                return 1;
            const std::optional<ArchivePiece> got = pieceAsked(answer, cell, std::uint16_t(offset), count);
            if (!got) {
                std::fprintf(stderr, "cell %u: piece at %zu refused\n", unsigned(cell), offset);
                return 1;
            }
            records.insert(records.end(), got->data.begin(), got->data.end());
            offset += count;
        }
        ++read;
    }
    if (!ask(frame::makeArchiveEndRequest(sequence)))
        return 1;
    const auto fetched = Clock::now();
    const bool saved = output == nullptr || saveRecords(output, records);
    const auto end = Clock::now();

    const double fetching = std::chrono::duration<double>(fetched - start).count();
    const double saving = std::chrono::duration<double>(end - fetched).count();
    std::printf("%d cells (%zu-byte pieces, %lld exchanges) read in %.2f s: %.0f exchanges per second, "
                "%.1f MB/s of answers, %lld failed",
                read, pieceSize, good, fetching, double(good) / fetching, double(bytes) / fetching / 1e6, failed);
    if (output)
        std::printf("; %zu bytes saved in %.3f s, %.2f s in all", records.size(), saving, fetching + saving);
    std::printf("\n");
    return saved && failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // "-o FILE" may stand anywhere after the port; the other arguments keep their places.
    const char* output = nullptr;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else
            args.push_back(argv[i]);
    }
    const int n = int(args.size());
    if (n < 2) {
        std::fprintf(stderr, "usage: %s PORT [SECONDS|--full [-o FILE]|--screen [SECONDS [GAP]]] [PIECE [CELLS]]\n",
                     argv[0]);
        return 2;
    }
    const bool full = n > 2 && std::strcmp(args[2], "--full") == 0;
    const bool screen = n > 2 && std::strcmp(args[2], "--screen") == 0;
    if (output && !full) {
        std::fprintf(stderr, "-o goes with --full\n");
        return 2;
    }
    const double seconds = screen ? (n > 3 ? std::atof(args[3]) : 5.0) : n > 2 && !full ? std::atof(args[2]) : 5.0;
    const int piece = std::clamp(n > 3 ? std::atoi(args[3]) : 4000, 1, int(kLargestPieceInAnswer));
    const int cells = std::clamp(n > 4 ? std::atoi(args[4]) : 40, 1, int(kArchiveCapacity));

    const int fd = ::open(args[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(args[1]);
        return 1;
    }
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIFLUSH);

    if (screen || full) {
        const int code = screen ? screenLoop(fd, seconds, n > 4 ? std::max(0, std::atoi(args[4])) : 0)
                                : fullRead(fd, piece, cells, output);
        ::close(fd);
        return code;
    }

    std::vector<std::uint8_t> answer;
    long long good = 0, failed = 0, bytes = 0;
    std::uint8_t sequence = 0;
    int cell = 1;
    std::size_t offset = 0;
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
        const auto count = std::uint16_t(std::min<std::size_t>(std::size_t(piece), kRecordSize - offset));
        const auto request =
            frame::makeArchivePieceRequest(std::uint16_t(cell), std::uint16_t(offset), count, sequence);
        if (exchange(fd, request, answer) && pieceAsked(answer, std::uint16_t(cell), std::uint16_t(offset), count)) {
            ++good;
            bytes += static_cast<long long>(answer.size());
            ++sequence;
            offset += count;
            if (offset == kRecordSize) {
                offset = 0;
                cell = cell % cells + 1;
            }
        } else {
            ++failed;
            ::tcflush(fd, TCIFLUSH);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%lld exchanges (%d-byte pieces) in %.2f s: %.0f per second, %.1f MB/s of answers, %lld failed\n", good,
                piece, elapsed, double(good) / elapsed, double(bytes) / elapsed / 1e6, failed);
    ::close(fd);
    return failed == 0 ? 0 : 1;
}
