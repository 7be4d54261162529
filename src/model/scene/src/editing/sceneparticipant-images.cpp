/*
 * Brings images into the scene along two routes. The inline route sanitizes and stores the image,
 * then inserts a reference to its name into the text in place of the selection or at the cursor.
 * The item route first registers the stored image under an id, then builds an item that refers to
 * this id, opens a gap in the text and moves the item into it. On both routes the image is stored
 * before anything refers to it.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "editing/paragraphspacing.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/clipboardimagesanitizer.h"
#include "scene/items/sceneresource.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QTransform>

namespace {

constexpr double kMaxImageItemWidth = 936;

// The extension comes from the sanitized image's format, so callers sanitize before they build the
// name.
QString storedImageName(const QUuid &id, const QString &format)
{
    return QStringLiteral("%0.%1").arg(id.toString(QUuid::WithoutBraces), format);
}

} // namespace

void SceneParticipant::pasteImage(SceneTextItem &item, const QImage &image)
{
    const SanitizedImage kept = sanitizeClipboardImage(image);
    const QString name = storedImageName(QUuid::createUuid(), kept.format);
    // storeImage returns 0 on success. Storing comes before any push, so a failed save leaves the
    // text and the selection as they were.
    if (m_scene->resourceManager().storeImage(name, kept.image) != 0) {
        LOG_WARNING(lcSceneParticipant, "pasteText: image save failed");
        return;
    }
    // The guard spans the pushes inside prepareInsertion as well as the insertion itself.
    MergeGuard guard(&stack());
    const int position = prepareInsertion(item);
    push(makeInlineImageInsertAction(item, position, name));
}

void SceneParticipant::pasteImageFragment(SceneTextItem &item,
                                          const scene::TextContainer::StyledImage &fragment)
{
    QString name;
    if (fragment.metadata && !fragment.metadata->name.isEmpty())
        name = fragment.metadata->name;
    const SanitizedImage kept = sanitizeClipboardImage(fragment.image);
    if (name.isEmpty())
        name = storedImageName(QUuid::createUuid(), kept.format);
    if (m_scene->resourceManager().storeImage(name, kept.image) != 0) {
        LOG_WARNING(lcSceneParticipant, "rich text image paste: image save failed");
        return;
    }
    insertInlineImage(item, name,
                      fragment.metadata ? fragment.metadata->rect : std::optional<QRect>());
}

void SceneParticipant::insertInlineImage(SceneTextItem &item, const QString &name,
                                         const std::optional<QRect> &description)
{
    MergeGuard guard(&stack());
    const int position = prepareInsertion(item);
    push(makeInlineImageInsertAction(item, position, name, description));
}

// Returns either an error text or the new id with the size of the sanitized image. That pair is
// what insertImage takes as its image and size. The id is separate from the UUID in the stored
// name; the description links the two.
SceneParticipant::PersistedImage SceneParticipant::persistImage(const QImage &image)
{
    if (image.isNull())
        return QStringLiteral("Attempted to persist a null image");
    const SanitizedImage kept = sanitizeClipboardImage(image);
    if (kept.image.isNull())
        return QStringLiteral("Failed to sanitize image");
    const QUuid file = QUuid::createUuid();
    if (file.isNull())
        return QStringLiteral("Failed to generate a UUID");
    const QString name = storedImageName(file, kept.format);
    SceneResourceManager &images = m_scene->resourceManager();
    if (images.storeImage(name, kept.image) != 0)
        return QStringLiteral("Failed to persist image");
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return QStringLiteral("Failed to generate a UUID");
    ImageDesc description;
    description.name.value = name;
    description.name.timestamp = m_scene->tree().nextId();
    images.addImage(id, description);
    return std::pair<QUuid, QSize>(id, kept.image.size());
}

std::shared_ptr<SceneImageItem> SceneParticipant::insertImage(SceneTextItem &item, int index,
                                                              const QUuid &image, const QSize &size,
                                                              crdt::Id layer,
                                                              std::optional<double> scale,
                                                              double spaceAbove, double spaceBelow)
{
    // An id with counter 0 means the caller chose no layer, so the current one is used.
    if (layer.counter() == 0)
        layer = m_scene->layerIdAt(m_scene->currentLayer());
    QSizeF shown(size);
    // An explicit scale wins and skips the width limit. Without one, a wide image shrinks in
    // proportion: 1872 x 1000 becomes 936 x 500.
    if (scale)
        shown *= *scale;
    else if (shown.width() > kMaxImageItemWidth)
        shown = QSizeF(kMaxImageItemWidth, shown.height() * kMaxImageItemWidth / shown.width());

    ImageBounds placement;
    // Centred on x = 0 with its top at y = 0; addItemsAtCursor supplies the vertical position
    // later.
    placement.rect = QRectF(-shown.width() / 2, 0, shown.width(), shown.height());
    placement.transform = QTransform();
    crdt::LwwRegister<QUuid> reference;
    reference.value = image;
    reference.timestamp = m_scene->tree().nextId();
    auto imageItem
        = std::make_shared<SceneImageItem>(reference, placement, m_scene->tree().nextId());
    addItemsAtCursor(item, index, {imageItem}, layer, spaceAbove, spaceBelow);
    return imageItem;
}

void SceneParticipant::addItemsAtCursor(SceneTextItem &item, int index,
                                        const QList<SceneItemPtr> &items, crdt::Id layer,
                                        double spaceAbove, double spaceBelow)
{
    MergeGuard guard(&stack());
    QRectF bounds;
    for (const SceneItemPtr &sceneItem : items)
        bounds = bounds.united(sceneItem->boundingRect());
    // The gap holds the items and both margins: items 100 high with 10 above and 20 below ask for
    // 130.
    const ItemSpacing gap
        = insertSpaceForItems(item, index, bounds.height() + spaceAbove + spaceBelow);
    // Subtracting the top of the united bounds moves the group as a whole and keeps the items'
    // relative positions. With a top of 40, a gap at 200 and 10 above, dy is 170. The move is made
    // before the items are handed over for adding.
    const double dy = spaceAbove + gap.y - bounds.top();
    if (dy != 0) {
        for (const SceneItemPtr &sceneItem : items)
            sceneItem->translate(QPointF(0, dy));
    }
    if (SceneAnchorManager *anchors = m_scene->anchorManager())
        anchors->anchorItem(items, layer, 2, false);
    else
        push(std::make_shared<SceneAddItemsActionCrdt>(layer, items));
}
