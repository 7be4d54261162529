/*
 * Sorts a layer's content by its nearness to new items and builds the anchored groups that hold
 * them. overlaps finds the groups and loose items to join, and buildGroup puts everything into one
 * group whose origin is the point of its anchor character. insertAnchoredItems makes groups from
 * entries that already carry an index relative to an insert position. Items in a group are stored
 * relative to its origin, so each move between layer and group shifts them by the difference.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchoractions.h"
#include "anchors/sceneanchormanager-log.h"
#include "items/scene-debugtext.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/model/insertedimages.h"
#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <algorithm>

namespace {

const SceneGroupItem *asGroupItem(const SceneItem *item)
{
    return item && item->type() == SceneItem::Group ? static_cast<const SceneGroupItem *>(item)
                                                    : nullptr;
}

// Both are needed: an anchor id with a nonzero counter and a mode other than None.
bool isAnchoredNode(const SceneTreeNode &node)
{
    return node.anchorId.value.counter() != 0 && node.anchorMode.value != SceneAnchorManager::None;
}

} // namespace

// Gives three results: groups the new items should join, loose items near them, and the remaining
// loose clusters, which the caller groups on their own.
SceneAnchorManager::Overlaps SceneAnchorManager::overlaps(const QList<SceneItemPtr> &layerItems,
                                                          const QList<SceneItemPtr> &newItems,
                                                          double distance, bool overText) const
{
    Overlaps result;
    for (const SceneItemPtr &item : layerItems) {
        const SceneGroupItem *group = asGroupItem(item.get());
        if (!group || !group->node)
            continue;
        const SceneTreeNode &node = *group->node;
        if (!isAnchoredNode(node)) {
            LOG_WARNING(lcSceneAnchors,
                        "non-anchor group detected, id={}, bounds={}, items={}. Ignoring...",
                        node.id, sceneDebugText(node.boundingRect()), node.items().size());
            continue;
        }
        // Handwriting over text joins Bidirectional groups, and handwriting outside it joins the
        // others. A note in the margin is thus not merged into a mark on a word, however close
        // they are.
        const bool sameKind = (node.anchorMode.value == Bidirectional) == overText;
        // The stricter of the two distances counts: a group with threshold 0 is not reached from
        // further away because the new items allow 30.
        const double near = std::min(static_cast<double>(node.anchorThreshold.value), distance);
        if (sameKind && ProximityChecker::isNearAny(item.get(), newItems, near))
            result.groups.append(item);
    }
    for (ProximityChecker::Cluster &cluster :
         ProximityChecker::clusterItems(layerItems, distance, 1)) {
        // A near cluster joins as a whole, so handwriting that belongs together is not split.
        if (cluster.isNearAny(newItems, distance))
            result.items.append(cluster.items);
        else
            result.clusters.append(std::move(cluster));
    }
    return result;
}

// New and loose items come in page coordinates. Every entry in groups must be a group item with a
// node, as overlaps ensures; they are used here without a check.
void SceneAnchorManager::buildGroup(const QList<SceneItemPtr> &newItems, bool overText,
                                    crdt::Id layerId, const QList<SceneItemPtr> &looseItems,
                                    const QList<SceneItemPtr> &groups)
{
    Scene *owner = scene();
    if (!owner)
        return;
    SceneTree &tree = owner->tree();
    const QRectF body = m_text->boundingRect();
    // Loose items and groups weigh in too, so the anchor suits the joined content and not just the
    // new stroke.
    const QPointF center = ProximityChecker::findGravity(newItems + looseItems + groups, body);
    LOG_DEBUG(lcSceneAnchors, " - center=[{}]", sceneDebugText(center));
    const int index = indexAtPoint(center);
    const QPointF point = anchorPoint(index);

    std::shared_ptr<SceneTreeNode> target;
    if (!groups.isEmpty()) {
        LOG_DEBUG(lcSceneAnchors, " - re-using existing group");
        // Starts below zero so that a group without children can still be chosen. With counts 2, 5
        // and 5 the first group of 5 wins. Keeping the fullest group means the fewest items have
        // to be copied.
        qsizetype most = -1;
        for (const SceneItemPtr &item : groups) {
            const SceneGroupItem *group = asGroupItem(item.get());
            const qsizetype count = group->node->items().size();
            if (count > most) {
                most = count;
                target = group->node;
            }
        }
        LOG_DEBUG(lcSceneAnchors, " - using group with {} children", most);
        LOG_DEBUG(lcSceneAnchors, " - shifting lines by {}",
                  sceneDebugText(target->origin() - point));
        // Brings the group's origin to the new point while its handwriting stays in place.
        // Everything added below can then be made relative to that point, as in a new group.
        push(std::make_shared<SetAnchorIdAction>(m_text, target, idOfIndex(index)));
        // The old record has to go before the new one is added below, or the node would have two.
        removeAnchorOfNode(*target);
    } else {
        LOG_DEBUG(lcSceneAnchors, " - building a new group");
        auto create = std::make_shared<SceneCreateGroupActionCrdt>(layerId);
        push(create);
        // A refused push made no group: there is nothing to put the items into.
        if (create->groupId().counter() == 0 || !(target = tree.findNode(create->groupId()))) {
            LOG_WARNING(lcSceneAnchors, " - no group was made in layer {}, items not anchored",
                        layerId);
            return;
        }
        target->setAnchorId(idOfIndex(index));
        target->setOrigin(point);
        target->setAnchorInitialOriginX(static_cast<float>(point.x()), create->groupId());
        target->setAnchorMode(overText ? Bidirectional : Vertical);
        // overlaps reads this back later as the group's own limit.
        target->setAnchorThreshold(overText ? 0.0f : m_threshold);
    }
    push(std::make_shared<AddAnchorAction>(AnchorRecord {target, index}));

    if (!looseItems.isEmpty()) {
        // The copies carry the shift, so the originals keep their page coordinates for an undo.
        // With the point at (100, 200), an item at (120, 250) is stored as (20, 50).
        push(std::make_shared<SceneDeleteItemsActionCrdt>(layerId, looseItems));
        push(std::make_shared<SceneAddItemsActionCrdt>(target->id,
                                                       copyItems(looseItems, -point, true)));
    }
    for (const SceneItemPtr &item : groups) {
        const std::shared_ptr<SceneTreeNode> &merged = asGroupItem(item.get())->node;
        if (merged == target)
            continue;
        LOG_DEBUG(lcSceneAnchors, " - merging in existing group");
        // The record goes while the node is still in the tree. A missing one is logged and the
        // merge goes on.
        const auto record = recordOf(merged.get());
        if (record != m_anchors.cend())
            push(std::make_shared<RemoveAnchorAction>(*record, 0));
        else
            LOG_WARNING(lcSceneAnchors, " - unable to find anchor for node {}", merged->id);
        // A list of its own, needed by both pushes below, since the delete changes the node's
        // items.
        const QList<SceneItemPtr> live = merged->items();
        // Changes from one origin to the other: an item at (5, 5) in a group at (100, 300) becomes
        // (5, 105) in one at (100, 200).
        push(std::make_shared<SceneAddItemsActionCrdt>(
            target->id, copyItems(live, merged->origin() - point, true)));
        push(std::make_shared<SceneDeleteItemsActionCrdt>(merged->id, live));
        // The group is deleted after its items have been copied out and removed.
        push(std::make_shared<SceneDeleteGroupActionCrdt>(merged->id, layerId));
    }
    // New items are not in the layer yet, so they are moved in place without copies. The caller's
    // objects change with it.
    for (const SceneItemPtr &item : newItems)
        item->translate(-point);
    push(std::make_shared<SceneAddItemsActionCrdt>(target->id, newItems));
}

// Each entry's index counts from the insert position: entry 3 inserted at 40 is anchored at 43.
// The items are already relative to their group's origin and are copied without a shift.
void SceneAnchorManager::insertAnchoredItems(int position, const QList<AnchoredGroup> &entries,
                                             InsertMode mode)
{
    Scene *owner = scene();
    if (!owner)
        return;
    SceneActionStack &stack = *owner->actionStack();
    const int start = stack.undoCount();
    const crdt::Id current = owner->layerIdAt(owner->currentLayer());
    for (const AnchoredGroup &entry : entries) {
        // Images of another page refer to that page's image table: each keeps its picture
        // under a name of this scene, or is left out when it cannot.
        const QList<SceneItemPtr> copies
            = scene::persistInsertedImages(owner, copyItems(entry.items, QPointF(), false));
        // Checked before the group is made, so an entry that lost all its images leaves no empty
        // group.
        if (copies.isEmpty())
            continue;
        const int index = entry.index + position;
        const crdt::Id anchor = idOfIndex(index);
        const QPointF point = anchorPoint(index);
        LOG_DEBUG(lcSceneAnchors, " - building a new group for pos {} {} = {} {}", position,
                  entry.index, index, anchor);
        crdt::Id parent = current;
        // The source layer is used when this scene has it; otherwise the group goes to the current
        // layer.
        if (mode == InsertMode::MatchSourceLayer && owner->layerIndexOf(entry.sourceLayer) >= 0)
            parent = entry.sourceLayer;
        auto create = std::make_shared<SceneCreateGroupActionCrdt>(parent);
        stack.push(create);
        const std::shared_ptr<SceneTreeNode> node = create->groupId().counter() != 0
            ? owner->tree().findNode(create->groupId())
            : nullptr;
        if (!node) {
            LOG_WARNING(lcSceneAnchors, " - no group was made in layer {}, items not anchored",
                        parent);
            // Ends the loop but not the method: groups made so far stay and are still merged
            // below.
            break;
        }
        node->setAnchorId(anchor);
        node->setOrigin(point);
        // A stored x takes the place of the anchor point's x, while y still follows the text. This
        // keeps the handwriting's sideways position from its source.
        if (entry.initialOriginX) {
            node->setOrigin(QPointF(*entry.initialOriginX, point.y()));
            node->setAnchorInitialOriginX(static_cast<float>(*entry.initialOriginX),
                                          create->groupId());
        }
        node->setAnchorMode(entry.mode);
        node->setAnchorThreshold(entry.mode == Bidirectional ? 0.0f : m_threshold);
        stack.push(std::make_shared<SceneAddItemsActionCrdt>(node->id, copies));
        stack.push(std::make_shared<AddAnchorAction>(AnchorRecord {node, index}));
    }
    // All inserted groups are undone in one step.
    stack.merge(stack.undoCount() - start);
}
