/*
 * Runs the emulator's serving loop on a pseudo-terminal. ppoll waits on the master side, and on
 * standard input when asked, until the earliest deadline: the link's next wake, the exit time, the
 * stale-partial and exclusive-clear timers, or the end of a read pause. receive passes the bytes
 * it reads to assemble, which cuts them into checked request frames for handle and uses resync to
 * skip past bad ones. handle gets the instrument's answer, applies the seeded faults and queues
 * the result on the link, whose pump writes it. start must succeed before run.
 */
#include "Emulator.h"

#include "core/protocol/Messages.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace ultrik2::emulator {

namespace {

// Written only by the signal handler and read by the loop condition; nonzero holds the number of
// the signal that asked to stop.
volatile std::sig_atomic_t stopSignal = 0;

// Only records the signal, the one kind of work a handler may do here; the loop notices it once
// ppoll returns.
void onStopSignal(int signal)
{
    stopSignal = signal;
}

// A partial request that sees no more bytes for this long is thrown away.
constexpr auto kStalePartial = std::chrono::milliseconds(1000);
// A port quiet for this long gets a stale exclusive mode lifted.
constexpr auto kIdleBeforeExclusiveClear = std::chrono::milliseconds(1000);
// After a read error on the master, look again only after this pause instead of spinning.
constexpr auto kReadErrorPause = std::chrono::milliseconds(10);

} // namespace

// The fault generator's seed is the run seed XORed with a constant, so its stream differs from the
// one the instrument gets from the plain seed.
Emulator::Emulator(const Options& options, std::FILE* record)
    : options_(options)
    , instrument_(options, record)
    , link_(Link::Settings{options.rateBytesPerSecond})
    , faults_(options.seed ^ 0xFA017FA017ull)
{
}

bool Emulator::start(std::string& error)
{
    if (!pty_.open(error))
        return false;
    // The extra link path is optional; an empty option skips it.
    if (!options_.linkPath.isEmpty() && !pty_.link(options_.linkPath.toStdString(), error))
        return false;
    // The slave path goes out on its own line and is flushed at once, so a parent process reading
    // standard output can open the port before any request is served.
    std::printf("%s\n", pty_.slavePath().c_str());
    std::fflush(stdout);
    // Both idle timers count from the start, so an exclusive mode already set is lifted after the
    // first quiet second.
    started_ = lastInput_ = Clock::now();
    return true;
}

void blockStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // With SIGPIPE ignored, writing to a port whose other side is gone fails with an error instead
    // of ending the process, and pump reports Gone.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

int Emulator::run()
{
    // The stop signals are blocked except while waiting in ppoll, so none is missed.
    sigset_t waiting;
    // Takes the current mask, which has the stop signals blocked, and removes them. ppoll installs
    // this mask only for the length of its wait, so a signal that comes between the loop check and
    // the wait makes ppoll return EINTR at once instead of being lost.
    pthread_sigmask(SIG_BLOCK, nullptr, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);

    // A fractional limit is kept, for example 2.5 seconds gives started_ plus 2500 ms.
    std::optional<Clock::time_point> exitAt;
    if (options_.exitAfterSeconds > 0)
        exitAt =
            started_
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.exitAfterSeconds));
    bool watchStdin = options_.exitOnStdinEof;

    while (!stopSignal && !disconnected_) {
        const auto now = Clock::now();
        if (exitAt && now >= *exitAt)
            break;

        // Starts from the link's wake and keeps the earliest of all deadlines; a value that stays
        // empty means wait with no timeout.
        std::optional<Clock::time_point> wake = link_.nextWake();
        auto earliest = [&wake](Clock::time_point t) {
            if (!wake || t < *wake)
                wake = t;
        };
        if (exitAt)
            earliest(*exitAt);
        if (!assembler_.buffered().empty())
            earliest(lastInput_ + kStalePartial);
        if (!exclusiveCleared_)
            earliest(lastInput_ + kIdleBeforeExclusiveClear);
        // POLLIN is left out while reads are paused after an error, so a master that keeps
        // reporting the error does not wake the loop over and over.
        const bool reading = now >= readPausedUntil_;
        if (!reading)
            earliest(readPausedUntil_);

        pollfd fds[2];
        nfds_t count = 0;
        // POLLOUT is asked for only while the link holds bytes the descriptor refused.
        fds[count++] = {pty_.master(), short((reading ? POLLIN : 0) | (link_.waitingForWritable() ? POLLOUT : 0)), 0};
        if (watchStdin)
            fds[count++] = {STDIN_FILENO, POLLIN, 0};

        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (wake) {
            // A deadline already past gives a zero timeout, a poll that does not wait. For
            // example, 1.25 s becomes tv_sec 1 and tv_nsec 250000000.
            const auto ns =
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*wake - now).count());
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            timeoutPtr = &timeout;
        }
        const int ready = ::ppoll(fds, count, timeoutPtr, &waiting);
        // EINTR is the normal return when a stop signal arrives; the loop condition then ends the
        // run.
        if (ready < 0 && errno != EINTR) {
            std::perror("ultrik2-emulator: ppoll");
            return 1;
        }
        const auto after = Clock::now();

        // POLLHUP and POLLERR also lead to a read, so that the read error is seen and the read
        // pause is set.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && reading)
            receive(after);
        // Whatever comes on standard input is thrown away; only end of file or a real error stops
        // the run.
        if (watchStdin && ready > 0 && fds[1].revents) {
            char sink[4096];
            const ssize_t n = ::read(STDIN_FILENO, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                if (options_.log)
                    std::fprintf(stderr, "ultrik2-emulator: standard input closed, exiting\n");
                break;
            }
        }
        // Checked after every wake, including the one this deadline itself caused.
        if (!assembler_.buffered().empty() && after - lastInput_ >= kStalePartial) {
            if (options_.log)
                std::fprintf(stderr, "ultrik2-emulator: dropped %zu bytes of an incomplete request\n",
                             assembler_.buffered().size());
            assembler_.reset();
        }
        // Done once per quiet stretch; assemble clears the flag on any input, which arms the timer
        // again.
        if (!exclusiveCleared_ && after - lastInput_ >= kIdleBeforeExclusiveClear) {
            pty_.clearExclusive();
            exclusiveCleared_ = true;
        }
        // Runs every turn, so that entries that became due, late answers and split chunks, go out
        // even when no new request arrives.
        if (!disconnected_ && link_.pump(pty_.master(), Clock::now()) == Link::Result::Gone) {
            std::fprintf(stderr, "ultrik2-emulator: the port failed, exiting\n");
            return 1;
        }
    }
    if (stopSignal && options_.log)
        std::fprintf(stderr, "ultrik2-emulator: signal %d, exiting\n", int(stopSignal));
    pty_.close();
    return 0;
}

void Emulator::receive(Clock::time_point now)
{
    for (;;) {
        // Keeps reading while each read fills the whole 65536-byte buffer, since more bytes may be
        // waiting.
        const ssize_t n = ::read(pty_.master(), readBuffer_.data(), readBuffer_.size());
        if (n > 0) {
            assemble(Bytes(readBuffer_.data(), std::size_t(n)), now);
            // A short read took everything there was: skip the read that would say EAGAIN.
            if (disconnected_ || std::size_t(n) < readBuffer_.size())
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN just means the data is used up; any other error pauses reads for kReadErrorPause
        // instead of spinning on it.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            readPausedUntil_ = now + kReadErrorPause; // EIO while no side is open: look again shortly
        return;
    }
}

void Emulator::assemble(Bytes chunk, Clock::time_point now)
{
    // Any input counts as activity: it restarts both idle timers and allows the exclusive mode to
    // be lifted again after the next quiet second.
    lastInput_ = now;
    exclusiveCleared_ = false;
    if (options_.log)
        log("rx", chunk, "");
    auto state = assembler_.feed(chunk);
    // Works through every frame the chunk completes, and stops early if a request led to a
    // disconnect.
    while (!disconnected_) {
        if (state == FrameAssembler::State::Complete) {
            const Bytes f = assembler_.frame();
            // A request is accepted only if its length is a multiple of 4, is at least the minimum
            // length field plus the checksum, and its checksum holds; anything else is resynced.
            if (f.size() % 4 == 0 && f.size() >= frame::kMinLengthField + frame::kChecksumSize
                && frame::checksumHolds(f)) {
                // The request is copied out before takeFrame, so handle does not rely on the
                // assembler's buffer after the frame is taken.
                const std::vector<std::uint8_t> request(f.begin(), f.end());
                state = assembler_.takeFrame();
                handle(request, now);
                continue;
            }
            if (options_.log)
                std::fprintf(stderr, "ultrik2-emulator: request of %zu bytes refused (length or checksum)\n", f.size());
            state = resync();
        } else if (state == FrameAssembler::State::BadSync || state == FrameAssembler::State::Oversize) {
            state = resync();
        } else {
            return;
        }
    }
}

// Drops the first byte and looks for the next request sync from there.
FrameAssembler::State Emulator::resync()
{
    const Bytes held = assembler_.buffered();
    // For example, if the held bytes are b0 b1 b2 b3 and b2 is the first request sync byte after
    // b0, then rest is b1 b2 b3, skip is 1, and b2 b3 are fed back in. With nothing held, an empty
    // span is fed.
    std::vector<std::uint8_t> rest(held.begin() + (held.empty() ? 0 : 1), held.end());
    std::size_t skip = 0;
    while (skip < rest.size() && rest[skip] != frame::kRequestSync1)
        ++skip;
    assembler_.reset();
    return assembler_.feed(Bytes(rest).subspan(skip));
}

void Emulator::handle(Bytes request, Clock::time_point now)
{
    // With a limit of 3, requests 1 to 3 are answered and the fourth closes the port;
    // disconnected_ then ends both the assemble loop and the run.
    if (options_.disconnectAfter && requests_ >= *options_.disconnectAfter) {
        std::fprintf(stderr, "ultrik2-emulator: disconnecting after %lld requests\n", requests_);
        pty_.close();
        disconnected_ = true;
        return;
    }
    ++requests_;
    // The stall starts at the stallAt-th request, which already gets no answer. Requests keep
    // being counted during the stall.
    if (options_.stallMs > 0 && requests_ == options_.stallAt) {
        stallUntil_ = now + std::chrono::milliseconds(options_.stallMs);
        if (options_.log)
            std::fprintf(stderr, "             fault: stalled for %d ms\n", options_.stallMs);
    }
    // A stalled instrument takes no request at all; the fault pattern of answers is not drawn.
    if (now < stallUntil_)
        return;

    Answer answer = instrument_.handle(request);
    // Drawn only when asked for, so the other faults keep their pattern for a seed.
    if (options_.misplaceRate > 0 && faults_.chance(options_.misplaceRate)) {
        const std::optional<ArchiveRequest> piece = decodeArchiveRequest(request);
        if (piece && piece->kind == ArchiveRequest::Kind::Piece && piece->count > 0) {
            // Asks for the neighbouring piece instead, keeping cell, count and sequence. For
            // example, offset 1000 and count 400 give 600, and offset 200 and count 400 also give
            // 600.
            const auto other = std::uint16_t(piece->offset >= piece->count ? piece->offset - piece->count
                                                                           : piece->offset + piece->count);
            answer = instrument_.handle(
                frame::makeArchivePieceRequest(piece->cell, other, piece->count, decodeFrameHeader(request)->sequence));
            if (options_.log)
                std::fprintf(stderr, "             fault: answered the piece at offset %u\n", unsigned(other));
        }
    }
    if (options_.log) {
        const FrameHeader asked = decodeFrameHeader(request).value_or(FrameHeader{});
        std::fprintf(stderr, "[%10.3f] request seq=%u cmd=%u: %s%s\n",
                     std::chrono::duration<double>(now - started_).count(), asked.sequence, asked.command,
                     answer.what.c_str(), answer.bytes.empty() ? " (no answer)" : "");
        // A try asked again: how long after the one before it, and whether both were waiting
        // together (this side was behind), so a reader can tell a client's wait that ran out from
        // an answer it refused.
        if (std::equal(request.begin(), request.end(), previousRequest_.begin(), previousRequest_.end()))
            std::fprintf(stderr, "             re-asked %.1f ms after the try before it%s\n",
                         std::chrono::duration<double, std::milli>(now - previousAt_).count(),
                         now == previousAt_ ? ", read with it" : "");
        previousRequest_.assign(request.begin(), request.end());
        previousAt_ = now;
    }
    // With no answer, no fault numbers are drawn, so only answered requests move the fault pattern
    // forward.
    if (answer.bytes.empty())
        return;

    // Every answer draws the same numbers, so a fault's pattern depends on the seed alone.
    const bool drop = faults_.chance(options_.dropRate);
    const bool wrongSequence = faults_.chance(options_.wrongSequenceRate);
    const bool corrupt = faults_.chance(options_.corruptRate);
    const bool late = faults_.chance(options_.lateRate);
    // Drawn even when corrupt is false. The mask runs from 1 to 255, so the byte it hits always
    // changes, and corruptAt always falls inside the answer.
    const std::size_t corruptAt = std::size_t(faults_.next() % answer.bytes.size());
    const auto corruptMask = std::uint8_t(1 + faults_.next() % 255);

    std::vector<std::uint8_t>& bytes = answer.bytes;
    if (drop) {
        if (options_.log)
            std::fprintf(stderr, "             fault: answer lost\n");
        // A dropped answer is never logged as sent and never queued.
        return;
    }
    if (wrongSequence) {
        // The echo is stamped as a request's sequence byte is, checksum and all.
        const auto echo = std::uint8_t(decodeFrameHeader(bytes).value_or(FrameHeader{}).sequence + 1);
        frame::stampRequest(bytes, bytes.size(), echo);
        if (options_.log)
            std::fprintf(stderr, "             fault: sequence echo %u\n", echo);
    }
    if (corrupt) {
        bytes[corruptAt] ^= corruptMask;
        if (options_.log)
            std::fprintf(stderr, "             fault: byte %zu corrupted\n", corruptAt);
    }
    auto due = now;
    if (late) {
        due += std::chrono::milliseconds(options_.lateMs);
        if (options_.log)
            std::fprintf(stderr, "             fault: answer %d ms late\n", options_.lateMs);
    }
    if (options_.log)
        log("tx", bytes, answer.what);

    // For example, 100 bytes with splitBytes 40 go out as 0–40, 40–80 and 80–100. The first chunk
    // is due at due, and each later one comes splitGapMs after the chunk before it has been fully
    // written.
    if (options_.splitBytes > 0 && bytes.size() > std::size_t(options_.splitBytes)) {
        const std::size_t step = std::size_t(options_.splitBytes);
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            const std::size_t end = std::min(bytes.size(), at + step);
            link_.send(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at),
                                                 bytes.begin() + std::ptrdiff_t(end)),
                       due, std::chrono::milliseconds(at == 0 ? 0 : options_.splitGapMs));
        }
    } else {
        link_.send(std::move(bytes), due);
    }
    // The normal path writes at once, without waiting for the next loop turn.
    if (link_.pump(pty_.master(), Clock::now()) == Link::Result::Gone)
        disconnected_ = true;
}

void Emulator::log(const char* direction, Bytes bytes, const std::string& what) const
{
    // Logs at most the first 32 bytes in hex and adds " ..." when the frame is longer.
    constexpr std::size_t kShown = 32;
    std::fprintf(stderr, "[%10.3f] %s %5zu%s%s:", std::chrono::duration<double>(Clock::now() - started_).count(),
                 direction, bytes.size(), what.empty() ? "" : " ", what.c_str());
    for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i)
        std::fprintf(stderr, " %02X", bytes[i]);
    std::fprintf(stderr, "%s\n", bytes.size() > kShown ? " ..." : "");
}

} // namespace ultrik2::emulator
