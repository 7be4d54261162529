/*
 * Ties handwriting to the page text, either for items just added or for a whole scene the first
 * time. For new items anchorItem settles the mode, looks for neighbours in the layer and has
 * buildGroup make or extend a group, all joined into one undo step. buildInitialAnchors clusters
 * what already lies in each layer and passes every cluster to the same buildGroup. attachAnchor
 * covers groups that exist already and merely lack a record.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchormanager-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/model/textfrontend.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// 20 mm at 227 pixels per inch: handwriting larger than this both ways is a drawing beside
// the text, wherever it lies.
constexpr double largeItemSize = 20 * 227 / 25.4;

} // namespace

void SceneAnchorManager::anchorItem(const SceneItemPtr &item, crdt::Id layerId, int mode)
{
    anchorItem(QList<SceneItemPtr> {item}, layerId, mode, false);
}

void SceneAnchorManager::anchorItem(const QList<SceneItemPtr> &items, crdt::Id layerId, int mode,
                                    bool skipOverlaps)
{
    Scene *owner = scene();
    const std::shared_ptr<SceneTreeNode> layer = owner ? owner->tree().findNode(layerId) : nullptr;
    if (!layer) {
        LOG_WARNING(lcSceneAnchors, "invalid layer node when trying to anchor!");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    if (mode == None) {
        // One item above about 179 units both ways is enough to make the whole list Vertical. A
        // long underline or a tall bracket does not count, being large one way only. A mode given
        // by the caller is kept.
        const bool large = std::any_of(items.begin(), items.end(), [](const SceneItemPtr &item) {
            const QRectF bounds = item->boundingRect();
            return bounds.width() > largeItemSize && bounds.height() > largeItemSize;
        });
        if (large)
            mode = Vertical;
    }
    SceneActionStack &stack = *owner->actionStack();
    // Read before the first push, so the merge at the end also takes in the committed newlines.
    const int start = stack.undoCount();

    // The pending newlines must be in the text before an anchor position is looked up, or the
    // items could not be tied to the lines the user sees. The manager is inactive during the push
    // and calls reanchorAfterEdit itself before it is activated again.
    if (owner->textFrontEnd()->pendingNewlines() > 0) {
        LOG_DEBUG(lcSceneAnchors, "cursor is beyond end of document, committing state first");
        deactivate();
        if (std::shared_ptr<SceneTextInsertAction> newlines = takePendingNewlines(*m_text))
            stack.push(std::move(newlines));
        reanchorAfterEdit();
        activate();
    }

    bool overText = false;
    // In Vertical mode the text is not tested, and the items count as outside it.
    if (mode != Vertical) {
        overText = std::any_of(items.begin(), items.end(),
                               [this](const SceneItemPtr &item) { return isItemOverText(*item); });
    }
    // Over text the distance is 0, so bounds have to meet before items are joined; a remark on one
    // word does not pull in its neighbours.
    const double distance = overText ? 0.0 : static_cast<double>(m_threshold);
    const Overlaps found
        = skipOverlaps ? Overlaps() : overlaps(layer->items(), items, distance, overText);
    LOG_DEBUG(lcSceneAnchors, "Anchoring item to layer={}, mode={}, {}, overlaps=i{}/g{}/r{}",
              layerId, mode, overText ? "over-text" : "outside-text", found.items.size(),
              found.groups.size(), found.clusters.size());
    // The new items take the loose items and groups near them along. Loose clusters elsewhere in
    // the layer then get a group each, so they are anchored too.
    buildGroup(items, overText, layerId, found.items, found.groups);
    for (const ProximityChecker::Cluster &cluster : found.clusters)
        buildGroup({}, false, layerId, cluster.items, {});
    stack.merge(stack.undoCount() - start);
    LOG_DEBUG(lcSceneAnchors, " -> completed in {:.1f}ms",
              static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

void SceneAnchorManager::attachAnchor(const std::shared_ptr<SceneTreeNode> &node)
{
    if (recordOf(node.get()) != m_anchors.cend()) {
        LOG_DEBUG(lcSceneAnchors, " -> skipping existing anchor for node={}", node->id);
        return;
    }
    LOG_DEBUG(lcSceneAnchors, " - attaching anchor, node={}, anchorID={}", node->id,
              node->anchorId.value);
    // Goes straight into the table without an action, so nothing is added to the undo stack here.
    // The position is left unresolved.
    insertAnchorRecord({node, unresolvedIndex});
}

void SceneAnchorManager::buildInitialAnchors()
{
    if (m_initialAnchorsBuilt)
        return;
    // Set ahead of the early returns, so a scene found empty counts as done and is not searched
    // again.
    m_initialAnchorsBuilt = true;
    QElapsedTimer timer;
    timer.start();
    LOG_DEBUG(lcSceneAnchors, "Building initial anchors for all items in scene");
    Scene *owner = scene();
    if (!owner)
        return;
    if (owner->calculateBoundingRect(Scene::Items).isEmpty()) {
        LOG_DEBUG(lcSceneAnchors, " - scene is empty");
        return;
    }
    qsizetype anchored = 0;
    for (const Scene::LayerState &state : owner->layerStates()) {
        const std::shared_ptr<SceneTreeNode> layer = owner->tree().findNode(state.id);
        if (!layer)
            continue;
        // A list of its own, from which the selected items are taken out; they stay loose in the
        // layer.
        QList<SceneItemPtr> items = layer->items();
        for (const SceneItemPtr &selected : layer->selection())
            items.removeOne(selected);
        LOG_DEBUG(lcSceneAnchors, " - anchoring layer[{}] id={} with {} items", state.name,
                  state.id, items.size());
        // The clusters are worked out before the first buildGroup call, which takes items out of
        // the layer.
        for (const ProximityChecker::Cluster &cluster :
             ProximityChecker::clusterItems(items, m_threshold, 1)) {
            anchored += cluster.items.size();
            // Passed as loose items, not new ones, because they are in the layer already and have
            // to be deleted there.
            buildGroup({}, false, state.id, cluster.items, {});
        }
    }
    LOG_DEBUG(lcSceneAnchors, " - anchored {} items total, completed in {:.2f}ms", anchored,
              static_cast<double>(timer.nsecsElapsed()) / 1e6);
}
