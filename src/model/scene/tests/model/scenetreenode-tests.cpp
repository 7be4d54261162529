/*
 * Checks how a scene tree node answers queries over its items, stamps its registers, merges with
 * another copy and compares with a copy under a different author table. The fixture gives each
 * test a fresh node and a fresh tree whose counter starts at 10, so the first id drawn is 1:11 and
 * later expected timestamps follow from the exact order of calls. Setters draw ids from the tree.
 * Assigning a register's value and timestamp directly draws none, which lets the merge and
 * equality tests choose their own stamps.
 */
#include "model/scenetreenode-test-support.h"

#include <gtest/gtest.h>

namespace {

using crdt::Id;
using scenetest::label;
using scenetest::lineItem;

using SceneTreeNodeTest = scenetest::NodeTest;

TEST_F(SceneTreeNodeTest, ItemsByKind)
{
    const auto a = label("a");
    const auto line = lineItem(Line::Ballpointv2);
    const auto gone = lineItem(Line::Pencilv2);
    node->appendItems({a, gone, line});
    // The id is only there once appendItems has run, so the delete has to follow it. The deleted
    // line stays in the sequence as a tombstone, which items() must skip with and without a kind.
    node->deleteItemById(gone->id);
    EXPECT_EQ(node->items(), (QList<SceneItemPtr> {a, line}));
    EXPECT_EQ(node->items(SceneItem::Line), (QList<SceneItemPtr> {line}));
    // A label reports the type Image, so it answers for that kind.
    EXPECT_TRUE(node->hasItems(SceneItem::Image));
    EXPECT_FALSE(node->hasItems(SceneItem::Group));
}

TEST_F(SceneTreeNodeTest, RegionQueries)
{
    // a covers (0,0)-(10,10), b (20,0)-(30,10); a is selected; a group item is never chosen.
    const auto a = label("a", QRectF(0, 0, 10, 10));
    const auto b = label("b", QRectF(20, 0, 10, 10));
    node->appendItems({a, b});
    node->appendItem(std::make_shared<SceneGroupItem>(Id(1, 99), nullptr));
    node->select({a->id});

    struct Row
    {
        const char *name;
        bool anchored;
        QRect rect;
        // 1 takes items that meet the region, 0 only those that lie wholly in it.
        std::int32_t mode;
        // With toggle the result is the current selection with the hit items flipped: a is
        // selected, so hitting a and b leaves b alone.
        bool toggle;
        QSet<Id> ids;
    };
    // An anchored node stores its items relative to its origin (100, 50).
    const std::vector<Row> rows = {
        {"meets half of b", false, QRect(25, 0, 20, 5), 1, false, {b->id}},
        {"wholly in: half of b is not", false, QRect(25, 0, 20, 5), 0, false, {}},
        {"wholly in: all of a", false, QRect(-1, -1, 12, 12), 0, false, {a->id}},
        {"toggle flips the selected a", false, QRect(0, 0, 30, 5), 1, true, {b->id}},
        {"toggle keeps a selected a that is not hit", false, QRect(50, 50, 5, 5), 1, true, {a->id}},
        {"anchored: the region moves back", true, QRect(125, 50, 20, 5), 1, false, {b->id}},
        {"anchored: unmoved region misses", true, QRect(25, 0, 20, 5), 1, false, {}},
    };
    // The rows share one node, so each sets or clears the anchor itself. With the anchor, a region
    // at (125, 50) becomes (25, 0) in item coordinates and meets b, while one at (25, 0) becomes
    // (-75, -50) and meets nothing.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.anchored) {
            node->setAnchorId(Id(1, 1));
            node->setOrigin(QPointF(100, 50));
        } else {
            // Clears the value and the timestamp together. The origin stays set to show that it
            // has no effect without an anchor.
            node->anchorId = {};
            node->setOrigin(QPointF(100, 50));
        }
        EXPECT_EQ(node->itemIdsInRegion({QRegion(row.rect), row.mode, row.toggle}), row.ids);
        // itemsInRect takes no mode or selection, so it is comparable only with the rows that ask
        // for overlap without toggling.
        if (row.mode == 1 && !row.toggle) {
            QSet<Id> inRect;
            for (const SceneItemPtr &item : node->itemsInRect(row.rect))
                inRect.insert(item->id);
            EXPECT_EQ(inRect, row.ids);
        }
    }
}

TEST_F(SceneTreeNodeTest, AnchoringByTimestampMovesTheBounds)
{
    node->appendItem(label("a", QRectF(0, 0, 10, 10)));
    node->setOrigin(QPointF(7, 3));
    // The value alone does not anchor the bounds.
    node->anchorId.value = Id(1, 1);
    EXPECT_EQ(node->boundingRect(), QRectF(0, 0, 10, 10));
    // Writes the value that is already there; what changes is the timestamp, and that is what
    // makes the origin (7, 3) count.
    node->setAnchorId(Id(1, 1));
    // The bounds were already read above, so they are invalidated before the new position is
    // expected.
    node->invalidateBoundingRect();
    EXPECT_EQ(node->boundingRect(), QRectF(7, 3, 10, 10));
    node->select({node->items().front()->id});
    // The selection's bounds stay in item coordinates even though the node is now anchored.
    EXPECT_EQ(node->selectionBoundingRect(), QRectF(0, 0, 10, 10));
}

TEST_F(SceneTreeNodeTest, RegisterWritesTakeFreshTimestamps)
{
    node->setName(QStringLiteral("Layer 1"));
    EXPECT_EQ(node->name.timestamp, Id(1, 11));
    node->setName(QStringLiteral("Layer 1"));
    // Writing an equal name draws no id, so the next real change gets 12 and not 13.
    EXPECT_EQ(node->name.timestamp, Id(1, 11));
    node->setName(QStringLiteral("Layer 2"));
    EXPECT_EQ(node->name.timestamp, Id(1, 12));

    // Visible at construction but never written: writing true stamps it.
    EXPECT_TRUE(node->visible.value);
    node->setVisible(true);
    EXPECT_EQ(node->visible.timestamp, Id(1, 13));
    node->setVisible(true);
    EXPECT_EQ(node->visible.timestamp, Id(1, 13));

    node->setAnchorMode(2);
    // Unlike the name, the anchor mode is stamped again for an equal value: the two calls take 14
    // and 15.
    node->setAnchorMode(2);
    EXPECT_EQ(node->anchorMode.timestamp, Id(1, 15));
    node->setAnchorThreshold(0.5f);
    node->setAnchorId(Id(2, 9));
    // The threshold took 16 and the anchor id 17. The 9 in the anchor's value is smaller, so this
    // line does not tell whether values count.
    EXPECT_EQ(node->maxCounter(), 17u);
    node->appendItem(label("a"));
    // An id that was merely seen, with no run behind it, still raises the node's highest counter.
    node->sequence.noteSeen(Id(2, 40));
    EXPECT_EQ(node->maxCounter(), 40u);
}

TEST_F(SceneTreeNodeTest, MergeTakesNewerRegistersAndRuns)
{
    struct Row
    {
        const char *name;
        Id own, incoming;
        QString ownValue, incomingValue;
        // Whether the incoming value and its timestamp replace the own ones; the two always move
        // together.
        bool taken;
    };
    // Author 2 has the smaller UUID and wins equal counters.
    const std::vector<Row> rows = {
        {"incoming newer", Id(1, 5), Id(2, 6), "a", "b", true},
        {"incoming older", Id(2, 6), Id(1, 5), "a", "b", false},
        {"equal counters, smaller uuid incoming", Id(1, 5), Id(2, 5), "a", "b", true},
        {"equal counters, larger uuid incoming", Id(2, 5), Id(1, 5), "a", "b", false},
        {"same timestamp, other value", Id(1, 5), Id(1, 5), "a", "b", true},
        {"never written here", Id(), Id(1, 1), "", "b", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both copies carry the same node id and author table, so only the name registers differ.
        SceneTreeNode mine(authors, Id(1, 3), &tree);
        SceneTreeNode theirs(authors, Id(1, 3), &tree);
        mine.name = {row.ownValue, row.own};
        theirs.name = {row.incomingValue, row.incoming};
        mine.mergeFrom(theirs);
        EXPECT_EQ(mine.name.value, row.taken ? row.incomingValue : row.ownValue);
        EXPECT_EQ(mine.name.timestamp, row.taken ? row.incoming : row.own);
    }

    SceneTreeNode theirs(authors, Id(1, 3), &tree);
    theirs.visible = {false, Id(2, 30)};
    theirs.anchorId = {Id(2, 8), Id(2, 31)};
    theirs.anchorMode = {3, Id(2, 32)};
    theirs.anchorThreshold = {0.25f, Id(2, 33)};
    // The one register set here that the merge does not carry over: its timestamp is expected to
    // stay null below.
    theirs.AnchorInitialOriginX = {4.0f, Id(2, 34)};
    node->appendItem(label("m", QRectF(0, 0, 1, 1)));
    // Both nodes draw from the same tree, so the author is switched to give t an id of author 2
    // while m keeps one of author 1.
    tree.author = 2;
    theirs.appendItem(label("t", QRectF(50, 50, 1, 1)));
    // Reads the bounds before the merge, so that a rect remembered from here would show up as a
    // wrong result afterwards.
    EXPECT_EQ(node->boundingRect(), QRectF(0, 0, 1, 1));

    node->mergeFrom(theirs);
    EXPECT_FALSE(node->visible.value);
    EXPECT_EQ(node->anchorId.value, Id(2, 8));
    EXPECT_EQ(node->anchorMode.value, 3);
    EXPECT_EQ(node->anchorThreshold.value, 0.25f);
    EXPECT_TRUE(node->AnchorInitialOriginX.timestamp.isNull());
    // Both start the sequence: the smaller author UUID goes first.
    EXPECT_EQ(scenetest::runsText(*node), "t m");
    // The anchor timestamp now moves the bounds by the (zero) origin; the new run counts.
    EXPECT_EQ(node->boundingRect(), QRectF(0, 0, 51, 51));
}

TEST_F(SceneTreeNodeTest, EqualityAcrossAuthorTables)
{
    // The same two authors under swapped indices.
    const crdt::UuidIndexMap swapped = crdt::UuidIndexMap::fromEntries({
        {authors.uuidAt(1), 2},
        {authors.uuidAt(2), 1},
    });
    // Builds the same content under either table. The run id and the anchor timestamp get their
    // author index from the caller, because index 1 in one table is index 2 in the other.
    // Integrating a ready run keeps the chosen id 1:7 or 2:7 and draws none from the tree.
    const auto build = [](SceneTreeNode &n, std::uint16_t author, std::uint16_t anchorAuthor) {
        n.name = {QStringLiteral("Layer"), Id(1, 4)};
        n.anchorId = {Id(1, 2), Id(anchorAuthor, 6)};
        SceneTreeNode::ItemRun run;
        run.id = Id(author, 7);
        run.value = lineItem(Line::Ballpointv2);
        n.integrate(run);
    };

    struct Row
    {
        const char *name;
        // Applied to one copy only. An empty function marks the row in which the nodes must be
        // equal, and the expectations below are derived from that.
        std::function<void(SceneTreeNode &)> change;
    };
    const std::vector<Row> rows = {
        {"equal", {}},
        {"name", [](SceneTreeNode &n) { n.name.value = QStringLiteral("Other"); }},
        {"visible", [](SceneTreeNode &n) { n.visible.timestamp = Id(1, 9); }},
        {"anchor value", [](SceneTreeNode &n) { n.anchorId.value = Id(1, 3); }},
        {"anchor mode", [](SceneTreeNode &n) { n.anchorMode.value = 1; }},
        {"threshold", [](SceneTreeNode &n) { n.anchorThreshold.value = 0.1f; }},
        {"line value",
         [](SceneTreeNode &n) {
             // The cast holds because build puts in a single run, and its value is a line.
             static_cast<SceneLineItem &>(*n.items().front()).line.color = Line::Red;
         }},
        {"deletion", [](SceneTreeNode &n) { n.deleteItemById(n.sequence.begin()->id); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh nodes for each row, each with a line object of its own, so equality has to come
        // from the contents and not from shared pointers.
        SceneTreeNode mine(authors, Id(1, 3), &tree);
        SceneTreeNode theirs(swapped, Id(2, 3), &tree);
        build(mine, 1, 2);
        build(theirs, 2, 1);
        if (row.change)
            row.change(theirs);
        EXPECT_EQ(mine == theirs, !row.change);
        EXPECT_EQ(mine != theirs, bool(row.change));
    }
}

} // namespace
