#pragma once
// Every user file is written the same way: into a temporary file in the target's folder, moved over
// the target only when complete. A failed or interrupted save never destroys the file that was there.

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

namespace ultrik2 {

// Writes `bytes` as the whole new content of `path`; true when the new file is in place.
bool saveAtomically(const QString& path, QByteArrayView bytes);

// The same, with the content written by `write` into the open temporary file; a false from it
// cancels the save and leaves the old file untouched.
bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

} // namespace ultrik2
