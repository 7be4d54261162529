#pragma once

// The rendered pieces of a page: a tile is a scene rectangle with the pixels that show it,
// and a tile set the tiles that cover a view, row by row.
//
// A tile is painted once, by its own job, and is read-only afterwards: the renderer, the
// tile sets sent to the view and the view's copies all share it across threads. Its image
// comes from the process-wide image pool and goes back there when the last reference dies,
// on whatever thread that is.

#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <vector>

namespace scene::renderer {

struct Tile
{
    // The image is an unpainted pooled image of that size.
    Tile(const QRectF &rect, const QSize &imageSize);
    ~Tile();
    Tile(const Tile &) = delete;
    Tile &operator=(const Tile &) = delete;

    QRectF rect;
    QImage image;
};

using TilePtr = std::shared_ptr<Tile>;

class TileSet
{
public:
    using Tiles = std::vector<TilePtr>;

    TileSet() = default;
    explicit TileSet(Tiles tiles) : m_tiles(std::move(tiles)) { }

    const Tiles &tiles() const { return m_tiles; }
    int size() const { return static_cast<int>(m_tiles.size()); }
    bool isEmpty() const { return m_tiles.empty(); }
    Tiles::const_iterator begin() const { return m_tiles.begin(); }
    Tiles::const_iterator end() const { return m_tiles.end(); }
    const TilePtr &at(int index) const { return m_tiles.at(static_cast<std::size_t>(index)); }

    // Each removal keeps the order of the tiles that stay.
    // Drops the tiles that intersect r; a null or empty r drops nothing.
    void removeIntersecting(const QRectF &r);
    // Drops the tiles whose scene size is not s (fuzzy comparison).
    void removeScaledTiles(const QSizeF &s);
    // Drops the tiles that do not intersect r.
    void removeTilesOutside(const QRectF &r);

    // Row by row: top ascending, then left ascending, compared exactly.
    void sortByPosition();

private:
    Tiles m_tiles;
};

} // namespace scene::renderer

// Sent by value to the view through queued signals.
Q_DECLARE_METATYPE(scene::renderer::TileSet)
