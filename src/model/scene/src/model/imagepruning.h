#pragma once

// Drops from a copy of a scene's image table every description that no live image item and
// no live inline image of the root text refers to. The page writer stores the pruned copy;
// the scene's own table is never pruned, so an undo that brings an image back still finds
// its description.

#include "scene/items/sceneresource.h"

class Scene;

namespace scene::utils {

// True when at least one description was removed.
bool pruneImageTable(const Scene &scene, ImageDescMap *table);

} // namespace scene::utils
