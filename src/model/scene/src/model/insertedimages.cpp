/*
 * Filters a list of items bound for a scene: each image item has its picture loaded and stored
 * through the scene's text front end, and then refers to the id it was stored under. Items of
 * other types pass through untouched. An image that fails to load or to store is logged and left
 * out, and the rest keep their order.
 */
#include "scene/model/insertedimages.h"

#include "model/itemselection-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/textfrontend.h"

#include "shared/log.h"

#include <variant>

namespace scene {

QList<SceneItemPtr> persistInsertedImages(Scene *scene, QList<SceneItemPtr> items)
{
    QList<SceneItemPtr> kept;
    kept.reserve(items.size());
    for (SceneItemPtr &item : items) {
        if (item->type() != SceneItem::Image) {
            // Moving leaves a null pointer behind in items, which is not read again.
            kept.append(std::move(item));
            continue;
        }
        auto &image = static_cast<SceneImageItem &>(*item);
        image.setScene(scene);
        const QImage picture = image.image();
        if (picture.isNull()) {
            LOG_WARNING(lcSceneItemSelection,
                        "dropping inserted image item, failed to load source image ref {}",
                        image.imageRef.value.toString());
            continue;
        }
        const ITextFrontEnd::PersistedImage persisted = scene->textFrontEnd()->persistImage(picture);
        if (const QString *error = std::get_if<QString>(&persisted)) {
            LOG_WARNING(lcSceneItemSelection,
                        "dropping inserted image item, failed to persist image ref {} {}",
                        image.imageRef.value.toString(), *error);
            continue;
        }
        // The result also carries a size, which is not needed here.
        image.imageRef.value = std::get<std::pair<QUuid, QSize>>(persisted).first;
        kept.append(std::move(item));
    }
    return kept;
}

} // namespace scene
