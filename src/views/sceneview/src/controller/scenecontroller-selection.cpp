// The reads of the item selection that QML needs at once. Two of them read the scene on the
// GUI thread, holding the page's lock for the whole read, so that no worker job changes the
// scene meanwhile; the others work on their arguments alone.

#include "itemselectionedit.h"
#include "scenelayers.h"
#include "sceneview/scenecontroller.h"

#include "penhelpers.h"
#include "scenecontroller-log.h"
#include "sceneposter.h"

#include "scene/model/scenetreenode.h"

#include "shared/log.h"

#include <limits>

namespace {

// The layer's node and every node below it.
std::vector<SceneTree::NodePtr> nodesOfLayer(const Scene &scene, crdt::Id layerId)
{
    // The list serves as its own queue, so parents come before their children: a layer A with
    // children B and C, where B holds D, gives A, B, C, D. An unknown layer id gives an empty
    // list.
    std::vector<SceneTree::NodePtr> nodes;
    if (SceneTree::NodePtr layer = scene.tree().findNode(layerId))
        nodes.push_back(layer);
    // The loop goes by index and reads size() each time, because the pushes inside it lengthen the
    // vector and can invalidate iterators.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const SceneTree::NodePtr &child : nodes[i]->childNodes())
            nodes.push_back(child);
    }
    return nodes;
}

QPoint roundedOffset(const QPointF &origin)
{
    // Clamping comes before the cast, since converting a double outside the range of int is
    // undefined. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return QPoint(static_cast<int>(std::clamp(std::round(origin.x()), low, high)),
                  static_cast<int>(std::clamp(std::round(origin.y()), low, high)));
}

} // namespace

QList<SceneItemPtr> SceneController::cloneSelectedItems(int layer, double scaleFactor)
{
    // The index is checked before it is turned into an id; an invalid one gives an empty list.
    if (layer < 0 || layer >= m_layers->layerCount()) {
        LOG_WARNING(lcSceneController, "invalid layer index..");
        return {};
    }
    const crdt::Id layerId = layerIdAt(layer);
    // In a QTransform product the left factor acts first, so items are scaled and then take the
    // pending edit. With scale 2 and a pending move of 10 to the right, x = 5 becomes 10 and then
    // 20.
    QTransform transform;
    if (!scenepen::isUnitScale(scaleFactor) || !m_selectionEdit->pendingEdit().isIdentity())
        transform
            = QTransform::fromScale(scaleFactor, scaleFactor) * m_selectionEdit->pendingEdit();
    // Capturing by reference is fine here, because the read has finished before the call returns
    // its result.
    const QList<SceneItemPtr> clones = m_poster->readLockedScene([&](Scene &scene) {
        QList<SceneItemPtr> result;
        for (const SceneTree::NodePtr &node : nodesOfLayer(scene, layerId)) {
            // Copies are made at scale 1.0 because the transform below already holds the scale;
            // passing it here too would apply it twice.
            for (const SceneItemPtr &copy : scenepen::preparedCopies(node->selection(), 1.0)) {
                // Items are stored relative to their node, so the origin is added before the
                // transform. With origin x = 100, an item at 5 and scale 2, the result is 210; in
                // the opposite order it would be 110.
                copy->translate(node->origin());
                if (!transform.isIdentity())
                    copy->transform(transform, crdt::Id());
                result.append(copy);
            }
        }
        return result;
    });
    LOG_DEBUG(lcSceneController, "cloned {} items", clones.size());
    return clones;
}

QList<QRect> SceneController::getLineBoundingRectsToBeSelected(const QRect &area) const
{
    // Without layers there is no current layer whose id could be looked up.
    if (m_layers->layerCount() == 0)
        return {};
    const crdt::Id layerId = layerIdAt(m_layers->currentLayer());
    const QTransform edit = m_selectionEdit->pendingEdit();
    return m_poster->readLockedScene([&](Scene &scene) {
        QList<QRect> rects;
        for (const SceneTree::NodePtr &node : nodesOfLayer(scene, layerId)) {
            const QPoint offset = roundedOffset(node->origin());
            QSet<const SceneItem *> inArea;
            // An area with no width or no height means no filter, not an empty result. The
            // overload without arguments relies on this by passing QRect().
            const bool filtered = area.width() != 0 && area.height() != 0;
            if (filtered) {
                // The area is moved into the node's coordinates: with a node offset of 100, an
                // area starting at x = 120 is searched from x = 20. The hits may include
                // unselected items, so they only filter the selection below.
                for (const SceneItemPtr &item : node->itemsInRect(area.translated(-offset)))
                    inArea.insert(item.get());
            }
            for (const SceneItemPtr &item : node->selection()) {
                if (filtered && !inArea.contains(item.get()))
                    continue;
                // toAlignedRect rounds outwards, so a span from 1.2 to 3.7 becomes 1 to 4 and no
                // part of the item is cut off. The offset then brings it back to scene
                // coordinates, where the pending edit applies.
                const QRect rect = item->boundingRect().toAlignedRect().translated(offset);
                rects.append(edit.mapRect(rect));
            }
        }
        return rects;
    });
}

QList<QRect> SceneController::getLineBoundingRectsToBeSelected() const
{
    return getLineBoundingRectsToBeSelected(QRect());
}

QRectF SceneController::getItemBoundingRect(const QList<SceneItemPtr> &items) const
{
    QRectF united;
    for (const SceneItemPtr &item : items) {
        // Null entries are skipped, and an empty list gives a null rectangle.
        if (item)
            united = united.united(item->boundingRect());
    }
    return united;
}

QPointF SceneController::getSelectionPastePos(const QList<SceneItemPtr> &items,
                                              const QRectF &sceneBounds, QPointF pos) const
{
    const QRectF bounds = getItemBoundingRect(items);
    const QPointF cursor = m_textCursor->textCursorPosition();
    // Pasted at the text cursor, the block's top left sits on the cursor.
    if (qFuzzyCompare(pos.x(), cursor.x()) && qFuzzyCompare(pos.y(), cursor.y()))
        pos += QPointF(bounds.width() / 2, bounds.height() / 2);
    // pos is the centre of the pasted block, so the candidate is centred on it before the edges
    // are compared.
    QRectF candidate(QPointF(), bounds.size());
    candidate.moveCenter(pos);
    if (sceneBounds.contains(candidate))
        return pos;
    // The left edge goes first, so a block wider than the page lines up on the left and sticks out
    // on the right. On a page from 0 to 1000, a block 200 wide at x = 50 would start at -50 and is
    // moved to x = 100; at x = 950 it would end at 1050 and is moved to 900.
    if (candidate.left() < sceneBounds.left())
        pos.rx() += sceneBounds.left() - candidate.left();
    else if (candidate.right() > sceneBounds.right())
        pos.rx() -= candidate.right() - sceneBounds.right();
    // Nothing is corrected at the bottom: the page grows downwards.
    if (candidate.top() < sceneBounds.top())
        pos.ry() += sceneBounds.top() - candidate.top();
    return pos;
}
