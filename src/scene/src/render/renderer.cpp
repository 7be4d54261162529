/*
 * Keeps a scene's tiles, all dropped when the tile size changes, and tells whether they cover a
 * viewport.
 */
#include "scene/renderer/renderer.h"

#include <QRegion>

namespace scene::renderer {

Renderer::Renderer(Scene *scene, QSize tileSize) : m_scene(scene), m_tileSize(tileSize) { }

void Renderer::setTileSize(QSize size)
{
    if (size == m_tileSize)
        return;
    m_tiles = TileSet();
    m_tileSize = size;
}

bool Renderer::hasMissingTiles(const Viewport &viewport) const
{
    // The margins widen the tested area, so a gap outside the viewport but within them counts too.
    QRegion uncovered(QRect(QPoint(0, 0), viewport.size())
                          .adjusted(-margins.left, -margins.top, margins.right, margins.bottom));
    for (const TilePtr &tile : m_tiles)
        uncovered -= viewport.mapRectToView(tile->rect).toRect();
    return !uncovered.isEmpty();
}

} // namespace scene::renderer
