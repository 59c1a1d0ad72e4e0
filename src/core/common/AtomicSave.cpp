/*
 * Saves a file by writing a complete new copy beside it and replacing the old one only at the end.
 * On Unix, a hidden temporary is made in the target's folder with mkostemp and given the old
 * file's mode or the umask default. The caller's callback writes it through TemporaryFile, which
 * keeps the errno of a failed write. The file is then synced, closed and renamed over the target,
 * and every failure on the way unlinks the temporary. Elsewhere QSaveFile does the same work.
 * roomForFile only inspects and writes nothing.
 */
#include "core/common/AtomicSave.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include "core/common/IoVectors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <QStorageInfo>
#endif

namespace ultrik2 {

#ifdef Q_OS_UNIX
namespace {

// The temporary file as a random-access device that keeps the errno of a failed write, so the
// outcome can say why (a buffered QSaveFile even commits a file cut short by a failed flush).
class TemporaryFile : public QIODevice {
public:
    // The descriptor is not owned: saveAtomically closes it after this device is gone.
    explicit TemporaryFile(int fd)
        : fd_(fd)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat info {};
        return ::fstat(fd_, &info) == 0 ? qint64(info.st_size) : 0;
    }
    int failure() const noexcept { return failure_; }

    bool writeGathered(std::span<const Bytes> pieces)
    {
        // Writes are positional at pos() + done, so the descriptor's own offset is never used; the
        // device position is moved by seek at the end.
        const qint64 start = pos();
        qint64 done = 0;
        // IoVectors keeps the pieces not yet written, so advance(n) after a short pwritev drops
        // exactly the n bytes that landed, even partway through a piece.
        IoVectors<Bytes> left(pieces);
        for (;;) {
            const std::span<const iovec> vectors = left.remaining();
            if (vectors.empty())
                break;
            const ssize_t n = ::pwritev(fd_, vectors.data(), int(vectors.size()), off_t(start + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A zero return carries no errno, so it is recorded as EIO; the position is left
                // just after the bytes that did land.
                failure_ = n < 0 ? errno : EIO;
                seek(start + done);
                return false;
            }
            done += n;
            left.advance(std::size_t(n));
        }
        return seek(start + done);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            // The device is opened Unbuffered, so QIODevice::write reaches this loop directly and
            // a short pwrite is retried from where it stopped.
            const ssize_t n = ::pwrite(fd_, data + done, std::size_t(length - done), off_t(pos() + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure_ = n < 0 ? errno : EIO;
                // Returning the partial count lets the caller see a short write, while failure_
                // keeps the reason.
                return done > 0 ? done : -1;
            }
            done += n;
        }
        return done;
    }

private:
    int fd_;
    int failure_ = 0;
};

// A file whose mode lets no one write it is the user's own mark, kept even by the superuser, who
// could replace it anyway; any other file is protected when this process may not write it. A
// read-only file system is left to the write, which names it.
bool writeProtected(const QByteArray& name, const struct stat& info)
{
    // No write bit for owner, group or others marks the file as protected, whatever access the
    // process has.
    if ((info.st_mode & 0222) == 0)
        return true;
    // AT_EACCESS checks with the effective ids; EROFS is not counted, so a read-only file system
    // surfaces from the write instead.
    return ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0 && errno != EROFS;
}

mode_t newFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

SaveOutcome saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // A link is followed, so the file it names is replaced and the link stays.
    const QFileInfo given(path);
    // A dangling link does not exist for QFileInfo, so the link's own path is the target and the
    // rename replaces the link itself.
    const QString target = given.isSymLink() && given.exists() ? given.canonicalFilePath() : given.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
        return SaveOutcome::failed(FileCause::Folder);
    if (existed && !S_ISREG(old.st_mode))
        return SaveOutcome::failed(FileCause::NotRegular);
    // The rename asks only the folder's permission, so the file's own is checked here.
    if (existed && writeProtected(targetName, old))
        return SaveOutcome::failed(FileCause::WriteProtected);

    const QFileInfo targetInfo(target);
    // The temporary sits in the target's folder so the rename stays on one file system; mkostemp
    // fills in the six X's.
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                             + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SaveOutcome::failed(writeCause(errno, true));

    auto fail = [&](FileCause cause) {
        ::close(fd);
        ::unlink(temporary.constData());
        return SaveOutcome::failed(cause);
    };
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits of the old file and
    // drops the file-type bits, so a mode of 0100644 becomes 0644.
    if (::fchmod(fd, existed ? (old.st_mode & 07777) : newFileMode()) != 0)
        return fail(writeCause(errno));
    {
        // The device lives only in this block; its destruction does not close the descriptor,
        // which is still needed for fdatasync.
        TemporaryFile file(fd);
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const bool written = write(file);
        // The recorded errno is checked before the callback's own answer, so a real cause wins
        // over the generic WriteFailed.
        if (file.failure() != 0)
            return fail(writeCause(file.failure()));
        if (!written)
            return fail(FileCause::WriteFailed);
    }
    // Delayed allocation and network file systems report a full disk only here.
    if (::fdatasync(fd) != 0)
        return fail(writeCause(errno));
    // Once close has been called, the fail lambda, which closes again, is not used; only the
    // unlink is done.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return SaveOutcome::failed(writeCause(error));
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return SaveOutcome::failed(writeCause(error, true));
    }
    return SaveOutcome::done();
}

FileCause roomForFile(const QString& path, std::uint64_t bytes)
{
    // The checks run in a fixed order and the first one that fails is reported: folder missing,
    // file protected, folder not writable or searchable, size limit, free space.
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(folderName.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return FileCause::FolderNotFound;
    const QByteArray fileName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat file {};
    if (::stat(fileName.constData(), &file) == 0 && S_ISREG(file.st_mode) && writeProtected(fileName, file))
        return FileCause::WriteProtected;
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return writeCause(errno, true);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur)
        return FileCause::SizeLimit;
    struct statvfs disk {};
    // f_bavail counts the blocks an unprivileged process may use; 1000 of them at an f_frsize of
    // 4096 allow 4096000 bytes.
    if (::statvfs(folderName.constData(), &disk) == 0 && std::uint64_t(disk.f_bavail) * disk.f_frsize < bytes)
        return FileCause::NoSpace;
    return FileCause::None;
}

#else

SaveOutcome saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    const QFileInfo old(path);
    if (old.isFile() && !old.isWritable())
        return SaveOutcome::failed(FileCause::WriteProtected);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return SaveOutcome::failed(QFileInfo(path).isDir() ? FileCause::Folder : FileCause::FolderNotWritable);
    if (!write(file) || file.error() != QFileDevice::NoError) {
        // Cancelling makes the later destruction discard the temporary, so the old file stays.
        file.cancelWriting();
        return SaveOutcome::failed(FileCause::WriteFailed);
    }
    return file.commit() ? SaveOutcome::done() : SaveOutcome::failed(FileCause::WriteFailed);
}

FileCause roomForFile(const QString& path, std::uint64_t bytes)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return FileCause::FolderNotFound;
    if (const QFileInfo old(path); old.isFile() && !old.isWritable())
        return FileCause::WriteProtected;
    if (!folder.isWritable())
        return FileCause::FolderNotWritable;
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && std::uint64_t(disk.bytesAvailable()) < bytes)
        return FileCause::NoSpace;
    return FileCause::None;
}

#endif

bool writeGathered(QIODevice& device, std::span<const Bytes> pieces)
{
#ifdef Q_OS_UNIX
    // Only the temporary of the Unix saveAtomically takes the single-call path; any other device
    // gets one write per piece, retried while short.
    if (auto* temporary = dynamic_cast<TemporaryFile*>(&device))
        return temporary->writeGathered(pieces);
#endif
    for (const Bytes piece : pieces) {
        const auto* p = reinterpret_cast<const char*>(piece.data());
        qint64 left = qint64(piece.size());
        while (left > 0) {
            const qint64 n = device.write(p, left);
            if (n <= 0)
                return false;
            p += n;
            left -= n;
        }
    }
    return true;
}

SaveOutcome saveAtomically(const QString& path, QByteArrayView bytes)
{
    return saveAtomically(path,
                          [bytes](QIODevice& file) { return file.write(bytes.data(), bytes.size()) == bytes.size(); });
}

} // namespace ultrik2
