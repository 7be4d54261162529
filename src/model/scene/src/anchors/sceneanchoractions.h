#pragma once

// The undoable changes of the anchor manager's record table and of a group's anchor. Only
// the manager makes them; when they run they act on the manager and root text the scene
// holds then. A record shares ownership of its node, so an action on the stack keeps the
// group alive after it left the tree.

#include "scene/actions/sceneaction.h"
#include "scene/anchors/sceneanchormanager.h"

#include "crdt/id.h"

#include <QPointer>

#include <memory>

class SceneTextItem;
class SceneTreeNode;

class AddAnchorAction : public SceneAction
{
public:
    explicit AddAnchorAction(AnchorRecord anchor) : m_anchor(std::move(anchor)) { }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    AnchorRecord m_anchor;
};

class RemoveAnchorAction : public SceneAction
{
public:
    // recomputeIndex 1: undo puts the record back at the position of the node's anchor as
    // it is then, instead of the stored one.
    explicit RemoveAnchorAction(AnchorRecord anchor, int recomputeIndex = 0)
        : m_anchor(std::move(anchor)), m_recomputeIndex(recomputeIndex)
    { }

    void redo(Scene &scene) override;
    void undo(Scene &scene) override;

private:
    AnchorRecord m_anchor;
    int m_recomputeIndex;
};

// Moves a group onto another anchor character without moving its handwriting on the page:
// the origin goes to the new character's point and the items the opposite way.
class SetAnchorIdAction : public SymmetricSceneAction
{
public:
    SetAnchorIdAction(SceneTextItem *textItem, std::shared_ptr<SceneTreeNode> node,
                      crdt::Id anchorId);

    void redo(Scene &scene) override;

private:
    QPointer<SceneTextItem> m_textItem;
    std::shared_ptr<SceneTreeNode> m_node;
    crdt::Id m_anchorId;
};
