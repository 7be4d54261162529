#pragma once

// The per-pixel steps of one raster window as walks over the sparse rasters: each adapts
// its kernel to uniform and stored tiles and blocks, so that empty paper costs one value per
// block.

#include "vectorizer/clustertracer.h"
#include "vectorizer/tiledraster.h"

#include <cstdint>
#include <span>

namespace scene::vectorizer {

struct PassRasters
{
    ColorRaster &color;
    MaskRaster &mask;
    ColorRaster &direct;
    ColorRaster &composite;
    ColorRaster &cover;
};

// Keeps, in the colour raster, the colour the page shows at each raster-stroke pixel, drops
// the pixels where a direct item is on top, and marks in the mask (1) the pixels no
// non-highlighter stroke covers. Outputs are left as written (no compaction).
void evaluatePasses(PassRasters &rasters, const RasterRegion &region);

// Labels region of the label raster from the colour and mask rasters (source point: the
// border-array position of its first pixel).
void labelRegion(ClusterTracer &tracer, ColorRaster &labels, const ColorRaster &colors,
                 const MaskRaster &masks, const RasterRegion &region);

// Traces every cell whose lower-right pixel lies in region; offsets as for traceBlock.
void traceRegion(ClusterTracer &tracer, const ColorRaster &labels, const RasterRegion &region,
                 std::int64_t columnOffset, std::int64_t rowOffset);

// Replaces every label of the tile rows 0 to lastTileRow by its cluster's root.
void relabelRows(ColorRaster &labels, const ClusterTracer &tracer, std::uint64_t lastTileRow);

// count labels of one row (or column) starting at (x, y), into out.
void readRow(const ColorRaster &labels, std::uint64_t x, std::uint64_t y, std::uint64_t count,
             std::span<std::uint32_t> out);
void readColumn(const ColorRaster &labels, std::uint64_t x, std::uint64_t y, std::uint64_t count,
                std::span<std::uint32_t> out);

} // namespace scene::vectorizer
