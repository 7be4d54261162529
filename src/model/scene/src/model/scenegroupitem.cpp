/*
 * A group item only points at a tree node: painting and bounds are passed on to it, and a group
 * without a node paints nothing and has a null rectangle.
 */
#include "scene/model/scenegroupitem.h"

#include "scene/model/scenetreenode.h"

#include <utility>

SceneGroupItem::SceneGroupItem(crdt::Id childNodeId, std::shared_ptr<SceneTreeNode> childNode)
    : SceneItem(Group), nodeId(childNodeId), node(std::move(childNode))
{ }

SceneGroupItem::~SceneGroupItem() = default;

void SceneGroupItem::paint(SceneRenderContext &context)
{
    if (node)
        node->paint(context);
}

QRectF SceneGroupItem::boundingRect() const
{
    return node ? node->boundingRect() : QRectF();
}
