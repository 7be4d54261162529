/*
 * Selection starts here: hit-testing a point, selecting by area or lasso, snapping a stroke to
 * text, and clearing. An area selection is kept twice, as the selection of each node and as the
 * participant's records of ids, bounds and snapshots, and both have to change together. Lasso
 * selection is reduced to an area selection over a region. Changes end by marking the affected
 * area dirty and emitting signals, while text selection touches neither nodes nor records.
 */
#include "selection/itemselection-layer.h"
#include "model/itemselection-log.h"

#include "editing/highlightsnapping.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/foreignbackground.h"
#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/selection/itemselection.h"

#include "shared/log.h"

#include <QPolygon>
#include <QRegion>
#include <QStringList>

#include <algorithm>

namespace scene::itemselection {

namespace {

using Record = SceneParticipant::SelectedItemRecord;

// Returns the last matching item in the search order below, or null. The pointer is borrowed from
// the node's sequence, so it must not outlive the item there.
SceneItem *itemInLayer(Scene *scene, crdt::Id layerId, QPointF point,
                       const std::function<bool(SceneItem *)> &accept)
{
    const SceneTree::NodePtr layer = scene->tree().findNode(layerId);
    if (!layer) {
        LOG_WARNING(lcSceneItemSelection, "itemsAt: invalid layer node: {}", layerId);
        return nullptr;
    }
    std::vector<SceneTree::NodePtr> nodes {layer};
    layer->traverse(
        [&nodes](const SceneTreeNode::NodePtr &node, int) {
            nodes.push_back(node);
            return SceneTreeNode::TraverseReturn::Continue;
        },
        1);
    // Walks backwards, so later nodes win over earlier ones and, within a node, later items win
    // over earlier ones.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        // Items are stored relative to their node's origin, so the point is shifted once per node:
        // scene x = 130 in a node at 100 is tested as 30.
        const QPointF local = point - (*node)->origin();
        const auto &sequence = (*node)->sequence;
        for (auto run = sequence.end(); run != sequence.begin();) {
            --run;
            // Deleted entries remain in the sequence and have to be stepped over.
            if (run->isDeleted() || !run->value)
                continue;
            SceneItem *item = run->value.get();
            // accept is asked last, only about items actually hit; a refusal lets the search go on
            // to the items beneath.
            if (item->isSelectable() && item->contains(local) && (!accept || accept(item)))
                return item;
        }
    }
    return nullptr;
}

// The nodes a selection spans: the layer and the nodes of its own group items.
std::vector<SceneTree::NodePtr> layerNodes(Scene *scene, crdt::Id layerId)
{
    std::vector<SceneTree::NodePtr> nodes;
    if (SceneTree::NodePtr layer = scene->tree().findNode(layerId)) {
        nodes.push_back(layer);
        for (const SceneTree::NodePtr &child : layer->childNodes())
            nodes.push_back(child);
    }
    return nodes;
}

// Call it after the node's selection has been set: ids and snapshots are both read from it and
// must describe the same items.
Record recordOf(const SceneTreeNode &node, const QRectF &bounds)
{
    Record record {node.id, {}, copyItems(node.selection(), QPointF(), true), bounds};
    for (const SceneItemPtr &item : node.selection())
        record.itemIds.insert(item->id);
    return record;
}

} // namespace

// A given layer is searched even if it is hidden. Without one, visible layers are tried from last
// to first and the first hit ends the search.
SceneItem *itemAt(Scene *scene, QPointF point, std::optional<crdt::Id> layer,
                  const std::function<bool(SceneItem *)> &accept)
{
    if (layer) {
        if (layer->counter() == 0) {
            LOG_WARNING(lcSceneItemSelection, "itemsAt: invalid layer id: {}", *layer);
            return nullptr;
        }
        return itemInLayer(scene, *layer, point, accept);
    }
    const QList<Scene::LayerState> layers = scene->layerStates();
    for (auto state = layers.rbegin(); state != layers.rend(); ++state) {
        if (!state->visible)
            continue;
        if (SceneItem *item = itemInLayer(scene, state->id, point, accept))
            return item;
    }
    return nullptr;
}

bool clearSelection(Scene *scene)
{
    scene->participant()->clearSelectedItems();
    LOG_DEBUG(lcSceneItemSelection, "clearSelection");
    // Nodes are gathered first and cleared afterwards, so the tree isn't changed while it is being
    // traversed.
    std::vector<SceneTree::NodePtr> selected;
    scene->tree().rootNode()->traverse(
        [&selected](const SceneTreeNode::NodePtr &node, int) {
            if (!node->selection().isEmpty())
                selected.push_back(node);
            return SceneTreeNode::TraverseReturn::Continue;
        },
        2);
    QRectF dirty;
    for (const SceneTree::NodePtr &node : selected) {
        // The bounds have to be read before the selection that defines them is cleared, or the
        // area to redraw would be lost.
        dirty |= scene->mapRectFromNode(node->selectionBoundingRect(), node->id);
        node->clearSelection();
    }
    scene->markDirty(dirty, crdt::Id());
    Q_EMIT scene->selectionCleared();
    Q_EMIT scene->itemEditSetChanged(false);
    return true;
}

// Finding nothing is still a success: the layer gets an empty record list and listeners get a null
// area. False means only that the index names no layer.
bool selectArea(Scene *scene, int layerIndex, const SelectionCriteria &criteria)
{
    const std::optional<crdt::Id> layer
        = selectedLayer(scene, layerIndex, "when selecting area...");
    if (!layer)
        return false;
    QRectF before;
    QRectF after;
    QList<Record> records;
    for (const SceneTree::NodePtr &node : layerNodes(scene, *layer)) {
        const QSet<crdt::Id> ids = node->itemIdsInRegion(criteria);
        if (ids.isEmpty())
            continue;
        // The tiles leave a node's selected items out: those that this selection replaces
        // are drawn there again, or they vanish from view until the page is drawn anew.
        before |= scene->mapRectFromNode(node->selectionBoundingRect(), node->id);
        node->select(ids);
        records.append(recordOf(*node, node->selectionBoundingRect()));
        LOG_DEBUG(lcSceneItemSelection, "selected in node {} with name {} and {} items", node->id,
                  node->name.value, node->selection().size());
        after |= scene->mapRectFromNode(records.back().bounds, node->id);
    }
    scene->markDirty(before, crdt::Id());
    SceneParticipant &participant = *scene->participant();
    participant.setSelectedItems(*layer, records);
    // Ends the state that pasting sets, so transformSelection won't merge the next move into an
    // earlier action.
    participant.setSelectionEdit(false);
    Q_EMIT scene->areaSelected(layerIndex, after);
    Q_EMIT scene->itemEditSetChanged(!participant.selectedItems().isEmpty());
    scene->markDirty(after, crdt::Id());
    return true;
}

bool selectInsideLine(Scene *scene, int layerIndex, const Line &line)
{
    const QPolygonF lasso = line.toPolygon(1);
    QRegion region;
    // QRegion works in whole units, so the lasso is united from four copies shifted diagonally by
    // one, which widens it against rounding. An edge at 10.4 yields edges at 9 and 11, and even a
    // very thin lasso covers some area. With odd-even filling, parts of a copy that a
    // self-crossing line encloses twice fall outside that copy.
    for (const QPointF offset : {QPointF(-1, -1), QPointF(-1, 1), QPointF(1, -1), QPointF(1, 1)})
        region += QRegion(lasso.translated(offset).toPolygon(), Qt::OddEvenFill);
    return selectArea(scene, layerIndex, {region, 0, false});
}

void selectGlyphsWithLine(Scene *scene, const Line &line)
{
    // Without a foreign layer the glyph list is empty.
    const QList<Glyph> glyphs
        = scene->foreignLayer() ? scene->foreignLayer()->glyphs() : QList<Glyph>();
    const GlyphSnapResult snapped = snapHighlighterToText(glyphs, line);
    QRectF area;
    if (snapped.length > 0) {
        for (const QRectF &rect : snapped.rects)
            area |= rect;
        Q_EMIT scene->glyphsSelected(snapped.rects, snapped.texts.join(QLatin1Char('\n')));
    }
    // Emitted even when no text was hit, with a null area, whereas glyphsSelected is sent only for
    // a real match.
    Q_EMIT scene->areaSelected(0, area);
    scene->markDirty(area, crdt::Id());
}

} // namespace scene::itemselection
