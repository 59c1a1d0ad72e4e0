#pragma once
// The one way a user file is opened for reading: never blocking (a pipe without a writer, a
// device), only a regular file, and with the cause of a refusal.

#include "core/common/Bytes.h"
#include "core/common/SaveOutcome.h"

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

namespace ultrik2 {

// Opens `path` for reading when it is a regular file; FileCause::None when `file` is open.
// A file larger than `sizeLimit` bytes (when not negative) is refused as TooLarge.
FileCause openRegularFile(QFile& file, const QString& path, qint64 sizeLimit = -1);

struct FileContent {
    QByteArray bytes;
    FileCause cause = FileCause::None;
    bool ok() const noexcept { return cause == FileCause::None; }
};

// The whole content of a regular file of at most `sizeLimit` bytes; a larger one is refused
// before its content is read, and one that grows while it is read is refused too.
FileContent readRegularFile(const QString& path, qint64 sizeLimit);

// Fills `pieces` in order from the device's position, which moves past what was read: a file
// takes many pieces in one system call, any other device one read a piece. Returns the bytes
// read, fewer at the end of the device, or -1 on a read error.
qint64 readScattered(QIODevice& device, std::span<const MutableBytes> pieces);

} // namespace ultrik2
