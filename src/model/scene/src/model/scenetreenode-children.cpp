/*
 * Keeps a node's two records of its children in step: m_children, which finds a child by id, and
 * the group items in the sequence, which give its place among the other items. A group item is
 * linked while its node pointer is set; an unlinked one stays in the sequence but is skipped when
 * walking the tree and counting positions. Linking, settling duplicates and repositioning work on
 * these pointers, and traversal follows them.
 */
#include "model/scenetreenode-log.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetreenode.h"

#include "shared/log.h"

#include <limits>
#include <memory>

namespace {

// The type check is what makes the static_cast valid. The pointer is borrowed; the run's value
// owns the item.
SceneGroupItem *liveGroupItem(SceneTreeNode::ItemRun &run)
{
    if (run.isDeleted() || !run.value || run.value->type() != SceneItem::Group)
        return nullptr;
    return static_cast<SceneGroupItem *>(run.value.get());
}

} // namespace

// Pass settle as true when the group items are already in the sequence and need linking. With
// false the caller sees to the group item itself, as addNode does by inserting one and
// changeParent by calling setChildPosition.
void SceneTreeNode::addChildNode(const NodePtr &node, bool settle)
{
    m_children.insert(node->id, node);
    if (settle)
        settleGroupItems(node->id);
    invalidateBoundingRect();
}

void SceneTreeNode::removeChildNode(crdt::Id childId)
{
    unlinkGroupItems(childId);
    m_children.remove(childId);
    invalidateBoundingRect();
}

void SceneTreeNode::clearChildNodes()
{
    unlinkGroupItems(crdt::Id());
    m_children.clear();
}

// A null childId matches every group item. The items stay live in the sequence; only their pointer
// to the child is dropped.
void SceneTreeNode::unlinkGroupItems(crdt::Id childId)
{
    for (ItemRun &run : sequence) {
        SceneGroupItem *group = liveGroupItem(run);
        if (group && (childId.isNull() || group->nodeId == childId))
            group->node.reset();
    }
}

// A null childId settles all children in one pass. If a child has items a and b and a is less by
// idLess, b is kept whichever of them comes first.
void SceneTreeNode::settleGroupItems(crdt::Id childId)
{
    // Two devices that attach one child concurrently each make a group item for it; every
    // copy keeps the same one, the greatest by idLess.
    QHash<crdt::Id, SceneGroupItem *> kept;
    QList<SceneGroupItem *> dropped;
    for (ItemRun &run : sequence) {
        SceneGroupItem *group = liveGroupItem(run);
        if (!group || (!childId.isNull() && group->nodeId != childId))
            continue;
        auto it = kept.find(group->nodeId);
        if (it == kept.end()) {
            kept.insert(group->nodeId, group);
        } else if (crdt::idLess(it.value()->id, group->id, uuidMap())) {
            dropped.append(it.value());
            it.value() = group;
        } else {
            dropped.append(group);
        }
    }
    // Deleting may join runs and so take them out of the list: not while walking it.
    for (SceneGroupItem *group : dropped) {
        group->node.reset();
        sequence.deleteRange(sequence.findFrom(group->id, sequence.begin()), 0, 0);
    }
    // A child missing from m_children yields null here, which leaves its group item unlinked.
    for (SceneGroupItem *group : std::as_const(kept))
        group->node = m_children.value(group->nodeId);
    if (!dropped.isEmpty())
        invalidateBoundingRect();
}

// Mode 1 keeps the child's first live group item wherever it stands, mode 0 only if it already
// stands at index; otherwise a new one is made. In A G B C, with G the child's item, index 2 and
// mode 0 drop G and insert before C, giving A B G C, while index 1 leaves G alone. A negative
// index, or one past the end, appends.
bool SceneTreeNode::setChildPosition(crdt::Id childId, std::int32_t index, std::int32_t mode)
{
    LOG_DEBUG(lcSceneTreeNode, "Set position of child {} to: {}", childId, index);
    const auto child = m_children.constFind(childId);
    if (child == m_children.constEnd()) {
        LOG_WARNING(lcSceneTreeNode, "We don't have child {}", childId);
        return false;
    }
    // Live position of the runs walked, not counting the child's own group items nor
    // unlinked ones (they are not painted).
    std::int64_t count = 0;
    Position insertAt = sequence.end();
    bool remained = false;
    QList<crdt::Id> dropped;
    for (Position run = sequence.begin(); run != sequence.end(); ++run) {
        if (run->isDeleted() || !run->value)
            continue;
        SceneGroupItem *group = liveGroupItem(*run);
        if (group && group->nodeId == childId) {
            if (!remained && (mode == 1 || (mode == 0 && count == index))) {
                remained = true;
                group->node = child.value();
            } else {
                group->node.reset();
                dropped.append(group->id);
            }
            continue;
        }
        // An unlinked group item does not raise count, so the next run can overwrite insertAt and
        // the child lands directly before the painted item.
        if (count == index)
            insertAt = run;
        if (!group || group->node)
            ++count;
    }
    // insertAt is live and not among the dropped, so their deletion keeps it in the list.
    for (crdt::Id dropId : std::as_const(dropped))
        sequence.deleteRange(sequence.findFrom(dropId, sequence.begin()), 0, 0);
    if (!remained) {
        auto group = std::make_shared<SceneGroupItem>(childId, child.value());
        group->id = owner().nextId();
        const Position run = sequence.insertLocal(group, group->id, insertAt, 0);
        // The end position means nothing was inserted, so the item must not keep an id that the
        // sequence does not hold.
        if (run == sequence.end())
            group->id = crdt::Id();
    }
    invalidateBoundingRect();
    return true;
}

// Visits descendants in sequence order, parents before their children, and not this node itself.
// Direct children have depth 1, so a maxDepth of 1 visits only them and 0 visits none.
void SceneTreeNode::traverse(const TraverseCallback &callback, std::uint32_t maxDepth)
{
    if (maxDepth == 0 || sequence.empty() || m_children.isEmpty())
        return;
    visitChildren(callback, maxDepth, 1);
}

bool SceneTreeNode::visitChildren(const TraverseCallback &callback, std::uint32_t maxDepth,
                                  int depth)
{
    for (ItemRun &run : sequence) {
        SceneGroupItem *group = liveGroupItem(run);
        if (!group || !group->node)
            continue;
        // The callback may unlink the group item; the node stays alive for the visit.
        const NodePtr node = group->node;
        // Stop returns false through each level of the recursion, which ends the whole walk and
        // not just this branch.
        if (callback(node, depth) == TraverseReturn::Stop)
            return false;
        if (static_cast<std::uint32_t>(depth) == maxDepth || node->sequence.empty()
            || node->m_children.isEmpty())
            continue;
        if (!node->visitChildren(callback, maxDepth, depth + 1))
            return false;
    }
    return true;
}
