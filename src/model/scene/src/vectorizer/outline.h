#pragma once

// The outline of a finished cluster: its closed polygons in page units and the colour to
// fill them with. Each boundary is converted once, by whichever of its two clusters is
// finished first, which keeps a reversed copy for the other: both get exactly the same
// border, so neighbouring areas meet without gaps or overlaps.

#include "vectorizer/clustertracer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace scene::vectorizer {

using Polygon = std::vector<OutlinePoint>;

// Joins pieces whose ends meet, scanning from the front; kept pieces keep their order.
void joinPieces(std::vector<OutlinePiece> &pieces);

// One boundary of a retired cluster: converted by this cluster, its chains running the other
// way first when reverse is set, or converted before by its neighbour, whose reversed pieces
// it then takes.
struct RetiredBoundary
{
    BoundaryPtr boundary;
    bool convert = false;
    bool reverse = false;
};

// What the outline of a finished cluster needs once the cluster has left the labelling:
// labelling and tracing never look at a converted boundary's chains, saddles or pieces again,
// so the outline can be made on another thread while they go on. Outlines of retired
// clusters are made in the order the clusters retired: a boundary's pieces are made by the
// first of its two clusters and read by the second.
struct RetiredCluster
{
    // The cluster's average ARGB colour; 0 means nothing to draw.
    std::uint32_t color = 0;
    std::uint8_t blend = 0;
    // Its boundaries in RetiredClusters::boundaries.
    std::size_t firstBoundary = 0;
    std::size_t boundaryCount = 0;
};

// Clusters retired together, their boundaries in one list.
struct RetiredClusters
{
    std::vector<RetiredCluster> clusters;
    std::vector<RetiredBoundary> boundaries;

    bool empty() const { return clusters.empty(); }
    std::span<RetiredBoundary> boundariesOf(const RetiredCluster &cluster)
    {
        return std::span(boundaries).subspan(cluster.firstBoundary, cluster.boundaryCount);
    }
};

// Retires the cluster (root 0) into retired: its live boundaries are marked converted by it,
// and its list is handed over.
void retireCluster(std::uint32_t label, Cluster &cluster, RetiredClusters &retired);

// Converts the boundaries of a retired cluster of the given colour. Returns the colour and
// fills polygons; 0 means nothing to draw and leaves polygons alone. The piece lists are
// scratch space kept by the caller.
std::uint32_t traceRetiredOutline(std::vector<OutlinePiece> &pieces,
                                  std::vector<OutlinePiece> &scratch,
                                  std::vector<Polygon> &polygons,
                                  std::span<RetiredBoundary> boundaries, std::uint32_t color,
                                  const OutlineOptions &options);

} // namespace scene::vectorizer
