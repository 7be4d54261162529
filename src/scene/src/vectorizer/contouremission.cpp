/*
 * Turns clusters that can no longer grow into outlines, hands each outline to a callback, and can
 * write such an outline to a vectorizer sink as one filled path. Cluster 0 is the background: it
 * is not emitted, only its list of boundaries is pruned.
 */
#include "vectorizer/contouremission.h"

#include <algorithm>

namespace scene::vectorizer {

void emitCompleteClusters(std::vector<Cluster> &clusters, const OutlineOptions &options,
                          const PathCallback &callback)
{
    std::vector<OutlinePiece> pieces;
    std::vector<OutlinePiece> scratch;
    // One buffer serves all clusters, so a callback must copy the polygons it wants to keep.
    std::vector<Polygon> polygons;
    for (std::size_t i = clusters.size() - 1; i >= 1; --i) {
        Cluster &cluster = clusters[i];
        // A cluster whose root is not its own index is no longer separate, or was retired by an
        // earlier call; pending cells mean it is not finished yet.
        if (cluster.root != i || cluster.pendingCells != 0)
            continue;
        const std::uint32_t color = traceClusterOutline(
            pieces, scratch, polygons, static_cast<std::uint32_t>(i), cluster, options);
        if (color != 0)
            callback(polygons, color, static_cast<Blend>(cluster.blend));
    }
    // The background never retires: its list would keep every converted boundary alive.
    std::vector<BoundaryPtr> &background = clusters[0].boundaries;
    background.erase(std::remove_if(background.begin(), background.end(),
                                    [](const BoundaryPtr &b) { return !b->isLive(); }),
                     background.end());
}

void sendTracedPath(SceneVectorizer &sink, const std::vector<Polygon> &polygons,
                    std::uint32_t color, Blend blend)
{
    PathStyle style;
    style.stroke = false;
    style.darken = blend == Blend::Darken;
    // With even-odd filling, a polygon nested in another leaves a hole, whatever direction either
    // one runs in.
    style.evenOdd = true;
    style.capStyle = 32;
    style.joinStyle = 128;
    style.color = QColor::fromRgba(color);
    style.width = 0;
    sink.beginPath(style);
    for (const Polygon &polygon : polygons) {
        if (polygon.empty())
            continue;
        sink.moveTo(polygon.front().x, polygon.front().y);
        for (std::size_t i = 1; i < polygon.size(); ++i)
            sink.lineTo(polygon[i].x, polygon[i].y);
    }
    sink.endPath();
}

} // namespace scene::vectorizer
