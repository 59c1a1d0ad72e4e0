/*
 * Allows one running copy per user and passes a later start's file to it. claim takes a lock file
 * in the runtime folder and listen opens a user-only local socket there. A later start calls
 * handOverToRunningCopy, which writes one framed message and waits for the four-byte answer. On
 * the running side each connection's bytes build up in a dynamic property until decodeRequest
 * calls them complete or malformed. A complete message is answered, then handed to the receiver
 * from the event loop, or queued until setReceiver is called.
 */
#include "ui/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ultrik2 {

namespace {

Q_LOGGING_CATEGORY(lcHandOver, "ultrik2.handover", QtWarningMsg)

constexpr const char* kBufferProperty = "ultrik2HandOverBuffer";

// Example: the path "/a" gives the four magic bytes, the version byte, length 2 as bytes 02 00 00
// 00, then the two path bytes: 11 bytes in all.
QByteArray encodeRequest(const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    QByteArray message(kHandOverMagic, 4);
    message.append(char(kHandOverVersion));
    const auto length = std::uint32_t(utf8.size());
    for (int shift = 0; shift < 32; shift += 8)
        message.append(char((length >> shift) & 0xFF));
    return message + utf8;
}

enum class Parse : std::uint8_t { Incomplete, Malformed, Complete };

// Checks every field before it is trusted: magic, version, length bound, exact size, UTF-8, and
// that a path is absolute and free of NUL.
Parse decodeRequest(const QByteArray& bytes, QString& path)
{
    // Only the bytes that have arrived are compared, so a wrong start is refused before the whole
    // header is in; with none at all the compare is empty and the result is Incomplete.
    const qsizetype known = std::min<qsizetype>(bytes.size(), 4);
    if (std::memcmp(bytes.constData(), kHandOverMagic, std::size_t(known)) != 0)
        return Parse::Malformed;
    if (bytes.size() > 4 && std::uint8_t(bytes.at(4)) != kHandOverVersion)
        return Parse::Malformed;
    if (bytes.size() < kHandOverHeaderSize)
        return Parse::Incomplete;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t(std::uint8_t(bytes.at(5 + i))) << (8 * i);
    if (length > kHandOverMaxPathBytes)
        return Parse::Malformed;
    // With a 9-byte header and length 2, total is 11: 10 bytes are Incomplete, 12 are Malformed.
    const qsizetype total = kHandOverHeaderSize + qsizetype(length);
    if (bytes.size() < total)
        return Parse::Incomplete;
    if (bytes.size() > total)
        return Parse::Malformed;
    // Stateless, so hasError reflects only this one message.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    path = utf8(QByteArrayView(bytes).sliced(kHandOverHeaderSize));
    // An empty path passes; it asks only to raise the window.
    if (utf8.hasError() || path.contains(QChar(0)) || (!path.isEmpty() && !QDir::isAbsolutePath(path)))
        return Parse::Malformed;
    return Parse::Complete;
}

// Only a process of this same user may hand anything over.
bool peerIsThisUser(QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The credentials must come back whole, and their uid must equal this process's effective uid.
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && size == sizeof credentials && credentials.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == geteuid();
#else
    // The pipe's access list (UserAccessOption) already admits this user only.
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace

HandOverResult handOverToRunningCopy(const QString& runtimeFolder, const QString& absolutePath, int timeoutMs)
{
    const QString name = QDir(runtimeFolder).filePath(QString::fromLatin1(kHandOverSocketName));
    // One deadline covers both the connection retries and the wait for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy may not listen yet (it is starting), or its socket is a stale one.
    for (;;) {
        socket.connectToServer(name);
        // At least 1 ms, so a spent deadline never passes 0 or a negative value to the wait.
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return HandOverResult::NoAnswer;
        // A short pause between tries while the running copy is still starting.
        QThread::msleep(20);
    }
    socket.write(encodeRequest(absolutePath));
    QByteArray answer;
    while (answer.size() < 4 && !deadline.hasExpired()) {
        // Pending writes are flushed first, since a blocking socket with no event loop sends
        // nothing otherwise.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
        else if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        // Reads only what is missing of the four answer bytes.
        answer += socket.read(4 - answer.size());
    }
    socket.abort();
    // Anything other than the exact answer, a partial one included, counts as NoAnswer.
    return answer == QByteArray(kHandOverAnswer, 4) ? HandOverResult::Taken : HandOverResult::NoAnswer;
}

SingleInstance::SingleInstance(QString runtimeFolder, QObject* parent)
    : QObject(parent)
    , runtimeFolder_(std::move(runtimeFolder))
    , lock_(QDir(runtimeFolder_).filePath(QString::fromLatin1(kInstanceLockName)))
{
    // Only a lock whose owner has gone counts as stale, however old it is.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // Stops listening; the lock is released by QLockFile's own destructor.
    if (server_)
        server_->close();
}

QString SingleInstance::defaultRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const
{
    return QDir(runtimeFolder_).filePath(QString::fromLatin1(kHandOverSocketName));
}

bool SingleInstance::claim()
{
    // The folder must exist before the lock file can be created in it.
    QDir().mkpath(runtimeFolder_);
    // A timeout of 0 tries once and never waits for another copy.
    claimed_ = lock_.tryLock(0);
    return claimed_;
}

bool SingleInstance::listen()
{
    if (!claimed_)
        return false;
    // The server is made once, so a repeated call reuses it and its connection.
    if (!server_) {
        server_ = new QLocalServer(this);
        // Limits the socket to the user who created it.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    // Holding the lock, no live copy owns the socket: whatever is there was left by a crash.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) {
        qCWarning(lcHandOver) << "no hand-over from later starts:" << server_->errorString();
        return false;
    }
    return true;
}

void SingleInstance::setReceiver(std::function<void(const QString&)> receiver)
{
    receiver_ = std::move(receiver);
    // The queue is emptied first and delivered in arrival order.
    const QStringList waiting = std::exchange(undelivered_, {});
    for (const QString& path : waiting)
        deliver(path);
}

void SingleInstance::onNewConnection()
{
    // Takes every pending connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket frees itself once it is disconnected.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcHandOver) << "refused a connection of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A connection that never completes its message is dropped.
        QTimer::singleShot(kHandOverTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Bytes that came in before the readyRead connection was made would otherwise wait for a
        // signal that may not come.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket)
{
    // The partial message so far is kept on the socket itself, so any number of connections can be
    // in progress at once.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Never more than one byte past the largest message: enough to see it is too long.
    buffer += socket->read(kHandOverHeaderSize + qsizetype(kHandOverMaxPathBytes) + 1 - buffer.size());
    QString path;
    switch (decodeRequest(buffer, path)) {
    case Parse::Incomplete: socket->setProperty(kBufferProperty, buffer); return;
    case Parse::Malformed:
        qCWarning(lcHandOver) << "refused a malformed hand-over message";
        // Cut off from this object first, so no further readyRead reaches onReadyRead for a
        // refused socket.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    case Parse::Complete: break;
    }
    // No more reads: any further bytes on this connection are ignored.
    socket->disconnect(this);
    socket->setProperty(kBufferProperty, QVariant());
    socket->write(kHandOverAnswer, 4);
    socket->flush();
    // Closes after the answer; QLocalSocket first writes what is still pending.
    socket->disconnectFromServer();
    // Delivered from the event loop, so a question the file raises never runs inside this handler.
    QTimer::singleShot(0, this, [this, path] {
        if (receiver_)
            deliver(path);
        else
            undelivered_.append(path);
    });
}

void SingleInstance::deliver(const QString& path)
{
    // Without a receiver the path is not kept here; only the queued lambda in onReadyRead queues
    // it.
    if (receiver_)
        receiver_(path);
}

} // namespace ultrik2
