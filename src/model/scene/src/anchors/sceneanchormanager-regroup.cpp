/*
 * Moves handwriting to new anchors when a group falls apart, when a selection is re-anchored or
 * when a group's centre has come to lie over other text. Items that leave a group are copied into
 * page coordinates, deleted from the group through the action stack and handed to anchorItem
 * cluster by cluster. A group that stays whole only has its anchor id and its record replaced. The
 * debug painter shows the resulting links between anchors and groups.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchoractions.h"
#include "anchors/sceneanchormanager-log.h"
#include "items/scene-debugtext.h"

#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>

void SceneAnchorManager::deleteAnchoredItems(crdt::Id layerId, SceneTreeNode &node)
{
    // Vertical groups tolerate gaps up to the threshold before they are split, while in the other
    // mode the clustering distance is 0.
    const double distance = node.anchorMode.value == Vertical ? m_threshold : 0.0;
    const QList<ProximityChecker::Cluster> clusters
        = ProximityChecker::clusterItems(node.items(), distance, 1);
    // The smallest part stays, the others leave as groups of their own.
    qsizetype keep = -1;
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        // The strict comparison keeps the first of equally small clusters: sizes 4, 2, 2 keep the
        // second. With no clusters at all keep stays -1 and the group is removed further down.
        if (keep < 0 || clusters[i].items.size() < clusters[keep].items.size())
            keep = i;
    }
    QList<SceneItemPtr> moved;
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        if (i != keep)
            moved.append(clusters[i].items);
    }
    if (!moved.isEmpty())
        push(std::make_shared<SceneDeleteItemsActionCrdt>(node.id, moved));
    // The clusters share ownership of their items, so these can still be copied after the deletion
    // was pushed. Adding the node's origin turns group coordinates into page coordinates, and the
    // copies remember their source.
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        if (i != keep)
            anchorItem(copyItems(clusters[i].items, node.origin(), true), layerId, None, true);
    }
    // What remains may have its centre elsewhere than the whole group had, so its anchor is
    // determined again. An empty group loses its anchor first and is then deleted from its layer.
    if (node.hasItems()) {
        reanchorGroup(node);
        return;
    }
    removeAnchorOfNode(node);
    push(std::make_shared<SceneDeleteGroupActionCrdt>(node.id, layerId));
}

void SceneAnchorManager::reanchor(const std::shared_ptr<SceneTreeNode> &node)
{
    Scene *owner = scene();
    if (!node || !owner || node->selection().isEmpty())
        return;
    QElapsedTimer timer;
    timer.start();
    const crdt::Id parent = owner->tree().parentOf(node->id);
    // A node directly below the root is itself the layer and receives the items again. Otherwise
    // the node is a group and the items go to its parent, so that new groups do not nest inside
    // the old one.
    const crdt::Id target = parent == SceneTree::rootId ? node->id : parent;
    const QList<SceneItemPtr> items = node->selection();
    // The copies must be made while the originals still sit in the node, and the selection is held
    // in a separate list because it is cleared before the deletion needs it.
    const QList<SceneItemPtr> copies = copyItems(items, node->origin(), true);
    node->clearSelection();
    push(std::make_shared<SceneDeleteItemsActionCrdt>(node->id, items));
    const QList<ProximityChecker::Cluster> clusters = ProximityChecker::clusterItems(copies, 0, 1);
    for (const ProximityChecker::Cluster &cluster : clusters) {
        LOG_DEBUG(lcSceneAnchors, " - reanchor {} items with bounding {}", cluster.items.size(),
                  sceneDebugText(cluster.bounds));
        anchorItem(cluster.items, target, None, false);
    }
    LOG_DEBUG(lcSceneAnchors, "reanchored {} items in {} groups in {:.1f}ms", copies.size(),
              clusters.size(), static_cast<double>(timer.nsecsElapsed()) / 1e6);
}

// Finds the item through which the parent holds this node, comparing node addresses. Null means
// there is no scene, no parent or no such item. The unchecked cast relies on items being filtered
// to groups.
std::shared_ptr<SceneGroupItem> SceneAnchorManager::groupItemOfNode(const SceneTreeNode &node) const
{
    const Scene *owner = scene();
    const std::shared_ptr<SceneTreeNode> parent
        = owner ? owner->tree().findNode(owner->tree().parentOf(node.id)) : nullptr;
    if (!parent)
        return nullptr;
    for (const SceneItemPtr &item : parent->items(SceneItem::Group)) {
        auto group = std::static_pointer_cast<SceneGroupItem>(item);
        if (group->node.get() == &node)
            return group;
    }
    return nullptr;
}

void SceneAnchorManager::reanchorGroup(SceneTreeNode &node)
{
    const std::shared_ptr<SceneGroupItem> item = groupItemOfNode(node);
    if (!item) {
        LOG_WARNING(lcSceneAnchors, " - group {} is not linked in its parent, left as it is",
                    node.id);
        return;
    }
    const QPointF center = ProximityChecker::findGravity({item}, m_text->boundingRect());
    const int index = indexAtPoint(center);
    const QPointF point = anchorPoint(index);
    const crdt::Id id = idOfIndex(index);
    // Only the id decides whether anything is pushed. A group whose origin differs from the anchor
    // point but whose character is the same stays untouched, and the difference is merely logged.
    const bool changed = id != node.anchorId.value;
    LOG_DEBUG(lcSceneAnchors,
              " - reanchoring group, gravity={}, indexInText={}, anchorPosition={}, move={}, {}",
              sceneDebugText(center), index, sceneDebugText(point),
              sceneDebugText(node.origin() - point), changed ? "updating" : "unchanged");
    if (!changed)
        return;
    push(std::make_shared<SetAnchorIdAction>(m_text, item->node, id));
    // The old record goes before the new one comes, since the lookup takes the first record of a
    // node and could otherwise hit the new one. Replacing the record, rather than editing its
    // index, puts it at its sorted place.
    removeAnchorOfNode(node);
    push(std::make_shared<AddAnchorAction>(AnchorRecord {item->node, index}));
}

void SceneAnchorManager::paintDebug(SceneRenderContext &context)
{
    QPainter *painter = context.painter();
    if (!painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const AnchorRecord &record : m_anchors) {
        if (!record.node)
            continue;
        const QPointF a = anchorPoint(record.index);
        const QRectF r = record.node->boundingRect();
        const QColor color = record.node->anchorMode.value == Bidirectional ? QColor(Qt::magenta)
                                                                            : QColor(Qt::blue);
        painter->setPen(QPen(QBrush(color), 4.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(a, r.center());
        painter->drawEllipse(QRectF(a.x() - 8, a.y() - 8, 16, 16));
        // The outline pen is switched off so that the group's bounds appear only as a translucent
        // area, about a quarter opaque, and the ink below stays visible.
        painter->setPen(Qt::NoPen);
        QColor fill = color;
        fill.setAlpha(63);
        painter->setBrush(fill);
        painter->drawRect(r);
    }
    painter->restore();
}
