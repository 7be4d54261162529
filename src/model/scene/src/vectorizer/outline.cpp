/*
 * Turns a cluster's colour sums into one ARGB value and its boundaries into closed polygons.
 * Retiring marks the live boundaries as converted and moves the list out of the cluster. Tracing
 * later reverses, smooths and scales their chains as needed, joins them end to end, and leaves
 * reversed pieces in each boundary for the cluster on its other side. Clusters must therefore be
 * traced in the order they retired, or the second would find no pieces to read.
 */
#include "vectorizer/outline.h"

#include "vectorizer/smoothing.h"

namespace scene::vectorizer {

namespace {

OutlinePiece convertChain(const Chain &chain, float factor)
{
    OutlinePiece piece;
    // The chain must not be empty. The ends stay in unscaled trace units, so joining compares
    // these and not the scaled floats.
    piece.start = chain.front();
    piece.end = chain.back();
    piece.points.reserve(chain.size());
    for (const TracePoint &p : chain)
        piece.points.push_back(
            {static_cast<float>(p.x) * factor, static_cast<float>(p.y) * factor});
    return piece;
}

std::uint32_t averageColor(const Cluster &cluster)
{
    // Also keeps both divisors below from being zero.
    if (cluster.paintedCount == 0 || cluster.sumAlpha == 0)
        return 0;
    const auto channel = [](std::int64_t v) { return static_cast<std::uint32_t>(v) & 0xFF; };
    const std::uint32_t a = channel(cluster.sumAlpha / cluster.paintedCount);
    // Colour is divided by the alpha sum, not the cell count, which undoes premultiplied sums. Two
    // cells with alpha sum 256 and red sum 256 give alpha 128 and red 255.
    const std::uint32_t r = channel(cluster.sumRed * 255 / cluster.sumAlpha);
    const std::uint32_t g = channel(cluster.sumGreen * 255 / cluster.sumAlpha);
    const std::uint32_t b = channel(cluster.sumBlue * 255 / cluster.sumAlpha);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

void joinPieces(std::vector<OutlinePiece> &pieces)
{
    // For pieces AB, CD, BC: AB finds BC and becomes AC in its place, leaving CD, AC. CD then
    // finds AC, whose end is its start, and one piece AD remains. The index stays put after a
    // join, since erasing moves the next piece into it.
    std::size_t i = 0;
    while (i < pieces.size()) {
        OutlinePiece &p = pieces[i];
        std::size_t partner = pieces.size();
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[j].start == p.end || pieces[j].end == p.start) {
                partner = j;
                break;
            }
        }
        if (partner == pieces.size()) {
            ++i;
            continue;
        }
        OutlinePiece &q = pieces[partner];
        if (q.start == p.end) {
            // The meeting point is in both lists, so one copy is left out.
            p.points.insert(p.points.end(), q.points.begin() + 1, q.points.end());
            p.end = q.end;
        } else {
            p.points.insert(p.points.begin(), q.points.begin(), q.points.end() - 1);
            p.start = q.start;
        }
        // The merged piece takes q's place and is examined again when the scan gets there.
        q = std::move(p);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void retireCluster(std::uint32_t label, Cluster &cluster, RetiredClusters &retired)
{
    // The current size of the shared list is where this cluster's boundaries will start, so this
    // has to precede the loop that adds them.
    retired.clusters.push_back({averageColor(cluster), cluster.blend, retired.boundaries.size(),
                                cluster.boundaries.size()});
    for (BoundaryPtr &boundary : cluster.boundaries) {
        const bool convert = boundary->isLive();
        // The cluster on each chain's right.
        const bool reverse = convert && label == boundary->first;
        // The labels are overwritten only after reverse has been worked out from the first one.
        if (convert) {
            boundary->first = kConvertedLabel;
            boundary->second = kConvertedLabel;
        }
        retired.boundaries.push_back({std::move(boundary), convert, reverse});
    }
    // Its neighbours hold the converted boundaries from here on.
    cluster.boundaries.clear();
    cluster.root = 0;
}

std::uint32_t traceRetiredOutline(std::vector<OutlinePiece> &pieces,
                                  std::vector<OutlinePiece> &scratch,
                                  std::vector<Polygon> &polygons,
                                  std::span<RetiredBoundary> boundaries, std::uint32_t color,
                                  const OutlineOptions &options)
{
    // A pass of its own, finished before any chain is reversed, smoothed or converted.
    for (const RetiredBoundary &retired : boundaries) {
        if (retired.convert && !retired.boundary->pending.empty())
            resolvePendingSaddles(*retired.boundary);
    }

    // With scale 2 the factor is 1/16, so a trace coordinate of 40 becomes 2.5. The scale must not
    // be zero.
    const float factor = 1.0f / static_cast<float>(options.scale * 8);
    pieces.clear();
    for (RetiredBoundary &retired : boundaries) {
        Boundary &boundary = *retired.boundary;
        if (!retired.convert) {
            // Copied as they are: the neighbour that converted them has already turned them round
            // for this side.
            pieces.insert(pieces.end(), boundary.pieces.begin(), boundary.pieces.end());
        } else {
            scratch.clear();
            for (Chain &chain : boundary.chains) {
                if (retired.reverse)
                    chain.reverse();
                if (options.smoothing)
                    smoothChain(chain, options.directionTolerance);
                scratch.push_back(convertChain(chain, factor));
            }
            joinPieces(scratch);
            // The copy for this outline is taken before the originals are reversed, as the
            // neighbour follows the same border the other way.
            pieces.insert(pieces.end(), scratch.begin(), scratch.end());
            for (OutlinePiece &piece : scratch)
                piece.reverse();
            boundary.pieces = std::move(scratch);
            scratch.clear();
            // Only the pieces are read from here on.
            boundary.chains.clear();
            boundary.chains.shrink_to_fit();
            boundary.pending.clear();
        }
        retired.boundary.reset();
    }

    // Tested only now because a neighbour that does get drawn still needs the pieces made above.
    if (color == 0)
        return 0;
    joinPieces(pieces);
    polygons.clear();
    for (OutlinePiece &piece : pieces)
        polygons.push_back(std::move(piece.points));
    return color;
}

} // namespace scene::vectorizer
