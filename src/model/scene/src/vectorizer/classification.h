#pragma once

// Sorting the items of a page: which strokes go to the sink as plain polylines, which
// through the rasters, which items are images and text highlights, and which have no vector
// output of their own. A stroke that a later eraser of its run may cut cannot be drawn as a
// polyline.

#include "scene/items/sceneitem.h"
#include "scene/vectorizer/scenevectorizer.h"

#include <QElapsedTimer>
#include <QList>

namespace scene::vectorizer {

struct ClassifyOptions
{
    // Bit 0 collects glyph ranges as highlights, bit 1 allows direct lines.
    int mode = 3;
    bool highlightsAsContent = true;
    // Preprocessing and bounds times are added here, read from clock.
    VectorizerStatistics *statistics = nullptr;
    const QElapsedTimer *clock = nullptr;
};

// The items of one visible layer's node, split into runs at groups with items.
void classifyLayer(const QList<SceneItemPtr> &items, SceneVectorizer::SceneItems &sceneItems,
                   const ClassifyOptions &options);

} // namespace scene::vectorizer
