/*
 * Sets up and tears down the emulator's pseudo-terminal pair. open() works in a fixed order: it
 * opens the master, grants and unlocks it, gets the slave's name, opens the slave and makes it
 * raw. Any failure sets `error` and calls close(), which releases whatever was opened. close()
 * sets both descriptors back to -1 and clears the link path, so a second call, such as the
 * destructor's, finds nothing left to do.
 */
#include "Pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ultrik2::emulator {

namespace {
// Must be called right after the failing call, before anything else can change errno.
std::string lastError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

Pty::~Pty()
{
    close();
}

bool Pty::open(std::string& error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        error = lastError("posix_openpt");
        return false;
    }
    // The slave can only be opened after grantpt and unlockpt have succeeded on the master.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = lastError("grantpt/unlockpt");
        close();
        return false;
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = lastError("ptsname_r");
        close();
        return false;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = lastError("open slave");
        close();
        return false;
    }
    // Raw: no byte is translated, echoed or held back for a line.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) {
        error = lastError("tcgetattr");
        close();
        return false;
    }
    ::cfmakeraw(&tio);
    // With VMIN 1 and VTIME 0, a read on the slave waits for at least one byte and has no timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
        error = lastError("tcsetattr");
        close();
        return false;
    }
    return true;
}

bool Pty::link(const std::string& path, std::string& error)
{
    // A stale link of an earlier run is replaced; anything else at that path is left alone.
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
    if (::symlink(slavePath_.c_str(), path.c_str()) != 0) {
        error = lastError("symlink");
        return false;
    }
    linkPath_ = path;
    return true;
}

void Pty::clearExclusive() noexcept
{
    if (slave_ >= 0)
        ::ioctl(slave_, TIOCNXCL);
}

void Pty::close()
{
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

} // namespace ultrik2::emulator
