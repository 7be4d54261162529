#pragma once

// The outline of a finished cluster: its closed polygons in page units and the colour to
// fill them with. Each boundary is converted once, by whichever of its two clusters is
// finished first, which keeps a reversed copy for the other: both get exactly the same
// border, so neighbouring areas meet without gaps or overlaps.

#include "vectorizer/clustertracer.h"

#include <cstdint>
#include <vector>

namespace scene::vectorizer {

using Polygon = std::vector<OutlinePoint>;

// Joins pieces whose ends meet, scanning from the front; kept pieces keep their order.
void joinPieces(std::vector<OutlinePiece> &pieces);

// Retires the cluster (root 0) and converts its boundaries. Returns the cluster's average
// ARGB colour and fills polygons; 0 means nothing to draw and leaves polygons alone. The
// piece lists are scratch space kept by the caller.
std::uint32_t traceClusterOutline(std::vector<OutlinePiece> &pieces,
                                  std::vector<OutlinePiece> &scratch,
                                  std::vector<Polygon> &polygons, std::uint32_t label,
                                  Cluster &cluster, const OutlineOptions &options);

} // namespace scene::vectorizer
