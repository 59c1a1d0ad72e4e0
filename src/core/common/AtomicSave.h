#pragma once
// Every user file is written the same way: into a temporary file in the target's folder, moved over
// the target only when complete. A failed or interrupted save never destroys the file that was there,
// and its outcome names the cause (a full disk, a size limit, a read-only folder...). A file the user
// may not write is refused, though the folder would let it be replaced.

#include "core/common/Bytes.h"
#include "core/common/SaveOutcome.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

namespace ultrik2 {

// Writes `bytes` as the whole new content of `path`.
SaveOutcome saveAtomically(const QString& path, QByteArrayView bytes);

// The same, with the content written by `write` into the open temporary file, a random-access
// device; a false from it cancels the save and leaves the old file untouched.
SaveOutcome saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

// Writes `pieces` in order at the device's position, which moves past them: the temporary file of
// saveAtomically takes many pieces in one system call, any other device one write a piece. False
// when a write failed; the temporary file keeps the cause for the save's outcome.
bool writeGathered(QIODevice& device, std::span<const Bytes> pieces);

// Why a new file of `bytes` bytes could not be written at `path` while the old one is still
// there: its folder is missing or not writable, the file there is write-protected, the disk has
// too little room, or the process's file-size limit is lower. FileCause::None when a save may be
// tried.
FileCause roomForFile(const QString& path, std::uint64_t bytes);

} // namespace ultrik2
