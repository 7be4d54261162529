/*
 * Checks the edits a SceneTreeNode makes to its own sequence of items: append, insert, delete,
 * reinsert, integrate, and the changes to a selection. Deleted items leave tombstones that keep
 * their ids, and neighbouring ones may join into a range, so a live index and a place in the
 * sequence are different things. Each test builds a small sequence, edits it and compares the text
 * from runsText. Ids count up from 1:11 in the order of the calls, and tests with rows reset the
 * counter to keep that true.
 */
#include "model/scenetreenode-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using crdt::Id;
using scenetest::label;
using scenetest::lineItem;
using scenetest::runsText;

class SceneTreeNodeEditTest : public scenetest::NodeTest
{
protected:
    // Live items a, b, c, ... appended in order; returns them.
    QList<SceneItemPtr> append(std::initializer_list<const char *> labels)
    {
        QList<SceneItemPtr> added;
        for (const char *text : labels) {
            added.append(label(text));
            node->appendItem(added.back());
        }
        return added;
    }
};

TEST_F(SceneTreeNodeEditTest, AppendGivesTheItemItsRunAndParent)
{
    const auto item = label("a");
    const Id id = node->appendItem(item);
    EXPECT_EQ(id, Id(1, 11));
    EXPECT_EQ(item->id, id);
    EXPECT_EQ(item->parentId, node->id);
    EXPECT_EQ(node->sequence.begin()->id, id);
    EXPECT_FALSE(node->hasMovedItems());

    const auto moved = label("b");
    // A move id marks an item that was moved here from an earlier id. One such item is enough to
    // change the node's answer.
    moved->moveId = Id(2, 4);
    node->appendItem(moved);
    EXPECT_TRUE(node->hasMovedItems());
}

TEST_F(SceneTreeNodeEditTest, TransientLinesNeverEnter)
{
    for (Line::Tool tool : {Line::SelectionTool, Line::EraseSection, Line::ClearPage,
                            Line::ZoomTool, Line::MaskedEraser}) {
        SCOPED_TRACE(int(tool));
        const auto line = lineItem(tool);
        // Refusal means no run at all, not even a tombstone, and the line keeps its null id. A
        // null return is how the caller learns of it.
        EXPECT_TRUE(node->appendItem(line).isNull());
        EXPECT_TRUE(line->id.isNull());
        EXPECT_TRUE(node->sequence.empty());
    }
    // The list is filtered line by line: the selection line is left out and the eraser line, an
    // ordinary item, still goes in.
    node->appendItems({lineItem(Line::SelectionTool), lineItem(Line::Eraser)});
    EXPECT_EQ(runsText(*node), "line6");
}

TEST_F(SceneTreeNodeEditTest, InsertAtCountsLiveItemsOnly)
{
    struct Row
    {
        const char *name;
        std::int32_t index;
        std::string runs;
    };
    // a x b c, with b's predecessor deleted: runs a [x] b c.
    const std::vector<Row> rows = {
        {"first", 0, "n a x1:12-1:12 b c"},
        {"after the first live item, before the tombstone", 1, "a n x1:12-1:12 b c"},
        {"before the last", 2, "a x1:12-1:12 b n c"},
        {"one past the end", 3, "a x1:12-1:12 b c n"},
        {"far past the end", 40, "a x1:12-1:12 b c n"},
        {"negative", -1, "a x1:12-1:12 b c n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        node = tree.makeNode(authors, Id(1, 3));
        // Restarts the ids with each new node, so that x is 1:12 in all rows as the expected text
        // has it.
        tree.counter = 10;
        const QList<SceneItemPtr> items = append({"a", "x", "b", "c"});
        ASSERT_TRUE(node->deleteItemById(items[1]->id));
        const auto inserted = label("n");
        // The live items are a at 0, b at 1 and c at 2. Index 1 goes directly behind a, and so in
        // front of the tombstone, not directly before b. An index of 3 or more, or a negative one,
        // appends.
        EXPECT_FALSE(node->insertItemAt(inserted, row.index).isNull());
        EXPECT_EQ(runsText(*node), row.runs);
        EXPECT_EQ(inserted->parentId, node->id);
    }
}

TEST_F(SceneTreeNodeEditTest, InsertAfterPositions)
{
    // Three deleted items in one tombstone, then two live ones: [1:11-1:13] d e.
    const QList<SceneItemPtr> items = append({"a", "b", "c", "d", "e"});
    node->deleteItems(items.mid(0, 3));
    // Makes sure that the three deletions have joined, since the insertion after 1:12 is meant to
    // land in the middle of a tombstone.
    ASSERT_EQ(runsText(*node), "x1:11-1:13 d e");

    qztest::CategoryLogCapture log("qz.scene.tree.node");
    // Places are given by id and not by index, so cutting the tombstone for p and q does not
    // disturb the place of r behind d. An unknown id costs a warning, but its items are not lost.
    node->insertItemsAfter({
        // Inside the tombstone: it is cut right after 1:12.
        {Id(1, 12), {label("p"), label("q")}},
        // The last element of a run: before the next run.
        {items[3]->id, {label("r")}},
        // Not here at all.
        {Id(2, 99), {label("s")}},
    });
    EXPECT_EQ(runsText(*node), "x1:11-1:12 p q x1:13-1:13 d r e s");
    EXPECT_EQ(log.messages(), std::vector<QString> {"Unable to find 2:99 , inserting at end."});
}

TEST_F(SceneTreeNodeEditTest, DeleteItemsInAndOutOfOrder)
{
    const QList<SceneItemPtr> items = append({"a", "b", "c", "d"});
    qztest::CategoryLogCapture log("qz.scene.tree.node");
    // In sequence order, each item is found from where the last one was, so no warning is logged.
    node->deleteItems({items[1], items[2]});
    EXPECT_EQ(runsText(*node), "a x1:12-1:13 d");
    EXPECT_TRUE(log.messages().empty());

    // Out of order: the search goes round once; an id that is not here stays a warning.
    const auto stranger = label("z");
    stranger->id = Id(2, 50);
    // After 1:14 the search stands at the end. 1:11 is missed once, which gives a warning, and is
    // then found from the front. 2:50 is missed both times and so leaves two messages.
    node->deleteItems({items[3], items[0], stranger});
    EXPECT_EQ(runsText(*node), "x1:11-1:14");
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {"Cannot find item: 1:11", "Cannot find item: 2:50",
                                     "- still cannot find it (didn't delete)"}));
}

TEST_F(SceneTreeNodeEditTest, DeleteByIdAnswersWhetherAnythingWent)
{
    const QList<SceneItemPtr> items = append({"a", "b"});
    EXPECT_TRUE(node->deleteItemById(items[0]->id));
    // The id is still in the sequence, now inside a tombstone, so there is nothing left to delete
    // and no warning is expected. An unknown id, below, is also answered with false but does log
    // one.
    EXPECT_FALSE(node->deleteItemById(items[0]->id));
    qztest::CategoryLogCapture log("qz.crdt.sequence");
    EXPECT_FALSE(node->deleteItemById(Id(2, 7)));
    EXPECT_EQ(log.messages(), std::vector<QString> {"Trying to delete end()"});
    node->deleteAll();
    EXPECT_FALSE(node->hasItems());
}

TEST_F(SceneTreeNodeEditTest, EraserLinesAtTheBottomGo)
{
    struct Row
    {
        const char *name;
        std::vector<Line::Tool> tools;
        bool deleteFirst;
        // True when at least one eraser line was deleted. With a pen at the bottom there is none
        // to delete, and the eraser above it stays.
        bool result;
        std::string runs;
    };
    const std::vector<Row> rows = {
        {"pen first", {Line::Ballpointv2, Line::Eraser}, false, false, "line15 line6"},
        {"two erasers under a pen",
         {Line::Eraser, Line::Eraser, Line::Ballpointv2, Line::Eraser},
         false,
         true,
         "x1:11-1:12 line15 line6"},
        {"behind a tombstone",
         {Line::Ballpointv2, Line::Eraser, Line::Pencilv2},
         true,
         true,
         "x1:11-1:12 line14"},
        {"nothing but erasers", {Line::Eraser}, false, true, "x1:11-1:11"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        node = tree.makeNode(authors, Id(1, 3));
        tree.counter = 10;
        for (Line::Tool tool : row.tools)
            node->appendItem(lineItem(tool));
        if (row.deleteFirst)
            node->deleteItemById(node->sequence.begin()->id);
        // The search starts at the first live item and stops at the first that is not an eraser
        // line. In the tombstone row the pen 1:11 is already deleted, so the eraser 1:12 is at the
        // bottom and goes, and the two tombstones join.
        EXPECT_EQ(node->deleteEraserLinesAtStart(), row.result);
        EXPECT_EQ(runsText(*node), row.runs);
    }
}

TEST_F(SceneTreeNodeEditTest, ReinsertBringsItemsBackAtTheirDepth)
{
    const QList<SceneItemPtr> items = append({"a", "b", "c", "d", "e"});
    node->deleteItems(items.mid(1, 3));
    ASSERT_EQ(runsText(*node), "a x1:12-1:14 e");
    // Stands for an item that had been moved before it was deleted, to show that an earlier move
    // id is not overwritten.
    items[2]->moveId = Id(2, 1);

    // The old ids are 1:12 and 1:13, so the tombstone is cut after 1:13 and 1:14 stays behind the
    // returned items. Ids up to 1:15 are used, which makes the new ones 1:16 and 1:17. b had no
    // move id and gets its old id, 1:12, as one.
    node->reinsertItems({items[1], items[2]});
    // Both after the second old id, in list order, under new ids.
    EXPECT_EQ(runsText(*node), "a x1:12-1:13 b c x1:14-1:14 e");
    EXPECT_EQ(items[1]->id, Id(1, 16));
    EXPECT_EQ(items[2]->id, Id(1, 17));
    EXPECT_EQ(items[1]->moveId, Id(1, 12));
    EXPECT_EQ(items[2]->moveId, Id(2, 1));
    EXPECT_TRUE(node->hasMovedItems());
}

TEST_F(SceneTreeNodeEditTest, ReinsertFollowsIntoTheNextTombstone)
{
    // b and c have consecutive ids but different right origins, so their tombstones stand
    // side by side unjoined.
    const QList<SceneItemPtr> items = {label("a"), label("b"), label("c")};
    const Id ids[] = {Id(2, 1), Id(2, 2), Id(2, 3)};
    const Id lefts[] = {Id(), Id(2, 1), Id(2, 2)};
    const Id rights[] = {Id(), Id(), Id(2, 1)};
    for (int i = 0; i < 3; ++i) {
        SceneTreeNode::ItemRun run;
        run.id = ids[i];
        run.left = lefts[i];
        run.right = rights[i];
        run.value = items[i];
        // reinsertItems and deleteItems look for an item by its own id, so it has to match the id
        // of its run.
        items[i]->id = ids[i];
        node->integrate(run);
    }
    node->deleteItems({items[1], items[2]});
    // Had the two tombstones joined into 2:2-2:3, the reinsertion would stay within one run and
    // the step to the next would go untested.
    ASSERT_EQ(runsText(*node), "a x2:2-2:2 x2:3-2:3");

    // The later old id, 2:3, lies in the second tombstone, so both items go behind that one and b
    // does not stay behind 2:2.
    node->reinsertItems({items[1], items[2]});
    EXPECT_EQ(runsText(*node), "a x2:2-2:2 x2:3-2:3 b c");
}

TEST_F(SceneTreeNodeEditTest, ReinsertOfAnUnknownIdIsPassedOver)
{
    const QList<SceneItemPtr> items = append({"a", "b"});
    node->deleteItems({items[0]});
    const auto stranger = label("z");
    stranger->id = Id(2, 40);
    qztest::CategoryLogCapture log("qz.scene.tree.node");
    // The unknown item comes first on purpose: it must be skipped with a warning, without a new
    // id, and a must still come back behind its tombstone.
    node->reinsertItems({stranger, items[0]});
    EXPECT_EQ(runsText(*node), "x1:11-1:11 a b");
    EXPECT_EQ(log.messages(), std::vector<QString> {" can't find: 2:40"});
    EXPECT_TRUE(stranger->id == Id(2, 40));
}

TEST_F(SceneTreeNodeEditTest, IntegrateDropsTransientLinesAtOnce)
{
    SceneTreeNode::ItemRun pen;
    pen.id = Id(2, 5);
    pen.value = lineItem(Line::Ballpointv2);
    // Integrated items are checked for a move id just as appended ones are.
    pen.value->moveId = Id(2, 1);
    EXPECT_TRUE(node->integrate(pen));
    EXPECT_TRUE(node->hasMovedItems());

    SceneTreeNode::ItemRun selection;
    selection.id = Id(2, 6);
    selection.left = Id(2, 5);
    selection.value = lineItem(Line::SelectionTool);
    // Unlike an append, this does leave a tombstone. The id 2:6 exists on another device, and
    // later runs may name it as their left neighbour, so it has to stay known here.
    EXPECT_TRUE(node->integrate(selection));
    EXPECT_EQ(runsText(*node), "line15 x2:6-2:6");
}

TEST_F(SceneTreeNodeEditTest, IntegrateRunsOfKnownItems)
{
    struct Row
    {
        const char *name;
        Id id, left;
        // Zero means a live run. Otherwise it is the number of ids the tombstone covers: 3 from
        // 1:11 reaches 1:13, although only 1:11 and 1:12 are known here.
        std::uint32_t deletedLength;
        std::string runs;
    };
    const std::vector<Row> rows = {
        {"live copy changes nothing", Id(1, 11), Id(), 0, "a b"},
        // Another device erased b.
        {"tombstone of a live item", Id(1, 12), Id(1, 11), 1, "a x1:12-1:12"},
        {"tombstone reaching past the known ids", Id(1, 11), Id(), 3, "x1:11-1:13"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        node = tree.makeNode(authors, Id(1, 3));
        tree.counter = 10;
        append({"a", "b"});
        SceneTreeNode::ItemRun run;
        run.id = row.id;
        run.left = row.left;
        run.deletedLength = row.deletedLength;
        // The text differs from a and b, so it would show in the runs if an incoming copy replaced
        // an item that is already here.
        run.value = label("copy");
        EXPECT_TRUE(node->integrate(run));
        EXPECT_EQ(runsText(*node), row.runs);
    }
}

TEST_F(SceneTreeNodeEditTest, SelectTakesLiveSelectableItemsInOrder)
{
    QList<SceneItemPtr> items = append({"a", "b", "c"});
    const auto group = std::make_shared<SceneGroupItem>(Id(1, 90), nullptr);
    // No child 1:90 exists, so this is an unlinked group item. It is live but cannot be selected.
    node->appendItem(group);
    node->deleteItemById(items[1]->id);
    // The ids are given in reverse, with a deleted item and a group item among them. The selection
    // follows the sequence instead and leaves these two out.
    node->select({items[2]->id, items[1]->id, items[0]->id, group->id});
    EXPECT_EQ(node->selection(), (QList<SceneItemPtr> {items[0], items[2]}));

    node->deleteSelectedItems();
    EXPECT_TRUE(node->selection().isEmpty());
    // a and c turn into tombstones on either side of b's, and the three join. The group item was
    // not selected and survives.
    EXPECT_EQ(runsText(*node), "x1:11-1:13 group1:90(unlinked)");
}

TEST_F(SceneTreeNodeEditTest, TransformSelectionMovesItemsToTheEndUnderNewIds)
{
    const QList<SceneItemPtr> items = append({"a"});
    auto first = lineItem(Line::Ballpointv2, {scenetest::point(1, 1)});
    auto second = lineItem(Line::Ballpointv2, {scenetest::point(2, 2)});
    auto other = lineItem(Line::Ballpointv2, {scenetest::point(3, 3)});
    // Two lines share a group and the third has its own. A renewal must give new ids but keep the
    // first two together and the third apart.
    first->lineGroupId = second->lineGroupId = Id(1, 5);
    other->lineGroupId = Id(1, 6);
    node->setSelection({first, second, other});
    node->appendItem(label("b"));
    // setSelection already renewed the group ids once.
    const Id group = first->lineGroupId;
    ASSERT_EQ(second->lineGroupId, group);
    ASSERT_NE(group, Id(1, 5));
    // Noted before the transform, which gives the same item objects new ids.
    const QList<Id> oldIds = {first->id, second->id, other->id};

    node->setOrigin(QPointF(100, 0));
    node->transformSelection(QTransform::fromScale(2, 2));

    // The old places 1:14 to 1:16 become a tombstone. b was appended after the lines and now
    // stands in front of them.
    EXPECT_EQ(runsText(*node), "a x1:14-1:16 b line15 line15 line15");
    EXPECT_FALSE(oldIds.contains(first->id));
    EXPECT_EQ(first->lineGroupId, second->lineGroupId);
    EXPECT_NE(first->lineGroupId, group);
    EXPECT_NE(other->lineGroupId, first->lineGroupId);
    // Scaled about the painting origin: x 1 + 100 -> 202, back in node units 102.
    EXPECT_FLOAT_EQ(first->line.points.front().x, 102);
    // The origin has y 0, so here the scale alone counts: 1 becomes 2.
    EXPECT_FLOAT_EQ(first->line.points.front().y, 2);
}

TEST_F(SceneTreeNodeEditTest, DuplicateSelectionSelectsTheCopies)
{
    const QList<SceneItemPtr> items = append({"a", "b"});
    node->select({items[0]->id});
    node->duplicateSelection();
    ASSERT_EQ(node->selection().size(), 1);
    const SceneItemPtr copy = node->selection().front();
    // The copy is a separate item with the next free id after b's 1:12. The selection has passed
    // to it, while the original stays in place unselected.
    EXPECT_NE(copy, items[0]);
    EXPECT_EQ(copy->id, Id(1, 13));
    EXPECT_EQ(copy->parentId, node->id);
    EXPECT_EQ(runsText(*node), "a b a");
}

} // namespace
