#pragma once
// Waiting for a condition while queued signals are delivered.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace ultrik2::test {

template <typename Predicate>
bool waitUntil(Predicate predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QCoreApplication::processEvents();
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

} // namespace ultrik2::test
