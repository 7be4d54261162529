/*
 * Actions that add, insert or delete items of one node. The first redo is special to each action
 * and records in a swap entry what it took out and put in. From then on undo and redo are one and
 * the same operation, which deletes one list, reinserts the other and exchanges them. The item
 * objects stay alive in the entries, so repeated runs bring back the same items rather than
 * copies.
 */
#include "scene/actions/sceneitemactions.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"

#include "shared/log.h"

namespace {

// An empty list gives a null rectangle, which united() ignores.
QRectF unitedBounds(const QList<SceneItemPtr> &items)
{
    QRectF rect;
    for (const SceneItemPtr &item : items)
        rect = rect.united(item->boundingRect());
    return rect;
}

} // namespace

bool SceneSwapItemsCrdt::initialize(Scene &scene)
{
    if (scene.tree().findNode(m_parentId))
        return true;
    LOG_WARNING(lcSceneAction, "scene-delete-append-items-crdt: invalid parent: {}", m_parentId);
    return false;
}

// The flag drops after the first run, also when firstRedo found nothing to do; without entries the
// later swaps then leave the nodes alone.
void SceneSwapItemsCrdt::redo(Scene &scene)
{
    if (!m_firstRedoPending) {
        swap(scene);
        return;
    }
    LOG_DEBUG(lcSceneAction, "scene-swap-items-crdt: redo - first");
    firstRedo(scene);
    m_firstRedoPending = false;
}

void SceneSwapItemsCrdt::undo(Scene &scene)
{
    swap(scene);
}

// Between runs, inserted holds what is in the node and deleted what is out of it. After adding A
// the lists are {} deleted and {A} inserted. Undo deletes A and leaves {A} deleted and {}
// inserted, so the next run reinserts A.
void SceneSwapItemsCrdt::swap(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "scene-swap-items-crdt: undo");
    for (SwapEntry &entry : m_entries) {
        LOG_DEBUG(lcSceneAction, " - node: {} to delete: {} to insert: {}", entry.nodeId,
                  entry.deleted.size(), entry.inserted.size());
        const SceneTree::NodePtr node = scene.tree().findNode(entry.nodeId);
        if (!node) {
            // The entry keeps its lists, so a later swap that finds the node again still
            // alternates in step with the others.
            LOG_WARNING(lcSceneAction, "scene-swap-items-crdt: node {} is gone, skipped",
                        entry.nodeId);
            continue;
        }
        node->deleteItems(entry.inserted);
        node->reinsertItems(entry.deleted);
        std::swap(entry.deleted, entry.inserted);
        // The entry's rectangle is in the coordinates of its node, so the node's id goes with it.
        scene.markDirty(entry.rect, entry.nodeId);
    }
    if (m_recomputeBounds)
        scene.updateBoundingRects(Scene::Items);
}

SceneTreeNode::NodePtr SceneSwapItemsCrdt::parentNode(Scene &scene) const
{
    SceneTreeNode::NodePtr node = scene.tree().findNode(m_parentId);
    if (!node)
        LOG_WARNING(lcSceneAction, "scene-delete-append-items-crdt: invalid parent: {}",
                    m_parentId);
    return node;
}

// An addition can only enlarge the scene's bounds, so extending them is enough and saves going
// over the items.
void SceneSwapItemsCrdt::markAdded(Scene &scene, const QRectF &rect) const
{
    const QRectF inScene = scene.mapRectFromNode(rect, m_parentId);
    scene.markDirty(inScene, crdt::Id());
    scene.extendBoundingRect(inScene);
}

SceneAddItemActionCrdt::SceneAddItemActionCrdt(crdt::Id parentId, SceneItemPtr item)
    : SceneSwapItemsCrdt(parentId), m_item(std::move(item))
{
    // swap then skips the recomputation over the items, and the bounds that markAdded extended
    // stay as they are after an undo.
    m_recomputeBounds = false;
}

void SceneAddItemActionCrdt::firstRedo(Scene &scene)
{
    const SceneTree::NodePtr node = parentNode(scene);
    if (!node || !m_item)
        return;
    node->appendItem(m_item);
    m_entries.append({parentId(), {}, {m_item}, m_item->boundingRect()});
    LOG_DEBUG(lcSceneAction, "add-item-action-crdt - redo (added): {}", m_item->id);
    markAdded(scene, m_entries.back().rect);
}

void SceneAddItemsActionCrdt::firstRedo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "add-items-action-crdt - first-redo: {} to {}", m_items.size(),
              parentId());
    const SceneTree::NodePtr node = parentNode(scene);
    if (!node)
        return;
    SwapEntry entry {parentId(), {}, {}, QRectF()};
    for (const SceneItemPtr &item : std::as_const(m_items)) {
        node->appendItem(item);
        entry.inserted.append(item);
        entry.rect = entry.rect.united(item->boundingRect());
    }
    m_entries.append(std::move(entry));
    // The entry holds the items from here on; later runs work from it alone.
    m_items.clear();
    markAdded(scene, m_entries.back().rect);
}

void SceneDeleteItemsActionCrdt::firstRedo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "delete-items-action-crdt - first-redo: {} from {}", m_items.size(),
              parentId());
    const SceneTree::NodePtr node = parentNode(scene);
    if (!node)
        return;
    SwapEntry entry {parentId(), m_items, {}, unitedBounds(m_items)};
    // Deleting can shrink the bounds, which no extension can express, hence the full recomputation
    // at the end.
    scene.markDirty(entry.rect, parentId());
    node->deleteItems(entry.deleted);
    m_entries.append(std::move(entry));
    m_items.clear();
    scene.updateBoundingRects(Scene::Items);
}

void SceneInsertItemsAfterActionCrdt::firstRedo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "insert-items-action-crdt - first-redo: {} from {}", m_groups.size(),
              parentId());
    const SceneTree::NodePtr node = parentNode(scene);
    if (!node)
        return;
    SwapEntry entry {parentId(), {}, {}, QRectF()};
    // The groups' insertion points matter for this first insertion only. Later swaps use the flat
    // list, so the groups can be dropped afterwards.
    for (const SceneTreeNode::InsertGroup &group : std::as_const(m_groups))
        entry.inserted.append(group.items);
    entry.rect = unitedBounds(entry.inserted);
    node->insertItemsAfter(m_groups);
    m_entries.append(std::move(entry));
    m_groups.clear();
    markAdded(scene, m_entries.back().rect);
}

// Touches no node and records no entry here, it just brings the bounds up to date.
void SceneDeleteAppendItemsCrdt::firstRedo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "scene-delete-append-items-crdt: redo - first");
    scene.updateBoundingRects(Scene::Items);
}
