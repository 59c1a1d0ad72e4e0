#pragma once
// One running copy per user, and the hand-over of a file from a later start to that copy. The lock
// and a local socket both live in the user's own runtime folder; the socket admits only the same
// user. No widgets here: the shell decides what a hand-over does to its windows.
//
// Message of a later start: the magic "U2HO", a version byte (1), the path's length in bytes
// (32-bit little-endian), the absolute path in UTF-8. Length 0 asks only to raise the window.
// The running copy answers "U2OK" once it has taken the message, before the file opens.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace ultrik2 {

inline constexpr char kInstanceLockName[] = "Ultrik2_Daduriz_One_Only";
inline constexpr char kHandOverSocketName[] = "Ultrik2_Daduriz_One_Only.socket";
inline constexpr char kHandOverMagic[] = "U2HO";
inline constexpr std::uint8_t kHandOverVersion = 1;
inline constexpr char kHandOverAnswer[] = "U2OK";
inline constexpr int kHandOverHeaderSize = 4 + 1 + 4;
// Far above any real path, small enough that a message can never cost memory.
inline constexpr std::uint32_t kHandOverMaxPathBytes = 16 * 1024;
// How long a later start waits for the running copy (which may itself be starting), and how long
// the running copy waits for a message on a connection.
inline constexpr int kHandOverTimeoutMs = 3000;

enum class HandOverResult : std::uint8_t { Taken, NoAnswer };

// A later start: hands `absolutePath` (empty: only raise the window) to the copy whose socket is
// in `runtimeFolder`, retrying the connection until `timeoutMs` passed. Blocks; needs no event loop.
HandOverResult handOverToRunningCopy(const QString& runtimeFolder, const QString& absolutePath,
                                     int timeoutMs = kHandOverTimeoutMs);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeFolder`: the user's own folder for the lock and the socket (created when missing).
    explicit SingleInstance(QString runtimeFolder = defaultRuntimeFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultRuntimeFolder();
    QString runtimeFolder() const { return runtimeFolder_; }
    QString socketPath() const;

    // Takes the instance lock; false when a live copy of this user holds it.
    bool claim();
    // Listens for later starts; only after claim() succeeded, and once the application object
    // exists. A socket left behind by a copy that crashed is removed first.
    bool listen();

    // Receives each accepted hand-over on the event loop: the path, or an empty one for "raise".
    // Hand-overs that arrived before the receiver was set are delivered when it is set.
    void setReceiver(std::function<void(const QString& path)> receiver);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void deliver(const QString& path);

    QString runtimeFolder_;
    QLockFile lock_;
    bool claimed_ = false;
    QLocalServer* server_ = nullptr;
    std::function<void(const QString&)> receiver_;
    QStringList undelivered_;
};

} // namespace ultrik2
