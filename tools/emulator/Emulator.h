#pragma once
// One run of the emulator: the pseudo-terminal, request assembly, the instrument, fault
// injection and the transmit link, driven by a single poll loop.

#include "core/protocol/Frame.h"

#include "Instrument.h"
#include "Link.h"
#include "Options.h"
#include "Prng.h"
#include "Pty.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ultrik2::emulator {

// Installs the SIGTERM and SIGINT handlers and blocks both signals; call before any thread
// starts, so that they reach only the serving loop, which unblocks them while it waits.
void blockStopSignals();

class Emulator {
public:
    Emulator(const Options& options, std::FILE* record);

    // Opens the port and prints its path as the first line of standard output.
    bool start(std::string& error);
    // Serves until stopped; returns the process exit code.
    int run();

private:
    void receive(Clock::time_point now);
    void assemble(Bytes chunk, Clock::time_point now);
    FrameAssembler::State resync();
    void handle(Bytes request, Clock::time_point now);
    void log(const char* direction, Bytes bytes, const std::string& what) const;

    const Options& options_;
    Pty pty_;
    Instrument instrument_;
    Link link_;
    Prng faults_;
    FrameAssembler assembler_{frame::Direction::Request};
    std::vector<std::uint8_t> readBuffer_ = std::vector<std::uint8_t>(65536);
    Clock::time_point started_;
    Clock::time_point lastInput_;
    Clock::time_point readPausedUntil_{};
    long long requests_ = 0;
    // The request before this one, to tell a try asked again (the same frame) in the log.
    std::vector<std::uint8_t> previousRequest_;
    Clock::time_point previousAt_{};
    Clock::time_point stallUntil_{};
    bool disconnected_ = false;
    bool exclusiveCleared_ = false;
};

} // namespace ultrik2::emulator
