#pragma once

// Draws a page scene for a view as a grid of equal tiles, keeping from one update to the
// next the tiles that still fit the view. Missing tiles are painted in parallel on Qt's
// global thread pool, except those that show the page's typed text, which stay on the
// calling thread (the document's worker thread). The result is a tile set, row by row.
//
// A renderer is used by one thread; its tiles are shared read-only with whoever holds a
// copy of the tile set.

#include "scene/model/foreignbackground.h"
#include "scene/render/tile.h"
#include "scene/render/tilegrid.h"
#include "scene/render/viewport.h"

#include <QRectF>
#include <QRegion>
#include <QSize>

#include <vector>

class Scene;
class SceneRenderContext;

namespace scene::renderer {

// A tile painted only where a view showed it.
struct PartialTile
{
    TilePtr tile;
    // In the tile's pixels.
    QRegion painted;
};

class Renderer
{
public:
    // Sets the settings of a render that the renderer does not choose. Called from several
    // pool threads at once: implementations change no shared state.
    struct IConfigurator
    {
        virtual ~IConfigurator() = default;
        // Before the foreign background is asked for an image; may set or clear the
        // request's option text.
        virtual void configureForeignLayer(scene::ForeignLayerRenderRequest &request) const = 0;
        // After the renderer has set the target, transform, fill colour, root-text flag and
        // base image: render hints, palette, interrupter and the rest.
        virtual void configureContext(SceneRenderContext &context) const = 0;
    };

    // The scene is not owned and must outlive the renderer.
    Renderer(Scene *scene, QSize tileSize);

    Scene *scene() const { return m_scene; }

    QSize tileSize() const { return m_tileSize; }
    // Another size drops every tile.
    void setTileSize(QSize size);

    const TileSet &tiles() const { return m_tiles; }

    // Whether some pixel of the view widened by the margins has no tile.
    bool hasMissingTiles(const Viewport &viewport) const;
    // Drops the tiles under a changed scene area.
    void invalidate(const QRectF &sceneRect);

    // Brings the tiles up to date for the view: drops those outside the view widened by the
    // margins or of another scale, and paints the missing cells. Returns once every job of
    // the update has finished; a job that finds its context's interrupter set leaves its
    // cell out, for the next update to paint. An invalid viewport or tile size changes
    // nothing. The configurator may be null.
    void updateTileSet(const Viewport &viewport, const IConfigurator *configurator);
    // For a view that waits for its missing cells: paints those of the view alone, without
    // the margins, each only as far as the view shows it. The cells the view shows whole
    // join the tiles as updateTileSet adds them; the others are returned, blank beyond the
    // view, and stay missing, for the next update to complete.
    TileSet::Tiles updateViewTiles(const Viewport &viewport, const IConfigurator *configurator);

    // One tile of tileSize whose top-left part shows the union of the dirty rectangles, for
    // a small change; null when that area is larger than a tile. The configurator may be
    // null.
    static TilePtr renderSegment(Scene *scene, const Viewport &viewport, QSize tileSize,
                                 const std::vector<QRectF> &dirty,
                                 const IConfigurator *configurator);

    // Written by the caller before an update. False renders every tile on the calling thread.
    bool parallel = true;
    RenderMargins margins;

private:
    TileSet::Tiles paintMissingCells(const Viewport &viewport, const IConfigurator *configurator,
                                     const RenderMargins &cellMargins, bool viewOnly);

    TileSet m_tiles;
    // The tiles the last update painted only in part, for the next update to complete.
    std::vector<PartialTile> m_partialTiles;
    Scene *m_scene;
    QSize m_tileSize;
};

} // namespace scene::renderer
