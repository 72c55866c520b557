/*
 * Polls a condition while pumping the event loop in short slices, so tests can wait on
 * asynchronous window events without starving them.
 */
#include "tools/test-desktop/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void settle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // The outer time-out has 100 ms to spare, so the inner deadline is what ends the wait.
    waitUntil([&] { return deadline.hasExpired(); }, milliseconds + 100);
}
