#pragma once

// Labelling and tracing state of one raster vectorization. Labelling divides the colour
// raster into clusters: 4-connected pixels of one blend byte whose colours stay close to the
// cluster's running average. Tracing then walks cells of 2 x 2 pixels and adds the borders
// between clusters to one Boundary per pair. Both run block by block in the raster walk's
// order and see their neighbours only through border arrays, so a block never looks into
// another block.
//
// Label 0 is the outside of the raster and the transparent paper connected to it; it is
// never emitted.

#include "vectorizer/boundary.h"
#include "vectorizer/tiledraster.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace scene::vectorizer {

struct Cluster
{
    // The label of the cluster this record belongs to; a root when equal to its index. The
    // root of every record is itself a root, so one lookup finds the cluster of any label.
    std::uint32_t root = 0;
    // Pixels and clusters of different blend bytes never join.
    std::uint8_t blend = 0;
    std::int64_t sumRed = 0;
    std::int64_t sumGreen = 0;
    std::int64_t sumBlue = 0;
    std::int64_t sumAlpha = 0;
    // Pixels whose colour is not 0.
    std::int64_t paintedCount = 0;
    // Labelled pixels less traced cells whose upper-left corner lies in the cluster: 0 once
    // every cell touching the cluster is traced.
    std::int64_t pendingCells = 0;
    // Every boundary is listed in both of its clusters.
    std::vector<BoundaryPtr> boundaries;

    bool hasColor() const { return sumRed != 0 || sumGreen != 0 || sumBlue != 0 || sumAlpha != 0; }
};

struct OutlineOptions
{
    // Raster pixels per page unit, at least 1.
    std::uint64_t scale = 1;
    std::int64_t directionTolerance = 16;
    bool smoothing = true;
};

struct ClusterTracer
{
    // One entry per raster row: the label diagonally above-left of the next cell to trace.
    std::span<std::uint32_t> cornerLabels;
    // One entry per row: the last labelled pixel of that row.
    std::span<std::uint32_t> leftLabels;
    // One entry per column: the last labelled pixel of that column.
    std::span<std::uint32_t> aboveLabels;
    std::vector<Cluster> clusters;
    // Subtracted from a traced cell's raster column and row.
    std::int64_t originX = 0;
    std::int64_t originY = 0;
    OutlineOptions options;
    // Colours are close when their distance is below it.
    std::int64_t mergeThreshold = 10;

    std::uint32_t rootOf(std::uint32_t label) const { return clusters[label].root; }
    // Empties the record list and appends record 0.
    void resetClusters();
};

inline constexpr std::int64_t kFarApart = std::numeric_limits<std::int64_t>::max();

// Four components of an ARGB colour or of a cluster's average.
struct Components
{
    std::int64_t a = 0;
    std::int64_t r = 0;
    std::int64_t g = 0;
    std::int64_t b = 0;

    static Components of(std::uint32_t argb)
    {
        return {argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
    }
    bool isZero() const { return a == 0 && r == 0 && g == 0 && b == 0; }
    friend bool operator==(const Components &, const Components &) = default;
};

// The sum of absolute component differences when both colours are not all zeros; else 0 for
// equal colours and kFarApart for different ones.
std::int64_t colorDistance(const Components &p, const Components &q);

// Labels one block of the walk: region is block-local, its source point the border-array
// position of its first pixel. A uniform label span makes the whole block one label.
void labelBlock(ClusterTracer &tracer, const RasterRegion &region, BlockSpan<std::uint32_t> colors,
                BlockSpan<std::uint8_t> blends, BlockSpan<std::uint32_t> labels);
std::uint32_t labelPixel(ClusterTracer &tracer, std::uint64_t column, std::uint64_t row,
                         std::uint32_t color, std::uint8_t blend);
std::uint32_t labelUniformBlock(ClusterTracer &tracer, const RasterRegion &region,
                                std::uint32_t color, std::uint8_t blend);
// Folds cluster higher into cluster lower.
void mergeClusters(ClusterTracer &tracer, std::uint32_t lower, std::uint32_t higher);
// Renumbers the roots from firstNew on without gaps, in their order; returns the new count.
// Until the roots are reset, an old label finds its new number through one root lookup.
std::uint32_t compactClusters(ClusterTracer &tracer, std::uint32_t firstNew);

// Traces every cell whose lower-right pixel lies in region of a stored label block (row
// stride 64); columnOffset and rowOffset turn border positions into raster columns and rows.
void traceBlock(ClusterTracer &tracer, const std::uint32_t *labels, std::int64_t columnOffset,
                std::int64_t rowOffset, std::uint64_t stride, const RasterRegion &region);
void traceUniformBlock(ClusterTracer &tracer, std::uint32_t label, std::int64_t columnOffset,
                       std::int64_t rowOffset, const RasterRegion &region);
// Corners are root labels; column and row are the cell's, the origin already subtracted.
void traceCell(ClusterTracer &tracer, std::int64_t column, std::int64_t row, std::uint32_t tl,
               std::uint32_t tr, std::uint32_t bl, std::uint32_t br);

} // namespace scene::vectorizer
