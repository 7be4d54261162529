/*
 * Walks the sparse page rasters tile by tile and block by block, doing the work of a whole uniform
 * tile or block on its single stored value and expanding to pixels only where values differ or the
 * region covers part of it. For each window the caller first merges the pass rasters into colours
 * and masks, then labels those into clusters, then traces the label borders. The ClusterTracer
 * carries clusters and border labels from one step to the next, so the caller refills its border
 * arrays through readRow and readColumn before labelling and again before tracing. Relabelling
 * comes last, once clusters have been renumbered.
 */
#include "vectorizer/rasterwalks.h"

namespace scene::vectorizer {

namespace {

struct Evaluated
{
    std::uint32_t color;
    std::uint8_t mask;
};

// An empty colour stays 0 and one equal to the composite is kept. Any other gives way to the
// composite, or to 0 where the composite shows just the direct pass: colour A, direct B, composite
// B gives 0, while colour A, direct 0, composite C gives C.
Evaluated evaluatePixel(std::uint32_t color, std::uint32_t direct, std::uint32_t composite,
                        std::uint32_t cover)
{
    const std::uint8_t mask = cover == 0 ? 1 : 0;
    if (color != 0 && color != composite)
        color = composite == direct ? 0 : composite;
    return {color, mask};
}

} // namespace

// Overwrites r.color in place, so the pass rasters may be cleared only afterwards: run again with
// direct and composite at 0, it would turn each remaining colour into 0.
void evaluatePasses(PassRasters &r, const RasterRegion &region)
{
    r.color.forEachTile(region, [&](std::size_t index, const RasterRegion &local) {
        ColorRaster::Tile &colorTile = r.color.tile(index);
        MaskRaster::Tile &maskTile = r.mask.tile(index);
        const ColorRaster::Tile &directTile = r.direct.tile(index);
        const ColorRaster::Tile &compositeTile = r.composite.tile(index);
        const ColorRaster::Tile &coverTile = r.cover.tile(index);
        // One value may replace the tile only if the region covers it entirely; otherwise pixels
        // outside the region would change too.
        if (local.coversWhole(kTileSize) && ColorRaster::isUniform(colorTile)
            && ColorRaster::isUniform(directTile) && ColorRaster::isUniform(compositeTile)
            && ColorRaster::isUniform(coverTile)) {
            const Evaluated e = evaluatePixel(std::get<0>(colorTile), std::get<0>(directTile),
                                              std::get<0>(compositeTile), std::get<0>(coverTile));
            colorTile = e.color;
            maskTile = e.mask;
            return;
        }
        // The block walk needs a block table in both written rasters, even where one of them is
        // still a single value.
        r.color.acquireTile(colorTile, true);
        r.mask.acquireTile(maskTile, true);
        ColorRaster::forEachBlock(local, [&](std::size_t bi, const RasterRegion &block) {
            ColorRaster::Block &colorBlock = ColorRaster::blockOf(colorTile, bi);
            MaskRaster::Block &maskBlock = MaskRaster::blockOf(maskTile, bi);
            const BlockSpan<std::uint32_t> direct = ColorRaster::span(directTile, bi);
            const BlockSpan<std::uint32_t> composite = ColorRaster::span(compositeTile, bi);
            const BlockSpan<std::uint32_t> cover = ColorRaster::span(coverTile, bi);
            if (block.coversWhole(kBlockSize) && ColorRaster::isUniform(colorBlock)
                && direct.isUniform() && composite.isUniform() && cover.isUniform()) {
                const Evaluated e
                    = evaluatePixel(std::get<0>(colorBlock), direct[0], composite[0], cover[0]);
                colorBlock = e.color;
                maskBlock = e.mask;
                return;
            }
            r.color.acquireBlock(colorBlock, true);
            r.mask.acquireBlock(maskBlock, true);
            std::uint32_t *colors = std::get<1>(colorBlock).data();
            std::uint8_t *masks = std::get<1>(maskBlock).data();
            for (std::uint64_t y = block.y; y < block.y + block.height; ++y) {
                for (std::uint64_t x = block.x; x < block.x + block.width; ++x) {
                    // Block coordinates start at the block's own corner and pixels lie row by row,
                    // so one index serves all five rasters.
                    const std::size_t i = y * kBlockSize + x;
                    const Evaluated e = evaluatePixel(colors[i], direct[i], composite[i], cover[i]);
                    colors[i] = e.color;
                    masks[i] = e.mask;
                }
            }
        });
    });
}

void labelRegion(ClusterTracer &tracer, ColorRaster &labels, const ColorRaster &colors,
                 const MaskRaster &masks, const RasterRegion &region)
{
    labels.forEachTile(region, [&](std::size_t index, const RasterRegion &local) {
        ColorRaster::Tile &out = labels.tile(index);
        const ColorRaster::Tile &colorTile = colors.tile(index);
        const MaskRaster::Tile &maskTile = masks.tile(index);
        if (local.coversWhole(kTileSize) && ColorRaster::isUniform(colorTile)
            && MaskRaster::isUniform(maskTile)) {
            // Assigning 0 first makes the tile hold a plain value, whatever it held before;
            // std::get<0> below would throw on a block table. The one-entry span then lets
            // labelBlock write the tile's label straight into it.
            out = 0u;
            labelBlock(tracer, local, ColorRaster::span(colorTile, 0),
                       MaskRaster::span(maskTile, 0), {&std::get<0>(out), 1});
            return;
        }
        labels.acquireTile(out, true);
        ColorRaster::forEachBlock(local, [&](std::size_t bi, const RasterRegion &block) {
            ColorRaster::Block &outBlock = ColorRaster::blockOf(out, bi);
            const BlockSpan<std::uint32_t> c = ColorRaster::span(colorTile, bi);
            const BlockSpan<std::uint8_t> m = MaskRaster::span(maskTile, bi);
            if (block.coversWhole(kBlockSize) && c.isUniform() && m.isUniform()) {
                outBlock = 0u;
                labelBlock(tracer, block, c, m, {&std::get<0>(outBlock), 1});
                return;
            }
            labels.acquireBlock(outBlock, true);
            labelBlock(tracer, block, c, m, ColorRaster::span(outBlock));
            // Differing colours or masks can still end up under one label, so the block is
            // compacted after labelling, and the tile only once its blocks are done.
            ColorRaster::compactBlock(outBlock, kCompactAll);
        });
        ColorRaster::compactTile(out, kCompactAll);
    });
}

// Reads labels only; the caller passes the region's own corner as the offsets.
void traceRegion(ClusterTracer &tracer, const ColorRaster &labels, const RasterRegion &region,
                 std::int64_t columnOffset, std::int64_t rowOffset)
{
    labels.forEachTile(region, [&](std::size_t index, const RasterRegion &local) {
        const ColorRaster::Tile &tile = labels.tile(index);
        if (local.coversWhole(kTileSize) && ColorRaster::isUniform(tile)) {
            traceUniformBlock(tracer, std::get<0>(tile), columnOffset, rowOffset, local);
            return;
        }
        ColorRaster::forEachBlock(local, [&](std::size_t bi, const RasterRegion &block) {
            const BlockSpan<std::uint32_t> s = ColorRaster::span(tile, bi);
            if (s.isUniform())
                traceUniformBlock(tracer, s[0], columnOffset, rowOffset, block);
            else
                traceBlock(tracer, s.data, columnOffset, rowOffset, kBlockSize, block);
        });
    });
}

// Must run while tracer.clusters still has its old size and roots, because the pixels hold old
// cluster numbers until rootOf maps them. The caller shrinks the vector and resets the roots
// afterwards.
void relabelRows(ColorRaster &labels, const ClusterTracer &tracer, std::uint64_t lastTileRow)
{
    const std::uint64_t rows = std::min(lastTileRow + 1, labels.tilesDown());
    for (std::uint64_t i = 0; i < rows * labels.tilesAcross(); ++i) {
        ColorRaster::Tile &tile = labels.tile(i);
        if (std::uint32_t *value = std::get_if<0>(&tile)) {
            *value = tracer.rootOf(*value);
            continue;
        }
        ColorRaster::Block *blocks = std::get<1>(tile).data();
        for (std::size_t b = 0; b < kBlocksPerTile; ++b) {
            if (std::uint32_t *value = std::get_if<0>(&blocks[b])) {
                *value = tracer.rootOf(*value);
                continue;
            }
            std::uint32_t *pixels = std::get<1>(blocks[b]).data();
            for (std::size_t p = 0; p < kPixelsPerBlock; ++p)
                pixels[p] = tracer.rootOf(pixels[p]);
            // Labels that differed may now share a root: if 5 and 9 both map to 3, a block of the
            // two becomes uniform.
            ColorRaster::compactBlock(blocks[b], kCompactAll);
        }
        ColorRaster::compactTile(tile, kCompactAll);
    }
}

// Stops at the shorter of count and out, leaving later entries untouched, which is why the caller
// zeroes the border arrays beforehand.
void readRow(const ColorRaster &labels, std::uint64_t x, std::uint64_t y, std::uint64_t count,
             std::span<std::uint32_t> out)
{
    for (std::uint64_t i = 0; i < count && i < out.size(); ++i)
        out[i] = labels.pixel(x + i, y);
}

void readColumn(const ColorRaster &labels, std::uint64_t x, std::uint64_t y, std::uint64_t count,
                std::span<std::uint32_t> out)
{
    for (std::uint64_t i = 0; i < count && i < out.size(); ++i)
        out[i] = labels.pixel(x, y + i);
}

} // namespace scene::vectorizer
