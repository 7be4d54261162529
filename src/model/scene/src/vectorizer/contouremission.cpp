/*
 * Turns clusters with no pending cells into filled paths. Retiring moves their colours and
 * boundaries out of the cluster list, tracing turns those into polygons packed in one flat point
 * list, and the last step walks that list to feed a callback or a sink. Retiring order must be
 * kept through tracing, since a shared boundary is converted for the first of its two clusters and
 * only read for the second.
 */
#include "vectorizer/contouremission.h"

#include <algorithm>

namespace scene::vectorizer {

void TracedPaths::append(const std::vector<Polygon> &polygons, std::uint32_t color, Blend blend)
{
    for (const Polygon &polygon : polygons) {
        points.insert(points.end(), polygon.begin(), polygon.end());
        // Ends are running totals over all paths: a contour of 4 points after one of 3 ends at 7.
        contourEnds.push_back(points.size());
    }
    paths.push_back({color, blend, contourEnds.size()});
}

RetiredClusters retireCompleteClusters(std::vector<Cluster> &clusters)
{
    RetiredClusters retired;
    // Index 0, the background, must exist: the loop stops before it, and its list is read below.
    for (std::size_t i = clusters.size() - 1; i >= 1; --i) {
        Cluster &cluster = clusters[i];
        // Retiring sets root to 0, which equals no index visited here, so a cluster retired by an
        // earlier call is passed over.
        if (cluster.root != i || cluster.pendingCells != 0)
            continue;
        retireCluster(static_cast<std::uint32_t>(i), cluster, retired);
    }
    // The background never retires: its list would keep every converted boundary alive.
    std::vector<BoundaryPtr> &background = clusters[0].boundaries;
    background.erase(std::remove_if(background.begin(), background.end(),
                                    [](const BoundaryPtr &b) { return !b->isLive(); }),
                     background.end());
    return retired;
}

void traceRetiredClusters(RetiredClusters &retired, const OutlineOptions &options,
                          TracedPaths &paths)
{
    std::vector<OutlinePiece> pieces;
    std::vector<OutlinePiece> scratch;
    std::vector<Polygon> polygons;
    for (const RetiredCluster &cluster : retired.clusters) {
        const std::uint32_t color = traceRetiredOutline(
            pieces, scratch, polygons, retired.boundariesOf(cluster), cluster.color, options);
        // On 0, polygons still holds the outline of an earlier cluster, so it must not be
        // appended.
        if (color != 0)
            paths.append(polygons, color, static_cast<Blend>(cluster.blend));
    }
}

void emitCompleteClusters(std::vector<Cluster> &clusters, const OutlineOptions &options,
                          const PathCallback &callback)
{
    RetiredClusters retired = retireCompleteClusters(clusters);
    TracedPaths paths;
    traceRetiredClusters(retired, options, paths);
    // Both positions run on from path to path because the stored ends are totals: with ends 3 and
    // 7, the second contour is points 3 to 6.
    std::size_t contour = 0;
    std::size_t point = 0;
    for (const TracedPaths::Path &path : paths.paths) {
        std::vector<Polygon> polygons;
        for (; contour < path.contourEnd; ++contour) {
            const std::size_t end = paths.contourEnds[contour];
            polygons.emplace_back(paths.points.begin() + std::ptrdiff_t(point),
                                  paths.points.begin() + std::ptrdiff_t(end));
            point = end;
        }
        callback(polygons, path.color, path.blend);
    }
}

void sendTracedPaths(SceneVectorizer &sink, const TracedPaths &paths)
{
    std::size_t contour = 0;
    std::size_t point = 0;
    for (const TracedPaths::Path &path : paths.paths) {
        PathStyle style;
        style.stroke = false;
        style.darken = path.blend == Blend::Darken;
        // With even-odd filling a contour nested in another cuts a hole, whichever way either of
        // them runs.
        style.evenOdd = true;
        style.capStyle = 32;
        style.joinStyle = 128;
        style.color = QColor::fromRgba(path.color);
        style.width = 0;
        sink.beginPath(style);
        for (; contour < path.contourEnd; ++contour) {
            const std::size_t end = paths.contourEnds[contour];
            // An empty contour sends no points, but its path is still begun and ended.
            if (point < end) {
                sink.moveTo(paths.points[point].x, paths.points[point].y);
                for (std::size_t i = point + 1; i < end; ++i)
                    sink.lineTo(paths.points[i].x, paths.points[i].y);
            }
            point = end;
        }
        sink.endPath();
    }
}

} // namespace scene::vectorizer
