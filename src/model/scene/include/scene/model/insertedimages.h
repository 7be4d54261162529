#pragma once

// Items inserted into a scene from elsewhere (pasted, or handwriting that comes with pasted
// text) whose image items refer to another page's image table: each picture is kept in this
// scene's table through the scene's text front end.

#include "scene/items/sceneitem.h"

#include <QList>

class Scene;

namespace scene {

// Image items made to refer to images of this scene; those whose picture cannot be had or
// kept are dropped, the rest keep their order.
QList<SceneItemPtr> persistInsertedImages(Scene *scene, QList<SceneItemPtr> items);

} // namespace scene
