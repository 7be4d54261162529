/*
 * Fetches the picture through the scene's resource manager; without a scene it is null.
 */
#include "scene/sceneitem-image.h"

#include "scene/scene.h"

QImage SceneImageItem::loadPicture() const
{
    if (m_scene == nullptr)
        return {};
    return m_scene->resourceManager().loadImage(imageRef.value, m_image);
}
