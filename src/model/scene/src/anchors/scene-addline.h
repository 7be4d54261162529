#pragma once

// A stroke into a layer of the scene, anchored to the page text where the scene has one: 0
// when added, 1 when anchored, 2 when it ticked a checkbox instead, 3 when refused. The
// scene's helpers answer Scene::addLine with it.

#include "crdt/id.h"

class Line;
class Scene;

namespace scene {

int addLine(Scene &scene, crdt::Id layerId, const ::Line &line);

} // namespace scene
