/*
 * Drives rendering for the Qt Quick windows on the framebuffer from the GUI thread. Requests from
 * Qt or the blockers go through update_helper(), which asks the window for an update;
 * handleUpdateRequest() later polishes, syncs and, if something changed, renders. While any reason
 * in m_blockers is held, a frame stops after polishing and is counted in m_blockedRenders.
 * Releasing the last reason schedules the missed work again. Windows outside the managed set are
 * ignored throughout.
 */
#include "epframebuffer/eprenderloop.h"

#include "ep-log.h"
#include "epframebuffer/epcontext.h"
#include "epframebuffer/epframebuffer.h"
#include "epframebuffer/eprenderer.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QThread>

#include <private/qquickdeliveryagent_p_p.h>
#include <private/qquickwindow_p.h>

EPRenderLoop::EPRenderLoop() : m_context(new EPContext(this)) { }

EPRenderLoop::~EPRenderLoop() = default;

EPRenderLoop *EPRenderLoop::active()
{
    // Null when Qt Quick runs with another render loop, so callers have to check the result.
    return qobject_cast<EPRenderLoop *>(QSGRenderLoop::instance());
}

bool EPRenderLoop::isManaged(QQuickWindow *window) const
{
    return windows().contains(window);
}

void EPRenderLoop::show(QQuickWindow *window)
{
    // Must come first, as update_helper() ignores windows that are not managed yet.
    addWindow(window);
    maybeUpdate(window);
    if (EPFramebuffer *framebuffer = EPFramebuffer::instance())
        framebuffer->showForWindow(window);
}

void EPRenderLoop::hide(QQuickWindow *window)
{
    removeWindow(window);
    if (EPFramebuffer *framebuffer = EPFramebuffer::instance())
        framebuffer->hideForWindow(window);
}

void EPRenderLoop::windowDestroyed(QQuickWindow *window)
{
    // The nodes are cleaned up while the window is still registered with the loop.
    QQuickWindowPrivate::get(window)->cleanupNodesOnShutdown();
    removeWindow(window);
}

void EPRenderLoop::exposureChanged(QQuickWindow *window)
{
    if (window->isExposed())
        maybeUpdate(window);
}

// The window is ignored: the result is the whole back buffer, or a null image if there is none.
QImage EPRenderLoop::grab(QQuickWindow *)
{
    EPFramebuffer *framebuffer = EPFramebuffer::instance();
    return framebuffer && framebuffer->backbuffer() ? *framebuffer->backbuffer() : QImage();
}

// Marks the whole window as damaged, so it is repainted even if no node changed. maybeUpdate()
// leaves it to the sync to find out whether there is anything to draw.
void EPRenderLoop::update(QQuickWindow *window)
{
    update_helper(window, true);
}

void EPRenderLoop::maybeUpdate(QQuickWindow *window)
{
    update_helper(window, false);
}

QSGContext *EPRenderLoop::sceneGraphContext() const
{
    return m_context;
}

QSGRenderContext *EPRenderLoop::createRenderContext(QSGContext *context) const
{
    return context->createRenderContext();
}

void EPRenderLoop::releaseResources(QQuickWindow *window)
{
    if (QSGRenderContext *context = QQuickWindowPrivate::get(window)->context)
        context->invalidate();
}

void EPRenderLoop::update_helper(QQuickWindow *window, bool markDamage)
{
    if (!isManaged(window))
        return;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        LOG_WARNING(lcEpRenderLoop,
                    "Updates can only be scheduled from GUI thread, or during "
                    "QQuickItem::updatePaintNode()");
        return;
    }
    auto *renderer = static_cast<EPRenderer *>(QQuickWindowPrivate::get(window)->renderer);
    // Before the first sync there is no renderer to mark. Nothing is lost, since a new EPRenderer
    // starts out fully damaged.
    if (markDamage && renderer) {
        LOG_DEBUG(lcEpRenderLoop, "marking damage in window");
        renderer->damageRegion += QRect(0, 0, window->width(), window->height());
    }
    window->requestUpdate();
}

void EPRenderLoop::handleUpdateRequest(QQuickWindow *window)
{
    LOG_DEBUG(lcEpRenderLoop, "handling update request..");
    if (!isManaged(window))
        return;
    QQuickWindowPrivate *windowPrivate = QQuickWindowPrivate::get(window);
    if (!windowPrivate->isRenderable())
        return;

    QElapsedTimer timer;
    timer.start();
    if (QQuickDeliveryAgentPrivate *agent = windowPrivate->deliveryAgentPrivate())
        agent->flushFrameSynchronousEvents(window);
    windowPrivate->polishItems();
    const qint64 polishTime = timer.nsecsElapsed();
    // Polishing and this signal come before the blocker check, so both still happen for frames
    // that are held back.
    Q_EMIT window->afterAnimating();

    if (!m_blockers.isEmpty()) {
        LOG_DEBUG(lcEpRenderLoop, "update request blocked due to blockers");
        for (auto it = m_blockers.cbegin(); it != m_blockers.cend(); ++it)
            LOG_DEBUG(lcEpRenderLoop, "- blocker {} {}", it.key(), it.value());
        // Returning before the sync leaves the changes pending in the items. The count tells
        // unblockRendering() that a frame is owed.
        ++m_blockedRenders;
        Q_EMIT renderingBlockedDueToBlocker();
        return;
    }

    auto *before = static_cast<EPRenderer *>(windowPrivate->renderer);
    // Set before the sync, during which node changes can be reported through sceneGraphWasChanged.
    // Damage left by update() is enough to require a render.
    m_needsRender = before && !before->damageRegion.isEmpty();
    windowPrivate->syncSceneGraph();
    const qint64 syncTime = timer.nsecsElapsed();
    windowPrivate->context->endSync();
    auto *after = static_cast<EPRenderer *>(windowPrivate->renderer);
    // The sync has just created the renderer. Its first change signal went out before this
    // connection existed, so the first render is requested by hand.
    if (after && !before) {
        m_needsRender = true;
        connect(after, &EPRenderer::sceneGraphWasChanged, this,
                &EPRenderLoop::sceneGraphWasChanged);
    }
    if (m_needsRender) {
        const QSize size = window->size() * window->devicePixelRatio();
        windowPrivate->renderSceneGraph(size);
    }
    const qint64 renderTime = timer.nsecsElapsed();
    LOG_DEBUG(lcEpRenderLoop,
              "update completed in {:.3f}ms, polish={:.3f}ms, sync={:.3f}ms, render={:.3f}ms",
              renderTime / 1e6, polishTime / 1e6, (syncTime - polishTime) / 1e6,
              (renderTime - syncTime) / 1e6);
    windowPrivate->fireFrameSwapped();
}

void EPRenderLoop::blockRendering(const QString &reason)
{
    // Blocks are counted per reason: two holders of the same reason need two unblocks before
    // rendering resumes.
    ++m_blockers[reason];
    LOG_DEBUG(lcEpRenderLoopBlocker, "blocking {} increased, now {}", reason,
              epDebugText(m_blockers));
}

void EPRenderLoop::unblockRendering(const QString &reason)
{
    // A reason that holds no block stays out of the table: a stray unblock must not leave a
    // negative count that would keep rendering blocked for good.
    auto it = m_blockers.find(reason);
    if (it != m_blockers.end() && --it.value() <= 0)
        m_blockers.erase(it);
    // Nothing is scheduled while another reason still blocks, or if no frame was held back in the
    // meantime.
    if (!m_blockers.isEmpty() || m_blockedRenders <= 0) {
        LOG_DEBUG(lcEpRenderLoopBlocker, "blocking {} decreased, now {}", reason,
                  epDebugText(m_blockers));
        return;
    }
    LOG_DEBUG(lcEpRenderLoopBlocker,
              "rendering unblocked, performing a render after {} blocked renders",
              m_blockedRenders);
    m_blockedRenders = 0;
    // It is not recorded which window missed a frame, so all managed windows are asked. Those
    // without changes or damage skip the render step.
    const QSet<QQuickWindow *> managed = windows();
    for (QQuickWindow *window : managed)
        maybeUpdate(window);
}
