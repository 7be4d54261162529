#pragma once

// Waiting for work that other threads do, with the event loop running.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace benchsupport {

// Runs the calling thread's events until done() holds; false once timeoutMs have passed.
// The loop sleeps until an event comes: a polling loop takes a core from the threads whose
// work it waits for, which on 2 cores made a tile benchmark several times slower. The
// timer wakes it for conditions that another thread changes without posting an event, and
// for the deadline.
template<typename Done>
bool runEventsUntil(Done &&done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace benchsupport
