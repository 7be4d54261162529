/*
 * Holds back screen rendering for a named reason while a single-shot timer runs. Starting raises a
 * block in the active EPRenderLoop, and stopping, timer expiry or destruction lowers it. The
 * m_isBlockingUpdates flag pairs each raised block with one release, so repeated starts and stops
 * cannot skew the loop's count for that reason.
 */
#include "epframebuffer/eprenderblocker.h"

#include "ep-log.h"
#include "epframebuffer/eprenderloop.h"
#include "shared/log.h"

#include <QQmlInfo>

EPRenderBlocker::EPRenderBlocker(QQuickItem *parent) : QQuickItem(parent)
{
    m_blockTimer.setInterval(m_deadline);
    m_blockTimer.setSingleShot(true);
    connect(&m_blockTimer, &QTimer::timeout, this, [this] {
        LOG_DEBUG(lcEpRenderLoopBlocker, "block timer expired, unblocking");
        stopInternal();
    });
}

EPRenderBlocker::~EPRenderBlocker()
{
    // The loop counts blocks by reason string and not by object, so a block left behind here would
    // outlive its owner.
    if (!m_isBlockingUpdates)
        return;
    LOG_DEBUG(lcEpRenderLoopBlocker, "block timer stopping due to destruction at {} {}",
              m_blockTimer.remainingTime(), m_reason);
    if (EPRenderLoop *loop = EPRenderLoop::active())
        loop->unblockRendering(m_reason);
}

void EPRenderBlocker::setDeadline(int milliseconds)
{
    if (milliseconds == m_deadline)
        return;
    if (milliseconds >= 10000) {
        qmlWarning(this) << "Setting a deadline >= 10s. That is a really long time. Do you know "
                            "what you're doing?";
    }
    m_deadline = milliseconds;
    Q_EMIT deadlineChanged();
    m_blockTimer.setInterval(m_deadline);
    // start() takes its restart path here: with 300 ms of a 500 ms deadline gone, setting 1000
    // lets the block last 1300 ms in total.
    if (m_isBlockingUpdates)
        start();
}

void EPRenderBlocker::setReason(const QString &reason)
{
    if (reason == m_reason)
        return;
    // The unblock must name the reason that was blocked.
    if (m_isBlockingUpdates) {
        qmlWarning(this) << "Rejecting a reason change on a running EPRenderBlocker: " << m_reason
                         << "->" << reason;
        return;
    }
    m_reason = reason;
    Q_EMIT reasonChanged();
}

void EPRenderBlocker::start()
{
    // Only the timer is rewound. A second blockRendering() would need a second unblock, which
    // stopInternal() never sends.
    if (m_isBlockingUpdates) {
        LOG_DEBUG(lcEpRenderLoopBlocker, "block timer restarting at {} {}",
                  m_blockTimer.remainingTime(), m_reason);
        m_blockTimer.start();
        return;
    }
    m_isBlockingUpdates = true;
    Q_EMIT isBlockingUpdatesChanged();
    m_blockTimer.start();
    LOG_DEBUG(lcEpRenderLoopBlocker, "block timer starting at {} {}", m_blockTimer.remainingTime(),
              m_reason);
    if (EPRenderLoop *loop = EPRenderLoop::active())
        loop->blockRendering(m_reason);
}

void EPRenderBlocker::stop()
{
    LOG_DEBUG(lcEpRenderLoopBlocker, "block timer manually stopping at {} {}",
              m_blockTimer.remainingTime(), m_reason);
    stopInternal();
}

void EPRenderBlocker::stopInternal()
{
    // Makes stop() harmless on an idle blocker.
    if (!m_isBlockingUpdates)
        return;
    m_isBlockingUpdates = false;
    Q_EMIT isBlockingUpdatesChanged();
    m_blockTimer.stop();
    if (EPRenderLoop *loop = EPRenderLoop::active())
        loop->unblockRendering(m_reason);
}
