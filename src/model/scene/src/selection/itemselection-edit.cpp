/*
 * These operations change the items selected on a layer and record each change on the scene's
 * action stack, except for the preview, which only measures. Pasting and transforming meet in the
 * participant's selection records: pasting stores item ids, bounds and snapshots per node, and
 * preview and transform both start from those snapshots. Transforming therefore needs records to
 * exist first, while deletion works from the selections held by the nodes themselves.
 */
#include "selection/itemselection-layer.h"
#include "model/itemselection-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/selection/itemselection.h"

#include "shared/log.h"

#include <memory>

namespace scene::itemselection {

namespace {

// Null rectangles add nothing to the union, and an empty list gives a null rectangle.
QRectF unitedBounds(const QList<SceneItemPtr> &items)
{
    QRectF box;
    for (const SceneItemPtr &item : items)
        box |= item->boundingRect();
    return box;
}

} // namespace

// The items are moved in place so that their common centre lands on position, then become the
// node's selection. The items behind the passed pointers are themselves changed.
bool addAndSelectLines(Scene *scene, int layerIndex, QPointF position, QList<SceneItemPtr> items)
{
    const std::optional<crdt::Id> layer
        = selectedLayer(scene, layerIndex, "when adding and selecting items...");
    if (!layer)
        return false;
    const SceneTree::NodePtr node = scene->tree().findNode(*layer);
    if (!node)
        return false;
    LOG_DEBUG(lcSceneItemSelection, "add and select lines: layer={}, lineCount={}", layerIndex,
              items.size());
    QRectF box = unitedBounds(items);
    // A 20 x 20 box at (10, 10) pasted at (100, 100) gets the offset 100 - 10 - 10 = 80 on both
    // axes, so it ends up spanning 90 to 110.
    const QPointF offset(position.x() - box.x() - box.width() * 0.5,
                         position.y() - box.y() - box.height() * 0.5);
    box.translate(offset);
    for (const SceneItemPtr &item : items)
        item->translate(offset);
    node->setSelection(items);

    SceneParticipant::SelectedItemRecord record {node->id, {}, {}, box};
    for (const SceneItemPtr &item : node->selection())
        record.itemIds.insert(item->id);
    auto action = std::make_shared<SceneDeleteAppendItemsCrdt>(*layer);
    // The removed list is empty and the added list is the selection, the reverse of what
    // deleteSelection records.
    action->addEntry({node->id, {}, node->selection(), box});
    scene->actionStack()->push(action);

    SceneParticipant &participant = *scene->participant();
    // This flag lets transformSelection recognise a fresh paste and join the following move to it
    // as one undo step.
    participant.setSelectionEdit(true);
    // The snapshots are taken after the translation, so later transforms are measured from the
    // pasted position.
    record.snapshots = copyItems(node->selection(), QPointF(), true);
    participant.setSelectedItems(*layer, {record});
    Q_EMIT scene->areaSelected(layerIndex, box);
    Q_EMIT scene->itemEditSetChanged(!participant.selectedItems().isEmpty());
    return true;
}

// False means only that the index names no layer; having nothing selected still counts as success
// and pushes no action.
bool deleteSelection(Scene *scene, int layerIndex)
{
    const std::optional<crdt::Id> layer
        = selectedLayer(scene, layerIndex, "when deleting selection...");
    if (!layer)
        return false;
    LOG_DEBUG(lcSceneItemSelection, "delete selected lines, layer={}", layerIndex);
    const SceneTree::NodePtr layerNode = scene->tree().findNode(*layer);
    if (!layerNode)
        return true;
    // The layer's own items and those of its direct child nodes each get their own entry, all in
    // one action, so a single undo covers them.
    std::vector<SceneTree::NodePtr> nodes {layerNode};
    for (const SceneTree::NodePtr &child : layerNode->childNodes())
        nodes.push_back(child);
    auto action = std::make_shared<SceneDeleteAppendItemsCrdt>(*layer);
    for (const SceneTree::NodePtr &node : nodes) {
        if (node->selection().isEmpty())
            continue;
        // Items and bounds are read before the delete, since the undo entry must describe the
        // selection as it was.
        const QList<SceneItemPtr> selected = node->selection();
        const QRectF area = node->selectionBoundingRect();
        node->deleteSelectedItems();
        action->addEntry({node->id, selected, {}, area});
    }
    if (!action->entries().isEmpty())
        scene->actionStack()->push(action);
    return true;
}

// Transforms throwaway clones of the snapshots and announces their united bounds. The nodes' items
// stay untouched, so repeated calls don't accumulate: each transform is relative to the snapshots,
// not to the previous preview.
void previewSelectionTransform(Scene *scene, int layerIndex, const QTransform &transform)
{
    SceneParticipant &participant = *scene->participant();
    if (participant.selectedItems().isEmpty())
        return;
    const std::optional<crdt::Id> layer
        = selectedLayer(scene, layerIndex, "previewing selection transform...");
    if (!layer)
        return;
    QRectF preview;
    for (const SceneParticipant::SelectedItemRecord &record :
         participant.selectedItems().value(*layer)) {
        const SceneTree::NodePtr node = scene->tree().findNode(record.node);
        if (!node)
            continue;
        const QPointF origin = node->origin();
        // Qt applies the left factor first: node to scene, the transform, then back to the node.
        // With an origin at x = 100 and a doubling about 0, local x = 10 becomes 110, then 220,
        // then 120, which is 220 again in the scene.
        const QTransform inNode = QTransform::fromTranslate(origin.x(), origin.y()) * transform
            * QTransform::fromTranslate(-origin.x(), -origin.y());
        for (const SceneItemPtr &snapshot : record.snapshots) {
            const SceneItemPtr moved = snapshot->clone();
            if (!moved)
                continue;
            moved->id = crdt::Id();
            moved->parentId = crdt::Id();
            moved->transform(inNode, crdt::Id());
            QRectF bounds = moved->boundingRect();
            if (node->anchorId.value.counter() != 0)
                bounds.translate(origin);
            preview |= bounds;
        }
    }
    if (preview.isValid())
        Q_EMIT scene->areaSelected(layerIndex, preview);
}

// Replaces the recorded items with transformed copies of their snapshots, node by node, in one
// action. The transform is thus relative to the snapshots. Returns false when no recorded node is
// found any more.
bool transformSelection(Scene *scene, int layerIndex, const QTransform &transform)
{
    SceneParticipant &participant = *scene->participant();
    if (participant.selectedItems().isEmpty())
        return false;
    const std::optional<crdt::Id> layer
        = selectedLayer(scene, layerIndex, "transforming selection...");
    if (!layer)
        return false;
    SceneActionStack &stack = *scene->actionStack();
    // The first move after a paste undoes together with the paste.
    int base = stack.undoCount();
    // base is the undo count to merge down to, so it has to be read before anything is pushed.
    // With 5 actions and a paste on top it becomes 4, and after one push the merge takes 6 - 4 = 2
    // actions; otherwise it takes 1.
    if (participant.selectionEdit()
        && std::dynamic_pointer_cast<SceneDeleteAppendItemsCrdt>(stack.lastAction()))
        --base;

    auto action = std::make_shared<SceneDeleteAppendItemsCrdt>(*layer);
    QRectF before;
    QRectF after;
    std::vector<SceneTree::NodePtr> moved;
    for (const SceneParticipant::SelectedItemRecord &record :
         participant.selectedItems().value(*layer)) {
        const SceneTree::NodePtr node = scene->tree().findNode(record.node);
        if (!node)
            continue;
        before |= scene->mapRectFromNode(record.bounds, node->id);
        QList<SceneItemPtr> old;
        // Matched by id against the node's current items, so ids the node no longer holds are
        // skipped.
        for (const SceneItemPtr &item : node->items()) {
            if (record.itemIds.contains(item->id))
                old.append(item);
        }
        node->deleteItems(old);
        node->setSelection(copyItems(record.snapshots, QPointF(), false));
        node->transformSelection(transform);
        const QRectF area = node->selectionBoundingRect();
        after |= scene->mapRectFromNode(area, node->id);
        action->addEntry({node->id, old, node->selection(), area | record.bounds});
        moved.push_back(node);
    }
    if (action->entries().isEmpty())
        return false;
    stack.push(action);
    // Reanchoring comes after the push and before the merge, so that any actions it adds to the
    // stack fall into the same undo step.
    if (SceneAnchorManager *anchors = scene->anchorManager()) {
        for (const SceneTree::NodePtr &node : moved)
            anchors->reanchor(node);
    }
    stack.merge(stack.undoCount() - base);
    scene->updateBoundingRects(Scene::Items);
    // Both areas are needed: the old one to erase the items where they were, the new one to draw
    // them.
    scene->markDirty(before | after, crdt::Id());
    return true;
}

} // namespace scene::itemselection
