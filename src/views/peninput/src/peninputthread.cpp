/*
 * Runs strokes from the digitizer on a thread of its own. A queued strokePending signal starts a
 * loop that takes a stroke's points in batches, picks the handler under the first point, feeds it
 * filtered points and pushes the dirty area to the framebuffer after each batch. m_mutex guards
 * the input list and active handler, and is released between batches so that other threads can
 * change them. The framebuffer's own mutex stays held across batches while live drawing lasts.
 */
#include "peninput/peninputthread.h"

#include "epframebuffer/epframebuffer.h"
#include "peninput-log.h"
#include "peninput/digitizer.h"
#include "peninput/peninputfilter.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QMetaObject>

PenInputThread::PenInputThread()
{
    start();
    // With the object living in its own thread, its queued slots run there.
    moveToThread(this);
}

PenInputThread::~PenInputThread()
{
    // Runs after the stroke loop has emptied the queue.
    QMetaObject::invokeMethod(this, &PenInputThread::shutdownOnThread, Qt::QueuedConnection);
    // Returns once shutdownOnThread has quit the event loop.
    wait();
}

void PenInputThread::setDigitizer(Digitizer *digitizer)
{
    m_digitizer = digitizer;
    connect(digitizer, &Digitizer::strokePending, this, &PenInputThread::onStrokePending,
            Qt::QueuedConnection);
}

QList<PenInputThread::PenInputEntry> PenInputThread::inputs() const
{
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

PenInputHandler *PenInputThread::activeHandler() const
{
    std::lock_guard lock(m_mutex);
    return m_activeHandler;
}

void PenInputThread::updateInputs(QList<PenInputHandler *> inputs)
{
    std::lock_guard lock(m_mutex);
    m_inputs.clear();
    for (PenInputHandler *handler : inputs) {
        m_inputs.append({handler->pendingRegion(), handler});
        // The direct connection runs onDestroyed inside the handler's destructor, before the
        // handler is gone. The unique flag keeps repeated updates from connecting it twice.
        connect(handler, &PenInputHandler::aboutToBeDestroyed, this, &PenInputThread::onDestroyed,
                Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    }
}

void PenInputThread::onDestroyed(const PenInputHandler *handler)
{
    std::lock_guard lock(m_mutex);
    if (m_activeHandler == handler)
        m_activeHandler = nullptr;
    m_inputs.removeIf([handler](const PenInputEntry &entry) { return entry.handler == handler; });
}

void PenInputThread::shutdownOnThread()
{
    // Qt lets an object be moved away only from the thread it lives in, so this happens here,
    // before the event loop ends.
    moveToThread(QCoreApplication::instance()->thread());
    quit();
}

void PenInputThread::onStrokePending()
{
    if (!m_digitizer)
        return;
    while (m_digitizer->hasStrokes()) {
        if (!processStroke())
            m_digitizer->discardStrokes();
    }
}

// Called with m_mutex held. The first matching entry wins, so the order of the list settles
// overlaps.
PenInputHandler *PenInputThread::inputAt(int x, int y) const
{
    for (const PenInputEntry &entry : m_inputs) {
        if (entry.region.contains(QPoint(x, y)))
            return entry.handler;
    }
    LOG_WARNING(lcPenInput, "No input surface at position: {} {}", x, y);
    return nullptr;
}

void PenInputThread::pushHandlerUpdate(PenInputHandler *handler)
{
    if (!handler->dirtyRect.isEmpty()) {
        EPFramebuffer::UpdateFlags flags = EPFramebuffer::UpdateFlag::PenUpdate;
        auto *lineHandler = qobject_cast<PenInputLineHandler *>(handler);
        if (lineHandler && isBlackOrWhiteInk(lineHandler->currentLine()))
            flags |= EPFramebuffer::UpdateFlag::MonochromeInk;
        if (EPFramebuffer *framebuffer = EPFramebuffer::instance())
            framebuffer->swapBuffers(handler->dirtyRect.toAlignedRect(), Pen, flags);
        // Cleared so that the next update covers only what is drawn after this one.
        handler->dirtyRect = QRectF();
    }
    Q_EMIT active();
}

bool PenInputThread::processStroke()
{
    LOG_DEBUG(lcPenInput, "processing one stroke");
    // Asked before the first batch: a stroke that has ended by then leaves the queue with it,
    // and the answer would be the next stroke's.
    const bool eraser = m_digitizer->currentStrokeIsEraser();
    bool ended = false;
    QList<PenPoint> points = m_digitizer->takePoints(ended);
    if (points.isEmpty())
        return false;

    // Held from the lookup until beginStroke returns, so onDestroyed cannot remove the handler in
    // between.
    std::unique_lock lock(m_mutex);
    PenPoint first = points.first();
    m_activeHandler = inputAt(int(first.x), int(first.y));
    if (!m_activeHandler) {
        LOG_DEBUG(lcPenInput, "No m_activeHandler!");
        lock.unlock();
        // Only this stroke goes: the strokes queued behind it may well start on a surface.
        while (!ended)
            m_digitizer->takePoints(ended);
        return true;
    }
    PenInputHandler *handler = m_activeHandler;
    handler->eraserTip = eraser;
    if (m_filter) {
        first = m_filter->reset(first);
        // Has to follow reset, which replaces the whole pressure channel, alpha included.
        m_filter->pressureChannel.alpha = float(handler->pressureSmoothing());
    }

    EPFramebuffer *framebuffer = EPFramebuffer::instance();
    std::unique_lock<std::mutex> framebufferLock;
    if (framebuffer)
        framebufferLock = std::unique_lock(framebuffer->mutex);

    if (!handler->beginStroke(first)) {
        handler->cancelStroke();
        pushHandlerUpdate(handler);
        return false;
    }
    lock.unlock();

    // The first batch still contains the first sample, as beginStroke only prepares the stroke.
    while (!points.isEmpty()) {
        lock.lock();
        // Read again for each batch, because onDestroyed may have cleared it meanwhile; the
        // remaining points are then taken and dropped.
        if (PenInputHandler *current = m_activeHandler) {
            for (PenPoint point : std::as_const(points)) {
                if (m_filter)
                    point = m_filter->filter(point);
                current->addPoint(point);
            }
            if (framebufferLock.owns_lock()) {
                if (current->mainThreadLocked) {
                    pushHandlerUpdate(current);
                } else {
                    // Live drawing was stopped, so the framebuffer is given up here and later
                    // batches skip this branch.
                    framebuffer->flush();
                    framebufferLock.unlock();
                }
            }
        }
        lock.unlock();
        if (ended)
            break;
        points = m_digitizer->takePoints(ended);
    }

    lock.lock();
    if (PenInputHandler *current = m_activeHandler) {
        current->endStroke();
        // Shows the last segment drawn by endStroke before finalize releases the GUI thread.
        if (framebufferLock.owns_lock())
            pushHandlerUpdate(current);
        current->finalize();
        if (framebuffer)
            framebuffer->flush();
    }
    return true;
}
