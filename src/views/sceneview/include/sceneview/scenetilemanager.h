#pragma once

// The picture of one page as the user sees it: the view transform (the scene point at the
// view's centre, the scale, the scroll boundary), the rendered tiles that cover the view and
// the settings they are painted with. It paints no scene content itself: every view or
// setting change schedules a short polish that asks the page's document worker for the
// missing tiles, which come back as queued signals. Viewports read its tile list and redraw
// when it emits changed.
//
// GUI thread only. One manager is bound for its life to one page of one worker; a
// default-constructed one keeps a view transform and never requests tiles.

#include "scene/items/line.h"
#include "scene/render/interrupter.h"
#include "scene/render/scenerendercontext.h"
#include "scene/render/strokerenderer.h"
#include "scene/render/tile.h"
#include "scene/render/viewport.h"

#include <QBasicTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <cstddef>
#include <memory>
#include <vector>

#include "worker/documentworker.h"

namespace sceneview::impl {
class Liaison;
}

class SceneTileManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QSize viewportSize READ viewportSize WRITE setViewportSize NOTIFY viewportSizeChanged)
    Q_PROPERTY(QSize tileSize READ tileSize WRITE setTileSize NOTIFY tileSizeChanged)
    Q_PROPERTY(QPointF center READ center NOTIFY transformChanged)
    Q_PROPERTY(double scale READ scale NOTIFY transformChanged)
    Q_PROPERTY(QRectF sceneBoundingRect READ sceneBoundingRect WRITE setSceneBoundingRect NOTIFY
                   sceneBoundingRectChanged)
    Q_PROPERTY(DocumentWorker *worker READ worker CONSTANT)
    Q_PROPERTY(QString pageId READ pageId CONSTANT)
    Q_PROPERTY(bool preservingTiles READ preservingTiles WRITE setPreservingTiles NOTIFY
                   preservingTilesChanged)
    Q_PROPERTY(bool preloading READ preloading WRITE setPreloading NOTIFY preloadingChanged)
    Q_PROPERTY(bool selectedIncluded READ selectedIncluded WRITE setSelectedIncluded NOTIFY
                   selectedIncludedChanged)
    Q_PROPERTY(bool unselectedIncluded READ unselectedIncluded WRITE setUnselectedIncluded NOTIFY
                   unselectedIncludedChanged)
    Q_PROPERTY(bool tileAntialiasing READ tileAntialiasing WRITE setTileAntialiasing NOTIFY
                   tileAntialiasingChanged)
    Q_PROPERTY(bool dottedTemplateLines READ dottedTemplateLines WRITE setDottedTemplateLines NOTIFY
                   dottedTemplateLinesChanged)
    Q_PROPERTY(SceneRenderContext::ColorTheme colorTheme READ colorTheme WRITE setColorTheme NOTIFY
                   colorThemeChanged)
    Q_PROPERTY(QString backgroundFilter READ backgroundFilter WRITE setBackgroundFilter NOTIFY
                   backgroundFilterChanged)
    Q_PROPERTY(bool transactionEnabled READ transactionEnabled WRITE setTransactionEnabled NOTIFY
                   transactionEnabledChanged)
    Q_PROPERTY(bool transactionRunning READ transactionRunning NOTIFY transactionRunningChanged)
    Q_PROPERTY(bool pendingTiles READ pendingTiles NOTIFY pendingTilesChanged)
    Q_PROPERTY(QTransform viewToSceneTransform READ viewToSceneTransform NOTIFY transformChanged)
    Q_PROPERTY(QTransform sceneToViewTransform READ sceneToViewTransform NOTIFY transformChanged)
    Q_PROPERTY(int leftRenderMargin READ leftRenderMargin WRITE setLeftRenderMargin NOTIFY
                   leftRenderMarginChanged)
    Q_PROPERTY(int topRenderMargin READ topRenderMargin WRITE setTopRenderMargin NOTIFY
                   topRenderMarginChanged)
    Q_PROPERTY(int rightRenderMargin READ rightRenderMargin WRITE setRightRenderMargin NOTIFY
                   rightRenderMarginChanged)
    Q_PROPERTY(int bottomRenderMargin READ bottomRenderMargin WRITE setBottomRenderMargin NOTIFY
                   bottomRenderMarginChanged)

public:
    enum ChangeType {
        // The tile list or the view transform changed; the rect is the whole viewport.
        FullUpdate = 0,
        // Only the pixels inside the rect changed; the tile list is the same.
        SegmentUpdate = 1,
    };

    using Palette = StrokeRenderer::Palette;
    using Tiles = std::vector<scene::renderer::TilePtr>;

    SceneTileManager();
    SceneTileManager(DocumentWorker *worker, const QString &pageId, QImage::Format tileImageFormat);
    ~SceneTileManager() override;

    QSize viewportSize() const { return m_viewport.size(); }
    void setViewportSize(const QSize &size);
    QSize tileSize() const { return m_tileSize; }
    void setTileSize(const QSize &size);
    // Screen pixels per view pixel: tiles are rendered at the screen's resolution, so that a
    // page on a scaled desktop is as sharp as the text around it. Tile and margin sizes stay
    // in view pixels.
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);
    QPointF center() const { return m_viewport.focalPoint(); }
    double scale() const { return m_viewport.scale(); }
    QRectF sceneBoundingRect() const { return m_viewport.sceneBoundingRect(); }
    void setSceneBoundingRect(const QRectF &rect);
    DocumentWorker *worker() const { return m_worker; }
    QString pageId() const { return m_pageId; }
    bool preservingTiles() const { return m_preservingTiles; }
    void setPreservingTiles(bool preserving);
    bool preloading() const { return m_preloading; }
    void setPreloading(bool preloading);
    bool selectedIncluded() const { return m_selectedIncluded; }
    void setSelectedIncluded(bool included);
    bool unselectedIncluded() const { return m_unselectedIncluded; }
    void setUnselectedIncluded(bool included);
    bool tileAntialiasing() const { return m_tileAntialiasing; }
    void setTileAntialiasing(bool antialiasing);
    bool dottedTemplateLines() const { return m_dottedTemplateLines; }
    void setDottedTemplateLines(bool dotted);
    SceneRenderContext::ColorTheme colorTheme() const { return m_colorTheme; }
    void setColorTheme(SceneRenderContext::ColorTheme theme);
    QString backgroundFilter() const { return m_backgroundFilter; }
    void setBackgroundFilter(const QString &filter);
    bool transactionEnabled() const { return m_transactionEnabled; }
    void setTransactionEnabled(bool enabled);
    bool transactionRunning() const { return m_transactionEnabled || m_transactionState != 0; }
    bool pendingTiles() const;
    QTransform viewToSceneTransform() const { return m_viewport.inverseTransform(); }
    QTransform sceneToViewTransform() const { return m_viewport.transform(); }
    int leftRenderMargin() const { return m_leftRenderMargin; }
    void setLeftRenderMargin(int margin);
    int topRenderMargin() const { return m_topRenderMargin; }
    void setTopRenderMargin(int margin);
    int rightRenderMargin() const { return m_rightRenderMargin; }
    void setRightRenderMargin(int margin);
    int bottomRenderMargin() const { return m_bottomRenderMargin; }
    void setBottomRenderMargin(int margin);

    // Not seen by QML.
    void setPalette(const Palette &palette) { m_palette = palette; }
    const Palette &palette() const { return m_palette; }
    QImage::Format tileImageFormat() const { return m_tileImageFormat; }
    // In drawing order: tiles left from an earlier scale first, while the view's new tiles
    // are in but those of its render margins are not yet, then the current ones.
    const Tiles &tiles() const { return m_tiles; }
    // The current tiles that meet a view rect, on white, as the rect's pixels.
    QImage renderTilesToImage(const QRect &viewRect) const;

public Q_SLOTS:
    void setFocalPoint(QPointF sceneCenter, double scale);
    void zoomOnPoint(QPointF pointInView, double zoomFactor);
    void zoom(double zoomFactor);
    void moveViewBy(QPointF viewOffset);
    void scrollToMakeScenePositionVisible(QPointF posInScene, int leftViewEdge = 0,
                                          int topViewEdge = 0, int rightViewEdge = 0,
                                          int bottomViewEdge = 0);
    void scrollToMakeSceneRectangleVisible(QRectF rectInScene, int leftViewEdge = 0,
                                           int topViewEdge = 0, int rightViewEdge = 0,
                                           int bottomViewEdge = 0);
    void reset();
    void reload();
    virtual void requestMissingTiles();
    QPointF viewToScene(QPointF pointInView) const { return m_viewport.mapFromView(pointInView); }
    QRectF viewToScene(QRectF rectInView) const { return m_viewport.mapRectFromView(rectInView); }
    QPointF sceneToView(QPointF pointInScene) const { return m_viewport.mapToView(pointInScene); }
    QRectF sceneToView(QRectF rectInScene) const { return m_viewport.mapRectToView(rectInScene); }
    void renderLineToTiles(Line line);
    QRect viewportRect() const { return QRect(QPoint(0, 0), m_viewport.size()); }
    void updatePolish();
    void resetPendingJobs();
    void setTextClampToBackground(bool clamp) { m_textClampToBackground = clamp; }

Q_SIGNALS:
    void changed(QRect dirtyRect, SceneTileManager::ChangeType changeType);
    void tileSizeChanged();
    void viewportSizeChanged();
    void transformChanged();
    void workerChanged();
    void pageIdChanged();
    void preservingTilesChanged();
    void preloadingChanged();
    void selectedIncludedChanged();
    void unselectedIncludedChanged();
    void tileAntialiasingChanged();
    void dottedTemplateLinesChanged();
    void backgroundFilterChanged();
    void sceneBoundingRectChanged();
    void colorThemeChanged();
    void leftRenderMarginChanged();
    void topRenderMarginChanged();
    void rightRenderMarginChanged();
    void bottomRenderMarginChanged();
    void pendingTilesChanged();
    void transactionRunningChanged();
    void transactionEnabledChanged();

protected:
    void timerEvent(QTimerEvent *event) override;

private Q_SLOTS:
    void onTilesReady(scene::renderer::TileSet tileSet, std::vector<QRectF> dirtyRects,
                      std::shared_ptr<Interrupter> interrupter);
    void onViewTilesReady(scene::renderer::TileSet tileSet,
                          std::shared_ptr<Interrupter> interrupter);
    void onSegmentTileReady(std::shared_ptr<scene::renderer::Tile> tile,
                            std::vector<QRectF> dirtyRects,
                            std::shared_ptr<Interrupter> interrupter);
    void onSceneChanged(QRectF dirtySceneRect);
    void onJobQueueSizeChanged();
    void onWorkerDeleted();
    void onPagesRemoved(qulonglong jobId, QList<int> pages, QStringList pageIds);

private:
    template<typename Operation>
    void setFocalPoint_helper(Operation &&operation, bool requestAtOnce = false);
    void requestPolish();
    void connectToWorker();
    void retireTiles();
    bool checkPreloadBeforeRequesting();
    void applyRecentLinesToTiles();
    void removeDeliveredDirtyRects(const std::vector<QRectF> &delivered);
    void finishTransactionOnAccept();
    void setTransactionState(int state);
    // A rendering option changed: every tile is rendered afresh.
    void renderingOptionChanged();
    void viewSettingChanged();
    const void *liaisonAddress() const { return m_liaison.get(); }
    // The view in the tiles' own pixels: the view's viewport at the device pixel ratio.
    scene::renderer::Viewport renderViewport() const;

    DocumentWorker *m_worker = nullptr;
    QString m_pageId;
    Tiles m_tiles;
    // How many tiles at the front of m_tiles are left from before the view's own tiles of the
    // current request arrived: shown scaled until its complete set replaces them.
    std::size_t m_fallbackTiles = 0;
    scene::renderer::Viewport m_viewport;
    std::shared_ptr<sceneview::impl::Liaison> m_liaison;
    QSize m_tileSize {-1, -1};
    qreal m_devicePixelRatio = 1.0;
    int m_leftRenderMargin = 0;
    int m_rightRenderMargin = 0;
    int m_topRenderMargin = 0;
    int m_bottomRenderMargin = 0;
    bool m_preservingTiles = false;
    bool m_selectedIncluded = false;
    bool m_unselectedIncluded = true;
    bool m_tileAntialiasing = false;
    bool m_dottedTemplateLines = false;
    QString m_backgroundFilter;
    QImage::Format m_tileImageFormat = QImage::Format_RGB32;
    SceneRenderContext::ColorTheme m_colorTheme = SceneRenderContext::DeviceTheme;
    Palette m_palette = StrokeRenderer::kDefaultPalette;
    bool m_transactionEnabled = false;
    // 0 none; 1 the scene changed while a transaction was open; 2 the request covering those
    // changes has been issued.
    int m_transactionState = 0;
    QBasicTimer m_polishTimer;
    bool m_preloading = false;
    bool m_preloadDelayed = false;
    QList<Line> m_recentLines;
    std::vector<QRectF> m_sceneDirtyRects;
    bool m_requestMissing = false;
    bool m_textClampToBackground = false;
};

Q_DECLARE_METATYPE(SceneTileManager::ChangeType)
