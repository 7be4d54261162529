/*
 * Turns an erase into undoable scene edits. For an eraser stroke, the search yields, per node, the
 * items hit and the parts of them to keep; one macro action first deletes the hit items and then
 * inserts the kept parts, and only after the stack accepts it are anchored items dealt with. The
 * other path needs no stroke: it deletes what a filter picks in a layer and its groups, and also
 * removes groups that this leaves empty. Both paths report through their result whether the action
 * stack took the edit.
 */
#include "eraser/eraser-log.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/eraser/eraser.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"

#include "shared/log.h"

#include <QHash>

#include <limits>

namespace scene::eraser {

namespace {

void logSearchResults(const std::vector<Group> &groups)
{
    // Leaves before the loops, so that the walk over all groups and hits costs nothing while debug
    // output is off.
    if (!lcSceneEraser().isDebugEnabled())
        return;
    LOG_DEBUG(lcSceneEraser, " - search results:");
    for (const Group &group : groups) {
        LOG_DEBUG(lcSceneEraser, " --> group: id={}", group.node->id);
        for (const Hit &hit : group.hits)
            LOG_DEBUG(lcSceneEraser, " ----> item {} split into {} sections{}", hit.item->id,
                      hit.sections.size(), hit.batched ? " - batched" : "");
    }
}

// Adds one delete action per node, covering all its hits. It runs for every group before any
// insertion is added, so the macro lists all deletions first.
void createDeleteActions(SceneMacroAction &macro, const std::vector<Group> &groups)
{
    LOG_DEBUG(lcSceneEraser, " - creating delete actions for {} groups", groups.size());
    for (const Group &group : groups) {
        QList<SceneItemPtr> items;
        items.reserve(static_cast<qsizetype>(group.hits.size()));
        for (const Hit &hit : group.hits)
            items.append(hit.item);
        LOG_DEBUG(lcSceneEraser, " --> erasing {} items from node {}", items.size(),
                  group.node->id);
        macro.addAction(std::make_shared<SceneDeleteItemsActionCrdt>(group.node->id, items));
    }
}

// A shading marker draws the consecutive lines of one line group as one shape: its parts
// stay in the group of the line they were cut from.
crdt::Id sectionGroupOf(const SceneItem &item)
{
    const SceneLineItem *line = asLineItem(&item);
    if (!line || line->line.tool() != Line::ShadingMarker)
        return {};
    // A line without a group (counter 0) lends its own id, so all parts of one cut share it. If
    // such a part is cut again, it already has a group id, which is passed on unchanged.
    return line->lineGroupId.counter() != 0 ? line->lineGroupId : item.id;
}

// Every hit of a run is deleted, so the run's sections, inserted in hit order after its last
// item, stand exactly where the run stood.
void createInsertActions(SceneMacroAction &macro, const Group &group)
{
    // Collects one entry per run and hands them over in a single action. With hits A (batched, 2
    // sections), B (not batched, 1 section) and C, the first entry holds A's two parts and B's
    // one, placed after B; the outer loop then goes on at C.
    QList<SceneTreeNode::InsertGroup> insertions;
    std::size_t next = 0;
    while (next < group.hits.size()) {
        QList<SceneItemPtr> items;
        std::size_t last = next;
        for (;; ++last) {
            const Hit &hit = group.hits[last];
            LOG_DEBUG(lcSceneEraser, " --> will batch {} items from {} into next...",
                      hit.sections.size(), hit.item->id);
            const crdt::Id lineGroup = sectionGroupOf(*hit.item);
            for (const Line &section : hit.sections) {
                auto item = std::make_shared<SceneLineItem>(section);
                item->lineGroupId = lineGroup;
                items.append(std::move(item));
            }
            // A batched hit says that the next hit continues its run. The second test also ends
            // the run at the last hit, so the index never passes the end.
            if (!hit.batched || last + 1 == group.hits.size())
                break;
        }
        const Hit &lastHit = group.hits[last];
        // A run can leave nothing behind, such as glyph ranges or lines that lay wholly under the
        // eraser. It then needs its deletion only.
        if (!items.isEmpty()) {
            const auto own = static_cast<qsizetype>(lastHit.sections.size());
            LOG_DEBUG(lcSceneEraser,
                      " --> inserting {} items (+{} batched) after item={}, into group={}", own,
                      items.size() - own, lastHit.item->id, group.node->id);
            insertions.append({lastHit.item->id, std::move(items)});
        }
        next = last + 1;
    }
    if (!insertions.isEmpty())
        macro.addAction(
            std::make_shared<SceneInsertItemsAfterActionCrdt>(group.node->id, insertions));
}

} // namespace

// Returns true for an empty line and for an accepted edit, and false when nothing was hit or the
// stack refused the macro. A caller therefore can't take true to mean that the scene changed.
bool eraseLine(Scene *scene, crdt::Id layerId, const Line &line)
{
    if (line.points.isEmpty()) {
        LOG_DEBUG(lcSceneEraser, "eraser line is empty, not erasing...");
        return true;
    }
    const QRectF bounds = line.boundingRect();
    LOG_DEBUG(lcSceneEraser, "erasing, line has {} pts, bounds=({}, {} {}x{})", line.pointCount(),
              bounds.x(), bounds.y(), bounds.width(), bounds.height());
    const std::vector<Group> groups = search(scene, layerId, line);
    logSearchResults(groups);
    if (groups.empty()) {
        LOG_DEBUG(lcSceneEraser, " -> no intersections");
        return false;
    }

    SceneActionStack &stack = *scene->actionStack();
    // Taken before the push, so that the difference at the end counts the macro together with any
    // undo entries added by the anchor handling.
    const int before = stack.undoCount();
    auto macro = std::make_shared<SceneMacroAction>();
    createDeleteActions(*macro, groups);
    for (const Group &group : groups)
        createInsertActions(*macro, group);
    // A refused edit (read-only, no author) erased nothing: the caller repaints the trace.
    if (!stack.push(macro)) {
        LOG_WARNING(lcSceneEraser, "erase in layer {} was refused by the action stack", layerId);
        return false;
    }

    // Comes after the successful push, since a refused erase must leave anchored items alone. Only
    // hit nodes with a nonzero anchor mode are passed on, and the merge then folds the new undo
    // entries together.
    if (SceneAnchorManager *anchors = scene->anchorManager()) {
        for (const Group &group : groups) {
            if (group.node->anchorMode.value != 0)
                anchors->deleteAnchoredItems(layerId, *group.node);
        }
        stack.merge(stack.undoCount() - before);
    }
    return true;
}

// The filter alone chooses what goes; no eraser line takes part. If it picks nothing and no group
// is removed, the macro stays empty and is not pushed, so no empty undo step arises.
bool eraseItemsWithLine(Scene *scene, crdt::Id layerId, ItemFilter filter)
{
    auto macro = std::make_shared<SceneMacroAction>();
    createEraseItemsActions(scene, layerId, macro.get(), std::move(filter));
    if (macro->actions().isEmpty())
        return false;
    if (!scene->actionStack()->push(macro)) {
        LOG_WARNING(lcSceneEraser, "clearing layer {} was refused by the action stack", layerId);
        return false;
    }
    return true;
}

// Only appends to the caller's macro and pushes nothing, so a caller can combine these deletions
// with other actions. With an unknown layer the macro stays as it was.
void createEraseItemsActions(Scene *scene, crdt::Id layerId, SceneMacroAction *macro,
                             ItemFilter filter)
{
    SceneTree &tree = scene->tree();
    const SceneTree::NodePtr layer = tree.findNode(layerId);
    if (!layer) {
        LOG_WARNING(lcSceneEraser, "createEraseItemsActions: invalid layer node: {}", layerId);
        return;
    }
    // An empty filter lets every item through, which clears the layer.
    if (!filter)
        filter = [](const SceneItem &) { return true; };

    const auto passing = [&filter](const QList<SceneItemPtr> &items) {
        QList<SceneItemPtr> result;
        for (const SceneItemPtr &item : items) {
            if (filter(*item))
                result.append(item);
        }
        return result;
    };

    const QList<SceneItemPtr> layerItems = passing(layer->items());
    if (!layerItems.isEmpty())
        macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(layerId, layerItems));

    std::vector<SceneTree::NodePtr> nodes;
    layer->traverse(
        [&](const SceneTreeNode::NodePtr &node, int) {
            if (SceneTree::NodePtr found = node ? tree.findNode(node->id) : nullptr)
                nodes.push_back(std::move(found));
            return SceneTreeNode::TraverseReturn::Continue;
        },
        std::numeric_limits<std::uint32_t>::max());

    // Last to first: every node comes after all of its descendants, so a group whose child
    // groups all go can go too.
    QHash<crdt::Id, int> deletedChildren;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        SceneTreeNode &node = **it;
        const QList<SceneItemPtr> live = node.items();
        const QList<SceneItemPtr> gone = passing(live);
        if (!gone.isEmpty())
            macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(node.id, gone));
        // A group goes only if all its live items go and the deletions queued for its children
        // match its child count. With two child groups, one kept, the count is 1 against 2 and the
        // group stays. A group with no items and no children passes as 0 against 0 and is removed
        // too.
        if (gone.size() != live.size()
            || node.childNodes().size() != deletedChildren.value(node.id, 0))
            continue;
        // The anchor's removal, if there is one, enters the macro ahead of the group's own
        // deletion.
        if (SceneAnchorManager *anchors = scene->anchorManager()) {
            if (SceneActionPtr removal = anchors->findAnchor(&node))
                macro->addAction(std::move(removal));
        }
        const crdt::Id parent = tree.parentOf(node.id);
        // Without a valid parent no group deletion is queued, and nothing is counted. The count
        // must rise only together with a queued deletion, because the parent's own test relies on
        // it.
        if (parent.counter() != 0) {
            macro->addAction(std::make_shared<SceneDeleteGroupActionCrdt>(node.id, parent));
            ++deletedChildren[parent];
        }
    }
}

} // namespace scene::eraser
