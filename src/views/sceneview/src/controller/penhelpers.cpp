/*
 * Steps for adding strokes, picking images and copying items. addDrawingLineToScene simplifies a
 * stroke, adds it and marks the area to repaint. selectImageAt finds an image, tests its pixel
 * with containsOpaquePixel and records it as selected, with a snapshot from preparedCopies. Both
 * work directly on the scene, so they belong on its worker thread, while preparedCopies touches
 * only the items it is given.
 */
#include "penhelpers.h"

#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/scenetreenode.h"
#include "scene/selection/itemselection.h"

#include <algorithm>
#include <cmath>

namespace scenepen {

bool addDrawingLineToScene(Scene *scene, crdt::Id layerId, const Line &line)
{
    // A stroke still too long after simplification is not added at all, rather than being cut
    // short.
    const SimplifiedLine simplified = line.simplifyToLimit(maxDrawnLinePoints);
    if (simplified.truncated) {
        // Dropped; what the live stroke painted is repainted.
        scene->markDirty(line.boundingRect(), crdt::Id());
        return true;
    }
    switch (scene->addLine(layerId, simplified.line)) {
    case 2:
        scene->markDirty(simplified.line.boundingRect(), crdt::Id());
        return true;
    case 1:
        // While anchors are shown, the new line can change more than its own area, so everything
        // is repainted. Otherwise this case ends like the default.
        if (scene->anchorManager() && scene->anchorManager()->visualizationEnabled()) {
            scene->markDirty(scene::unboundedRect, crdt::Id());
            return true;
        }
        [[fallthrough]];
    default:
        // The live stroke already shows what the new item looks like.
        scene->markDirty(QRectF(), crdt::Id()) = QRectF();
        return false;
    }
}

bool containsOpaquePixel(SceneImageItem &image, QPointF point)
{
    const QRectF rect = image.bounds.rect;
    // An empty rectangle would make the divisions below divide by zero.
    if (rect.isEmpty())
        return true;
    const QImage picture = image.image();
    // A null picture has no pixels to read and would give the clamps an upper bound of -1.
    if (picture.isNull())
        return true;
    bool invertible = false;
    // Undoes the image's transform, so that the point can be compared with the untransformed
    // rectangle.
    const QPointF local = image.bounds.transform.inverted(&invertible).map(point);
    if (!invertible)
        return true;
    // With left 100, width 200 and a picture 50 pixels wide, x 150 gives 12.5 and so pixel 12. The
    // right edge, 300, gives 50 and is clamped to 49.
    const int x = std::clamp(
        static_cast<int>(std::floor((local.x() - rect.left()) / rect.width() * picture.width())), 0,
        picture.width() - 1);
    const int y = std::clamp(
        static_cast<int>(std::floor((local.y() - rect.top()) / rect.height() * picture.height())),
        0, picture.height() - 1);
    return qAlpha(picture.pixel(x, y)) != 0;
}

bool selectImageAt(Scene *scene, QPointF point, int layerIndex)
{
    const crdt::Id layerId = scene->layerIdAt(layerIndex);
    if (layerId.counter() == 0)
        return false;
    SceneItem *found = scene::itemselection::itemAt(
        scene, point, layerId, [](SceneItem *item) { return item->type() == SceneItem::Image; });
    if (!found || found->type() != SceneItem::Image || found->parentId.isNull())
        return false;
    const auto node = scene->tree().findNode(found->parentId);
    if (!node)
        return false;
    auto *image = static_cast<SceneImageItem *>(found);
    // The pixel test works in the node's coordinates, hence the subtraction of its origin.
    if (!containsOpaquePixel(*image, point - node->origin()))
        return false;
    // Comes before selectionBoundingRect, which reads the node's selection.
    node->select({image->id});
    SceneParticipant::SelectedItemRecord record;
    record.node = node->id;
    record.itemIds = {image->id};
    record.snapshots = preparedCopies({image->clone()}, 1.0);
    record.bounds = node->selectionBoundingRect();
    SceneParticipant *participant = scene->participant();
    if (!participant)
        return false;
    // A text selection and its cursor give way to the selected image.
    if (participant->hasSelection()) {
        participant->clearSelection();
        participant->setCursorVisible(false);
    }
    participant->setSelectedItems(layerId, {record});
    participant->setSelectionEdit(false);
    // The record keeps the bounds in node coordinates; repainting and the signal need them in
    // scene coordinates.
    const QRectF bounds = scene->mapRectFromNode(record.bounds, node->id);
    scene->markDirty(bounds, crdt::Id());
    Q_EMIT scene->areaSelected(layerIndex, bounds);
    Q_EMIT scene->itemEditSetChanged(true);
    return true;
}

bool isUnitScale(double scale)
{
    // 1 + 1e-13 gives about 0.1 and passes; 1.000001 gives about 1000000 and fails. Zero and NaN
    // fail too.
    return std::abs(scale - 1) * 1e12 <= std::min(std::abs(scale), 1.0);
}

QList<SceneItemPtr> preparedCopies(const QList<SceneItemPtr> &items, double scaleFactor)
{
    const QTransform scaling
        = isUnitScale(scaleFactor) ? QTransform() : QTransform::fromScale(scaleFactor, scaleFactor);
    QList<SceneItemPtr> copies;
    for (const SceneItemPtr &item : items) {
        if (!item)
            continue;
        // Null items and failed clones are skipped, so the result can be shorter than the input
        // and indices need not match.
        SceneItemPtr copy = item->clone();
        if (!copy)
            continue;
        copy->id = crdt::Id();
        copy->parentId = crdt::Id();
        if (!scaling.isIdentity())
            copy->transform(scaling, crdt::Id());
        copies.append(copy);
    }
    return copies;
}

} // namespace scenepen
