#pragma once

// The item that stands for a child node (a layer or a nested group) in its parent node's
// sequence: it fixes the child's place among the parent's items and is replicated like any
// item. The node pointer is set only while the child is linked into the parent; an
// unlinked group item is neither painted nor traversed.

#include "scene/items/sceneitem.h"

#include <memory>

class SceneTreeNode;

class SceneGroupItem : public SceneItem
{
public:
    SceneGroupItem(crdt::Id childNodeId, std::shared_ptr<SceneTreeNode> childNode);
    ~SceneGroupItem() override;

    // The child node the group stands for (field 2 of the stored group value).
    crdt::Id nodeId;
    // May be empty; every operation checks it.
    std::shared_ptr<SceneTreeNode> node;

    // Empty: groups are never copied item by item.
    std::shared_ptr<SceneItem> clone() const override { return {}; }
    void paint(SceneRenderContext &context) override;
    QRectF boundingRect() const override;
    // A group moves through its child node's origin.
    void translate(const QPointF &) override { }
    std::uint8_t version() const override { return versionOr(1); }
    std::uint8_t minVersion() const override { return minVersionOr(1); }
    // Never equal, not even to itself: the children are compared node by node.
    bool isEqual(const SceneItem &) const override { return false; }
};
