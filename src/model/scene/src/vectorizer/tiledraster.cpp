/*
 * Copies image rows into the sparse raster block by block, so that only tiles and blocks the
 * region touches are expanded, and uniform ones collapse again if the flags ask.
 */
#include "vectorizer/tiledraster.h"

namespace scene::vectorizer {

void copyRows(ColorRaster &raster, const RasterRegion &region, const std::uint8_t *bits,
              std::int64_t bytesPerLine, std::uint32_t flags)
{
    raster.forEachTile(region, [&](std::size_t index, const RasterRegion &local) {
        ColorRaster::Tile &tile = raster.tile(index);
        // Expanding with the old value preserves pixels outside the region; recycled storage would
        // otherwise show its leftovers.
        raster.acquireTile(tile, true);
        ColorRaster::forEachBlock(local, [&](std::size_t blockIndex, const RasterRegion &block) {
            ColorRaster::Block &b = ColorRaster::blockOf(tile, blockIndex);
            raster.acquireBlock(b, true);
            std::uint32_t *pixels = std::get<1>(b).data();
            for (std::uint64_t row = 0; row < block.height; ++row) {
                const std::uint8_t *source = bits
                    + static_cast<std::int64_t>(block.sourceY + row) * bytesPerLine
                    + static_cast<std::int64_t>(block.sourceX) * 4;
                std::memcpy(pixels + (block.y + row) * kBlockSize + block.x, source,
                            block.width * 4);
            }
            // Blocks go first, because a tile collapses only when all its blocks are uniform.
            ColorRaster::compactBlock(b, flags);
        });
        ColorRaster::compactTile(tile, flags);
    });
}

} // namespace scene::vectorizer
