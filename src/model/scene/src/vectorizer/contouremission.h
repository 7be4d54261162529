#pragma once

// After the tracing of each window, and once after the last, the clusters that have become
// complete are turned into outlines and sent on, one filled path each. Among the clusters a
// window completes, later-created ones go first.

#include "scene/vectorizer/scenevectorizer.h"
#include "vectorizer/outline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace scene::vectorizer {

// One cluster's polygons, its ARGB colour and its blend byte.
using PathCallback
    = std::function<void(const std::vector<Polygon> &polygons, std::uint32_t color, Blend blend)>;

// Traced paths in order, their points in one list, so that handing many small paths from one
// thread to another costs a few allocations.
struct TracedPaths
{
    struct Path
    {
        std::uint32_t color = 0;
        Blend blend = Blend::Normal;
        // One past its last contour in contourEnds.
        std::size_t contourEnd = 0;
    };
    std::vector<Path> paths;
    // One past each contour's last point in points.
    std::vector<std::size_t> contourEnds;
    std::vector<OutlinePoint> points;

    void append(const std::vector<Polygon> &polygons, std::uint32_t color, Blend blend);
};

// Retires the complete clusters in the order their paths go out.
RetiredClusters retireCompleteClusters(std::vector<Cluster> &clusters);

// The outlines of retired clusters in their order, appended to paths; clusters with nothing
// to draw give none.
void traceRetiredClusters(RetiredClusters &retired, const OutlineOptions &options,
                          TracedPaths &paths);

// Both of the above, the paths going to callback.
void emitCompleteClusters(std::vector<Cluster> &clusters, const OutlineOptions &options,
                          const PathCallback &callback);

// Filled paths of the traced areas: even-odd, darken for blend 1, no closing segments.
void sendTracedPaths(SceneVectorizer &sink, const TracedPaths &paths);

} // namespace scene::vectorizer
