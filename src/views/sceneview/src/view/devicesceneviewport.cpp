/*
 * Paints the tile manager's tiles into a Qt Quick item and decides by which route a change of them
 * reaches the screen. A segment update is first tried as a direct draw into the framebuffer; other
 * changes, and segments that route refuses, become repaint requests to the scene graph. Both
 * routes end in paint(). While updates are blocked, areas collect in m_dirtyArea, which the next
 * unblocked request hands on. With the debug variable set, areas that went through a repaint
 * request are tinted for about a second.
 */
#include "sceneview/devicesceneviewport.h"

#include "view/renderloop.h"
#include "view/view-log.h"
#include "view/viewport-binding.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>

namespace {

bool deviceViewportDebugUpdates()
{
    static const bool set = qEnvironmentVariableIsSet("SCENEVIEW_DEBUG_UPDATES");
    return set;
}

qint64 deviceViewportNowMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

} // namespace

DeviceSceneViewport::DeviceSceneViewport(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_debugUpdates(deviceViewportDebugUpdates())
{
    // Opaque painting obliges paint() to cover its whole clip, which is why it fills the places
    // without a tile with white.
    setOpaquePainting(true);
    if (m_debugUpdates)
        connect(&m_debugUpdateTimer, &QTimer::timeout, this,
                &DeviceSceneViewport::tickDebugUpdates);
}

DeviceSceneViewport::~DeviceSceneViewport() = default;

void DeviceSceneViewport::setTileManager(SceneTileManager *tileManager)
{
    if (!sceneview::impl::rebindTileManager(this, m_tileManager, tileManager,
                                            &DeviceSceneViewport::onTileManagerChanged))
        return;
    if (tileManager) {
        LOG_DEBUG(lcDeviceSceneViewport, "SceneTileManager changed, repainting");
        requestRepaint(QRectF(0, 0, width(), height()).toAlignedRect());
    }
    Q_EMIT tileManagerChanged();
}

void DeviceSceneViewport::setFramebuffer(EPFramebuffer *framebuffer)
{
    if (framebuffer == m_framebuffer.data())
        return;
    m_framebuffer = framebuffer;
    Q_EMIT framebufferChanged();
}

void DeviceSceneViewport::setPenInputHandler(PenInputLineHandler *handler)
{
    m_penInputHandler = handler;
}

void DeviceSceneViewport::setMonoTextArea(const QRectF &area)
{
    // QRectF compares fuzzily.
    if (area != m_monoTextArea)
        m_monoTextArea = area;
}

void DeviceSceneViewport::setMinimalChangesInFastMono(bool minimal)
{
    m_minimalChangesInFastMono = minimal;
}

void DeviceSceneViewport::onTileManagerChanged(QRect dirtyRect,
                                               SceneTileManager::ChangeType changeType)
{
    if (changeType == SceneTileManager::SegmentUpdate && repaintToFramebuffer(dirtyRect))
        return;
    requestRepaint(dirtyRect);
    addDebugUpdate(dirtyRect);
}

void DeviceSceneViewport::requestRepaint(QRect area)
{
    const QRect itemRect(0, 0, static_cast<int>(width()), static_cast<int>(height()));
    // An area outside the item becomes empty here. The request still goes on when dirty area is
    // left over, which is how requestRepaintDirty works with a null rectangle.
    area = area.intersected(itemRect);
    if (area.isEmpty() && m_dirtyArea.isEmpty())
        return;
    LOG_DEBUG(lcDeviceSceneViewport, "requesting repaint, area=[{}], dirty=[{}], blocked={}", area,
              m_dirtyArea, m_blockingUpdates);
    if (m_blockingUpdates) {
        markDirty(QRectF(area));
        return;
    }
    // Either branch covers the leftover dirty area, by the union or by the whole item, so it can
    // be cleared afterwards.
    if (sceneview::impl::sceneGraphRenderLoopInherits("EPRenderLoop"))
        update(area.united(m_dirtyArea));
    else
        update(itemRect);
    m_dirtyArea = QRect();
    // Stays set until paint() runs and keeps repaintToFramebuffer from drawing ahead of the
    // repaint asked for here.
    m_repaintRequested = true;
}

void DeviceSceneViewport::requestRepaintDirty()
{
    LOG_DEBUG(lcDeviceSceneViewport, "requesting repaint of dirty");
    requestRepaint(QRect());
}

void DeviceSceneViewport::markDirty(QRectF area)
{
    // QRect::united leaves the other side as it is when one side is null.
    m_dirtyArea = m_dirtyArea.united(area.toAlignedRect());
    LOG_DEBUG(lcDeviceSceneViewport, "marking dirty, area=[{}]", area);
}

void DeviceSceneViewport::setBlockingUpdates(bool blockingUpdates)
{
    if (blockingUpdates == m_blockingUpdates)
        return;
    LOG_DEBUG(lcDeviceSceneViewport, "setBlockingUpdates: {}", blockingUpdates);
    // The flag has to change before the request below: requestRepaint reads it, and with the old
    // value it would only file the area under dirty again.
    m_blockingUpdates = blockingUpdates;
    Q_EMIT blockingUpdatesChanged();
    if (!m_dirtyArea.isEmpty())
        requestRepaintDirty();
}

void DeviceSceneViewport::paint(QPainter *painter)
{
    m_repaintRequested = false;
    if (!m_tileManager)
        return;
    QElapsedTimer timer;
    timer.start();
    const QRect clip = painter->clipBoundingRect().toAlignedRect();
    const SceneTileManager::Tiles tiles = m_tileManager->tiles();
    // Starts as the clip and loses each painted tile's rectangle. With a clip of 100 by 100 and
    // one tile over its left 60 columns, a 40 by 100 strip remains and turns white.
    QRegion uncovered(clip);
    for (const auto &tile : tiles) {
        const QRect rect = m_tileManager->sceneToView(tile->rect).toRect();
        if (!rect.intersects(clip))
            continue;
        painter->drawImage(rect, tile->image);
        uncovered -= rect;
    }
    for (const QRect &rect : uncovered)
        painter->fillRect(rect, Qt::white);
    if (m_debugUpdates) {
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const auto &entry : std::as_const(m_debugUpdateList))
            painter->fillRect(entry.second, QColor(0, 0, 255, 63));
    }
    LOG_DEBUG(lcDeviceSceneViewport, "paint completed in {:.3f}ms, {} tiles, clip=[{}]",
              timer.nsecsElapsed() / 1e6, tiles.size(), clip);
}

bool DeviceSceneViewport::repaintToFramebuffer(QRect area)
{
    // Any of these sends the segment back to the caller, which requests a normal repaint. With a
    // repaint pending, updates blocked or dirty area left over, the segment thus joins the areas
    // already waiting.
    if (!m_framebuffer || m_framebuffer->backend() == EPFramebuffer::Backend::Desktop || !window()
        || !isVisible() || !m_minimalChangesInFastMono || m_repaintRequested || m_blockingUpdates
        || !m_dirtyArea.isEmpty())
        return false;
    QElapsedTimer timer;
    timer.start();
    // Held until the function returns, so that fetching the backbuffer, painting into it and
    // swapping happen under one lock.
    std::lock_guard lock(m_framebuffer->mutex);
    const QTransform toWindow = itemTransform(window()->contentItem(), nullptr);
    QRegion region(toWindow.mapRect(QRectF(area)).toAlignedRect());
    if (m_penInputHandler)
        region &= m_penInputHandler->pendingRegion();
    const QRect bounds = region.boundingRect();
    QImage *backbuffer = m_framebuffer->backbuffer();
    if (backbuffer && !backbuffer->isNull()) {
        QPainter painter(backbuffer);
        // The clip is set before the transform because the region is already in window
        // coordinates; the other way round it would be transformed a second time. paint() then
        // reads the clip back in item coordinates and skips the tiles outside it.
        painter.setClipRegion(region, Qt::ReplaceClip);
        painter.setTransform(toWindow);
        paint(&painter);
        painter.end();
    }
    // A null rectangle on either side gives an empty intersection.
    const QRect monoArea = mapRectToScene(m_monoTextArea).toAlignedRect();
    // Only the part inside the mono area is pushed: bounds of 50 by 50 at (10, 10) and an area of
    // 100 by 100 at (40, 0) give 20 by 50 at (40, 10).
    const QRect pushed = m_monoTextArea.isNull() ? QRect() : bounds.intersected(monoArea);
    m_framebuffer->swapBuffers(pushed, EPScreenMode::Pen, EPFramebuffer::UpdateFlags());
    LOG_DEBUG(lcDeviceSceneViewport, "framebuffer update in {:.3f}ms", timer.nsecsElapsed() / 1e6);
    return true;
}

void DeviceSceneViewport::addDebugUpdate(const QRect &area)
{
    if (!m_debugUpdates)
        return;
    // Stores the time at which the tint expires. Entries are appended in time order, so the first
    // one expires first.
    m_debugUpdateList.append({deviceViewportNowMs() + 1000, area});
    LOG_DEBUG(lcDeviceSceneViewport, " - added debug update {}", area);
    if (!m_debugUpdateTimer.isActive()) {
        LOG_DEBUG(lcDeviceSceneViewport, " - starting debug update timer");
        m_debugUpdateTimer.start(100);
    }
}

void DeviceSceneViewport::tickDebugUpdates()
{
    LOG_DEBUG(lcDeviceSceneViewport, " - ticking update timer");
    const qint64 now = deviceViewportNowMs();
    QRect accumulated;
    // Looking at the front is enough because of that order. An area added at 5000 carries 6000: a
    // tick at 6000 keeps it, one at 6100 drops it.
    while (!m_debugUpdateList.isEmpty() && m_debugUpdateList.first().first < now) {
        LOG_DEBUG(lcDeviceSceneViewport, " - popping {}", m_debugUpdateList.first().second);
        accumulated = accumulated.united(m_debugUpdateList.first().second);
        m_debugUpdateList.removeFirst();
    }
    if (m_debugUpdateList.isEmpty()) {
        LOG_DEBUG(lcDeviceSceneViewport, " - stopping update timer");
        m_debugUpdateTimer.stop();
    }
    // Repaints where tints expired, now that paint() no longer finds them in the list.
    requestRepaint(accumulated);
}
