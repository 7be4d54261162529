/*
 * Actions on the layers of a page, which are the nodes directly under the tree's root: add,
 * delete, merge down, move, rename and show or hide. Where an action has an initialize, it checks
 * the target and mostly records the area to repaint while the content is still in place. Since
 * layers are addressed both by a lasting id and by an index that shifts, much of the work is
 * keeping the current index on the right layer. Redo and undo also announce the changed layer
 * states, so listeners can follow.
 */
#include "scene/actions/scenelayeractions.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"

#include "shared/log.h"

namespace {

// A counter of zero marks an id that no node has been given yet.
bool layerIdMade(crdt::Id id)
{
    return id.counter() != 0;
}

} // namespace

bool SceneAddLayerActionCrdt::initialize(Scene &scene)
{
    const int count = scene.layerCount();
    // The limit is the highest count allowed: a page that already has maxLayers layers refuses
    // another.
    if (count < maxLayers)
        return true;
    LOG_DEBUG(lcSceneAction, "add-layer-crdt::initialize: too many layers: {}", count);
    return false;
}

void SceneAddLayerActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "add-layer-crdt::redo: size is {}", scene.layerCount());
    SceneTree &tree = scene.tree();
    // The first run creates the layer and keeps its id. A redo after an undo hangs that same node
    // back, so later actions that refer to the id still find it.
    if (layerIdMade(m_layerId))
        tree.changeParent(m_layerId, SceneTree::rootId, -1, 1);
    else
        m_layerId = tree.addNode(SceneTree::rootId, scene.newLayerName(-1), -1);
    scene.notifyLayerStatesChanged();
    scene.setCurrentLayer(scene.layerCount() - 1);
}

void SceneAddLayerActionCrdt::undo(Scene &scene)
{
    const int before = scene.layerCount();
    LOG_DEBUG(lcSceneAction, "add-layer-crdt::undo: size is {}", before);
    scene.tree().deleteNode(m_layerId);
    scene.notifyLayerStatesChanged();
    // The count was read before the deletion. With three layers before, two remain and index 1,
    // the last of them, becomes current.
    scene.setCurrentLayer(before - 2);
}

bool SceneDeleteLayerActionCrdt::initialize(Scene &scene)
{
    const SceneTree::NodePtr node = scene.tree().findNode(m_layerId);
    if (!node) {
        LOG_WARNING(lcSceneAction, "delete-layer-crdt::initialize: invalid layer {} {}", m_index,
                    m_layerId);
        return false;
    }
    // The index is looked up from the id. A node that exists but is not a layer gives a negative
    // index and is refused.
    m_index = scene.layerIndexOf(m_layerId);
    if (m_index < 0)
        return false;
    m_rect = node->boundingRect();
    return true;
}

void SceneDeleteLayerActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "delete-layer-crdt::redo: deleting layer idx {} - {}", m_index,
              m_layerId);
    m_currentBefore = scene.currentLayer();
    if (const SceneTree::NodePtr node = scene.tree().findNode(m_layerId)) {
        // The list is gathered anew on each redo, so undo brings back exactly what this run
        // deleted. Items that stand for child groups are left alone and stay with the node.
        m_items.clear();
        for (const SceneItemPtr &item : node->items()) {
            if (item->type() != SceneItem::Group)
                m_items.append(item);
        }
        node->deleteItems(m_items);
    }
    scene.tree().deleteNode(m_layerId);
    scene.markDirty(m_rect, crdt::Id());
    scene.updateBoundingRects(Scene::Items);
    // layerCount() is already the reduced count. Of four layers with 3 current, deleting 1 moves
    // the current index to 2; deleting 3 does too, because 3 now equals the count. Deleting 2
    // while 2 is current changes nothing, and the layer above slides into that index.
    if (m_index < m_currentBefore || m_currentBefore == scene.layerCount())
        scene.setCurrentLayer(m_currentBefore - 1);
    scene.notifyLayerStatesChanged();
}

void SceneDeleteLayerActionCrdt::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "delete-layer-crdt::undo: deleting layer {} {}", m_index, m_layerId);
    scene.tree().changeParent(m_layerId, SceneTree::rootId, -1, 1);
    if (const SceneTree::NodePtr node = scene.tree().findNode(m_layerId))
        node->reinsertItems(m_items);
    // This has to wait until the layer is back, since the old index may lie past the end of the
    // shorter list.
    scene.setCurrentLayer(m_currentBefore);
    scene.markDirty(m_rect, crdt::Id());
    scene.updateBoundingRects(Scene::Items);
    scene.notifyLayerStatesChanged();
}

bool SceneMergeLayerDownActionCrdt::initialize(Scene &scene)
{
    m_srcIndex = scene.layerIndexOf(m_srcId);
    // The bottom layer, index 0, has nothing below it to merge into.
    if (!(m_srcIndex >= 1 && m_srcIndex < scene.layerCount() && layerIdMade(m_dstId))) {
        LOG_DEBUG(lcSceneAction, "merge-layer-down-crdt::initialize: invalid layer: {} idx: {}",
                  m_srcId, m_srcIndex);
        return false;
    }
    const SceneTree::NodePtr source = scene.tree().findNode(m_srcId);
    const SceneTree::NodePtr destination = scene.tree().findNode(m_dstId);
    if (!source || !destination) {
        LOG_DEBUG(lcSceneAction, "merge-layer-down-crdt::initialize: invalid nodes src: {} dst: {}",
                  m_srcId, m_dstId);
        return false;
    }
    m_rect = source->boundingRect().united(destination->boundingRect());
    return true;
}

// Child groups move to the destination as they are, while other items are cloned into it and the
// originals deleted with their layer. Keeping originals and copies apart lets undo restore the
// first and delete the second. Each redo makes new copies, so the three lists start empty.
void SceneMergeLayerDownActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "merge-layer::redo: merging layer {} to layer {}", m_srcId, m_dstId);
    m_sourceItems.clear();
    m_copies.clear();
    m_movedGroups.clear();
    SceneTree &tree = scene.tree();
    const SceneTree::NodePtr source = tree.findNode(m_srcId);
    const SceneTree::NodePtr destination = tree.findNode(m_dstId);
    if (!source || !destination)
        return;
    for (const SceneItemPtr &item : source->items()) {
        if (item->type() == SceneItem::Group) {
            const auto &group = static_cast<const SceneGroupItem &>(*item);
            // Only groups that really changed parent are noted, so undo moves back no others.
            if (group.node && tree.changeParent(group.nodeId, m_dstId, -1, 0))
                m_movedGroups.append(group.nodeId);
            continue;
        }
        SceneItemPtr copy = item->clone();
        if (!copy)
            continue;
        // The original is kept for undo under its own id, so the copy must enter the destination
        // without that id or the old parent.
        copy->id = crdt::Id();
        copy->parentId = crdt::Id();
        m_sourceItems.append(item);
        m_copies.append(copy);
        destination->appendItem(copy);
    }
    m_currentBefore = scene.currentLayer();
    source->deleteItems(m_sourceItems);
    tree.deleteNode(m_srcId);
    // Layers from the source upwards shift down by one. When 2 is merged into 1, a current index
    // of 2 becomes 1 and 3 becomes 2, while 0 and 1 stay.
    if (m_currentBefore >= m_srcIndex)
        scene.setCurrentLayer(m_currentBefore - 1);
    scene.markDirty(m_rect, crdt::Id());
    scene.notifyLayerStatesChanged();
}

void SceneMergeLayerDownActionCrdt::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "merge-layer::undo merging layer {} to layer {}", m_srcId, m_dstId);
    SceneTree &tree = scene.tree();
    // The source has to be in the tree again before it can take back its items and groups.
    tree.changeParent(m_srcId, SceneTree::rootId, -1, 1);
    if (const SceneTree::NodePtr source = tree.findNode(m_srcId))
        source->reinsertItems(m_sourceItems);
    for (const crdt::Id &group : std::as_const(m_movedGroups))
        tree.changeParent(group, m_srcId, -1, 1);
    if (const SceneTree::NodePtr destination = tree.findNode(m_dstId))
        destination->deleteItems(m_copies);
    scene.markDirty(m_rect, crdt::Id());
    scene.notifyLayerStatesChanged();
    scene.setCurrentLayer(m_currentBefore);
}

bool SceneMoveLayerActionCrdt::initialize(Scene &scene)
{
    // The target is an index in the existing list, so moving to the top of four layers means 3,
    // not 4.
    if (m_targetIndex < 0 || m_targetIndex >= scene.layerCount()) {
        LOG_WARNING(lcSceneAction, "move-layer-crdt::initialize: invalid dst index: {}",
                    m_targetIndex);
        return false;
    }
    const SceneTree::NodePtr node = scene.tree().findNode(m_layerId);
    if (!node) {
        LOG_WARNING(lcSceneAction, "move-layer-crdt::initialize: invalid layer {}", m_layerId);
        return false;
    }
    m_rect = node->boundingRect();
    return true;
}

void SceneMoveLayerActionCrdt::redo(Scene &scene)
{
    const int source = scene.layerIndexOf(m_layerId);
    const int current = scene.currentLayer();
    const int target = m_targetIndex;
    // The current layer stays the same layer wherever the moved one goes.
    int newCurrent = target;
    if (source != current) {
        // First the current layer's index with the moved layer taken out, then shifted up if the
        // moved layer lands at or below it. Moving 0 to 2 with 1 current gives 0, which is below 2
        // and stays 0. Moving 3 to 0 with 1 current gives 1, which becomes 2.
        const int without = source < current ? current - 1 : current;
        newCurrent = without < target ? without : without + 1;
    }
    LOG_DEBUG(lcSceneAction, "move-layer-crdt::redo: moving layer {} -> {}, current: {} -> {}",
              m_layerId, target, current, newCurrent);
    scene.tree().changePosition(m_layerId, target);
    scene.markDirty(m_rect, crdt::Id());
    scene.setCurrentLayer(newCurrent);
    scene.notifyLayerStatesChanged();
    // The old index becomes the next target, so running the action again moves the layer back.
    m_targetIndex = source;
}

void SceneSetLayerNameActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "set-layer-name-crdt: {} {:?}", m_layerId, m_name);
    const SceneTree::NodePtr node = scene.tree().findNode(m_layerId);
    if (!node) {
        LOG_WARNING(lcSceneAction, "set-layer-name-crdt: no layer {}", m_layerId);
        return;
    }
    // The old name is copied before setName overwrites it, and is then stored as the name for the
    // next run, which restores it.
    QString kept = node->name.value;
    node->setName(m_name);
    m_name = std::move(kept);
    scene.notifyLayerStatesChanged();
}

void SceneSetLayerVisibleActionCrdt::redo(Scene &scene)
{
    const SceneTree::NodePtr node = scene.tree().findNode(m_layerId);
    LOG_DEBUG(lcSceneAction, "set-layer-visible-crdt: {} {}", m_layerId, m_visible);
    if (!node) {
        LOG_WARNING(lcSceneAction, "set-layer-visible-crdt: no layer {}", m_layerId);
        return;
    }
    // The previous state is read from the node rather than assumed to be the opposite. Showing a
    // layer that was already visible therefore leaves it visible when the action runs again.
    const bool kept = node->visible.value;
    node->setVisible(m_visible);
    m_visible = kept;
    scene.markDirty(scene::unboundedRect, crdt::Id());
    scene.notifyLayerStatesChanged();
}
