/*
 * The visible scene rectangle, widened by margins, is turned into an inclusive range of tile
 * columns and rows, whose cells are counted from the scene origin.
 */
#include "scene/render/tilegrid.h"

#include <cmath>

namespace scene::renderer {

// Negative indices are valid and lie left of or above the origin.
QRectF TileGrid::cellRect(int col, int row) const
{
    return QRectF(sceneTileSize.width() * col, sceneTileSize.height() * row, sceneTileSize.width(),
                  sceneTileSize.height());
}

TileGrid computeTileGrid(const Viewport &viewport, const QSize &tileSize,
                         const RenderMargins &margins)
{
    const double scale = viewport.scale();
    TileGrid grid;
    // Margins are in view pixels, hence the division by the scale.
    grid.tilesInScene = viewport.sceneRect().adjusted(
        -margins.left / scale, -margins.top / scale, margins.right / scale, margins.bottom / scale);
    const double tw = tileSize.width() / scale;
    const double th = tileSize.height() / scale;
    grid.sceneTileSize = QSizeF(tw, th);
    // An edge exactly on a tile boundary closes the range there rather than opening a cell
    // of zero width.
    grid.col0 = static_cast<int>(std::floor(grid.tilesInScene.left() / tw));
    // With 100-unit tiles, a right edge at 200 gives column 1, and 201 gives column 2.
    grid.col1 = static_cast<int>(std::ceil(grid.tilesInScene.right() / tw) - 1);
    grid.row0 = static_cast<int>(std::floor(grid.tilesInScene.top() / th));
    grid.row1 = static_cast<int>(std::ceil(grid.tilesInScene.bottom() / th) - 1);
    return grid;
}

} // namespace scene::renderer
