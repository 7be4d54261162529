/*
 * Gets an image item's picture from its scene's resource manager; an item without a scene has a
 * null picture.
 */
#include "scene/model/sceneitem-image.h"

#include "scene/model/scene.h"

QImage SceneImageItem::loadPicture() const
{
    if (m_scene == nullptr)
        return {};
    return m_scene->resourceManager().loadImage(imageRef.value, m_image);
}
