// What part of the page the scene view shows and at which scale, and what it tells the tile
// manager: focal points, zoom modes, resizing, boundaries, render margins, following the
// text cursor and the periodic tile refresh.

#include "sceneview/sceneview.h"

#include "sceneview/isceneviewport.h"

#include "view/sceneview-geometry.h"
#include "view/view-log.h"

#include "ui/devicescreen-info.h"

#include "shared/enum-format.h"

namespace geometry = sceneview::geometry;

// Copies what the geometry functions need from the document, the scene and the item into one
// value, so they can compute without access to the view. Without a document or a controller the
// fields concerned keep the defaults of PageFacts.
sceneview::geometry::PageFacts SceneView::pageFacts() const
{
    geometry::PageFacts facts;
    facts.notePage = isNotePage();
    facts.fileType = m_document ? m_document->fileType() : Document::FileType::Undefined;
    facts.deviceViewport = m_viewportType == DeviceViewport;
    facts.dpi = pefm::libs::devicescreen::Info::instance()->dpi();
    facts.size = size();
    // This is the mode the view has settled on, not the document's own, so a focal point is right
    // once updateZoomModes() has run; updateStatus() calls it before the tile manager is set up.
    facts.zoomMode = m_zoomMode;
    if (m_document) {
        // The scroll position is stored by page index, and the index for the page id comes from
        // the worker.
        if (m_worker)
            facts.savedScroll = m_document->scrollPosition(m_worker->pageIndexForId(m_pageId));
        facts.customZoomCenter = m_document->customZoomCenter();
        facts.customZoomScale = m_document->customZoomScale();
    }
    if (m_controller) {
        facts.primaryContentRect = m_controller->sceneState()->primaryContentRect();
        facts.boundingRect = m_controller->sceneState()->boundingRect();
        facts.paperNoteBounds = m_controller->sceneState()->paperNoteBounds();
    }
    return facts;
}

// Outside Active this warns and returns a default-constructed point. defaultCenter(),
// defaultScale() and, for pages that are not notes, penScale() pass that on to their callers.
SceneView::FocalPoint SceneView::defaultFocalPoint() const
{
    if (m_status != Active) {
        LOG_WARNING(lcSceneView, "{}: querying default focal point when not active!", *this);
        return {};
    }
    const geometry::FocalPoint point = geometry::defaultFocalPoint(pageFacts());
    return {point.center, point.scale};
}

SceneView::FocalPoint SceneView::contentFocalPoint() const
{
    if (m_status != Active) {
        LOG_WARNING(lcSceneView, "{}: querying content focal point when not active!", *this);
        return {};
    }
    const geometry::PageFacts facts = pageFacts();
    const geometry::FocalPoint fitted = geometry::defaultFocalPoint(facts);
    const geometry::FocalPoint point = geometry::contentFocalPoint(facts);
    // The fitted point is computed just for this log line; the content point is returned whether
    // or not the two differ.
    if (!(point == fitted))
        LOG_DEBUG(lcSceneView, "{}:  -> update center: {} -> {}, scale: {} -> {}", *this,
                  fitted.center, point.center, fitted.scale, point.scale);
    return {point.center, point.scale};
}

QPointF SceneView::defaultCenter() const
{
    return defaultFocalPoint().center;
}

double SceneView::defaultScale() const
{
    return defaultFocalPoint().scale;
}

// Depends on the exterior boundary last computed, which is a null rectangle after releasePage()
// until the next page becomes active.
QPointF SceneView::pastePosition(const QRectF &items) const
{
    return geometry::placeOnPage(items, m_sceneExteriorBoundary);
}

QPointF SceneView::contentCenter() const
{
    return contentFocalPoint().center;
}

double SceneView::contentScale() const
{
    return contentFocalPoint().scale;
}

// A note page answers 1.0 in any status, while other pages go through defaultFocalPoint() and so
// need an active view.
double SceneView::penScale() const
{
    return isNotePage() ? 1.0 : defaultScale();
}

// Both members are written before either signal goes out, so a handler of one signal that reads
// the other mode gets the new pair and not a mix.
void SceneView::updateZoomModes()
{
    geometry::PageFacts facts = pageFacts();
    // The document's mode is the input for the new decision and replaces the view's current one,
    // which stays as input when there is no document.
    if (m_document)
        facts.zoomMode = m_document->zoomMode();
    const geometry::ZoomModes modes
        = geometry::zoomModes(facts, m_ignoreDocumentZoomMode, static_cast<bool>(m_controller));
    const bool zoomChanged = modes.zoom != m_zoomMode;
    const bool defaultChanged = modes.defaultZoom != m_defaultZoomMode;
    m_zoomMode = modes.zoom;
    m_defaultZoomMode = modes.defaultZoom;
    if (zoomChanged)
        Q_EMIT zoomModeChanged();
    if (defaultChanged)
        Q_EMIT defaultZoomModeChanged();
}

// Serves both the zoom mode and the custom zoom signal of the document. A custom zoom can change
// while the mode stays the same, so the focal point is set without asking whether the mode moved.
// Outside Active nothing is lost: updateStatus() reads the modes again on the way to Active.
void SceneView::onDocumentZoomModeChanged()
{
    if (m_status != Active)
        return;
    updateZoomModes();
    const FocalPoint point = defaultFocalPoint();
    m_tileManager->setFocalPoint(point.center, point.scale);
    Q_EMIT defaultFocalPointChanged();
}

void SceneView::applyViewportSize()
{
    if (QQuickItem *item = viewport())
        item->setSize(size());
    m_tileManager->setViewportSize(size().toSize());
}

void SceneView::setFocalPoint(QPointF sceneCenter, double scale)
{
    if (m_status != Active)
        return;
    // A waiting resize is settled here without resizeViewport(). Left pending, the next polish
    // would work out a focal point of its own and overwrite the one being set now.
    if (m_viewportResizePending) {
        applyViewportSize();
        m_viewportResizePending = false;
    }
    m_tileManager->setFocalPoint(sceneCenter, scale);
}

void SceneView::setFocalPointToContent()
{
    if (m_status != Active)
        return;
    const FocalPoint point = contentFocalPoint();
    setFocalPoint(point.center, point.scale);
}

// Just marks the request; the move happens in updateFocalPoint(), so several calls before it cost
// one move. Calls outside Active are dropped.
void SceneView::recenter()
{
    if (m_status == Active)
        m_recenterPending = true;
}

void SceneView::updateFocalPoint()
{
    if (m_status != Active || !m_recenterPending)
        return;
    // Cleared before the move, so that a call coming back in through a signal of the tile manager
    // finds nothing left to do.
    m_recenterPending = false;
    setFocalPointToContent();
}

void SceneView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // The base class emits widthChanged from here, so the preferred text layout is updated before
    // the resize is queued.
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    LOG_DEBUG(lcSceneView, "{}: geometry changed: {} -> {}", *this, oldGeometry, newGeometry);
    if (m_status != Active)
        return;
    // Several changes in one frame cost one resize, at the next polish.
    m_viewportResizePending = true;
    polish();
}

// Qt calls this before the next frame once polish() was requested. The resize comes first so that
// the tile manager polishes for the final size.
void SceneView::updatePolish()
{
    LOG_DEBUG(lcSceneView, "{}: updatePolish:", *this);
    if (m_status == Active) {
        if (m_viewportResizePending)
            resizeViewport();
        m_tileManager->updatePolish();
    }
    // Also cleared outside Active: the next change to Active builds a tile manager from the
    // current size, so a dropped request is made up for there.
    m_viewportResizePending = false;
}

void SceneView::resizeViewport()
{
    // Has to be read before updateZoomModes(), which overwrites the member; the resize rule
    // compares the mode before with the mode after.
    const Document::ZoomMode oldZoom = m_zoomMode;
    updateZoomModes();
    const bool notePage = isNotePage();
    geometry::ResizeFacts facts;
    facts.oldZoom = oldZoom;
    facts.newZoom = m_zoomMode;
    facts.fitsPdfPage = !notePage && !m_ignoreDocumentZoomMode && m_document
        && m_document->fileType() == Document::FileType::Pdf;
    facts.primaryContentRect = m_controller->sceneState()->primaryContentRect();
    // Scale and size still describe the view before the resize, because applyViewportSize() runs
    // further down. Moving that call up would make the old size equal the new one.
    facts.oldScale = m_tileManager->scale();
    facts.oldViewportSize = m_tileManager->viewportSize();
    facts.newSize = size();
    if (notePage && m_viewportType == DeviceViewport)
        facts.deviceNoteScale = contentFocalPoint().scale;
    SceneTileManager *manager = m_tileManager.get();
    // Maps through the live tile manager, so resizeFocalPoint() must run while the manager still
    // holds the old size and focal point.
    facts.viewToScene = [manager](QPointF point) { return manager->viewToScene(point); };
    const geometry::ResizeResult result = geometry::resizeFocalPoint(facts);

    LOG_DEBUG(lcSceneView,
              "{}:  -> resizing viewport, {} -> {}, top-center={}, offset={}, center: {} -> {}, "
              "scale: {} -> {}",
              *this, facts.oldViewportSize.toSize(), size().toSize(), result.topCenter,
              result.offset, manager->center(), result.focalPoint.center, facts.oldScale,
              result.focalPoint.scale);
    // The new size goes in before the focal point, so the point is placed in the resized viewport,
    // and the tiles are polished once both are set.
    applyViewportSize();
    manager->setFocalPoint(result.focalPoint.center, result.focalPoint.scale);
    manager->updatePolish();
    Q_EMIT defaultFocalPointChanged();
}

sceneview::geometry::BoundaryFacts SceneView::boundaryFacts() const
{
    geometry::BoundaryFacts facts;
    facts.notePage = isNotePage();
    facts.excludeMargin = m_sceneExteriorMode == ExcludeMargin;
    facts.horizontal = m_document && m_document->orientation() == Qt::Horizontal;
    if (m_controller) {
        facts.boundingRect = m_controller->sceneState()->boundingRect();
        facts.paperPortraitBounds = m_controller->sceneState()->paperPortraitBounds();
        facts.primaryContentRect = m_controller->sceneState()->primaryContentRect();
        facts.extendedContentRect = m_controller->sceneState()->extendedContentRect();
        facts.rootDocumentBoundingRect = m_controller->sceneState()->rootDocumentBoundingRect();
    }
    return facts;
}

void SceneView::updateSceneExteriorBoundary()
{
    const QRectF boundary = geometry::sceneExteriorBoundary(boundaryFacts());
    // QRectF compares approximately, so rounding noise in the scene's rectangles sends no signal.
    if (boundary == m_sceneExteriorBoundary)
        return;
    m_sceneExteriorBoundary = boundary;
    LOG_DEBUG(lcSceneView, "{}: scene exterior boundary is: {}", *this, boundary);
    Q_EMIT sceneExteriorBoundaryChanged();
}

void SceneView::updateTextContentBoundary()
{
    const QRectF boundary = geometry::textContentBoundary(boundaryFacts());
    if (boundary == m_textContentBoundary)
        return;
    m_textContentBoundary = boundary;
    LOG_DEBUG(lcSceneView, "{}: scene text content boundary is: {}", *this, boundary);
    Q_EMIT textContentBoundaryChanged();
}

// The result depends on the scale as well as on the scene's bounding rectangle, hence the
// connections to both the transform and the bounding rectangle in initializeTileManager().
void SceneView::updateTileManagerScrollBoundary()
{
    if (!m_tileManager || !m_controller)
        return;
    const bool notePage = isNotePage();
    const QRectF rect = geometry::scrollBoundary(
        notePage, m_sceneExteriorBoundary, m_tileManager->scale(),
        m_controller->sceneState()->boundingRect(), height(), m_topOverscrollMargin);
    if (notePage)
        LOG_DEBUG(lcSceneView, "{}: updating tile manager scroll boundary for note page to {}",
                  *this, rect);
    else
        LOG_DEBUG(lcSceneView, "{}: updating tile manager scroll boundary for non-note page to {}",
                  *this, rect);
    m_tileManager->setSceneBoundingRect(rect);
}

// Other pages ignore the margin and keep the old value without a signal. The scroll boundary picks
// a new margin up the next time it is computed.
void SceneView::setTopOverscrollMargin(int margin)
{
    if (margin == m_topOverscrollMargin || !isNotePage())
        return;
    m_topOverscrollMargin = margin;
    Q_EMIT topOverscrollMarginChanged();
}

void SceneView::updateTileManagerRenderMargins()
{
    if (!m_tileManager)
        return;
    // Mapping the top and bottom edge of the item gives the visible range in scene coordinates; x
    // is 0 because just y is used.
    const double top = m_tileManager->viewToScene(QPointF(0, 0)).y();
    const double bottom = m_tileManager->viewToScene(QPointF(0, height())).y();
    const geometry::RenderMargins margins = geometry::renderMargins(
        m_renderingTilesBeyondViewport, height(), top, bottom, m_sceneExteriorBoundary);
    LOG_DEBUG(lcSceneView, "{}: updating render margins to top={}, bottom={}", *this, margins.top,
              margins.bottom);
    m_tileManager->setTopRenderMargin(margins.top);
    m_tileManager->setBottomRenderMargin(margins.bottom);
}

void SceneView::setRenderingTilesBeyondViewport(bool rendering)
{
    if (rendering == m_renderingTilesBeyondViewport)
        return;
    m_renderingTilesBeyondViewport = rendering;
    // Without a tile manager the flag is simply kept, and updateStatus() applies it after creating
    // one.
    if (m_tileManager)
        updateTileManagerRenderMargins();
    Q_EMIT renderingTilesBeyondViewportChanged();
}

void SceneView::setSceneExteriorMode(SceneExteriorMode mode)
{
    if (mode == m_sceneExteriorMode)
        return;
    // The mode can change just while no tile manager exists. A late call leaves the property as it
    // was and emits nothing.
    if (m_tileManager) {
        LOG_WARNING(lcSceneView,
                    "{}: cannot set exterior mode {}, tile manager is already "
                    "initialized!",
                    *this, mode);
        return;
    }
    LOG_DEBUG(lcSceneView, "{}: set scene exterior mode: {}", *this, mode);
    m_sceneExteriorMode = mode;
    Q_EMIT sceneExteriorModeChanged();
}

void SceneView::updateViewFromCursor()
{
    if (m_status != Active || m_cursorTrackingArea.isNull() || !m_controller
        || !m_controller->textCursor()->textDocumentId().isValid())
        return;
    const QRect area = m_cursorTrackingArea;
    const QSize viewportSize = m_tileManager->viewportSize();
    // The last two arguments are distances from the far edges. QRect::right() is the last column
    // inside the area, so an area at 100,50 of 800 x 600 in a 1000 x 800 viewport gives left 100,
    // top 50, right 1000 - 899 = 101 and bottom 800 - 649 = 151.
    m_tileManager->scrollToMakeScenePositionVisible(
        m_controller->textCursor()->textCursorPosition(), area.left(), area.top(),
        viewportSize.width() - area.right(), viewportSize.height() - area.bottom());
}

void SceneView::setCursorTrackingArea(const QRect &area)
{
    if (area == m_cursorTrackingArea)
        return;
    m_cursorTrackingArea = area;
    // A null area switches the following off, so the view stays where it is.
    if (m_controller && !area.isNull())
        updateViewFromCursor();
    Q_EMIT cursorTrackingAreaChanged();
}

// Called for a new interval and again for each new tile manager, since both the preserving flag
// and the timer's connection belong to one manager.
void SceneView::updateTileRefresh()
{
    if (m_tileRefreshInterval > 0 && m_tileManager) {
        LOG_DEBUG(lcSceneView, "{}: entering periodic tile refresh, interval={}", *this,
                  m_tileRefreshInterval);
        m_tileManager->setPreservingTiles(true);
        // Assigning a new timer destroys the previous one, so a changed interval starts counting
        // afresh and two timers never run side by side.
        m_tileRefreshTimer = std::make_unique<QTimer>();
        m_tileRefreshTimer->setInterval(m_tileRefreshInterval);
        connect(m_tileRefreshTimer.get(), &QTimer::timeout, m_tileManager.get(),
                &SceneTileManager::requestMissingTiles);
        m_tileRefreshTimer->start();
        return;
    }
    // Reached with an interval of zero or less, or with no tile manager to refresh.
    if (m_tileRefreshTimer) {
        LOG_DEBUG(lcSceneView, "{}: exiting periodic tile refresh", *this);
        m_tileRefreshTimer.reset();
    }
    if (m_tileManager)
        m_tileManager->setPreservingTiles(false);
}

void SceneView::setTileRefreshInterval(int interval)
{
    if (interval == m_tileRefreshInterval)
        return;
    m_tileRefreshInterval = interval;
    Q_EMIT tileRefreshIntervalChanged();
    updateTileRefresh();
}
