#pragma once

// Where the tiles of a view lie: the scene area a view keeps covered (its scene rectangle
// widened by the preload margins) cut into cells of one tile each, on a grid anchored at
// the scene origin so that tiles of one scale line up from update to update.

#include "scene/render/viewport.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace scene::renderer {

// In view pixels; they widen the area kept covered around the visible part of the view.
struct RenderMargins
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

struct TileGrid
{
    // The view's scene rectangle widened by the margins.
    QRectF tilesInScene;
    // One tile in scene units.
    QSizeF sceneTileSize;
    // Inclusive cell ranges.
    int col0 = 0;
    int col1 = -1;
    int row0 = 0;
    int row1 = -1;

    int columns() const { return col1 - col0 + 1; }
    int rows() const { return row1 - row0 + 1; }
    QRectF cellRect(int col, int row) const;
};

// The viewport must have a positive scale, and tileSize at least one pixel each way.
TileGrid computeTileGrid(const Viewport &viewport, const QSize &tileSize,
                         const RenderMargins &margins);

} // namespace scene::renderer
