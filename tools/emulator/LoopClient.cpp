// ultrik2-emulator-loop: a bare client that reads archive pieces back to back, to measure how
// many exchanges per second the emulator (or any port) sustains without the program around it.
//
//   ultrik2-emulator-loop PORT [SECONDS [PIECE [CELLS]]]   exchanges for SECONDS (default 5)
//   ultrik2-emulator-loop PORT --full [PIECE [CELLS]]      one whole read of CELLS cells
//   ultrik2-emulator-loop PORT --screen [SECONDS [GAP]]     whole screen images for SECONDS (default 5),
//                                                           each piece asked where the last one ended,
//                                                           GAP ms (default 0) between images

#include "core/protocol/Frame.h"
#include "core/protocol/ScreenImage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace ultrik2;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kRecordSize = 32020;

// One exchange: the request out, the whole answer in (or 300 ms gone), all tests passed.
bool exchange(int fd, const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& answer,
              bool archivePiece = true)
{
    if (::write(fd, request.data(), request.size()) != ssize_t(request.size()))
        return false;
    answer.clear();
    std::uint8_t buffer[8192];
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    for (;;) {
        if (answer.size() >= 4 && answer.size() >= std::size_t(answer[2] | (answer[3] << 8)) + 4)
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
    return validateResponse(answer, request[frame::kOffsetSequence], request[frame::kOffsetCommand])
               == ResponseCheck::Valid
           && (!archivePiece || answer[6] == 6);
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
        if (!exchange(fd, frame::makeScreenImageRequest(next, sequence), answer, false)) {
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

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT [SECONDS|--full|--screen [SECONDS [GAP]]] [PIECE [CELLS]]\n", argv[0]);
        return 2;
    }
    const bool full = argc > 2 && std::strcmp(argv[2], "--full") == 0;
    const bool screen = argc > 2 && std::strcmp(argv[2], "--screen") == 0;
    const double seconds = screen              ? (argc > 3 ? std::atof(argv[3]) : 5.0)
                           : argc > 2 && !full ? std::atof(argv[2])
                                               : 5.0;
    const int piece = std::clamp(argc > 3 ? std::atoi(argv[3]) : 4000, 1, 4079);
    const int cells = std::clamp(argc > 4 ? std::atoi(argv[4]) : 40, 1, int(kArchiveCapacity));

    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIFLUSH);

    if (screen) {
        const int code = screenLoop(fd, seconds, argc > 4 ? std::max(0, std::atoi(argv[4])) : 0);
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
    for (;;) {
        if (full ? cell > cells : Clock::now() >= until)
            break;
        const auto count = std::uint16_t(std::min<std::size_t>(std::size_t(piece), kRecordSize - offset));
        const auto request =
            frame::makeArchivePieceRequest(std::uint16_t(cell), std::uint16_t(offset), count, sequence);
        if (exchange(fd, request, answer)) {
            ++good;
            bytes += static_cast<long long>(answer.size());
            ++sequence;
            offset += count;
            if (offset == kRecordSize) {
                offset = 0;
                cell = full ? cell + 1 : cell % cells + 1;
            }
        } else {
            ++failed;
            ::tcflush(fd, TCIFLUSH);
            if (full && failed > 100)
                break;
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%lld exchanges (%d-byte pieces) in %.2f s: %.0f per second, %.1f MB/s of answers, %lld failed\n", good,
                piece, elapsed, double(good) / elapsed, double(bytes) / elapsed / 1e6, failed);
    ::close(fd);
    return failed == 0 ? 0 : 1;
}
