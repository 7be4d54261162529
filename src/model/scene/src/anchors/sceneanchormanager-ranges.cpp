/*
 * Selects the groups anchored in a stretch of text and turns them into ids, copies or removal
 * actions, without changing the scene itself. A stretch includes its start and excludes its end,
 * and vertical groups must also lie inside the band of page heights that band derives from the two
 * ends. The actions built here are returned or added to the caller's macro, so nothing happens
 * until the caller pushes them. Without a scene the results are empty.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchoractions.h"
#include "anchors/sceneanchormanager-log.h"
#include "items/scene-debugtext.h"
#include "serialization/scenefile-log.h"

#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"

#include "shared/log.h"

std::vector<crdt::Id> SceneAnchorManager::anchoredGroupIds(int from, int to) const
{
    std::vector<crdt::Id> ids;
    const Scene *owner = scene();
    if (!owner)
        return ids;
    const auto limits = band(from, to);
    // The sorted list lets the loop start at the first record in range and stop at the first one
    // past it. For from=5 and to=8, indexes 5, 6 and 7 qualify.
    for (auto it = lowerBound(from); it != m_anchors.cend() && it->index < to; ++it) {
        if (!it->node || !owner->tree().detectRecursion(it->node->id))
            continue;
        // Groups without items are skipped here, whereas createRemoveAnchorActions does include
        // them, so the two can cover different groups for the same range.
        if (!insideBand(*it->node, limits) || !it->node->hasItems())
            continue;
        ids.push_back(it->node->id);
    }
    return ids;
}

QList<SceneAnchorManager::AnchoredGroup> SceneAnchorManager::anchoredItems(int from, int to) const
{
    QList<AnchoredGroup> result;
    const Scene *owner = scene();
    if (!owner)
        return result;
    for (const crdt::Id &id : anchoredGroupIds(from, to)) {
        const std::shared_ptr<SceneTreeNode> node = owner->tree().findNode(id);
        if (!node)
            continue;
        AnchoredGroup group;
        // The index is made relative to the start of the range, so that the result does not depend
        // on where the range stood: an anchor at 23 in a range from 20 gets 3.
        group.index = indexOfId(node->anchorId.value) - from;
        group.mode = node->anchorMode.value;
        // A timestamp counter of 0 means that the x position was never set, and the field then
        // keeps its default. Other modes take their x from the text and have no use for it.
        if (node->AnchorInitialOriginX.timestamp.counter() != 0
            && node->anchorMode.value == Vertical)
            group.initialOriginX = node->AnchorInitialOriginX.value;
        // The zero offset leaves the copies in the group's own coordinates, unlike the copies made
        // for re-anchoring, which are shifted by the group's origin. They also carry no reference
        // to the items they came from.
        group.items = copyItems(node->items(), QPointF(), false);
        group.sourceLayer = owner->tree().parentOf(id);
        result.append(std::move(group));
    }
    return result;
}

// Builds three actions for each group in the order anchor, items, group, so that the group is
// already empty and unanchored when its own deletion runs. With start=5 and length=3, records 5 to
// 7 are taken.
QList<SceneActionPtr> SceneAnchorManager::createRemoveAnchorActions(int start, int length) const
{
    LOG_DEBUG(lcSceneAnchors, "creating remove anchors, start={}, length={}", start, length);
    QList<SceneActionPtr> actions;
    const Scene *owner = scene();
    if (!owner)
        return actions;
    const int end = start + length;
    const auto limits = band(start, end);
    for (const AnchorRecord &record : m_anchors) {
        if (record.index < start || record.index >= end || !record.node
            || !insideBand(*record.node, limits))
            continue;
        const SceneTreeNode &node = *record.node;
        LOG_DEBUG(lcSceneAnchors, " - will remove anchor id={}, index={}", node.anchorId.value,
                  record.index);
        actions.append(std::make_shared<RemoveAnchorAction>(record, 0));
        actions.append(std::make_shared<SceneDeleteItemsActionCrdt>(node.id, node.items()));
        actions.append(
            std::make_shared<SceneDeleteGroupActionCrdt>(node.id, owner->tree().parentOf(node.id)));
    }
    return actions;
}

// Adds only the anchor removals for groups directly under the given layer. Items and groups are
// not deleted by these actions, and a null macro is ignored.
void SceneAnchorManager::createRemoveAnchorAction(crdt::Id layerId, SceneMacroAction *macro) const
{
    const Scene *owner = scene();
    if (!owner || !macro)
        return;
    for (const AnchorRecord &record : m_anchors) {
        if (record.node && owner->tree().parentOf(record.node->id) == layerId)
            macro->addAction(std::make_shared<RemoveAnchorAction>(record, 0));
    }
}

// Returns an action that would remove the node's anchor, or null if the node has none. It is not
// pushed, so the caller must test the result and decide when to run it.
SceneActionPtr SceneAnchorManager::findAnchor(const SceneTreeNode *node) const
{
    const auto it = recordOf(node);
    return it == m_anchors.cend() ? nullptr : std::make_shared<RemoveAnchorAction>(*it, 0);
}

void SceneAnchorManager::dumpAnchors() const
{
    const Scene *owner = scene();
    LOG_DEBUG(lcSceneFileDefault, "Anchors in scene: {} groups total...", m_anchors.size());
    for (const AnchorRecord &record : m_anchors) {
        const crdt::Id anchor = record.node ? record.node->anchorId.value : crdt::Id();
        // The id is looked up in the tree as well, because the record's shared pointer can keep a
        // node alive after the tree has dropped it.
        if (!record.node || !owner || !owner->tree().findNode(record.node->id)) {
            LOG_DEBUG(lcSceneFileDefault, " - dead group for anchorId={}, index={}", anchor,
                      record.index);
            continue;
        }
        if (owner->tree().isDetached(record.node->id)) {
            LOG_DEBUG(lcSceneFileDefault, " - dead tree node (via tree) for anchorId={}, index={}",
                      anchor, record.index);
            continue;
        }
        const SceneTreeNode &node = *record.node;
        const QList<SceneItemPtr> live = node.items();
        LOG_DEBUG(lcSceneFileDefault,
                  " - group: nodeId={}, anchorId={}, index={}, origin={}, bounds={}, mode={}, "
                  "#items={}",
                  node.id, anchor, record.index, sceneDebugText(node.origin()),
                  sceneDebugText(node.boundingRect()),
                  node.anchorMode.value == Vertical ? "Vertical" : "Bidirectional", live.size());
        for (const SceneItemPtr &item : live)
            LOG_DEBUG(lcSceneFileDefault, " - item id={}, bounds=[{}]", item->id,
                      sceneDebugText(item->boundingRect()));
    }
}
