#include "scene/model/scene.h"

#include "items/scene-log.h"

#include "shared/log.h"

void Scene::setForeignLayer(std::unique_ptr<scene::IForeignLayer> layer)
{
    if (m_foreignLayer)
        LOG_WARNING(lcScene, "overwriting foreign background layer");
    m_foreignLayer = std::make_unique<scene::ForeignLayerAdaptor>(std::move(layer));
}

SceneLink Scene::linkAt(const QPointF &point) const
{
    if (m_foreignLayer) {
        for (const SceneLink &link : m_foreignLayer->links()) {
            if (link.rect.contains(point))
                return m_foreignLayer->resolveLink(link);
        }
    }
    return m_helpers->checkboxLinkAt(point);
}
