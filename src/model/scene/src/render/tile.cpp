/*
 * Each tile holds an image taken from the shared pool for as long as it lives, and a tile set
 * discards or orders its tiles purely by their rectangles. The removal methods differ only in the
 * test they pass to one erase helper. Erasing a tile's pointer is what lets its image return to
 * the pool, through the destructor.
 */
#include "scene/render/tile.h"

#include "render/imagepool.h"
#include "render/renderer-log.h"

#include <algorithm>

namespace scene::renderer {

Tile::Tile(const QRectF &rect, const QSize &imageSize)
    : rect(rect), image(ImagePool::instance().acquire(imageSize))
{ }

Tile::~Tile()
{
    ImagePool::instance().insert(image);
}

namespace {

// Survivors keep their relative order, so a sorted set stays sorted after a removal.
template<typename Drop>
void removeTilesWhere(TileSet::Tiles &tiles, Drop drop)
{
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(),
                               [&](const TilePtr &tile) { return drop(tile->rect); }),
                tiles.end());
}

} // namespace

void TileSet::removeIntersecting(const QRectF &r)
{
    removeTilesWhere(m_tiles, [&](const QRectF &rect) {
        // Tiles that merely share an edge with r are kept: a tile spanning x 0 to 100 survives an
        // r that starts at x = 100.
        if (!rect.intersects(r))
            return false;
        LOG_DEBUG(lcRenderer,
                  "tileset({})::removeIntersecting({:.1f}, {:.1f}, {:.1f} x {:.1f}): dropping: "
                  "[{:.1f}, {:.1f}, {:.1f} x {:.1f}]",
                  static_cast<const void *>(this), r.x(), r.y(), r.width(), r.height(), rect.x(),
                  rect.y(), rect.width(), rect.height());
        return true;
    });
}

void TileSet::removeScaledTiles(const QSizeF &s)
{
    removeTilesWhere(m_tiles, [&](const QRectF &rect) {
        // QSizeF compares fuzzily, so sizes that differ only by division rounding count as equal.
        if (rect.size() == s)
            return false;
        LOG_DEBUG(lcRenderer,
                  "tileset({})::removeScaledTiles({:.1f} x {:.1f}): dropping [{:.1f}, {:.1f}, "
                  "{:.1f} x {:.1f}]",
                  static_cast<const void *>(this), s.width(), s.height(), rect.x(), rect.y(),
                  rect.width(), rect.height());
        return true;
    });
}

void TileSet::removeTilesOutside(const QRectF &r)
{
    // An empty r intersects nothing, so it drops all tiles.
    removeTilesWhere(m_tiles, [&](const QRectF &rect) {
        if (rect.intersects(r))
            return false;
        LOG_DEBUG(lcRenderer,
                  "tileset({})::removeTilesOutside({:.1f}, {:.1f}, {:.1f} x {:.1f}): dropping "
                  "[{:.1f}, {:.1f}, {:.1f} x {:.1f}]",
                  static_cast<const void *>(this), r.x(), r.y(), r.width(), r.height(), rect.x(),
                  rect.y(), rect.width(), rect.height());
        return true;
    });
}

void TileSet::sortByPosition()
{
    // Row by row, then left to right within a row; tiles at the same position keep their order.
    std::stable_sort(m_tiles.begin(), m_tiles.end(), [](const TilePtr &a, const TilePtr &b) {
        if (a->rect.top() != b->rect.top())
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
}

} // namespace scene::renderer
