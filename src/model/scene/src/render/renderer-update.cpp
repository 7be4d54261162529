#include "scene/render/renderer.h"

#include "render/itemculling.h"
#include "render/renderer-log.h"
#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

namespace scene::renderer {

namespace {

// What every job of one update shares; it lives in paintMissingCells, which outlasts them all.
struct TileUpdateState
{
    TileSet::Tiles results;
    // Tiles painted only as far as the view shows them.
    std::vector<PartialTile> partial;
    QMutex resultsMutex;
    QImage background;
    ItemCulling culling;
};

// Scene to the pixels of a target whose top-left shows `origin`, a point on the pixel grid:
// the translation is taken in whole pixels, so that the rounding of the origin in scene
// units cannot move what painters place by the translation's fraction (text, strokes).
QTransform pixelAlignedTransform(QPointF origin, double scale)
{
    return QTransform(scale, 0, 0, scale, -std::round(origin.x() * scale),
                      -std::round(origin.y() * scale));
}

struct TileJob
{
    TilePtr tile;
    QSize tileSize;
    Scene *scene = nullptr;
    QPointF origin;
    int col0 = 0;
    int row0 = 0;
    int col = 0;
    int row = 0;
    QTransform scaleTransform;
    const Renderer::IConfigurator *configurator = nullptr;
    TileUpdateState *state = nullptr;
    bool overlapsText = false;
    // The pixels of the tile to paint: all of them, or the part a view shows, or what a tile
    // painted that far still lacks.
    QRegion painted;
    // That tile, whose pixels this one begins with; or null.
    TilePtr completes;

    void run() const
    {
        const QRect all(QPoint(0, 0), tileSize);
        if (completes) {
            tile->image = completes->image.copy();
        } else if (painted != QRegion(all)) {
            // Beyond the part the tile stays blank.
            tile->image.fill(Qt::white);
        }
        bool interrupted = false;
        for (const QRect &part : painted) {
            interrupted = !paint(part);
            if (interrupted)
                break;
        }
        if (!interrupted) {
            const QMutexLocker locker(&state->resultsMutex);
            if (completes || painted == QRegion(all))
                state->results.push_back(tile);
            else
                state->partial.push_back({tile, painted});
        }
    }

private:
    // A part other than the whole tile is a target of its own whose top-left is a pixel of
    // the tile, painted as a tile of that origin would be: pixels do not depend on where a
    // target begins. False when the render was interrupted.
    bool paint(const QRect &part) const
    {
        QImage &image = tile->image;
        const bool whole = part == QRect(QPoint(0, 0), tileSize);
        QImage partImage;
        if (!whole)
            partImage = QImage(image.bits() + part.y() * image.bytesPerLine()
                                   + part.x() * image.depth() / 8,
                               part.width(), part.height(), image.bytesPerLine(), image.format());
        SceneRenderContext context;
        context.targetImage = whole ? &image : &partImage;
        context.targetRect = QRect(QPoint(0, 0), part.size());
        const QTransform aligned = pixelAlignedTransform(origin, scaleTransform.m11());
        context.setTransform(QTransform(aligned.m11(), 0, 0, aligned.m22(), aligned.dx() - part.x(),
                                        aligned.dy() - part.y()));
        context.fillColor = Qt::white;
        context.drawRootText = overlapsText;
        context.itemCulling = &state->culling;
        const QImage &background = state->background;
        if (!background.isNull()) {
            // The part's slice of the whole grid's background, sharing its pixels.
            const uchar *start
                = background.constScanLine((row - row0) * tileSize.height() + part.y())
                + ((col - col0) * tileSize.width() + part.x()) * background.depth() / 8;
            context.setBaseImage(QImage(start, part.width(), part.height(),
                                        background.bytesPerLine(), background.format()));
        }
        if (configurator != nullptr)
            configurator->configureContext(context);
        scene->render(context);
        return !context.isInterrupted();
    }
};

// The text cells on this thread; the others taken in turn from one queue by as many pool
// threads as the pool may run and by this thread once its own are done, since it would only
// wait. One thread more than cores measured a little faster than one per core: while the
// view draws its frame on one of them, the tiles still have all the others.
void runTileJobs(const std::vector<TileJob> &callingThreadJobs,
                 const std::vector<TileJob> &sharedJobs)
{
    std::atomic<std::size_t> next {0};
    auto takeJobs = [&] {
        for (std::size_t i = next++; i < sharedJobs.size(); i = next++)
            sharedJobs[i].run();
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    const auto helpers = static_cast<std::size_t>(std::max(1, pool->maxThreadCount()));
    std::vector<QFuture<void>> started;
    for (std::size_t i = 0; i < std::min(helpers, sharedJobs.size()); ++i)
        started.push_back(QtConcurrent::run(pool, takeJobs));
    for (const TileJob &job : callingThreadJobs)
        job.run();
    takeJobs();
    // A helper the pool has not started yet runs here and finds nothing left to take.
    for (QFuture<void> &future : started)
        future.waitForFinished();
}

bool hasRootTextToPaint(const Scene &scene)
{
    const SceneTextItem *text = scene.rootText().get();
    return text != nullptr && scene.rootDocumentVisible() && text->length() > 0;
}

QImage renderForeignBackground(const Scene &scene, ForeignLayerRenderRequest request,
                               const Renderer::IConfigurator *configurator)
{
    if (scene.foreignLayer() == nullptr || !scene.backgroundVisible())
        return QImage();
    if (configurator != nullptr)
        configurator->configureForeignLayer(request);
    return scene.foreignLayer()->render(request);
}

// Whether the viewport and the tile size make a grid of tiles, said in the log as they are.
bool isValidTileUpdate(const Viewport &viewport, QSize tileSize, const Scene *scene)
{
    const double scale = viewport.scale();
    if (!(scale > 0) || viewport.size().width() <= 0 || viewport.size().height() <= 0) {
        LOG_WARNING(lcRenderer, "Renderer::render: invalid viewport");
        return false;
    }
    if (tileSize.width() < 1 || tileSize.height() < 1) {
        LOG_WARNING(lcRenderer, "Renderer::render: ivalid tile size {}", debugPrinted(tileSize));
        return false;
    }

    const QRectF sceneRect = viewport.sceneRect();
    LOG_DEBUG(lcRenderer,
              "update-tile-set: scene={} sceneRect=[{:.1f}, {:.1f} {:.1f} x {:.1f}] "
              "viewport=[{}, {}], tileSize=[{}, {}], focal-point=[{:.2f}, {:.2f}], scale={:.3f}",
              static_cast<const void *>(scene), sceneRect.x(), sceneRect.y(), sceneRect.width(),
              sceneRect.height(), viewport.size().width(), viewport.size().height(),
              tileSize.width(), tileSize.height(), viewport.focalPoint().x(),
              viewport.focalPoint().y(), scale);
    return true;
}

// The background of the foreign layers under the whole grid of tiles, or none.
QImage tileGridBackground(const Scene &scene, const TileGrid &grid, QSize gridPixels, double scale,
                          const Renderer::IConfigurator *configurator)
{
    QImage background = renderForeignBackground(
        scene,
        ForeignLayerRenderRequest {gridPixels,
                                   QPointF(grid.sceneTileSize.width() * grid.col0,
                                           grid.sceneTileSize.height() * grid.row0),
                                   scale, QString()},
        configurator);
    // Each tile views its slice of the background in place, so a smaller image would be
    // read past its end.
    if (!background.isNull()
        && (background.width() < gridPixels.width() || background.height() < gridPixels.height())) {
        LOG_WARNING(lcRenderer, "Renderer::render: background {} smaller than the tiles {}",
                    debugPrinted(background.size()), debugPrinted(gridPixels));
        return {};
    }
    return background;
}

} // namespace

void Renderer::updateTileSet(const Viewport &viewport, const IConfigurator *configurator)
{
    (void)paintMissingCells(viewport, configurator, margins, false);
}

TileSet::Tiles Renderer::updateViewTiles(const Viewport &viewport,
                                         const IConfigurator *configurator)
{
    return paintMissingCells(viewport, configurator, RenderMargins(), true);
}

TileSet::Tiles Renderer::paintMissingCells(const Viewport &viewport,
                                           const IConfigurator *configurator,
                                           const RenderMargins &cellMargins, bool viewOnly)
{
    if (!isValidTileUpdate(viewport, m_tileSize, m_scene))
        return {};
    const double scale = viewport.scale();
    const QRectF sceneRect = viewport.sceneRect();

    const TileGrid grid = computeTileGrid(viewport, m_tileSize, cellMargins);
    const QRectF &inScene = grid.tilesInScene;
    LOG_DEBUG(lcRenderer, " - tilesInScene=[{:.1f}, {:.1f} {:.1f} x {:.1f}]", inScene.x(),
              inScene.y(), inScene.width(), inScene.height());
    LOG_DEBUG(lcRenderer, " - {} tiles originally", m_tiles.size());
    m_tiles.removeTilesOutside(inScene);
    LOG_DEBUG(lcRenderer, " - {} tiles left after viewport exclusion", m_tiles.size());
    m_tiles.removeScaledTiles(grid.sceneTileSize);
    LOG_DEBUG(lcRenderer, " - {} tiles left after scale exclusion", m_tiles.size());

    const QTransform scaleTransform = QTransform::fromScale(scale, scale);
    const QSize gridPixels(grid.columns() * m_tileSize.width(), grid.rows() * m_tileSize.height());

    TileUpdateState state;
    state.background = tileGridBackground(*m_scene, grid, gridPixels, scale, configurator);
    state.results = m_tiles.tiles();

    std::optional<QRect> textArea;
    if (hasRootTextToPaint(*m_scene))
        textArea = viewport.mapRectToView(m_scene->rootText()->paintedRect()).toAlignedRect();

    std::vector<TileJob> callingThreadJobs;
    std::vector<TileJob> sharedJobs;
    for (int col = grid.col0; col <= grid.col1; ++col) {
        for (int row = grid.row0; row <= grid.row1; ++row) {
            const QRectF cell = grid.cellRect(col, row);
            if (std::any_of(state.results.begin(), state.results.end(),
                            [&](const TilePtr &tile) { return tile->rect == cell; }))
                continue;
            const QRect all(QPoint(0, 0), m_tileSize);
            QRegion painted(all);
            TilePtr completes;
            if (viewOnly) {
                // A pixel to spare on each side: the view may place the tile a fraction of a
                // pixel off its own grid.
                painted &= pixelAlignedTransform(cell.topLeft(), scale)
                               .mapRect(sceneRect)
                               .toAlignedRect()
                               .adjusted(-1, -1, 1, 1);
                if (painted.isEmpty())
                    continue;
            } else if (const auto partial
                       = std::find_if(m_partialTiles.begin(), m_partialTiles.end(),
                                      [&](const PartialTile &p) { return p.tile->rect == cell; });
                       partial != m_partialTiles.end()) {
                completes = partial->tile;
                painted -= partial->painted;
            }
            const bool overlapsText
                = textArea && textArea->intersects(viewport.mapRectToView(cell).toAlignedRect());
            TileJob job {std::make_shared<Tile>(cell, m_tileSize),
                         m_tileSize,
                         m_scene,
                         cell.topLeft(),
                         grid.col0,
                         grid.row0,
                         col,
                         row,
                         scaleTransform,
                         configurator,
                         &state,
                         overlapsText,
                         painted,
                         completes};
            if (parallel && !overlapsText)
                sharedJobs.push_back(std::move(job));
            else
                callingThreadJobs.push_back(std::move(job));
        }
    }
    runTileJobs(callingThreadJobs, sharedJobs);

    TileSet result(std::move(state.results));
    result.sortByPosition();
    m_tiles = std::move(result);
    // What a view's update left painted in part is kept for the next update to complete;
    // any other update completes them or drops them with the cells they lie in.
    m_partialTiles = std::move(state.partial);
    TileSet::Tiles partial;
    for (const PartialTile &p : m_partialTiles)
        partial.push_back(p.tile);
    return partial;
}

TilePtr Renderer::renderSegment(Scene *scene, const Viewport &viewport, QSize tileSize,
                                const std::vector<QRectF> &dirty, const IConfigurator *configurator)
{
    QRectF united;
    for (const QRectF &rect : dirty)
        united = united.united(rect);
    const QRect view = viewport.mapRectToView(united).toAlignedRect();
    if (view.width() > tileSize.width() || view.height() > tileSize.height())
        return nullptr;
    const QRectF segment = viewport.mapRectFromView(QRectF(view));
    const double scale = viewport.scale();
    LOG_DEBUG(lcRenderer,
              "render-segment: scene={} sceneRect=[{:.1f}, {:.1f} {:.1f} x {:.1f}] "
              "tileSize=[{}, {}], scale={:.3f}, {} dirty rects",
              static_cast<const void *>(scene), segment.x(), segment.y(), segment.width(),
              segment.height(), tileSize.width(), tileSize.height(), scale, dirty.size());

    auto tile = std::make_shared<Tile>(segment, tileSize);
    SceneRenderContext context;
    context.targetImage = &tile->image;
    context.targetRect = QRect(0, 0, view.width(), view.height());
    context.setTransform(pixelAlignedTransform(segment.topLeft(), scale));
    context.fillColor = Qt::white;
    const QImage background = renderForeignBackground(
        *scene, ForeignLayerRenderRequest {view.size(), segment.topLeft(), scale, std::nullopt},
        configurator);
    if (!background.isNull())
        context.setBaseImage(background);
    if (configurator != nullptr)
        configurator->configureContext(context);
    scene->render(context);
    return tile;
}

} // namespace scene::renderer
