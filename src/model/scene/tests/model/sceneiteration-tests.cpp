/*
 * Walks one small tree of nested groups in two ways: ItemIterator is asked for the next item,
 * while visitItem() calls back into an ItemVisitor. Both go depth first and hand out each item
 * with the summed origins of the groups around it. The filter of the iterator and enterGroup() of
 * the visitor decide whether a group's content is walked.
 */
#include "scene/model/sceneiteration.h"

#include "model/scenetreenode-test-support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

namespace {

using scenetest::label;
using scenetest::LabelItem;

QString labelOfIterated(const SceneItem *item)
{
    const auto *labelled = dynamic_cast<const LabelItem *>(item);
    // Null and items of another kind give "?", so an unexpected item shows up in the compared
    // list.
    return labelled ? labelled->label : QStringLiteral("?");
}

// outer (origin 10, 20): "line", empty group, group "images" (origin 1, 2) with "a" and "b",
// then "last". start is a group item standing for outer.
class ItemIterationTest : public testing::Test
{
protected:
    ItemIterationTest()
    {
        outer = tree.makeNode(authors, crdt::Id(1, 1));
        outer->setOrigin(QPointF(10, 20));
        outer->appendItem(label("line"));
        // Creating a node with a parent also puts its group among the parent's items, so the order
        // of these calls is the order of the walk.
        empty = tree.makeNode(authors, crdt::Id(1, 2), outer);
        images = tree.makeNode(authors, crdt::Id(1, 3), outer);
        // Origins are relative to the parent: items in here end up at 10 + 1 and 20 + 2, that is
        // (11, 22).
        images->setOrigin(QPointF(1, 2));
        images->appendItem(label("a"));
        images->appendItem(label("b"));
        outer->appendItem(label("last"));
        start = std::make_shared<SceneGroupItem>(outer->id, outer);
    }

    // "label@x,y" for each item in order.
    static QStringList walk(scene::ItemIterator &iterator)
    {
        // current() does not advance, so next() must follow each read. The walk uses the iterator
        // up and leaves it at its end.
        QStringList visited;
        while (const auto current = iterator.current()) {
            visited << QStringLiteral("%1@%2,%3")
                           .arg(labelOfIterated(current->first))
                           .arg(current->second.x())
                           .arg(current->second.y());
            iterator.next();
        }
        return visited;
    }

    crdt::UuidIndexMap authors = scenetest::testAuthors();
    scenetest::TestTree tree;
    std::shared_ptr<SceneTreeNode> outer;
    std::shared_ptr<SceneTreeNode> empty;
    std::shared_ptr<SceneTreeNode> images;
    std::shared_ptr<SceneGroupItem> start;
};

TEST_F(ItemIterationTest, IteratorFlattensGroupsWithTheirNodeOffsets)
{
    struct Row
    {
        std::string name;
        scene::ItemIterator::Filter filter;
        QStringList expected;
    };
    // An empty filter admits every group. Groups themselves are not yielded, so the empty one
    // leaves no trace.
    const std::vector<Row> rows = {
        {"every group", {}, {"line@10,20", "a@11,22", "b@11,22", "last@10,20"}},
        {"a rejected nested group keeps its siblings",
         [this](const SceneGroupItem &group) { return group.nodeId != images->id; },
         {"line@10,20", "last@10,20"}},
        {"a rejected start group gives nothing", [](const SceneGroupItem &) { return false; }, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene::ItemIterator iterator(start.get(), row.filter);
        EXPECT_EQ(walk(iterator), row.expected);
    }
}

TEST_F(ItemIterationTest, IteratorEndsCleanly)
{
    scene::ItemIterator none(nullptr);
    EXPECT_FALSE(none.current().has_value());
    // Calling next() at the end must be harmless, as it is on an iterator over nothing.
    none.next();
    EXPECT_FALSE(none.current().has_value());

    const auto single = label("alone");
    scene::ItemIterator one(single.get());
    ASSERT_TRUE(one.current().has_value());
    EXPECT_EQ(one.current()->first, single.get());
    EXPECT_EQ(one.current()->second, QPointF(0, 0));
    one.next();
    EXPECT_FALSE(one.current().has_value());

    // Past the last nested item next does nothing.
    scene::ItemIterator nested(start.get());
    walk(nested);
    nested.next();
    EXPECT_FALSE(nested.current().has_value());

    // An unlinked group item stands for nothing.
    SceneGroupItem unlinked(crdt::Id(1, 9), nullptr);
    scene::ItemIterator overUnlinked(&unlinked);
    EXPECT_FALSE(overUnlinked.current().has_value());
}

// Logs the callbacks as text in call order, so a test can compare a complete walk at once. Setting
// refused makes enterGroup() turn down that one group; left null, it matches none of the groups
// used here.
class RecordingVisitor : public scene::ItemVisitor
{
public:
    void visitItem(SceneItem &item, QPointF offset) override
    {
        calls << QStringLiteral("%1@%2,%3")
                     .arg(labelOfIterated(&item))
                     .arg(offset.x())
                     .arg(offset.y());
    }
    bool enterGroup(SceneGroupItem &group, QPointF offset) override
    {
        // The offset passed is that of the group's surroundings, without its own origin: the outer
        // group enters at (0, 0) while its items are at (10, 20).
        calls << QStringLiteral("enter %1@%2,%3")
                     .arg(group.nodeId.counter())
                     .arg(offset.x())
                     .arg(offset.y());
        return group.nodeId != refused;
    }
    void leaveGroup(SceneGroupItem &group, QPointF) override
    {
        calls << QStringLiteral("leave %1").arg(group.nodeId.counter());
    }

    crdt::Id refused;
    QStringList calls;
};

TEST_F(ItemIterationTest, VisitorIsToldOfGroupsAndItems)
{
    RecordingVisitor all;
    scene::visitItem(start.get(), all);
    EXPECT_EQ(all.calls,
              QStringList({"enter 1@0,0", "line@10,20", "enter 2@10,20", "leave 2", "enter 3@10,20",
                           "a@11,22", "b@11,22", "leave 3", "last@10,20", "leave 1"}));

    RecordingVisitor refusing;
    refusing.refused = images->id;
    scene::visitItem(start.get(), refusing);
    // A refused group is announced but gets no leave call, so a visitor must not count on enter
    // and leave being paired. Its siblings still follow.
    EXPECT_EQ(refusing.calls,
              QStringList({"enter 1@0,0", "line@10,20", "enter 2@10,20", "leave 2", "enter 3@10,20",
                           "last@10,20", "leave 1"}));

    RecordingVisitor plain;
    scene::visitItem(outer->items().first().get(), plain);
    scene::visitItem(nullptr, plain);
    // Offsets count from the item handed in, so this one is at (0, 0) although its node has the
    // origin (10, 20). The null item adds no call.
    EXPECT_EQ(plain.calls, QStringList({"line@0,0"}));
}

} // namespace
