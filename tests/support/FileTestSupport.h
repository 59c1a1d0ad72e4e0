#pragma once
// Helpers shared by the tests of the file formats.

#include "core/common/Bytes.h"

#include <QByteArray>

#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

namespace ultrik2::test {

inline Bytes view(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

inline std::vector<std::uint8_t> slice(const QByteArray& a, qsizetype from, qsizetype count)
{
    const QByteArray part = a.mid(from, count);
    return {part.begin(), part.end()};
}

// While it lives, every write that would grow a file past `bytes` fails, as on a full disk or a
// quota: a real failure part-way through a save.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

template <typename F>
auto withFileSizeLimit(rlim_t bytes, F f)
{
    const FileSizeLimit limit(bytes);
    return f();
}

} // namespace ultrik2::test
