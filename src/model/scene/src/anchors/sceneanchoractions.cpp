/*
 * Applies and takes back changes to the anchor records and to a group's anchor. Adding and
 * removing a record mirror each other: the undo of one makes the same manager call as the redo of
 * the other. Each run asks the scene for its manager again and does nothing without one. Changing
 * a group's anchor swaps the old and new id, so one routine serves both directions.
 */
#include "anchors/sceneanchoractions.h"

#include "actions/scenetextaction-log.h"
#include "anchors/sceneanchormanager-log.h"

#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "crdt/text-idremap.h"

#include "shared/log.h"

#include <QTransform>

namespace {

// The actions exist only while a manager does; a scene that dropped its root text since
// has none, and then they leave everything as it is.
SceneAnchorManager *managerOf(Scene &scene, const char *action)
{
    SceneAnchorManager *manager = scene.anchorManager();
    if (!manager)
        LOG_WARNING(lcSceneAnchors, "{}: the scene has no anchor manager, nothing done", action);
    return manager;
}

qsizetype liveItemCount(const AnchorRecord &record)
{
    return record.node ? record.node->items().size() : 0;
}

crdt::Id anchorIdOf(const AnchorRecord &record)
{
    return record.node ? record.node->anchorId.value : crdt::Id();
}

} // namespace

void AddAnchorAction::redo(Scene &scene)
{
    if (lcSceneAction().isDebugEnabled())
        LOG_DEBUG(lcSceneAction, "add-anchor: redo, id={}, index={}, #children={}",
                  anchorIdOf(m_anchor), m_anchor.index, liveItemCount(m_anchor));
    if (SceneAnchorManager *manager = managerOf(scene, "add-anchor"))
        manager->insertAnchorRecord(m_anchor);
}

// Removal goes by node, so the index stored in the record does not matter here.
void AddAnchorAction::undo(Scene &scene)
{
    if (lcSceneAnchors().isDebugEnabled())
        LOG_DEBUG(lcSceneAnchors, "add-anchor: undo, id={}, index={}, #children={}",
                  anchorIdOf(m_anchor), m_anchor.index, liveItemCount(m_anchor));
    if (SceneAnchorManager *manager = managerOf(scene, "add-anchor"))
        manager->removeAnchorRecord(m_anchor.node);
}

void RemoveAnchorAction::redo(Scene &scene)
{
    if (lcSceneAnchors().isDebugEnabled())
        LOG_DEBUG(lcSceneAnchors, "remove-anchor: redo, id={}, index={}, #children={}",
                  anchorIdOf(m_anchor), m_anchor.index, liveItemCount(m_anchor));
    if (SceneAnchorManager *manager = managerOf(scene, "remove-anchor"))
        manager->removeAnchorRecord(m_anchor.node);
}

void RemoveAnchorAction::undo(Scene &scene)
{
    if (lcSceneAction().isDebugEnabled())
        LOG_DEBUG(lcSceneAction, "remove-anchor: undo, id={}, index={}, #children={}",
                  anchorIdOf(m_anchor), m_anchor.index, liveItemCount(m_anchor));
    SceneAnchorManager *manager = managerOf(scene, "remove-anchor");
    if (!manager)
        return;
    // The text may have changed since the removal, which makes the stored index stale. The anchor
    // id is first translated through the text's remap table and then looked up for its present
    // position. With any other flag value the stored index is used as it is.
    if (m_recomputeIndex == 1 && m_anchor.node) {
        crdt::Id id = m_anchor.node->anchorId.value;
        if (const std::shared_ptr<SceneTextItem> &text = scene.rootText())
            id = crdt::remapId(text->idRemapTable(), id);
        m_anchor.index = manager->indexOfId(id);
        LOG_DEBUG(lcSceneAnchors, " -> translated id {}, m_anchor.index={}", id, m_anchor.index);
    }
    manager->insertAnchorRecord(m_anchor);
}

SetAnchorIdAction::SetAnchorIdAction(SceneTextItem *textItem, std::shared_ptr<SceneTreeNode> node,
                                     crdt::Id anchorId)
    : m_textItem(textItem), m_node(std::move(node)), m_anchorId(anchorId)
{ }

// Needs both a manager and a node; without either, nothing changes and the stored id stays for a
// later run.
void SetAnchorIdAction::redo(Scene &scene)
{
    // The pointer turns null when the text item is destroyed; the id is then used untranslated.
    const crdt::Id newId
        = m_textItem ? crdt::remapId(m_textItem->idRemapTable(), m_anchorId) : m_anchorId;
    LOG_DEBUG(lcSceneAction, "set-anchor-id: redo, group-id={}, anchor-id={}(translated from: {})",
              m_node ? m_node->id : crdt::Id(), newId, m_anchorId);
    SceneAnchorManager *manager = managerOf(scene, "set-anchor-id");
    if (!manager || !m_node)
        return;
    const crdt::Id oldId = m_node->anchorId.value;
    m_node->setAnchorId(newId);
    const QPointF point = manager->anchorPoint(manager->indexOfId(newId));
    const crdt::Id stamp = scene.tree().nextId();
    // Must be read before the origin is replaced. Items are relative to the origin: when it goes
    // from (100, 200) to (100, 240) the shift is (0, -40), and an item at (5, 50) moves to (5,
    // 10), still at y = 250 on the page.
    const QPointF shift = m_node->origin() - point;
    if (shift.x() != 0 || shift.y() != 0) {
        const QTransform move = QTransform::fromTranslate(shift.x(), shift.y());
        for (const SceneItemPtr &item : m_node->items())
            item->transform(move, stamp);
    }
    m_node->setOrigin(point);
    m_node->setAnchorInitialOriginX(static_cast<float>(point.x()), stamp);
    // Keeps the previous id, so the next run moves the group back.
    m_anchorId = oldId;
}
