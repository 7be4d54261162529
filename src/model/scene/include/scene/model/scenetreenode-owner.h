#pragma once

// What a scene tree node asks of the tree that owns it: fresh ids of the local author, the
// parent relation (which lives in the tree's move log, not in the nodes) and the scene the
// tree belongs to. The scene tree implements it; nodes keep a plain pointer to it.

#include "crdt/id.h"

#include <QList>

#include <memory>

class Scene;
class SceneItem;
class SceneTreeNode;

class SceneTreeNodeOwner
{
public:
    // One new id of the local author.
    virtual crdt::Id nextId() = 0;
    // The parent of a node; null when it has none (the root, a deleted node).
    virtual crdt::Id parentOf(crdt::Id node) const = 0;
    // Empty when the tree holds no such node.
    virtual std::shared_ptr<SceneTreeNode> findNode(crdt::Id node) const = 0;
    // Null while the tree belongs to no scene.
    virtual Scene *scene() const = 0;

    // Gives every line item of items that has a line group id a fresh one, one new id per
    // old one, so that copies keep their grouping without joining the originals' groups.
    void renewLineGroupIds(const QList<std::shared_ptr<SceneItem>> &items);

protected:
    ~SceneTreeNodeOwner() = default;
};
