/*
 * Checks how a SceneTree takes in data made elsewhere: items, move records, nodes and whole trees.
 * Move records go into a log ordered by id that decides each node's parent, while node objects
 * hold the items and are linked below the root to match. Whatever is taken in raises the tree's
 * counter to the highest one seen. Where a test expects warnings, it captures the log category
 * just before the call and compares the complete text.
 */
#include "model/scenetree-test-support.h"

#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using scenetest::creationRecord;
using scenetest::runsText;
using scenetest::sceneTreeMessages;

constexpr Id integrateRoot = SceneTree::rootId;

// The value makes the run live. The id is set on the run alone; integrateItem() later copies it to
// the item.
SceneTreeNode::ItemRun liveRun(Id id, const SceneItemPtr &value)
{
    SceneTreeNode::ItemRun run;
    run.id = id;
    run.value = value;
    return run;
}

// Calls with one moveId give separate items that count as copies of the same moved stroke.
std::shared_ptr<SceneLineItem> movedLine(Id moveId)
{
    auto line = scenetest::lineItem(Line::Ballpoint);
    line->moveId = moveId;
    return line;
}

TEST(SceneTreeIntegrateTest, ItemsGoIntoTheirNodes)
{
    // Gets a creation record below but no node object, so only the move log knows it.
    const Id blockless(2, 35);
    struct Row
    {
        const char *name;
        SceneTreeNode::ItemRun run;
        bool toLayer;
        Id parent;
        bool result;
        std::uint64_t counter;
        std::string warning;
    };
    SceneTreeNode::ItemRun tombstone;
    tombstone.id = Id(2, 50);
    // Five deleted ids from 2:50 on reach up to 2:54, so the counter must become 54, not 50.
    tombstone.deletedLength = 5;
    // The creation record alone brings the counter to 35. The refused item 2:60 must leave it
    // there.
    const std::vector<Row> rows = {
        {"a live item",
         liveRun(Id(2, 40), scenetest::lineItem(Line::Ballpoint)),
         true,
         {},
         true,
         40,
         ""},
        {"a deleted run reaches its last id", tombstone, true, {}, true, 54, ""},
        {"a parent nobody knows", liveRun(Id(2, 60), scenetest::lineItem(Line::Ballpoint)), false,
         Id(2, 99), false, 35,
         "Trying to integrate item with id= 2:60 to a non-existing parent= 2:99\n"},
        {"a parent known only to the move log",
         liveRun(Id(2, 38), scenetest::lineItem(Line::Ballpoint)), false, blockless, true, 38,
         "Unable to find node with id= 2:35 , but it should be present\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scenetest::TwoLayerTree f;
        SceneTree &tree = f.tree;
        tree.integrateMove(creationRecord(blockless, integrateRoot));
        const Id parent = row.toLayer ? f.layer : row.parent;

        // Starts after the setup so that only messages from integrateItem() are compared.
        qztest::CategoryLogCapture log("qz.scene.tree");
        EXPECT_EQ(tree.integrateItem(row.run, parent), row.result);
        EXPECT_EQ(sceneTreeMessages(log), row.warning);
        EXPECT_EQ(tree.counter().counter(), row.counter);
        // An unknown parent is not created, but one known to the move log gets its node object on
        // demand, along with a warning.
        EXPECT_EQ(tree.hasNode(parent), row.result);
        if (row.run.value && row.result) {
            // The run's own item object receives its id and parent.
            EXPECT_EQ(row.run.value->id, row.run.id);
            EXPECT_EQ(row.run.value->parentId, parent);
            EXPECT_EQ(tree.findNode(parent)->items().size(), 1);
        }
    }
}

// Two devices moved one stroke at once: each re-inserted it under a new id with the same
// moveId. Whichever copy arrives first, the one with the later id stays.
TEST(SceneTreeIntegrateTest, OfTwoMovedCopiesTheLaterIdStays)
{
    const Id moveId(1, 20);
    struct Row
    {
        const char *name;
        Id first;
        bool firstInOtherLayer;
        Id second;
        Id survivor;
    };
    // Author 2 has the smaller UUID and so, at one counter, the later id.
    const std::vector<Row> rows = {
        {"one counter", Id(1, 30), true, Id(2, 30), Id(2, 30)},
        {"one counter, the later first", Id(2, 30), true, Id(1, 30), Id(2, 30)},
        {"later counter second", Id(2, 31), true, Id(1, 35), Id(1, 35)},
        {"later counter first", Id(1, 35), true, Id(2, 31), Id(1, 35)},
        {"both in one layer", Id(1, 30), false, Id(2, 30), Id(2, 30)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scenetest::TwoLayerTree f;
        SceneTree &tree = f.tree;
        const Id layer = f.layer;
        const Id other = f.other;
        // The move information is built first; integrateItem() then keeps it up to date, as the
        // last check of the loop shows.
        tree.buildMoveInfo();

        const Id firstLayer = row.firstInOtherLayer ? other : layer;
        ASSERT_TRUE(tree.integrateItem(liveRun(row.first, movedLine(moveId)), firstLayer));
        ASSERT_TRUE(tree.integrateItem(liveRun(row.second, movedLine(moveId)), layer));

        std::vector<Id> live;
        for (Id node : {layer, other}) {
            for (const SceneItemPtr &item : tree.findNode(node)->items())
                live.push_back(item->id);
        }
        // Both layers are searched, so this also proves that a loser which arrived first was taken
        // out of its layer.
        EXPECT_EQ(live, std::vector<Id> {row.survivor});
        const Id survivorLayer = row.survivor == row.first ? firstLayer : layer;
        // Maps the move id to the surviving item and the layer that holds it.
        EXPECT_EQ(tree.moveInfo().value(moveId), std::pair(row.survivor, survivorLayer));
    }
}

TEST(SceneTreeIntegrateTest, MoveInformationComesFromAttachedNodes)
{
    scenetest::TwoLayerTree f;
    SceneTree &tree = f.tree;
    const Id layer = f.layer;
    const Id deleted = f.other;
    const Id kept = tree.findNode(layer)->appendItem(movedLine(Id(2, 5)));
    // Has no move id, so it must not appear in the move information.
    tree.findNode(layer)->appendItem(scenetest::lineItem(Line::Ballpoint));
    tree.findNode(deleted)->appendItem(movedLine(Id(2, 6)));
    // The moved line in here must not count either, since its layer is no longer attached. With
    // the plain line left out as well, one entry remains.
    tree.deleteNode(deleted);

    tree.buildMoveInfo();
    EXPECT_EQ(tree.moveInfo().size(), 1);
    EXPECT_EQ(tree.moveInfo().value(Id(2, 5)), std::pair(kept, layer));

    // An older copy of the same move arriving from a file loses against the one here.
    ASSERT_TRUE(tree.integrateItem(liveRun(Id(2, 7), movedLine(Id(2, 5))), layer));
    // The kept line and the plain one. integrateItem() returned true for the losing copy, so true
    // does not mean that the item is live.
    EXPECT_EQ(tree.findNode(layer)->items().size(), 2);
    EXPECT_EQ(tree.moveInfo().value(Id(2, 5)), std::pair(kept, layer));

    tree.clearMoveInfo();
    EXPECT_TRUE(tree.moveInfo().isEmpty());
}

TEST(SceneTreeIntegrateTest, MoveRecordsAreTakenOnce)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    tree.setAuthor(1);
    const Id node(2, 30);
    tree.integrateMove(creationRecord(node, integrateRoot));
    // The number comes from the other author's record, the author from setAuthor(), so the tree's
    // next ids sort after everything it has seen.
    EXPECT_EQ(tree.counter(), Id(1, 30));
    crdt::Tree::Move moved;
    moved.id = Id(2, 40);
    moved.node = node;
    // No record exists for this parent; the move is logged all the same and parentOf() reports it.
    moved.update.parent = Id(2, 12);
    tree.integrateMove(moved);

    tree.integrateMove(creationRecord(node, integrateRoot));
    tree.integrateMove(moved);
    // Records are recognised by id: the repeats neither lengthen the log nor put the node back
    // under the root.
    ASSERT_EQ(tree.moves().log().size(), 2u);
    EXPECT_EQ(tree.parentOf(node), Id(2, 12));

    // Not in the log, though older than its end: slotted in.
    crdt::Tree::Move late = moved;
    late.id = Id(2, 35);
    late.update.parent = integrateRoot;
    tree.integrateMove(late);
    ASSERT_EQ(tree.moves().log().size(), 3u);
    // 2:35 falls between 2:30 and 2:40, hence index 1. The counter stays at 40 because 35 is below
    // it.
    EXPECT_EQ(tree.moves().log()[1].move.id, Id(2, 35));
    EXPECT_EQ(tree.counter(), Id(1, 40));
}

TEST(SceneTreeIntegrateTest, NodesAreAddedOrMerged)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    const Id id(2, 30);

    auto read = std::make_shared<SceneTreeNode>(authors, id, nullptr);
    read->name = {QStringLiteral("first"), Id(2, 33)};
    EXPECT_TRUE(tree.integrateNode(read));
    EXPECT_EQ(tree.findNode(id), read);
    EXPECT_EQ(read->tree(), &tree);
    // The stamp of the name, 33, counts as well as the node's id, 30.
    EXPECT_EQ(tree.counter().counter(), 33u);

    auto again = std::make_shared<SceneTreeNode>(authors, id, nullptr);
    again->name = {QStringLiteral("second"), Id(2, 36)};
    EXPECT_TRUE(tree.integrateNode(again));
    // The second object is merged into the first instead of replacing it, so pointers to the first
    // stay valid. Its name wins because 36 is later than 33.
    EXPECT_EQ(tree.findNode(id), read);
    EXPECT_EQ(read->name.value, QStringLiteral("second"));
    EXPECT_EQ(tree.counter().counter(), 36u);
}

// A layer deleted while it still held strokes, as older versions could do, comes back under
// its last parent; layers stored by those versions (block version 1) stay as they are.
TEST(SceneTreeIntegrateTest, RestoreBringsBackDeletedLayersThatHoldLines)
{
    struct Row
    {
        const char *name;
        std::uint8_t version;
        bool withLine;
        bool restored;
    };
    const std::vector<Row> rows = {
        {"version 2 with a line", 2, true, true},
        {"version 1 with a line", 1, true, false},
        {"version 2 without lines", 2, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scenetest::TwoLayerTree f;
        SceneTree &tree = f.tree;
        const Id layer = f.layer;
        const Id kept = f.other;
        if (row.withLine)
            tree.findNode(layer)->appendItem(scenetest::lineItem(Line::Ballpoint));
        tree.deleteNode(layer);
        // Set on the detached node, which findNode() still returns after the deletion.
        tree.findNode(layer)->version = row.version;
        const Id blockless(2, 60);
        tree.integrateMove(creationRecord(blockless, kept));
        // Taken after the setup, so the check below counts only what the restore adds: one move
        // for a restored layer, otherwise none.
        const std::size_t logSize = tree.moves().log().size();

        qztest::CategoryLogCapture log("qz.scene.tree");
        tree.restoreDeletedNodes();

        EXPECT_EQ(sceneTreeMessages(log),
                  row.restored ? fmt::format("Found deleted node {} with valid lines, restoring to "
                                             "parent: 0:1\n",
                                             layer)
                               : "");
        EXPECT_EQ(tree.isDetached(layer), !row.restored);
        EXPECT_EQ(tree.moves().log().size(), logSize + (row.restored ? 1 : 0));
        // The deleted layer keeps its place among the root's runs in either case; only its link
        // differs.
        EXPECT_EQ(runsText(*tree.rootNode()),
                  fmt::format("group{}{} group{}", layer, row.restored ? "" : "(unlinked)", kept));
        // A node known only to the move log gets an object and its link.
        ASSERT_TRUE(tree.hasNode(blockless));
        EXPECT_TRUE(tree.findNode(kept)->children().contains(blockless));
    }
}

// Creation records take their parent unchecked, so a damaged file can make parents run in
// a circle. The links below the root stay a tree: the root is never linked below a node, and
// nodes whose parents lead back to themselves stay unlinked (and so are never walked).
TEST(SceneTreeIntegrateTest, CyclesOfADamagedFileAreNeverLinked)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    const Id layer(2, 11);
    const Id a(2, 20);
    const Id b(2, 21);
    // The log accepts all four records, though the second puts the root below its own child and
    // the last two make a and b each other's parent.
    tree.integrateMove(creationRecord(layer, integrateRoot));
    tree.integrateMove(creationRecord(integrateRoot, layer));
    tree.integrateMove(creationRecord(a, b));
    tree.integrateMove(creationRecord(b, a));

    qztest::CategoryLogCapture log("qz.scene.tree");
    tree.restoreDeletedNodes();

    // One message for each refused link, and none for the layer, whose path leads to the root.
    EXPECT_EQ(sceneTreeMessages(log),
              fmt::format("Node {} under {} would close a cycle, left unlinked\n"
                          "Node {} under {} would close a cycle, left unlinked\n"
                          "Node {} under {} would close a cycle, left unlinked\n",
                          integrateRoot, layer, a, b, b, a));
    EXPECT_EQ(tree.rootNode()->children().keys(), QList<Id> {layer});
    EXPECT_TRUE(tree.findNode(layer)->children().isEmpty());
    // Both nodes have objects, so items can still be stored in them, but neither is linked below
    // the other.
    EXPECT_TRUE(tree.findNode(a)->children().isEmpty());
    EXPECT_TRUE(tree.findNode(b)->children().isEmpty());
}

TEST(SceneTreeIntegrateTest, MergedCopiesAgree)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree mine(nullptr, &authors);
    // Different authors keep ids apart that the two trees create at the same time.
    mine.setAuthor(1);
    SceneTree theirs(nullptr, &authors);
    theirs.setAuthor(2);
    const Id first = mine.addNode(integrateRoot, QString(), -1);
    mine.findNode(first)->appendItem(scenetest::lineItem(Line::Ballpoint));
    theirs.merge(mine);
    EXPECT_TRUE(theirs == mine);
    // Merging takes over the counter's number but not its author. The trees compare equal despite
    // their different authors.
    EXPECT_EQ(theirs.counter(), Id(2, mine.counter().counter()));

    // Concurrently: a new layer here, the first layer deleted there.
    const Id second = mine.addNode(integrateRoot, QString(), -1);
    ASSERT_TRUE(theirs.deleteNode(first));
    EXPECT_TRUE(theirs != mine);
    // Each side takes in the other's change: the deletion goes here, then the new layer goes
    // there. The second merge also returns what the first brought in, which must do no harm.
    mine.merge(theirs);
    theirs.merge(mine);

    EXPECT_TRUE(theirs == mine);
    // Equality alone would also hold if both trees had lost the same change, so each is checked
    // for the deletion and for the new layer.
    for (const SceneTree *tree : {&mine, &theirs}) {
        EXPECT_TRUE(tree->isDetached(first));
        EXPECT_FALSE(tree->isDetached(second));
        EXPECT_TRUE(tree->rootNode()->children().contains(second));
        EXPECT_FALSE(tree->rootNode()->children().contains(first));
    }
}

} // namespace
