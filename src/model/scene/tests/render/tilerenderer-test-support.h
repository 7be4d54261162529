#pragma once

// What the tile renderer tests compare tile sets by: their rectangles, in order.

#include "scene/render/tile.h"

#include <QRectF>

#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
// Readable failures of rectangle lists.
inline void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
         << ")";
}
QT_END_NAMESPACE

namespace tilestest {

inline std::vector<QRectF> tileRects(const scene::renderer::TileSet &set)
{
    std::vector<QRectF> rects;
    for (const scene::renderer::TilePtr &tile : set)
        rects.push_back(tile->rect);
    return rects;
}

} // namespace tilestest
