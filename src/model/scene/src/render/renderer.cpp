/*
 * Keeps a tile cache in step with the scene: a new tile size or changed content drops tiles, and a
 * coverage test tells whether a viewport still has gaps.
 */
#include "scene/render/renderer.h"

#include <QRegion>

namespace scene::renderer {

Renderer::Renderer(Scene *scene, QSize tileSize) : m_scene(scene), m_tileSize(tileSize) { }

void Renderer::setTileSize(QSize size)
{
    if (size == m_tileSize)
        return;
    // Tiles cut to the old size are dropped with the partial ones; an unchanged size returned
    // earlier, keeping the cache.
    m_tiles = TileSet();
    m_partialTiles.clear();
    m_tileSize = size;
}

void Renderer::invalidate(const QRectF &sceneRect)
{
    m_tiles.removeIntersecting(sceneRect);
    std::erase_if(m_partialTiles,
                  [&](const PartialTile &p) { return p.tile->rect.intersects(sceneRect); });
}

bool Renderer::hasMissingTiles(const Viewport &viewport) const
{
    QRegion uncovered(QRect(QPoint(0, 0), viewport.size())
                          .adjusted(-margins.left, -margins.top, margins.right, margins.bottom));
    for (const TilePtr &tile : m_tiles)
        uncovered -= viewport.mapRectToView(tile->rect).toRect();
    return !uncovered.isEmpty();
}

} // namespace scene::renderer
