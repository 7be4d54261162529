#pragma once

// After the tracing of each window, and once after the last, the clusters that have become
// complete are turned into outlines and sent on, one filled path each. Among the clusters a
// window completes, later-created ones go first.

#include "scene/vectorizer/scenevectorizer.h"
#include "vectorizer/outline.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace scene::vectorizer {

// One cluster's polygons, its ARGB colour and its blend byte.
using PathCallback
    = std::function<void(const std::vector<Polygon> &polygons, std::uint32_t color, Blend blend)>;

void emitCompleteClusters(std::vector<Cluster> &clusters, const OutlineOptions &options,
                          const PathCallback &callback);

// A filled path of the traced area: even-odd, darken for blend 1, no closing segments.
void sendTracedPath(SceneVectorizer &sink, const std::vector<Polygon> &polygons,
                    std::uint32_t color, Blend blend);

} // namespace scene::vectorizer
