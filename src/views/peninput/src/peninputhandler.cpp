/*
 * Holds the stroke state that the drawing thread and the GUI thread share. Region and transform
 * are first stored as pending values under m_mutex, and beginStroke copies them, so a change made
 * in mid-stroke waits for the next one. A stroke closes through finalize or cancelStroke, which
 * restart the pen-up timer and release a GUI thread waiting in lockMainThread.
 */
#include "peninput/peninputhandler.h"

#include "peninput-log.h"
#include "shared/log.h"

#include <QMetaObject>
#include <QThread>

PenInputHandler::PenInputHandler()
{
    m_penUpTimer.start();
}

PenInputHandler::~PenInputHandler() = default;

bool PenInputHandler::beginStroke(const PenPoint &)
{
    m_strokeActive = true;
    // The GUI thread waits in lockMainThread() until the stroke is finalized; posting the
    // call keeps this thread drawing meanwhile.
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, &PenInputHandler::lockMainThread, Qt::QueuedConnection);
    std::lock_guard lock(m_mutex);
    m_region = m_pendingRegion;
    m_xform = m_pendingXform;
    m_invXform = m_pendingInvXform;
    LOG_DEBUG(lcPenInput, "begin stroke: transform=[{} {} / {} {} / {} {}]", m_xform.m11(),
              m_xform.m12(), m_xform.m21(), m_xform.m22(), m_xform.dx(), m_xform.dy());
    return true;
}

void PenInputHandler::cancelStroke()
{
    LOG_DEBUG(lcPenInput, "cancel stroke");
    {
        std::lock_guard lock(m_mutex);
        m_penUpTimer.restart();
    }
    m_strokeActive = false;
    unlockMainThread();
}

void PenInputHandler::endStroke()
{
    LOG_DEBUG(lcPenInput, "end stroke");
}

void PenInputHandler::finalize()
{
    LOG_DEBUG(lcPenInput, "finalize");
    {
        std::lock_guard lock(m_mutex);
        m_penUpTimer.restart();
    }
    m_strokeActive = false;
    unlockMainThread();
}

void PenInputHandler::setTransform(QTransform xform, QTransform invXform)
{
    std::lock_guard lock(m_mutex);
    m_pendingXform = xform;
    m_pendingInvXform = invXform;
    LOG_DEBUG(lcPenInput, "set transform: [{} {} / {} {} / {} {}]", xform.m11(), xform.m12(),
              xform.m21(), xform.m22(), xform.dx(), xform.dy());
    // A NaN is never equal to 0, so it falls through to the unknown case.
    if (xform.m12() == 0 && xform.m21() == 0) {
        // The matrix (1 0 / 0 1) gives 0 and (-1 0 / 0 -1) gives 180. One that fits neither
        // pattern leaves m_rotation as it was.
        m_rotation = xform.m11() > 0 && xform.m22() > 0 ? 0.0f : 180.0f;
    } else if (xform.m11() == 0 && xform.m22() == 0) {
        m_rotation = xform.m12() > 0 && xform.m21() < 0 ? 90.0f : 270.0f;
    } else {
        LOG_WARNING(lcPenInputDefault, "unknown rotation {}", penInputDebugText(xform));
    }
}

quint64 PenInputHandler::timeSincePenUp() const
{
    std::lock_guard lock(m_mutex);
    // Before the first stroke this counts from construction, where the timer was started.
    return m_strokeActive ? 0 : quint64(m_penUpTimer.elapsed());
}

QRegion PenInputHandler::pendingRegion() const
{
    std::lock_guard lock(m_mutex);
    return m_pendingRegion;
}

void PenInputHandler::setPendingRegion(const QRegion &region)
{
    std::lock_guard lock(m_mutex);
    m_pendingRegion = region;
}

QTransform PenInputHandler::transform() const
{
    std::lock_guard lock(m_mutex);
    return m_pendingXform;
}

void PenInputHandler::setAntialiasing(bool antialiasing)
{
    {
        std::lock_guard lock(m_mutex);
        if (antialiasing == m_antialiasing)
            return;
        m_antialiasing = antialiasing;
        LOG_DEBUG(lcPenInput, "set antialiasing: {}", antialiasing);
    }
    // Emitted with m_mutex released, so a slot can call methods that take it.
    Q_EMIT antialiasingChanged();
}

void PenInputHandler::lockMainThread()
{
    LOG_DEBUG(lcPenInput, " -> lock main thread");
    std::unique_lock lock(m_mainThreadMutex);
    // The call was queued, so the stroke may already be over when it runs; the wait then returns
    // at once.
    m_mainThreadCondition.wait(lock, [this] { return !mainThreadLocked.load(); });
}

void PenInputHandler::unlockMainThread()
{
    LOG_DEBUG(lcPenInput, " -> unlock main thread");
    mainThreadLocked = false;
    // Taken after the flag is cleared: a waiter that has just seen the flag set holds this mutex
    // until it sleeps, so the notification cannot fall between its check and its sleep.
    std::lock_guard lock(m_mainThreadMutex);
    m_mainThreadCondition.notify_one();
}
