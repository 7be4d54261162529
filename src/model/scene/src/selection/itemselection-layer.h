#pragma once

// The layer id of a layer index, with the warning every selection operation gives for one
// that names no layer.

#include "model/itemselection-log.h"

#include "scene/model/scene.h"

#include "shared/log.h"

#include <optional>

namespace scene::itemselection {

inline std::optional<crdt::Id> selectedLayer(Scene *scene, int layerIndex, const char *doing)
{
    const crdt::Id layer = scene->layerIdAt(layerIndex);
    if (layer.counter() == 0) {
        LOG_WARNING(lcSceneItemSelection, "invalid layer {} {}", layerIndex, doing);
        return std::nullopt;
    }
    return layer;
}

} // namespace scene::itemselection
