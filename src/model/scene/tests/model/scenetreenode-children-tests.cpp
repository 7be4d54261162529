/*
 * Checks that a SceneTreeNode keeps its child nodes and the group items in its sequence in step. A
 * child can be linked without a group item, and a group item can stand without its child, so the
 * tests build the two sides apart and join them through setChildPosition, addChildNode or
 * settleGroupItems. The remaining tests walk the children with traverse and check that a child's
 * bounds reach its parent. Sequences are compared as text from runsText, where x marks a tombstone
 * with its first and last id.
 */
#include "model/scenetreenode-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using crdt::Id;
using scenetest::label;
using scenetest::runsText;

class SceneTreeNodeChildrenTest : public scenetest::NodeTest
{
protected:
    // A second name for the base fixture's node, not a copy: a test that assigns root replaces
    // node too.
    std::shared_ptr<SceneTreeNode> &root = node;

    // A group item for child appended to root without linking it.
    std::shared_ptr<SceneGroupItem> appendGroupItem(const std::shared_ptr<SceneTreeNode> &child)
    {
        auto group = std::make_shared<SceneGroupItem>(child->id, nullptr);
        root->appendItem(group);
        return group;
    }
};

TEST_F(SceneTreeNodeChildrenTest, SetChildPosition)
{
    struct Row
    {
        const char *name;
        // Counts live items from 0. A value past the end, such as 9 with two other items, means
        // the end.
        std::int32_t index;
        std::int32_t mode;
        bool secondGroupItem;
        std::string runs;
    };
    // Before: a group(child) b, where the child's group item is live item 1.
    const std::vector<Row> rows = {
        {"mode 0, already there", 1, 0, false, "a group1:50 b"},
        {"mode 0, to the front", 0, 0, false, "group1:50 a x1:12-1:12 b"},
        {"mode 0, past the end", 9, 0, false, "a x1:12-1:12 b group1:50"},
        {"mode 1 keeps it where it stands", 0, 1, false, "a group1:50 b"},
        {"another mode recreates it", 1, 2, false, "a x1:12-1:12 group1:50 b"},
        {"two group items leave one", 1, 0, true, "a group1:50 b x1:14-1:14"},
        {"mode 1 keeps the first of two", 0, 1, true, "a group1:50 b x1:14-1:14"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        root = tree.makeNode(authors, Id(1, 3));
        // Restarts the ids for each row, so that a is 1:11, the group item 1:12, b 1:13 and a
        // second group item 1:14. The tombstones in the expected runs rely on these numbers.
        tree.counter = 10;
        const auto child = std::make_shared<SceneTreeNode>(authors, Id(1, 50), &tree);
        root->appendItem(label("a"));
        appendGroupItem(child);
        root->appendItem(label("b"));
        if (row.secondGroupItem)
            appendGroupItem(child);
        // With false, two group items for the child both stay until setChildPosition picks one.
        // Settling here would keep the greater, 1:14, and the last two rows would lose 1:12
        // instead.
        root->addChildNode(child, false);

        EXPECT_TRUE(root->setChildPosition(child->id, row.index, row.mode));
        EXPECT_EQ(runsText(*root), row.runs);
        // Exactly one live group item is linked to the child.
        int linked = 0;
        // Asking for group items alone is what makes the static_cast valid. Each comparison that
        // holds adds 1 to the count.
        for (const SceneItemPtr &item : root->items(SceneItem::Group))
            linked += static_cast<SceneGroupItem &>(*item).node == child;
        EXPECT_EQ(linked, 1);
        EXPECT_EQ(root->items(SceneItem::Group).size(), 1);
    }
}

TEST_F(SceneTreeNodeChildrenTest, SetChildPositionOfAStranger)
{
    qztest::CategoryLogCapture log("qz.scene.tree.node");
    EXPECT_FALSE(root->setChildPosition(Id(1, 77), 0, 0));
    EXPECT_EQ(log.messages(), std::vector<QString> {"We don't have child 1:77"});
}

TEST_F(SceneTreeNodeChildrenTest, UnlinkedGroupItemsTakeNoPlace)
{
    const auto child = std::make_shared<SceneTreeNode>(authors, Id(1, 50), &tree);
    const auto gone = std::make_shared<SceneTreeNode>(authors, Id(1, 60), &tree);
    root->appendItem(label("a"));
    appendGroupItem(gone);
    root->appendItem(label("b"));
    // The child has no group item yet, so setChildPosition has to create one as well as place it.
    root->addChildNode(child, false);
    // Live position 1 is b: the unlinked group item in front of it does not count.
    EXPECT_TRUE(root->setChildPosition(child->id, 1, 0));
    EXPECT_EQ(runsText(*root), "a group1:60(unlinked) group1:50 b");
}

TEST_F(SceneTreeNodeChildrenTest, SettleKeepsTheGreatestGroupItem)
{
    // Equal counters: author 2 has the smaller UUID, so author 1's item is the greater.
    // Both start the sequence, where the smaller UUID goes first.
    const auto child = std::make_shared<SceneTreeNode>(authors, Id(1, 50), &tree);
    const auto other = std::make_shared<SceneTreeNode>(authors, Id(1, 60), &tree);
    // The three arrays are read side by side: two group items for child, then one for other. 2:21
    // has the highest counter but belongs to other, so it has no part in the choice for child.
    const Id ids[] = {Id(2, 20), Id(1, 20), Id(2, 21)};
    const Id lefts[] = {Id(), Id(), Id(1, 20)};
    const Id nodes[] = {child->id, child->id, other->id};
    for (int i = 0; i < 3; ++i) {
        SceneTreeNode::ItemRun run;
        run.id = ids[i];
        run.left = lefts[i];
        run.value = std::make_shared<SceneGroupItem>(nodes[i], nullptr);
        run.value->id = ids[i];
        root->integrate(run);
    }
    // The greater item, 1:20, thus stands second. Without this order the test could not tell a
    // choice by id from one that takes the first item.
    ASSERT_EQ(root->sequence.begin()->id, Id(2, 20));
    // With true the group items are settled at once: 1:20 is linked and stays, and 2:20 turns into
    // a tombstone.
    root->addChildNode(child, true);
    EXPECT_EQ(runsText(*root), "x2:20-2:20 group1:50 group1:60(unlinked)");

    // Settling every child links what is here and unlinks what is not.
    root->removeChildNode(child->id);
    // Removing the child only unlinks its group item, which stays live and keeps its place. The
    // tombstone 2:20 does not come back.
    EXPECT_EQ(runsText(*root), "x2:20-2:20 group1:50(unlinked) group1:60(unlinked)");
    root->addChildNode(other, false);
    // The null id stands for all children. child is no longer among them, so its item stays
    // unlinked, while the item of other finds its node.
    root->settleGroupItems(Id());
    EXPECT_EQ(runsText(*root), "x2:20-2:20 group1:50(unlinked) group1:60");
    root->clearChildNodes();
    EXPECT_TRUE(root->children().isEmpty());
    EXPECT_EQ(runsText(*root), "x2:20-2:20 group1:50(unlinked) group1:60(unlinked)");
}

TEST_F(SceneTreeNodeChildrenTest, Traverse)
{
    //  root: a (a1 (a11), a2), b (b1)
    const auto a = tree.makeNode(authors, Id(1, 100), root);
    const auto a1 = tree.makeNode(authors, Id(1, 110), a);
    tree.makeNode(authors, Id(1, 111), a1);
    tree.makeNode(authors, Id(1, 120), a);
    const auto b = tree.makeNode(authors, Id(1, 200), root);
    tree.makeNode(authors, Id(1, 210), b);

    struct Row
    {
        const char *name;
        std::uint32_t maxDepth;
        // A null id equals none of the nodes, so such a row runs until the depth limit or the end.
        Id stopAt;
        std::string visits;
    };
    const std::uint32_t all = std::numeric_limits<std::uint32_t>::max();
    const std::vector<Row> rows = {
        {"depth 0", 0, Id(), ""},
        {"direct children", 1, Id(), "1:100@1 1:200@1"},
        {"two levels", 2, Id(), "1:100@1 1:110@2 1:120@2 1:200@1 1:210@2"},
        {"everything", all, Id(), "1:100@1 1:110@2 1:111@3 1:120@2 1:200@1 1:210@2"},
        {"stop deep down ends every level", all, Id(1, 111), "1:100@1 1:110@2 1:111@3"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string visits;
        root->traverse(
            [&](const std::shared_ptr<SceneTreeNode> &node, int depth) {
                visits += fmt::format("{}{}@{}", visits.empty() ? "" : " ", node->id, depth);
                // Direct children have depth 1, and the root itself is not visited. A node comes
                // before its own children. After a Stop at 1:111 neither its parent's sibling
                // 1:120 nor 1:200 on the top level is seen.
                return node->id == row.stopAt ? SceneTreeNode::TraverseReturn::Stop
                                              : SceneTreeNode::TraverseReturn::Continue;
            },
            row.maxDepth);
        EXPECT_EQ(visits, row.visits);
    }

    // An unlinked child is not walked into.
    root->removeChildNode(a->id);
    std::string visits;
    root->traverse(
        [&](const std::shared_ptr<SceneTreeNode> &node, int) {
            visits += fmt::format("{} ", node->id);
            return SceneTreeNode::TraverseReturn::Continue;
        },
        all);
    EXPECT_EQ(visits, "1:200 1:210 ");
}

TEST_F(SceneTreeNodeChildrenTest, BoundsClimbToTheParent)
{
    const auto layer = tree.makeNode(authors, Id(1, 100), root);
    layer->appendItem(label("a", QRectF(0, 0, 10, 10)));
    EXPECT_EQ(root->boundingRect(), QRectF(0, 0, 10, 10));
    layer->appendItem(label("b", QRectF(20, 20, 10, 10)));
    // The root's bounds were already read once above, so a value kept from then and not renewed
    // would show here as 10 by 10.
    EXPECT_EQ(root->boundingRect(), QRectF(0, 0, 30, 30));

    // Anchored by timestamp: bounds move by the origin.
    layer->setAnchorId(Id(1, 1));
    // Moves the rectangle from 0, 0 to 5, -5 and leaves its size at 30 by 30. The root has to
    // follow although none of its own items changed.
    layer->setOrigin(QPointF(5, -5));
    EXPECT_EQ(layer->boundingRect(), QRectF(5, -5, 30, 30));
    EXPECT_EQ(root->boundingRect(), QRectF(5, -5, 30, 30));
    // The layer was all that gave the root an extent, so its removal must leave a null rectangle
    // and not the last known one.
    root->removeChildNode(layer->id);
    EXPECT_TRUE(root->boundingRect().isNull());
}

} // namespace
