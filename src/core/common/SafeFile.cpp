/*
 * Opens user files for reading and reads them either whole or into scattered buffers. On POSIX
 * systems the type and size are checked on the opened descriptor; elsewhere they are checked by
 * path. readRegularFile builds on openRegularFile and tests the size limit again against what was
 * actually read. readScattered uses preadv on plain files and reads piece by piece from any other
 * device.
 */
#include "core/common/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

#ifdef Q_OS_UNIX
#include "core/common/IoVectors.h"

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
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return readCause(errno);
    // The tests run on the descriptor, so they describe the file actually opened even if the path
    // is replaced meanwhile.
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
    // With AutoCloseHandle the QFile owns the descriptor from here; on any failure it is closed
    // below instead.
    if (cause == FileCause::None && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        cause = FileCause::InputOutput;
    if (cause != FileCause::None)
        ::close(fd);
    return cause;
#else
    // Without POSIX calls the checks go by path, and the open follows them.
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

namespace {

// A read of 0 bytes ends the fill early with the count so far, so a short source yields fewer
// bytes rather than an error.
qint64 readPieceByPiece(QIODevice& device, std::span<const MutableBytes> pieces)
{
    qint64 total = 0;
    for (const MutableBytes piece : pieces) {
        std::size_t at = 0;
        while (at < piece.size()) {
            const qint64 got = device.read(reinterpret_cast<char*>(piece.data() + at), qint64(piece.size() - at));
            if (got < 0)
                return -1;
            if (got == 0)
                return total;
            at += std::size_t(got);
            total += got;
        }
    }
    return total;
}

} // namespace

qint64 readScattered(QIODevice& device, std::span<const MutableBytes> pieces)
{
#ifdef Q_OS_UNIX
    auto* file = qobject_cast<QFileDevice*>(&device);
    // Devices without a file handle, and sequential ones, have no offset to read at, so they take
    // plain reads.
    if (file == nullptr || file->handle() < 0 || device.isSequential())
        return readPieceByPiece(device, pieces);
    // Read at the logical position, past whatever the device holds buffered, then move it on.
    const qint64 start = device.pos();
    qint64 total = 0;
    IoVectors<MutableBytes> left(pieces);
    for (bool atEnd = false; !atEnd;) {
        const std::span<const iovec> vectors = left.remaining();
        if (vectors.empty())
            break;
        // preadv reads at an explicit offset and leaves the descriptor's own offset alone.
        // IoVectors hands over at most IOV_MAX vectors at a time and resumes inside a part-filled
        // piece.
        const ssize_t got = ::preadv(file->handle(), vectors.data(), int(vectors.size()), off_t(start + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // A zero-byte result marks the end of the file; an interrupted call is simply repeated.
        atEnd = got == 0;
        total += got;
        left.advance(std::size_t(got));
    }
    if (!device.seek(start + total))
        return -1;
    return total;
#else
    return readPieceByPiece(device, pieces);
#endif
}

} // namespace ultrik2
