#include "core/common/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ultrik2 {

FileCause openRegularFile(QFile& file, const QString& path, qint64 sizeLimit)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so that a pipe without a writer or a device cannot hold the open; a regular
    // file reads the same either way, and the flag is dropped once the file is known to be one.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return readCause(errno);
    struct stat info {};
    FileCause cause = FileCause::None;
    if (::fstat(fd, &info) != 0)
        cause = readCause(errno);
    else if (S_ISDIR(info.st_mode))
        cause = FileCause::Folder;
    else if (!S_ISREG(info.st_mode))
        cause = FileCause::NotRegular;
    else if (sizeLimit >= 0 && info.st_size > sizeLimit)
        cause = FileCause::TooLarge;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        cause = readCause(errno);
    if (cause == FileCause::None && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        cause = FileCause::InputOutput;
    if (cause != FileCause::None)
        ::close(fd);
    return cause;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileCause::NotFound;
    if (info.isDir())
        return FileCause::Folder;
    if (!info.isFile())
        return FileCause::NotRegular;
    if (sizeLimit >= 0 && info.size() > sizeLimit)
        return FileCause::TooLarge;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return info.isReadable() ? FileCause::InputOutput : FileCause::NoPermission;
    return FileCause::None;
#endif
}

FileContent readRegularFile(const QString& path, qint64 sizeLimit)
{
    FileContent content;
    QFile file;
    content.cause = openRegularFile(file, path, sizeLimit);
    if (!content.ok())
        return content;
    // One byte more than allowed, so a file that grew after the size test is still refused.
    content.bytes = file.read(sizeLimit + 1);
    if (file.error() != QFileDevice::NoError)
        content.cause = FileCause::InputOutput;
    else if (content.bytes.size() > sizeLimit)
        content.cause = FileCause::TooLarge;
    if (!content.ok())
        content.bytes.clear();
    return content;
}

} // namespace ultrik2
