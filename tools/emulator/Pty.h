#pragma once
// The emulator's end of a pseudo-terminal. The slave side is held open as well, so that a client
// closing the port between exchanges never hangs the master up: the next open just works.

#include <string>

namespace ultrik2::emulator {

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens a raw (cfmakeraw) pair with a non-blocking master; false with `error` set on failure.
    bool open(std::string& error);
    // Symbolic link `path` -> slave path, replacing an existing link; removed by close().
    bool link(const std::string& path, std::string& error);
    // Closes both sides (the client sees the port vanish) and removes the link.
    void close();

    // Lifts a client's exclusive mode (TIOCEXCL). It lives as long as the terminal does, and the
    // held slave keeps the terminal alive, so a client that died without lifting it would
    // otherwise lock every later non-root client out.
    void clearExclusive() noexcept;

    int master() const noexcept { return master_; }
    const std::string& slavePath() const noexcept { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string linkPath_;
};

} // namespace ultrik2::emulator
