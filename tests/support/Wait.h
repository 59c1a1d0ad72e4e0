#pragma once
// Waiting for a condition while queued signals, timers and deferred deletions are delivered.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace ultrik2::test {

// Runs the event loop until `predicate` holds or `timeoutMs` passed; the last value of `predicate`.
template <typename Predicate>
bool waitUntil(Predicate predicate, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

} // namespace ultrik2::test
