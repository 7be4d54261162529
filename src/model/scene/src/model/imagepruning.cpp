/*
 * Gathers the ids of the images still in use, first from the image items of the whole node tree
 * and then from the inline images of the root text, and removes every other id from the table. The
 * scene is only read, while the table is changed in place.
 */
#include "model/imagepruning.h"

#include "items/sceneitem-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"

#include "crdt/textdocument.h"

#include "shared/log.h"

#include <QSet>

#include <limits>

bool scene::utils::pruneImageTable(const Scene &scene, ImageDescMap *table)
{
    QSet<QUuid> referenced;
    scene.tree().rootNode()->traverse(
        [&referenced](const SceneTree::NodePtr &node, int) {
            for (const SceneItemPtr &item : node->items(SceneItem::Image)) {
                const auto &image = static_cast<const SceneImageItem &>(*item);
                // A null reference names no description, so it is logged and keeps nothing in the
                // table.
                if (image.imageRef.value.isNull())
                    LOG_WARNING(lcSceneItem, "Null image references found");
                else
                    referenced.insert(image.imageRef.value);
            }
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());
    if (const std::shared_ptr<SceneTextItem> &text = scene.rootText()) {
        text->crdtDocument().notifyImages(
            0, text->length(),
            [&referenced](const QUuid &image, int) { referenced.insert(image); });
    }

    bool removed = false;
    // keys() makes a separate list, so the removals below do not disturb the iteration.
    const QList<QUuid> ids = table->images.keys();
    for (const QUuid &id : ids) {
        if (!referenced.contains(id)) {
            table->images.remove(id);
            removed = true;
        }
    }
    return removed;
}
