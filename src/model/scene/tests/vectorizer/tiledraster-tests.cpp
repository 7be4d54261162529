// The sparse tiled raster: uniform tiles and blocks hold one value, storage comes from pools
// and goes back to them, and walks hand each tile and block only its part of a region.

#include "vectorizer/tiledraster.h"

#include <gtest/gtest.h>

#include <vector>

namespace vectortiledrastertests {

using namespace scene::vectorizer;

TEST(TiledRaster, ANewRasterIsZeroAndHoldsNoStorage)
{
    ColorRaster raster(3000, 1500);
    EXPECT_EQ(raster.tilesAcross(), 3u);
    EXPECT_EQ(raster.tilesDown(), 2u);
    EXPECT_EQ(raster.pixel(2999, 1499), 0u);
    EXPECT_EQ(raster.tablePool().inUseCount(), 0u);
    EXPECT_EQ(raster.blockPool().inUseCount(), 0u);
}

TEST(TiledRaster, FillsStoreOnlyWhatIsNotUniform)
{
    ColorRaster raster(2048, 1024);
    raster.fill({5, 7, 1, 1, 0, 0}, 42);
    EXPECT_EQ(raster.pixel(5, 7), 42u);
    EXPECT_EQ(raster.pixel(6, 7), 0u);
    EXPECT_EQ(raster.tablePool().inUseCount(), 1u);
    EXPECT_EQ(raster.blockPool().inUseCount(), 1u);
    raster.fill({5, 7, 1, 1, 0, 0}, 0);
    EXPECT_EQ(raster.tablePool().inUseCount(), 0u);
    EXPECT_EQ(raster.blockPool().inUseCount(), 0u);

    // Filling everything makes every tile uniform; block storage the released tables still
    // refer to stays counted until the tables are taken again.
    raster.fill({100, 100, 1, 1, 0, 0}, 9);
    raster.fill({0, 0, 2048, 1024, 0, 0}, 7);
    EXPECT_TRUE(ColorRaster::isUniform(raster.tile(0)));
    EXPECT_TRUE(ColorRaster::isUniform(raster.tile(1)));
    EXPECT_EQ(raster.pixel(100, 100), 7u);
    EXPECT_EQ(raster.tablePool().inUseCount(), 0u);
    EXPECT_EQ(raster.blockPool().inUseCount(), 1u);
    raster.fill({1, 1, 1, 1, 0, 0}, 8);
    EXPECT_EQ(raster.tablePool().inUseCount(), 1u);
    EXPECT_EQ(raster.blockPool().inUseCount(), 1u);
}

TEST(TiledRaster, ABlockCollapsesOnceItsLastDifferingPixelIsGone)
{
    ColorRaster raster(64, 64);
    raster.fill({0, 0, 64, 64, 0, 0}, 5);
    raster.fill({10, 10, 1, 1, 0, 0}, 6);
    EXPECT_FALSE(ColorRaster::isBlockUniform(raster.tile(0), 0));
    raster.fill({10, 10, 1, 1, 0, 0}, 5);
    EXPECT_TRUE(ColorRaster::isBlockUniform(raster.tile(0), 0));
    const BlockSpan<std::uint32_t> span = ColorRaster::span(raster.tile(0), 0);
    EXPECT_EQ(span.count, 1u);
    EXPECT_EQ(span[4095], 5u);
}

TEST(TiledRaster, CopiedRowsLandAcrossTileAndBlockBordersWithTheirSourceOffsets)
{
    // An image of 300 x 200 whose pixel holds its own coordinates, copied from (20, 30) to a
    // region that straddles a tile corner.
    std::vector<std::uint32_t> image(300 * 200);
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 0; x < 300; ++x)
            image[y * 300 + x] = (y << 16) | x | 0xFF000000u;
    ColorRaster raster(2100, 2100);
    const RasterRegion region {1000, 990, 150, 100, 20, 30};
    copyRows(raster, region, reinterpret_cast<const std::uint8_t *>(image.data()), 300 * 4,
             kCompactAll);
    for (std::uint64_t y = 980; y < 1100; y += 3) {
        for (std::uint64_t x = 990; x < 1160; x += 3) {
            const bool inside = x >= 1000 && x < 1150 && y >= 990 && y < 1090;
            const std::uint32_t expected = inside
                ? (std::uint32_t(y - 990 + 30) << 16) | std::uint32_t(x - 1000 + 20) | 0xFF000000u
                : 0u;
            ASSERT_EQ(raster.pixel(x, y), expected) << x << ", " << y;
        }
    }
    // Untouched tiles stay uniform; beyond the raster's tiles nothing is written.
    EXPECT_TRUE(ColorRaster::isUniform(raster.tile(2)));
    raster.fill({2000, 2000, 5000, 5000, 0, 0}, 3);
    EXPECT_EQ(raster.pixel(2099, 2099), 3u);
    EXPECT_EQ(raster.pixel(3071, 3071), 3u);
}

TEST(TiledRaster, WalksSplitARegionIntoTileAndBlockParts)
{
    ColorRaster raster(2048, 2048);
    std::vector<RasterRegion> tiles;
    raster.forEachTile({1000, 60, 100, 10, 7, 9},
                       [&](std::size_t index, const RasterRegion &local) {
                           EXPECT_EQ(index, tiles.size());
                           tiles.push_back(local);
                       });
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].x, 1000u);
    EXPECT_EQ(tiles[0].width, 24u);
    EXPECT_EQ(tiles[1].x, 0u);
    EXPECT_EQ(tiles[1].width, 76u);
    EXPECT_EQ(tiles[1].sourceX, 7u + 24u);
    EXPECT_EQ(tiles[1].sourceY, 9u);
    std::vector<std::size_t> blocks;
    std::vector<std::uint64_t> heights;
    ColorRaster::forEachBlock(tiles[1], [&](std::size_t index, const RasterRegion &local) {
        blocks.push_back(index);
        heights.push_back(local.height);
    });
    // Columns 0 to 75 of rows 60 to 63 in the first block row, rows 64 to 69 in the second.
    EXPECT_EQ(blocks, (std::vector<std::size_t> {0, 1, 16, 17}));
    EXPECT_EQ(heights, (std::vector<std::uint64_t> {4, 4, 6, 6}));
}

} // namespace vectortiledrastertests
