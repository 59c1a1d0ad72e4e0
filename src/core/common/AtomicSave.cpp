#include "core/common/AtomicSave.h"

#include <QSaveFile>

namespace ultrik2 {

bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // Unbuffered, so a short write shows in write()'s count: a buffered QSaveFile commits a file
    // cut short by a failed flush (full disk, size limit) and reports success (QTBUG-75077).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (!write(file) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool saveAtomically(const QString& path, QByteArrayView bytes)
{
    return saveAtomically(path, [bytes](QIODevice& file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size();
    });
}

} // namespace ultrik2
