// The traffic between a tile manager and its page's scene on the document worker: requests
// carry a fresh interrupter each, and only the result of the one current request is taken.

#include "sceneview/scenetilemanager.h"

#include "view/liaison.h"
#include "view/view-log.h"

#include "scene/model/scene.h"
#include "scene/render/strokerenderer.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// All that a render job needs, copied when the request is made. The job runs later on the worker
// and must not read the tile manager, which may have changed or gone by then; the shared pointer
// keeps the liaison alive for it.
struct TileRequestSnapshot
{
    std::shared_ptr<sceneview::impl::Liaison> liaison;
    scene::renderer::Viewport viewport;
    // Also carries the interrupter, whose identity tells this request from the others.
    sceneview::impl::RenderConfig config;
    // In device pixels, like the margins, and not in the view's units.
    QSize tileSize;
    scene::renderer::RenderMargins margins;
    // In scene coordinates. The list travels back with the result, so that the manager can strike
    // off exactly these.
    std::vector<QRectF> dirtyRects;
};

bool hasRenderMargins(const scene::renderer::RenderMargins &margins)
{
    return margins.left > 0 || margins.right > 0 || margins.top > 0 || margins.bottom > 0;
}

// Renders one request on the worker and answers by signal: a single segment when a small repair is
// enough, otherwise the complete tile set, with the view's own tiles sent ahead when some are
// missing. An interrupted request sends no complete set.
bool runTileRequest(const TileRequestSnapshot &request, Scene *scene)
{
    sceneview::impl::Liaison &liaison = *request.liaison;
    const void *ref = request.config.interrupter.get();
    // A page whose scene was replaced since the liaison came online gets a renderer for the
    // scene it has now.
    if (liaison.renderer() == nullptr || liaison.scene() != scene)
        liaison.goOnline(scene);
    // Fetched only after goOnline(), which may have given the liaison another renderer.
    scene::renderer::Renderer &renderer = *liaison.renderer();
    QElapsedTimer timer;
    timer.start();
    // The renderer outlives the request, so the tile size and margins of the previous one have to
    // be replaced before hasMissingTiles() is asked.
    renderer.setTileSize(request.tileSize);
    renderer.margins = request.margins;

    // A segment is a patch painted over tiles that the manager already shows. It is therefore of
    // use only if no tile is missing and the renderer's tiles are the ones the manager has
    // accepted; otherwise the patch would land on a picture that doesn't fit it.
    if (!request.dirtyRects.empty() && !renderer.hasMissingTiles(request.viewport)
        && liaison.rendererHoldsAcceptedTiles()) {
        auto segment = scene::renderer::Renderer::renderSegment(
            scene, request.viewport, request.tileSize, request.dirtyRects, &request.config);
        if (segment) {
            LOG_DEBUG(lcSceneTileManager, "{}: (thread): segment rendered in {} ms, ref={}",
                      static_cast<const void *>(&liaison), timer.elapsed(), ref);
            Q_EMIT liaison.segmentTileReady(segment, request.dirtyRects,
                                            request.config.interrupter);
            return false;
        }
    }

    // Reached as well when no segment came back. Invalidating the dirty areas makes the updates
    // below paint those tiles anew instead of keeping them as they are.
    for (const QRectF &rect : request.dirtyRects)
        renderer.invalidate(rect);
    // The view itself goes first when it has gaps (after a zoom, a jump): with margins of a
    // view height above and below, the whole update paints three times its pixels, and the
    // person waits only for the middle third.
    const scene::renderer::RenderMargins noMargins;
    if (hasRenderMargins(request.margins)) {
        renderer.margins = noMargins;
        if (renderer.hasMissingTiles(request.viewport)) {
            // The cells at the view's edges are painted as far as the view shows them; the
            // update with the margins paints them whole.
            scene::renderer::TileSet::Tiles shown
                = renderer.updateViewTiles(request.viewport, &request.config);
            // An interrupted update may have left cells unpainted, so its tiles are not sent on.
            // The same holds after the full update below.
            if (!liaison.isCurrent(request.config.interrupter)) {
                LOG_DEBUG(lcSceneTileManager, "{}: (thread): rendering was aborted, {} ms spent",
                          static_cast<const void *>(&liaison), timer.elapsed());
                return false;
            }
            LOG_DEBUG(lcSceneTileManager,
                      "{}: (thread): {} view tiles rendered ({} in part) in {} ms, ref={}",
                      static_cast<const void *>(&liaison), renderer.tiles().size() + shown.size(),
                      shown.size(), timer.elapsed(), ref);
            // updateViewTiles() returns just the cells painted in part; the whole ones are in the
            // renderer. With 2 in part and 4 whole, the set sent has 6 tiles, which need sorting
            // because the two groups were simply put one after the other.
            shown.insert(shown.end(), renderer.tiles().begin(), renderer.tiles().end());
            scene::renderer::TileSet view(std::move(shown));
            view.sortByPosition();
            Q_EMIT liaison.viewTilesReady(view, request.config.interrupter);
        }
        // Has to be undone before the full update, which would otherwise stop at the edges of the
        // view.
        renderer.margins = request.margins;
    }
    renderer.updateTileSet(request.viewport, &request.config);
    if (liaison.isCurrent(request.config.interrupter)) {
        LOG_DEBUG(lcSceneTileManager, "{}: (thread): {} tiles rendered in {} ms, ref={}",
                  static_cast<const void *>(&liaison), renderer.tiles().size(), timer.elapsed(),
                  ref);
        Q_EMIT liaison.tilesReady(renderer.tiles(), request.dirtyRects, request.config.interrupter);
    } else {
        LOG_DEBUG(lcSceneTileManager, "{}: (thread): rendering was aborted, {} ms spent",
                  static_cast<const void *>(&liaison), timer.elapsed());
    }
    return false;
}

// The transform of a tile's pixels: its scene rectangle scaled onto its image.
QTransform tileTransform(const scene::renderer::Tile &tile)
{
    // A tile 100 scene units wide with an image of 200 pixels gives a scale of 2. An empty
    // rectangle falls back to 1 and so avoids a division by zero. The width sets the scale for
    // both axes.
    const double scale = tile.rect.width() > 0 ? tile.image.width() / tile.rect.width() : 1.0;
    QTransform transform;
    // QTransform applies the later call first to a point: it is shifted by the tile's corner, then
    // scaled. With scale 2 and a left edge at 50, scene x 60 lands on pixel (60 - 50) * 2 = 20.
    transform.scale(scale, scale);
    transform.translate(-tile.rect.left(), -tile.rect.top());
    return transform;
}

void drawLineIntoTile(scene::renderer::Tile &tile, const Line &line, bool antialiasing,
                      const StrokeRenderer::Palette &palette)
{
    // Leaving early also spares tiles that the line doesn't touch the copy that detach() may make.
    if (!tile.rect.intersects(line.boundingRect()))
        return;
    tile.image.detach();
    StrokeRenderer renderer(tile.image, tileTransform(tile), tile.image.rect());
    renderer.setAntialiasing(antialiasing);
    renderer.setPalette(palette);
    renderer.drawLine(line, 1);
}

} // namespace

// Sets up a fresh liaison between this manager and the worker. The signals are connected before
// the first job is posted, so that nothing the worker sends can be missed.
void SceneTileManager::connectToWorker()
{
    m_liaison = std::make_shared<sceneview::impl::Liaison>();
    // The results are emitted on the worker's thread; queuing them makes the slots run on the
    // manager's own thread, where m_tiles is used without a lock.
    connect(m_liaison.get(), &sceneview::impl::Liaison::tilesReady, this,
            &SceneTileManager::onTilesReady, Qt::QueuedConnection);
    connect(m_liaison.get(), &sceneview::impl::Liaison::viewTilesReady, this,
            &SceneTileManager::onViewTilesReady, Qt::QueuedConnection);
    connect(m_liaison.get(), &sceneview::impl::Liaison::segmentTileReady, this,
            &SceneTileManager::onSegmentTileReady, Qt::QueuedConnection);
    connect(m_liaison.get(), &sceneview::impl::Liaison::sceneChanged, this,
            &SceneTileManager::onSceneChanged);
    if (!m_worker)
        return;
    const int index = m_worker->pageIndexForId(m_pageId);
    LOG_DEBUG(lcSceneTileManager, "{}: tile manager created, page: {} / {}", liaisonAddress(),
              index, m_pageId);
    // The job captures the liaison and copies of the ids but not this, since it may run after the
    // manager is gone.
    m_worker->requestThreadSceneCallback(
        m_pageId, [liaison = m_liaison, pageId = m_pageId, index](Scene *scene) {
            liaison->goOnline(scene);
            // The line's words, spelling and all, are what readers of the logs search for.
            LOG_DEBUG(lcSceneTileManager, "{}: (thread): scene liason online, id={} / {}",
                      static_cast<const void *>(liaison.get()), index, pageId);
            return false;
        });
    connect(m_worker, &QObject::destroyed, this, &SceneTileManager::onWorkerDeleted);
    connect(m_worker, &DocumentWorker::pagesRemoved, this, &SceneTileManager::onPagesRemoved,
            Qt::QueuedConnection);
    connect(m_worker, &DocumentWorker::jobQueueSizeChanged, this,
            &SceneTileManager::onJobQueueSizeChanged, Qt::QueuedConnection);
}

// Replaces the request in progress, if any, by a new one for the present view and settings.
// Nothing is sent without a worker, a page and a view of some size, or while a preload has to
// wait.
void SceneTileManager::requestMissingTiles()
{
    // Written as a negated comparison so that a scale that is not a number is turned away along
    // with zero and negative ones.
    if (!m_worker || m_pageId.isEmpty() || !(scale() > 0) || m_viewport.size().width() <= 0
        || m_viewport.size().height() <= 0)
        return;
    if (checkPreloadBeforeRequesting())
        return;
    // Remembered so that the signal at the end is sent only on a real change: replacing one
    // pending request by another leaves the manager just as pending as before.
    const bool wasPending = pendingTiles();
    const auto previous = m_liaison->currentRequest();
    if (previous)
        previous->interrupt();
    auto interrupter = std::make_shared<Interrupter>(QString());
    // Must come before the job is posted. A job that ran first would find that its interrupter is
    // not the current one and drop its own result.
    m_liaison->setCurrentRequest(interrupter);
    LOG_DEBUG(lcSceneTileManager, "{}: request missing tiles, ref={}{}", liaisonAddress(),
              static_cast<const void *>(interrupter.get()),
              previous ? ", cancelled pending!" : "...");

    TileRequestSnapshot request;
    request.liaison = m_liaison;
    request.viewport = renderViewport();
    request.config.antialiasing = m_tileAntialiasing;
    request.config.colorTheme = m_colorTheme;
    request.config.selectedIncluded = m_selectedIncluded;
    request.config.unselectedIncluded = m_unselectedIncluded;
    request.config.dottedTemplateLines = m_dottedTemplateLines;
    request.config.palette = m_palette;
    request.config.textClampToBackground = m_textClampToBackground;
    request.config.backgroundFilter = m_backgroundFilter;
    request.config.interrupter = interrupter;
    // Rounds up to whole pixels, so that a tile never covers less than its view size: at a ratio
    // of 1.5, 256 becomes 384 and 255 becomes 383 rather than 382.
    const auto devicePixels = [ratio = m_devicePixelRatio](int viewPixels) {
        return int(std::ceil(viewPixels * ratio));
    };
    request.tileSize = QSize(devicePixels(m_tileSize.width()), devicePixels(m_tileSize.height()));
    request.margins = {devicePixels(m_leftRenderMargin), devicePixels(m_rightRenderMargin),
                       devicePixels(m_topRenderMargin), devicePixels(m_bottomRenderMargin)};
    // Copied and not cleared. The rectangles stay listed until a result that covers them is
    // accepted, so when this request is cancelled the next one carries them again.
    request.dirtyRects = m_sceneDirtyRects;
    m_worker->requestThreadSceneCallback(m_pageId, [request = std::move(request)](Scene *scene) {
        return runTileRequest(request, scene);
    });
    // State 1 is set by onSceneChanged(); it becomes 2 once a request with that change is on its
    // way. A further change sets it back to 1.
    if (m_transactionState == 1)
        m_transactionState = 2;
    if (pendingTiles() != wasPending)
        Q_EMIT pendingTilesChanged();
}

// Returns true when the request has to be put off. That happens only while preloading and with
// jobs in the worker's queue, so that preloaded pages give way to other work. The caller has
// checked m_worker.
bool SceneTileManager::checkPreloadBeforeRequesting()
{
    if (!m_preloading) {
        LOG_DEBUG(lcSceneTileManager, "{}: -> preload is not active page={}", liaisonAddress(),
                  m_pageId);
        return false;
    }
    const int queued = m_worker->jobQueueSize();
    if (queued == 0) {
        LOG_DEBUG(lcSceneTileManager,
                  "{}: -> preload decided to continue as worker job queue is empty page={}",
                  liaisonAddress(), m_pageId);
        return false;
    }
    // Whatever this manager still had under way is cancelled too, and the delayed flag lets
    // onJobQueueSizeChanged() start over.
    resetPendingJobs();
    m_preloadDelayed = true;
    LOG_DEBUG(lcSceneTileManager,
              "{}: -> preload decided to wait until later, worker job queue size is {}, page={}",
              liaisonAddress(), queued, m_pageId);
    return true;
}

void SceneTileManager::onJobQueueSizeChanged()
{
    if (!m_preloading || !m_preloadDelayed || !m_worker)
        return;
    const int queued = m_worker->jobQueueSize();
    if (queued == 0) {
        LOG_DEBUG(lcSceneTileManager,
                  "{}: -> attempting to request delayed preload tiles for "
                  "page {}",
                  liaisonAddress(), m_pageId);
        // Cleared before the call, because requestMissingTiles() reads the queue size again and
        // may set the flag anew if a job has come in since.
        m_preloadDelayed = false;
        requestMissingTiles();
    } else {
        LOG_DEBUG(
            lcSceneTileManager,
            "{}: -> delayed preload tiles for page {} still waiting, job queue size is now {}",
            liaisonAddress(), m_pageId, queued);
    }
}

void SceneTileManager::resetPendingJobs()
{
    if (!m_liaison)
        return;
    const auto current = m_liaison->currentRequest();
    if (!current)
        return;
    // Interrupting stops the work, and clearing the current request makes the slots refuse a
    // result that is already in the event queue. Both are needed.
    current->interrupt();
    m_liaison->setCurrentRequest(nullptr);
    Q_EMIT pendingTilesChanged();
}

// Marks the renderer's tiles as outdated on the worker. The manager's m_tiles are left alone, so
// the view keeps its picture until another request brings new tiles.
void SceneTileManager::retireTiles()
{
    LOG_DEBUG(lcSceneTileManager, "{}: retireTiles:", liaisonAddress());
    if (!m_worker)
        return;
    m_worker->requestThreadSceneCallback(m_pageId, [liaison = m_liaison](Scene *) {
        // There is no renderer until the scene has come online, and then there is nothing to
        // invalidate.
        if (auto *renderer = liaison->renderer()) {
            renderer->invalidate(scene::unboundedRect);
            LOG_DEBUG(lcSceneTileManager, "{}: (thread): retired tiles, {} remaining",
                      static_cast<const void *>(liaison.get()), renderer->tiles().size());
        }
        return false;
    });
}

// With A and B in the request and a different C reported while it ran, C remains and goes into the
// next request. Clearing the whole list would lose it.
void SceneTileManager::removeDeliveredDirtyRects(const std::vector<QRectF> &delivered)
{
    // QRectF compares fuzzily; rects reported after the request was taken stay.
    std::erase_if(m_sceneDirtyRects, [&](const QRectF &rect) {
        return std::find(delivered.begin(), delivered.end(), rect) != delivered.end();
    });
}

void SceneTileManager::onTilesReady(scene::renderer::TileSet tileSet,
                                    std::vector<QRectF> dirtyRects,
                                    std::shared_ptr<Interrupter> interrupter)
{
    // The worker has tested this before sending, but a newer request may have been made while the
    // signal was waiting in the queue.
    if (!m_liaison || !m_liaison->isCurrent(interrupter)) {
        LOG_DEBUG(lcSceneTileManager, "{}: - onTilesReady: outdated tile set", liaisonAddress());
        return;
    }
    LOG_DEBUG(lcSceneTileManager, "{}: - onTilesReady, {} tiles, ref={}", liaisonAddress(),
              tileSet.size(), static_cast<const void *>(interrupter.get()));
    m_tiles = tileSet.tiles();
    m_fallbackTiles = 0;
    // Tells the liaison which tiles are on show, which is what a later request relies on when it
    // considers sending only a segment.
    m_liaison->setAcceptedTiles(m_tiles);
    m_liaison->setCurrentRequest(nullptr);
    removeDeliveredDirtyRects(dirtyRects);
    // The new tiles may have been rendered before the latest strokes were in the scene, so these
    // are drawn again, after m_tiles has been replaced and before the list is cleared.
    applyRecentLinesToTiles();
    m_recentLines.clear();
    finishTransactionOnAccept();
    Q_EMIT changed(viewportRect(), FullUpdate);
    Q_EMIT pendingTilesChanged();
}

void SceneTileManager::onViewTilesReady(scene::renderer::TileSet tileSet,
                                        std::shared_ptr<Interrupter> interrupter)
{
    if (!m_liaison || !m_liaison->isCurrent(interrupter) || tileSet.tiles().empty()) {
        LOG_DEBUG(lcSceneTileManager, "{}: - onViewTilesReady: outdated tile set",
                  liaisonAddress());
        return;
    }
    LOG_DEBUG(lcSceneTileManager, "{}: - onViewTilesReady, {} tiles, ref={}", liaisonAddress(),
              tileSet.size(), static_cast<const void *>(interrupter.get()));
    // Until the margins arrive, what the previous tiles showed there stays, scaled to the new
    // view; they go first, so that the new tiles are drawn over them. The request stays
    // current: its complete tile set is the one accepted.
    Tiles shown;
    const Tiles &fresh = tileSet.tiles();
    // An old tile is dropped if a fresh one has the same rectangle. With 6 old tiles, 2 of them
    // matched, 4 are kept and the fresh ones start at index 4.
    for (const auto &old : m_tiles) {
        if (std::none_of(fresh.begin(), fresh.end(), [&](const scene::renderer::TilePtr &tile) {
                return tile->rect == old->rect;
            }))
            shown.push_back(old);
    }
    // Both the number of leftover tiles and the index of the first fresh one; onSegmentTileReady()
    // starts its loop there.
    m_fallbackTiles = shown.size();
    shown.insert(shown.end(), fresh.begin(), fresh.end());
    m_tiles = std::move(shown);
    Q_EMIT changed(viewportRect(), FullUpdate);
}

void SceneTileManager::onSegmentTileReady(std::shared_ptr<scene::renderer::Tile> tile,
                                          std::vector<QRectF> dirtyRects,
                                          std::shared_ptr<Interrupter> interrupter)
{
    if (!m_liaison || !m_liaison->isCurrent(interrupter) || !tile) {
        LOG_DEBUG(lcSceneTileManager, "{}: - onSegmentTileReady: outdated segment...",
                  liaisonAddress());
        return;
    }
    LOG_DEBUG(lcSceneTileManager,
              "{}: - onSegmentTileReady: {} recent lines, {} of {} dirty, "
              "ref={}",
              liaisonAddress(), m_recentLines.size(), dirtyRects.size(), m_sceneDirtyRects.size(),
              static_cast<const void *>(interrupter.get()));
    // The segment is about to be painted over the tiles and would wipe out strokes drawn on them
    // while it was being rendered, so they are added to it first. Lines outside the segment are
    // already on the tiles.
    for (const Line &line : m_recentLines)
        drawLineIntoTile(*tile, line, m_tileAntialiasing, m_palette);
    m_recentLines.clear();
    m_liaison->setCurrentRequest(nullptr);
    removeDeliveredDirtyRects(dirtyRects);

    // In the tiles' pixels, which are the screen's rather than the view's.
    const scene::renderer::Viewport pixels = renderViewport();
    const QRect segmentRect = pixels.mapRectToView(tile->rect).toRect();
    // Tiles left from an earlier view have other pixels per scene unit than the segment.
    for (std::size_t i = m_fallbackTiles; i < m_tiles.size(); ++i) {
        const auto &target = m_tiles[i];
        const QRect targetRect = pixels.mapRectToView(target->rect).toRect();
        if (!targetRect.intersects(segmentRect))
            continue;
        // The image may still be shared with a texture or a copy elsewhere: painting
        // detaches it, so pixels referenced there never change.
        target->image.detach();
        QPainter painter(&target->image);
        // Moves the origin to the tile's corner. For a tile at (256, 0) and a segment at (300,
        // 100), the segment is drawn at (44, 100) in the tile's image.
        painter.translate(-targetRect.topLeft());
        painter.drawImage(segmentRect.topLeft(), tile->image,
                          QRect(0, 0, segmentRect.width(), segmentRect.height()));
    }
    finishTransactionOnAccept();
    // Listeners work in the view's units, hence sceneToView() here and not the pixel mapping used
    // for painting.
    Q_EMIT changed(sceneToView(tile->rect).toRect(), SegmentUpdate);
    Q_EMIT pendingTilesChanged();
}

void SceneTileManager::onSceneChanged(QRectF dirtySceneRect)
{
    if (!m_worker || !(dirtySceneRect.width() > 0) || !(dirtySceneRect.height() > 0))
        return;
    // The change is only noted here; requestMissingTiles() later hands the whole list to the
    // worker.
    m_sceneDirtyRects.push_back(dirtySceneRect);
    LOG_DEBUG(lcSceneTileManager, "{}: -> scene changed in {}, {} dirty rects so far",
              liaisonAddress(), dirtySceneRect, m_sceneDirtyRects.size());
    if (m_transactionEnabled)
        m_transactionState = 1;
    requestPolish();
}

void SceneTileManager::onWorkerDeleted()
{
    // Cleared first, so that nothing called from here on can post to the worker that is being
    // destroyed. With the liaison gone as well, results still in the queue are refused.
    m_worker = nullptr;
    m_liaison.reset();
    m_pageId = QString();
    reset();
    Q_EMIT workerChanged();
}

void SceneTileManager::onPagesRemoved(qulonglong, QList<int>, QStringList pageIds)
{
    // Compared by page id, which stays with the page, and not by index, which shifts when pages
    // before it are removed.
    if (!pageIds.contains(m_pageId, Qt::CaseSensitive))
        return;
    LOG_DEBUG(lcSceneTileManager, "{}: -> tile manager's page has been removed!", liaisonAddress());
    reset();
}

void SceneTileManager::renderLineToTiles(Line line)
{
    LOG_DEBUG(lcSceneTileManager, "{}: renderLineToTiles, bounds={}", liaisonAddress(),
              line.boundingRect());
    if (pendingTiles()) {
        LOG_DEBUG(lcSceneTileManager,
                  "{}: Pending requests when rendering line to tiles, storing for later",
                  liaisonAddress());
        // Tiles on their way may not contain this stroke yet, so it is kept to be drawn on them on
        // arrival. It is also drawn on the present tiles below, so that it shows at once.
        m_recentLines.append(line);
    }
    for (const auto &tile : m_tiles)
        drawLineIntoTile(*tile, line, m_tileAntialiasing, m_palette);
    // The scene will not report this stroke as a change (the tiles have it already), so
    // the viewport learns here that its pixels changed; without it the stroke shows only
    // at the next repaint for some other reason.
    const QRect viewRect = sceneToView(line.boundingRect()).toAlignedRect();
    // The rectangle was rounded outwards, a stroke from 10.6 to 20.2 giving 10 to 21, so its soft
    // edges are repainted too. Without tiles nothing was drawn and there is nothing to report.
    if (!m_tiles.empty() && viewRect.intersects(viewportRect()))
        Q_EMIT changed(viewRect, SegmentUpdate);
}

// Draws the kept strokes on whatever m_tiles holds now, so the new tiles have to be in place
// first. Clearing the list is left to the caller.
void SceneTileManager::applyRecentLinesToTiles()
{
    if (m_recentLines.isEmpty())
        return;
    LOG_DEBUG(lcSceneTileManager, "{}: -> adding {} lines to tiles", liaisonAddress(),
              m_recentLines.size());
    for (const Line &line : m_recentLines) {
        for (const auto &tile : m_tiles)
            drawLineIntoTile(*tile, line, m_tileAntialiasing, m_palette);
    }
}
