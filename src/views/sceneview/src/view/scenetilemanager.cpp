/*
 * Keeps a viewport and the rendered tiles that cover it, and asks for new tiles when the view or
 * the look of the page changes. Setters store their value, emit their signal and end in
 * viewSettingChanged or renderingOptionChanged, which mark tiles as missing and start a short
 * polish timer. When the timer fires, updatePolish turns whatever gathered in the meantime into
 * one call of requestMissingTiles. A change of focal point follows the same path, except that a
 * zoom on a point may ask for its tiles without waiting. m_requestMissing and m_sceneDirtyRects
 * carry the outstanding work between these steps, and m_preservingTiles holds it back.
 */
#include "sceneview/scenetilemanager.h"

#include "view/liaison.h"
#include "view/view-log.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {

// Registered during static initialisation, so that Qt's meta-type system knows the type before a
// manager exists; queued connections need that to copy a signal argument of this type.
const int kChangeTypeMetaType = qRegisterMetaType<SceneTileManager::ChangeType>();

// Qt's fuzzy comparison, which treats a zero on either side as needing an absolute match.
bool tileManagerFuzzyEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // The tolerance is relative to the smaller value: 1000 and 1000 + 1e-10 match, since 1e-10 *
    // 1e12 is about 100, while 1000 + 1e-8 gives about 10000 and differs. A NaN fails the
    // comparison and so counts as different.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

// With no worker to connect to, this constructor makes a liaison of its own and leaves
// connectToWorker out.
SceneTileManager::SceneTileManager() : m_liaison(std::make_shared<sceneview::impl::Liaison>())
{
    (void)kChangeTypeMetaType;
    m_viewport.setFocalPoint(QPointF(0, 0), 1.0);
}

SceneTileManager::SceneTileManager(DocumentWorker *worker, const QString &pageId,
                                   QImage::Format tileImageFormat)
    : m_worker(worker), m_pageId(pageId), m_tileImageFormat(tileImageFormat)
{
    // Set before connecting, so the viewport already has a defined centre and a scale of 1 when
    // connectToWorker runs.
    m_viewport.setFocalPoint(QPointF(0, 0), 1.0);
    connectToWorker();
}

SceneTileManager::~SceneTileManager() = default;

bool SceneTileManager::pendingTiles() const
{
    // Worked out from the timer and the liaison instead of being stored. Code that changes either
    // has to read it beforehand to know whether pendingTilesChanged is due, as requestPolish does.
    return m_polishTimer.isActive() || (m_liaison && m_liaison->currentRequest() != nullptr);
}

// Runs the operation on the viewport and compares what the viewport holds before and after, not
// the arguments. An operation that leaves the view where it was therefore emits nothing and
// requests nothing.
template<typename Operation>
void SceneTileManager::setFocalPoint_helper(Operation &&operation, bool requestAtOnce)
{
    // Read before anything is emitted: listeners of transformChanged may call setters that start
    // the polish timer, and that must not make this change look like one that follows a pending
    // one.
    const bool wasPending = pendingTiles();
    const QPointF oldCenter = m_viewport.focalPoint();
    const double oldScale = m_viewport.scale();
    operation(m_viewport);
    const QPointF newCenter = m_viewport.focalPoint();
    const double newScale = m_viewport.scale();
    // A NaN compares unequal to itself, so it counts as a change.
    const bool scaleChanged = !(newScale == oldScale);
    // The centre is compared with a tolerance, so rounding noise in a pan is dropped, but the
    // scale exactly.
    if (tileManagerFuzzyEqual(oldCenter.x(), newCenter.x())
        && tileManagerFuzzyEqual(oldCenter.y(), newCenter.y()) && !scaleChanged)
        return;
    LOG_DEBUG(lcSceneTileManager, "{}: focal point: center={}, scale={}", liaisonAddress(),
              newCenter, newScale);
    // A pan keeps the tiles as they are, because each is placed by its scene rectangle; a new
    // scale retires them, and does so before listeners hear of the transform.
    if (scaleChanged)
        retireTiles();
    Q_EMIT transformChanged();
    // Needed by the polish below: updatePolish asks for nothing when this is unset and no scene
    // rectangle is dirty.
    m_requestMissing = true;
    // Until the tiles of a zoom arrive the view shows the earlier ones scaled: the first
    // zoom of a run asks for the new ones at once instead of after the polish delay. The view
    // has set its margins for the new scale on transformChanged, so the request carries them,
    // and the polish they started has nothing left to ask; the zooms that follow while it is
    // under way are gathered by the polish as before.
    bool sent = false;
    if (requestAtOnce && !wasPending && !m_preservingTiles) {
        requestMissingTiles();
        // Whether a request really went out is read from the liaison. If none did, the polish is
        // still started below, so the change is not lost.
        sent = m_liaison && m_liaison->currentRequest();
        if (sent)
            m_polishTimer.stop();
    }
    if (!sent)
        requestPolish();
    Q_EMIT changed(viewportRect(), FullUpdate);
}

void SceneTileManager::setFocalPoint(QPointF sceneCenter, double scale)
{
    setFocalPoint_helper([&](auto &viewport) { viewport.setFocalPoint(sceneCenter, scale); });
}

void SceneTileManager::zoomOnPoint(QPointF pointInView, double zoomFactor)
{
    setFocalPoint_helper([&](auto &viewport) { viewport.zoomOnPoint(pointInView, zoomFactor); },
                         true);
}

// Zooms about the centre of the view: at scale 2 a factor of 1.5 gives scale 3 around the same
// scene point.
void SceneTileManager::zoom(double zoomFactor)
{
    setFocalPoint(center(), scale() * zoomFactor);
}

void SceneTileManager::moveViewBy(QPointF viewOffset)
{
    setFocalPoint_helper([&](auto &viewport) { viewport.moveBy(viewOffset); });
}

void SceneTileManager::scrollToMakeScenePositionVisible(QPointF posInScene, int leftViewEdge,
                                                        int topViewEdge, int rightViewEdge,
                                                        int bottomViewEdge)
{
    setFocalPoint_helper([&](auto &viewport) {
        viewport.scrollToMakePositionVisible(posInScene, leftViewEdge, topViewEdge, rightViewEdge,
                                             bottomViewEdge);
    });
}

void SceneTileManager::scrollToMakeSceneRectangleVisible(QRectF rectInScene, int leftViewEdge,
                                                         int topViewEdge, int rightViewEdge,
                                                         int bottomViewEdge)
{
    setFocalPoint_helper([&](auto &viewport) {
        viewport.scrollToMakeRectangleVisible(rectInScene, leftViewEdge, topViewEdge, rightViewEdge,
                                              bottomViewEdge);
    });
}

void SceneTileManager::viewSettingChanged()
{
    // For changes to which area needs tiles, not to how a tile looks: the tiles held stay in use
    // and only missing ones are asked for.
    m_requestMissing = true;
    requestPolish();
}

void SceneTileManager::renderingOptionChanged()
{
    // The tiles held were drawn with the old option, so they are retired before the request;
    // asking for missing tiles alone would leave them counted as current.
    retireTiles();
    viewSettingChanged();
}

void SceneTileManager::setViewportSize(const QSize &size)
{
    if (size == m_viewport.size())
        return;
    // The viewport takes the size before the signals go out, so a listener that reads the
    // transform gets the one for the new size.
    m_viewport.setSize(size);
    LOG_DEBUG(lcSceneTileManager, "{}: viewport size: {}", liaisonAddress(), size);
    Q_EMIT viewportSizeChanged();
    Q_EMIT transformChanged();
    viewSettingChanged();
}

void SceneTileManager::setTileSize(const QSize &size)
{
    if (size == m_tileSize)
        return;
    m_tileSize = size;
    LOG_DEBUG(lcSceneTileManager, "{}: tile size: {}", liaisonAddress(), size);
    Q_EMIT tileSizeChanged();
    viewSettingChanged();
}

void SceneTileManager::setDevicePixelRatio(qreal ratio)
{
    // The negated comparison also turns away NaN, along with zero and negative ratios; infinity
    // needs the separate test.
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio == m_devicePixelRatio)
        return;
    m_devicePixelRatio = ratio;
    LOG_DEBUG(lcSceneTileManager, "{}: device pixel ratio: {}", liaisonAddress(), ratio);
    viewSettingChanged();
}

scene::renderer::Viewport SceneTileManager::renderViewport() const
{
    if (m_devicePixelRatio == 1.0)
        return m_viewport;
    // Size and scale grow together, so the same part of the scene is covered with more pixels:
    // 800x600 at scale 1.5 and ratio 2 becomes 1600x1200 at scale 3, and 800 / 1.5 equals 1600 /
    // 3. The size is rounded to whole pixels.
    const QSize size = (QSizeF(m_viewport.size()) * m_devicePixelRatio).toSize();
    return {size, m_viewport.focalPoint(), m_viewport.scale() * m_devicePixelRatio};
}

void SceneTileManager::setSceneBoundingRect(const QRectF &rect)
{
    // QRectF compares fuzzily.
    if (rect == m_viewport.sceneBoundingRect())
        return;
    // Applies at the next view change.
    m_viewport.setSceneBoundingRect(rect);
    Q_EMIT sceneBoundingRectChanged();
}

// A margin changes only the area to cover, so these setters go through viewSettingChanged and keep
// the tiles. The member is stored before the signal, so listeners read the new value.
#define QZ_TILE_MANAGER_MARGIN_SETTER(setter, member, signal)                                      \
    void SceneTileManager::setter(int margin)                                                      \
    {                                                                                              \
        if (margin == member)                                                                      \
            return;                                                                                \
        member = margin;                                                                           \
        Q_EMIT signal();                                                                           \
        viewSettingChanged();                                                                      \
    }

QZ_TILE_MANAGER_MARGIN_SETTER(setLeftRenderMargin, m_leftRenderMargin, leftRenderMarginChanged)
QZ_TILE_MANAGER_MARGIN_SETTER(setTopRenderMargin, m_topRenderMargin, topRenderMarginChanged)
QZ_TILE_MANAGER_MARGIN_SETTER(setRightRenderMargin, m_rightRenderMargin, rightRenderMarginChanged)
QZ_TILE_MANAGER_MARGIN_SETTER(setBottomRenderMargin, m_bottomRenderMargin,
                              bottomRenderMarginChanged)
#undef QZ_TILE_MANAGER_MARGIN_SETTER

void SceneTileManager::setPreservingTiles(bool preserving)
{
    LOG_DEBUG(lcSceneTileManager, "{}: setPreservingTiles: {} -> {}", liaisonAddress(),
              m_preservingTiles, preserving);
    if (preserving == m_preservingTiles)
        return;
    // While this is set, updatePolish sends nothing but leaves m_requestMissing and the dirty
    // rectangles alone. Clearing it ends in viewSettingChanged below, whose polish then picks up
    // what was held back.
    m_preservingTiles = preserving;
    Q_EMIT preservingTilesChanged();
    viewSettingChanged();
}

void SceneTileManager::setPreloading(bool preloading)
{
    if (preloading == m_preloading)
        return;
    m_preloading = preloading;
    // A request put off during preloading is made now, directly and not through the polish.
    // m_preloading is already false at this point, and the flag is cleared first so that the
    // request is made once.
    if (!preloading && m_preloadDelayed) {
        m_preloadDelayed = false;
        requestMissingTiles();
    }
    Q_EMIT preloadingChanged();
}

// Unlike the margin setters, these end in renderingOptionChanged: each option affects the picture
// in a tile, so tiles drawn with the old value cannot stay current.
#define QZ_TILE_MANAGER_OPTION_SETTER(setter, type, member, signal)                                \
    void SceneTileManager::setter(type value)                                                      \
    {                                                                                              \
        if (value == member)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        Q_EMIT signal();                                                                           \
        renderingOptionChanged();                                                                  \
    }

QZ_TILE_MANAGER_OPTION_SETTER(setSelectedIncluded, bool, m_selectedIncluded,
                              selectedIncludedChanged)
QZ_TILE_MANAGER_OPTION_SETTER(setUnselectedIncluded, bool, m_unselectedIncluded,
                              unselectedIncludedChanged)
QZ_TILE_MANAGER_OPTION_SETTER(setTileAntialiasing, bool, m_tileAntialiasing,
                              tileAntialiasingChanged)
QZ_TILE_MANAGER_OPTION_SETTER(setDottedTemplateLines, bool, m_dottedTemplateLines,
                              dottedTemplateLinesChanged)
QZ_TILE_MANAGER_OPTION_SETTER(setColorTheme, SceneRenderContext::ColorTheme, m_colorTheme,
                              colorThemeChanged)
QZ_TILE_MANAGER_OPTION_SETTER(setBackgroundFilter, const QString &, m_backgroundFilter,
                              backgroundFilterChanged)
#undef QZ_TILE_MANAGER_OPTION_SETTER

void SceneTileManager::setTransactionEnabled(bool enabled)
{
    if (enabled == m_transactionEnabled)
        return;
    LOG_DEBUG(lcSceneTileManager, "{}: setTransactionEnabled: {}", liaisonAddress(), enabled);
    // transactionRunning() is compared before and after the assignment, so its signal goes out
    // only when the result flips, not whenever one of its inputs changes.
    const bool wasRunning = transactionRunning();
    m_transactionEnabled = enabled;
    if (transactionRunning() != wasRunning)
        Q_EMIT transactionRunningChanged();
    Q_EMIT transactionEnabledChanged();
}

void SceneTileManager::setTransactionState(int state)
{
    const bool wasRunning = transactionRunning();
    m_transactionState = state;
    if (transactionRunning() != wasRunning)
        Q_EMIT transactionRunningChanged();
}

void SceneTileManager::finishTransactionOnAccept()
{
    // Any state other than 2 is left alone. A second call does nothing, since the first one left
    // the state at 0.
    if (m_transactionState == 2)
        setTransactionState(0);
}

void SceneTileManager::requestPolish()
{
    // A running timer is not restarted, so a steady stream of changes cannot keep pushing the
    // polish back; all that arrive within the 3 ms share one.
    if (m_polishTimer.isActive())
        return;
    // Read before the timer starts, because an active timer alone makes pendingTiles() true. With
    // a request already under way nothing changes for listeners and no signal is sent.
    const bool wasPending = pendingTiles();
    LOG_DEBUG(lcSceneTileManager, "{}: -> polish requested", liaisonAddress());
    m_polishTimer.start(3, this);
    if (!wasPending)
        Q_EMIT pendingTilesChanged();
}

void SceneTileManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_polishTimer.timerId()) {
        updatePolish();
        return;
    }
    QObject::timerEvent(event);
}

void SceneTileManager::updatePolish()
{
    if (!m_polishTimer.isActive())
        return;
    // The timer repeats until stopped. Stopping it before the request also leaves pendingTiles()
    // to depend on the request alone.
    m_polishTimer.stop();
    LOG_DEBUG(lcSceneTileManager,
              "{}: -> updatePolish(): preserve={}, requestMissing={}, sceneDirty={}",
              liaisonAddress(), m_preservingTiles, m_requestMissing, m_sceneDirtyRects.size());
    if (!m_preservingTiles && (m_requestMissing || !m_sceneDirtyRects.empty()))
        requestMissingTiles();
}

void SceneTileManager::reset()
{
    resetPendingJobs();
    m_tiles.clear();
    m_fallbackTiles = 0;
    if (m_liaison)
        m_liaison->setAcceptedTiles({});
    m_preloadDelayed = false;
    // Outstanding work is dropped as well, so nothing is requested after a reset until a later
    // change or reload asks for it.
    m_polishTimer.stop();
    m_requestMissing = false;
    m_sceneDirtyRects.clear();
    // Both fields are set directly and compared once, so transactionRunningChanged goes out at
    // most once; going through the setters could announce a state between the two.
    const bool wasRunning = transactionRunning();
    m_transactionEnabled = false;
    m_transactionState = 0;
    if (transactionRunning() != wasRunning)
        Q_EMIT transactionRunningChanged();
    Q_EMIT changed(viewportRect(), FullUpdate);
}

void SceneTileManager::reload()
{
    reset();
    // Called directly because reset has just cleared m_requestMissing and the dirty rectangles: a
    // polish would find nothing to ask for.
    requestMissingTiles();
}

QImage SceneTileManager::renderTilesToImage(const QRect &viewRect) const
{
    QImage image(viewRect.size(), QImage::Format_RGB32);
    // Areas that no tile covers stay white.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the corner of viewRect to the image's origin: with viewRect at (100, 50), a tile at
    // view position (120, 60) is painted at (20, 10).
    painter.translate(-viewRect.topLeft());
    for (const auto &tile : m_tiles) {
        // Each tile is placed by its scene rectangle under the present transform and its image
        // stretched to fit, so a tile rendered at another scale or pixel ratio still lands in the
        // right place.
        const QRect tileRect = sceneToView(tile->rect).toRect();
        if (tileRect.intersects(viewRect))
            painter.drawImage(tileRect, tile->image);
    }
    return image;
}
