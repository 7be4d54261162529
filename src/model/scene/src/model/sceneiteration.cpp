/*
 * Walks nested groups in two ways. ItemIterator steps through the items that are not groups, with
 * a stack of frames instead of recursion; acceptGroup() recurses and tells a visitor of the groups
 * as well. Both add up the origins of the enclosing groups into an item's offset.
 */
#include "scene/model/sceneiteration.h"

#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetreenode.h"

namespace {

SceneGroupItem *asGroupForIteration(SceneItem *item)
{
    return item != nullptr && item->type() == SceneItem::Group ? static_cast<SceneGroupItem *>(item)
                                                               : nullptr;
}

} // namespace

namespace scene {

// Settles at once, so current() is already an item that is not a group, or empty.
ItemIterator::ItemIterator(SceneItem *start, Filter filter)
    : m_current(start), m_filter(std::move(filter))
{
    settle();
}

ItemIterator::~ItemIterator() = default;

std::optional<std::pair<SceneItem *, QPointF>> ItemIterator::current() const
{
    if (m_current == nullptr)
        return std::nullopt;
    return std::make_pair(m_current, m_offset);
}

void ItemIterator::next()
{
    if (m_current == nullptr)
        return;
    advance();
    settle();
}

// May stop at a group, hence settle() after it. A finished frame takes its origin back out of the
// offset before its parent goes on.
void ItemIterator::advance()
{
    while (!m_frames.isEmpty()) {
        Frame &top = m_frames.last();
        if (top.index < top.items.size()) {
            m_current = top.items[top.index++].get();
            return;
        }
        m_offset -= top.origin;
        m_frames.removeLast();
    }
    m_current = nullptr;
}

// A group at (10, 0) inside one at (5, 0) gives its items the offset (15, 0). A group that the
// filter refuses is skipped with all it holds.
void ItemIterator::settle()
{
    while (SceneGroupItem *group = asGroupForIteration(m_current)) {
        // An unlinked group holds nothing to descend into.
        if (group->node && (!m_filter || m_filter(*group))) {
            const QPointF origin = group->node->origin();
            // The frame keeps its own list of the items, so the walk goes on over the list as it
            // was on entry.
            m_frames.append(Frame {group->node->items(), 0, origin});
            m_offset += origin;
        }
        advance();
    }
}

void visitItem(SceneItem *item, ItemVisitor &visitor)
{
    if (item == nullptr)
        return;
    if (SceneGroupItem *group = asGroupForIteration(item))
        acceptGroup(*group, visitor, QPointF());
    else
        visitor.visitItem(*item, QPointF());
}

// The group is reported with its parent's offset, its items with the group's origin added. If
// enterGroup() refuses, leaveGroup() is not called either; once entered, even an unlinked group is
// left again.
void acceptGroup(SceneGroupItem &group, ItemVisitor &visitor, QPointF offset)
{
    if (!visitor.enterGroup(group, offset))
        return;
    if (group.node) {
        const QPointF childOffset = offset + group.node->origin();
        // A copy: the visitor may edit the node while it is told of its items.
        const QList<SceneItemPtr> items = group.node->items();
        for (const SceneItemPtr &item : items) {
            if (SceneGroupItem *child = asGroupForIteration(item.get()))
                acceptGroup(*child, visitor, childOffset);
            else
                visitor.visitItem(*item, childOffset);
        }
    }
    visitor.leaveGroup(group, offset);
}

} // namespace scene
