#pragma once

// A highlighter stroke snapped to the glyphs under it, into a layer of the scene: false when
// it covers none. The scene's helpers answer Scene::addSnappedHighlightLine with it.

#include "crdt/id.h"

class Line;
class Scene;

namespace scene {

bool addSnappedHighlightLine(Scene &scene, crdt::Id layerId, const ::Line &line);

} // namespace scene
