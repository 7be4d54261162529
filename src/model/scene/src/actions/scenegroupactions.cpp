/*
 * Actions that set the current layer, switch the visibility of the background or the root
 * document, and create or delete groups. The setters keep the value for the opposite direction
 * after each run, so running redo again takes the change back. The group actions hold on to the
 * group's id, and the delete action also to its items, so the same node can be taken off the tree
 * and hung back.
 */
#include "scene/actions/scenelayeractions.h"

#include "actions/scenetextaction-log.h"

#include "scene/model/scene.h"

#include "shared/log.h"

void SceneSetCurrentLayerAction::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "set-current-layer::redo: {}", m_index);
    const int kept = scene.currentLayer();
    scene.setCurrentLayer(m_index);
    // With layer 2 current and 0 stored, the first run selects 0 and keeps 2; the next run selects
    // 2 and keeps 0.
    m_index = kept;
}

void SceneSetBackgroundVisibleAction::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "background-visible::redo: {}", m_visible);
    scene.setBackgroundVisible(m_visible);
    m_visible = !m_visible;
}

void SceneSetRootDocumentVisibleAction::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "scene-doc-visible::redo: set visible: {}", m_visible);
    scene.setRootDocumentVisible(m_visible);
    m_visible = !m_visible;
}

void SceneCreateGroupActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "create-group-crdt::redo:");
    // A zero counter means that the node has not been made yet. Later runs hang the same node back
    // instead of making another, so ids held by later actions on the list still match.
    if (m_groupId.counter() != 0)
        scene.tree().changeParent(m_groupId, m_parentId, -1, 1);
    else
        m_groupId = scene.tree().addNode(m_parentId, QString(), -1);
}

void SceneCreateGroupActionCrdt::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "create-group-crdt::undo:");
    scene.tree().deleteNode(m_groupId);
}

// A deleted node that still holds live strokes is put back by the next load (older versions
// deleted layers that way), so the group's own items go with it, as a deleted layer's do.
void SceneDeleteGroupActionCrdt::redo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "delete-group-crdt::redo:");
    m_items.clear();
    if (const SceneTree::NodePtr node = scene.tree().findNode(m_groupId)) {
        for (const SceneItemPtr &item : node->items()) {
            if (item->type() != SceneItem::Group)
                m_items.append(item);
        }
        node->deleteItems(m_items);
    }
    scene.tree().deleteNode(m_groupId);
}

// The node has to be back under its parent before its items are reinserted.
void SceneDeleteGroupActionCrdt::undo(Scene &scene)
{
    LOG_DEBUG(lcSceneAction, "delete-group-crdt::undo:");
    scene.tree().changeParent(m_groupId, m_parentId, -1, 1);
    if (const SceneTree::NodePtr node = scene.tree().findNode(m_groupId))
        node->reinsertItems(m_items);
}
