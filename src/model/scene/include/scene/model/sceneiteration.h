#pragma once

// Scene content is nested: a group item stands for a child node, whose items can again be
// groups. Code that works on the drawn items themselves (strokes, images, glyph ranges)
// walks them flattened, each with the offset that maps its coordinates into those of the
// item the walk started from: the sum of the origins of the nodes entered on the way.
//
// ItemIterator hands the items out one at a time, depth first, a group's items in the
// group's place and groups themselves never; ItemVisitor is told of every item and of
// every group entered and left.

#include "scene/items/sceneitem.h"

#include <QList>
#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class SceneGroupItem;

namespace scene {

class ItemIterator
{
public:
    // Answers whether to descend into a group; false skips the whole group.
    using Filter = std::function<bool(const SceneGroupItem &group)>;

    // start may be null; without a filter every group is entered.
    explicit ItemIterator(SceneItem *start, Filter filter = {});
    virtual ~ItemIterator();

    // Empty at the end.
    std::optional<std::pair<SceneItem *, QPointF>> current() const;
    // Nothing at the end.
    void next();

private:
    struct Frame
    {
        // The frame keeps the group's items alive while they are handed out.
        QList<SceneItemPtr> items;
        std::int32_t index = 0;
        QPointF origin;
    };

    void advance();
    // Enters groups until the current item is none.
    void settle();

    SceneItem *m_current = nullptr;
    Filter m_filter;
    QPointF m_offset;
    QList<Frame> m_frames;
};

class ItemVisitor
{
public:
    virtual void visitItem(SceneItem &item, QPointF offset) = 0;
    // False: the group's items are skipped and leaveGroup is not called for it.
    virtual bool enterGroup(SceneGroupItem &group, QPointF offset) = 0;
    virtual void leaveGroup(SceneGroupItem &group, QPointF offset) = 0;

protected:
    ~ItemVisitor() = default;
};

// A group runs acceptGroup with offset (0, 0); any other item goes to visitItem; a null item
// is nothing.
void visitItem(SceneItem *item, ItemVisitor &visitor);
// Tells visitor of group, then of each live item of its node (nested groups recursively,
// offsets grown by the node's origin), then of leaving it. An unlinked group has no items.
void acceptGroup(SceneGroupItem &group, ItemVisitor &visitor, QPointF offset);

} // namespace scene
