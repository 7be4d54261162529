/*
 * Checks SceneTree as a whole: how it hands out ids, adds, moves, reorders and deletes nodes, and
 * tells whether a node is detached or visible. An edit shows in up to three places, which the
 * tests compare: the move log, the node objects with their child links, and the group items in the
 * parent's sequence, printed by runsText. Ids come from one counter per tree, so the expected ids
 * and messages depend on the exact order of the calls before them. Refused edits are judged by
 * their return value, the captured message and the length of the move log.
 */
#include "model/scenetree-test-support.h"

#include "scene/model/scenegroupitem.h"
#include "scene/model/scenetree.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using scenetest::creationRecord;
using scenetest::runsText;
using scenetest::sceneTreeMessages;

constexpr Id sceneRoot = SceneTree::rootId;

TEST(SceneTreeTest, IdsComeFromTheLocalAuthorsCounter)
{
    // The tree is handed a pointer to this map, so the map is declared first and outlives the
    // tree.
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    EXPECT_EQ(tree.nodes().size(), 1);
    ASSERT_TRUE(tree.rootNode());
    EXPECT_EQ(tree.rootNode()->id, sceneRoot);

    // A new tree has author 0 and its counter at 10. A change of author keeps the counter running:
    // 0:11 is followed by 5:12, not by 5:11.
    EXPECT_EQ(tree.nextId(), Id(0, 11));
    tree.setAuthor(5);
    EXPECT_EQ(tree.nextId(), Id(5, 12));
    EXPECT_EQ(tree.moves().clock().author(), 5);

    // Observed ids can raise the counter but not lower it: 20 lifts it from 12, and the 15 that
    // follows leaves it at 20.
    tree.observeId(20);
    tree.observeId(15);
    EXPECT_EQ(tree.counter(), Id(5, 20));
    // The pair holds the first and the last id of the block, both included: a count of 3 takes 21,
    // 22 and 23.
    EXPECT_EQ(tree.nextIds(3), std::pair(Id(5, 21), Id(5, 23)));
    EXPECT_EQ(tree.counter(), Id(5, 23));

    // A count below one gives two null ids and one warning. It takes nothing from the counter,
    // which still stands at 23 after both rounds.
    for (int count : {0, -4}) {
        qztest::CategoryLogCapture log("qz.scene.tree.node");
        EXPECT_EQ(tree.nextIds(count), std::pair(Id(), Id()));
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0].toStdString(),
                  "invalid next id request: " + std::to_string(count));
    }
    EXPECT_EQ(tree.counter(), Id(5, 23));
}

TEST(SceneTreeTest, AddNodeRecordsTheNodeAndPlacesItsGroupItem)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    tree.setAuthor(1);

    const Id first = tree.addNode(sceneRoot, QStringLiteral("Layer 1"), -1);
    EXPECT_EQ(first, Id(1, 11));
    const SceneTree::NodePtr node = tree.findNode(first);
    ASSERT_TRUE(node);
    // The creation record shares the node's id; the name and the group item come after it.
    ASSERT_EQ(tree.moves().log().size(), 1u);
    EXPECT_EQ(tree.moves().log()[0].move.id, first);
    EXPECT_TRUE(tree.moves().log()[0].move.isCreation());
    EXPECT_EQ(node->name.value, QStringLiteral("Layer 1"));
    // A named node takes three ids: 1:11 for the node, 1:12 for the name's timestamp and 1:13 for
    // the group item in the parent.
    EXPECT_EQ(node->name.timestamp, Id(1, 12));
    ASSERT_EQ(tree.rootNode()->items().size(), 1);
    EXPECT_EQ(tree.rootNode()->items()[0]->id, Id(1, 13));
    EXPECT_EQ(tree.parentOf(first), sceneRoot);
    EXPECT_TRUE(tree.rootNode()->children().contains(first));

    // Without a name there is no timestamp to take, so this node uses two ids, 1:14 and 1:15.
    const Id second = tree.addNode(sceneRoot, QString(), -1);
    EXPECT_EQ(second, Id(1, 14));
    EXPECT_TRUE(tree.findNode(second)->name.timestamp.isNull());
    const Id third = tree.addNode(first, QString(), -1);
    // Index 0 puts the group item ahead of those of first and second, while -1 appends. The group
    // item of third stands in first's sequence, which is why it is missing from the root's runs.
    const Id front = tree.addNode(sceneRoot, QString(), 0);
    EXPECT_EQ(runsText(*tree.rootNode()),
              fmt::format("group{} group{} group{}", front, first, second));
    EXPECT_EQ(tree.parentOf(third), first);

    qztest::CategoryLogCapture log("qz.scene.tree");
    // Read again after the refused call: an add that fails for want of a parent must not use up an
    // id.
    const Id counter = tree.counter();
    EXPECT_EQ(tree.addNode(Id(2, 99), QString(), -1), Id());
    EXPECT_EQ(sceneTreeMessages(log), "Can't find parent: 2:99\n");
    EXPECT_EQ(tree.counter(), counter);
}

// root > layer > group > inner, root > other, root > gone (deleted)
struct SceneTreeFixture
{
    // Unnamed nodes take two ids each, so layer is 1:11, group 1:13, inner 1:15, other 1:17 and
    // gone 1:19. Adding or swapping calls here shifts these numbers, which the refused edits spell
    // out in their messages.
    SceneTreeFixture() : authors(scenetest::testAuthors()), tree(nullptr, &authors)
    {
        tree.setAuthor(1);
        layer = tree.addNode(sceneRoot, QString(), -1);
        group = tree.addNode(layer, QString(), -1);
        inner = tree.addNode(group, QString(), -1);
        other = tree.addNode(sceneRoot, QString(), -1);
        gone = tree.addNode(sceneRoot, QString(), -1);
        tree.deleteNode(gone);
    }

    // Must stay ahead of tree: the constructor gives tree the address of this map, and members are
    // built in declaration order and destroyed in reverse.
    crdt::UuidIndexMap authors;
    SceneTree tree;
    Id layer, group, inner, other, gone;
};

TEST(SceneTreeTest, RefusedEditsLeaveTheTreeAsItWas)
{
    struct Row
    {
        const char *name;
        // Runs against a fixture of its own and passes on the answer of the last tree call, where
        // false means refused.
        std::function<bool(SceneTreeFixture &)> edit;
        std::string message;
        QtMsgType type = QtWarningMsg;
    };
    // Matches no node in the fixture. The rows that use it capture by reference, so it has to live
    // as long as they do.
    const Id missing(2, 99);
    const std::string cycle
        = "changeParent: nodeId is already parent of parent. Would create a cycle";
    const std::vector<Row> rows = {
        {"move the root",
         [](SceneTreeFixture &f) { return f.tree.changeParent(sceneRoot, f.other, -1, 0); },
         "changeParent: Can't change parent of root id to: 1:17"},
        {"move a node not here",
         [&](SceneTreeFixture &f) { return f.tree.changeParent(missing, f.other, -1, 0); },
         "changeParent: Can't find node with id 2:99"},
        {"move under a node not here",
         [&](SceneTreeFixture &f) { return f.tree.changeParent(f.layer, missing, -1, 0); },
         "changeParent: Can't find parent with id 2:99"},
        {"move under itself",
         [](SceneTreeFixture &f) { return f.tree.changeParent(f.layer, f.layer, -1, 0); },
         "changeParent: Trying to set ourself as parent"},
        {"move a layer under its own group",
         [](SceneTreeFixture &f) { return f.tree.changeParent(f.layer, f.group, -1, 0); }, cycle},
        {"move a layer under a group two levels down",
         [](SceneTreeFixture &f) { return f.tree.changeParent(f.layer, f.inner, -1, 0); }, cycle},
        {"move under the current parent",
         [](SceneTreeFixture &f) { return f.tree.changeParent(f.group, f.layer, 0, 0); },
         "changeParent: No change", QtDebugMsg},
        {"reorder a node not here",
         [&](SceneTreeFixture &f) { return f.tree.changePosition(missing, 0); },
         "changePosition: Can't find node with id 2:99"},
        {"reorder a deleted node",
         [](SceneTreeFixture &f) { return f.tree.changePosition(f.gone, 0); },
         "changePosition: Can't find parent with id 0:0"},
        {"delete the root", [](SceneTreeFixture &f) { return f.tree.deleteNode(sceneRoot); },
         "deleteNode: Can't delete root node 0:1"},
        {"delete a node not here", [&](SceneTreeFixture &f) { return f.tree.deleteNode(missing); },
         "deleteNode: Can't find node with id 2:99"},
        {"delete twice", [](SceneTreeFixture &f) { return f.tree.deleteNode(f.gone); },
         "deleteNode: Node already deleted 1:19"},
        {"delete below a deleted node",
         [](SceneTreeFixture &f) {
             // Deleting layer cuts off all that hangs below it. inner still has group as its
             // parent, yet it counts as deleted because its way up no longer ends at the root.
             f.tree.deleteNode(f.layer);
             return f.tree.deleteNode(f.inner);
         },
         "deleteNode: Node already deleted 1:15"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fixture per row keeps one edit from changing the start of the next. It is built before
        // the log capture, so messages from the set-up cannot be mistaken for those of the edit.
        SceneTreeFixture f;
        // The expected messages contain these ids. If the numbering shifts, the row stops here
        // with a clear cause instead of failing on the text.
        ASSERT_EQ(f.inner, Id(1, 15));
        ASSERT_EQ(f.other, Id(1, 17));
        ASSERT_EQ(f.gone, Id(1, 19));
        const std::size_t logSize = f.tree.moves().log().size();
        qztest::CategoryLogCapture log("qz.scene.tree", true);
        // In this row the first deletion succeeds and adds one move record, and the second is
        // refused. The row is recognised by its name, so both strings must be changed together.
        const bool deletesFirst = std::string(row.name) == "delete below a deleted node";
        EXPECT_FALSE(row.edit(f));
        ASSERT_FALSE(log.records().empty());
        // The last message is the one that counts, since an edit may log others before it is
        // refused.
        EXPECT_EQ(log.records().back().message.toStdString(), row.message)
            << sceneTreeMessages(log);
        EXPECT_EQ(log.records().back().type, row.type);
        EXPECT_EQ(f.tree.moves().log().size(), logSize + (deletesFirst ? 1 : 0));
        EXPECT_TRUE(f.tree.hasNode(f.gone));
    }
}

TEST(SceneTreeTest, ChangeParentMovesTheNodeAndLeavesAnUnlinkedGroupItem)
{
    SceneTreeFixture f;
    // other has no items yet, so index 0 makes this its first one. layer keeps its old group item,
    // which no longer has a node to show.
    ASSERT_TRUE(f.tree.changeParent(f.group, f.other, 0, 0));
    EXPECT_EQ(f.tree.parentOf(f.group), f.other);
    EXPECT_TRUE(f.tree.findNode(f.other)->children().contains(f.group));
    EXPECT_FALSE(f.tree.findNode(f.layer)->children().contains(f.group));
    EXPECT_EQ(runsText(*f.tree.findNode(f.layer)), fmt::format("group{}(unlinked)", f.group));
    EXPECT_EQ(runsText(*f.tree.findNode(f.other)), fmt::format("group{}", f.group));
    // The new group item takes its id first, then the move record.
    const crdt::Tree::Move &last = f.tree.moves().log().back().move;
    EXPECT_EQ(last.node, f.group);
    EXPECT_EQ(last.update.parent, f.other);
    EXPECT_EQ(last.id, f.tree.counter());
    EXPECT_EQ(f.tree.findNode(f.other)->items()[0]->id, f.tree.counter() - 1);
}

TEST(SceneTreeTest, DeletedNodeStaysAndCanBeMovedBack)
{
    SceneTreeFixture f;
    ASSERT_TRUE(f.tree.deleteNode(f.layer));
    EXPECT_TRUE(f.tree.isDetached(f.layer));
    EXPECT_TRUE(f.tree.isDetached(f.inner));
    // A deletion is logged as a move away from any parent. That is why the parent is null here
    // while the node object can still be found, ready to be moved back.
    EXPECT_EQ(f.tree.parentOf(f.layer), Id());
    EXPECT_TRUE(f.tree.findNode(f.layer));
    EXPECT_FALSE(f.tree.rootNode()->children().contains(f.layer));
    EXPECT_FALSE(f.tree.moves().log().back().move.item);

    // Undoing a layer deletion: the root keeps the group item it still has for the layer.
    EXPECT_EQ(runsText(*f.tree.rootNode()),
              fmt::format("group{}(unlinked) group{} group{}(unlinked)", f.layer, f.other, f.gone));
    // The last argument, 1, keeps a group item where it stands. So -1 does not send layer to the
    // end: its old item in first place is linked again, and inner is attached again along with it.
    ASSERT_TRUE(f.tree.changeParent(f.layer, sceneRoot, -1, 1));
    EXPECT_FALSE(f.tree.isDetached(f.layer));
    EXPECT_FALSE(f.tree.isDetached(f.inner));
    EXPECT_EQ(runsText(*f.tree.rootNode()),
              fmt::format("group{} group{} group{}(unlinked)", f.layer, f.other, f.gone));
    EXPECT_TRUE(f.tree.rootNode()->children().contains(f.layer));
}

TEST(SceneTreeTest, ChangePositionReordersSiblingsWithoutAMoveRecord)
{
    SceneTreeFixture f;
    const Id third = f.tree.addNode(sceneRoot, QString(), -1);
    const std::size_t logSize = f.tree.moves().log().size();
    ASSERT_TRUE(f.tree.changePosition(third, 0));
    // The order of siblings lives in the parent's sequence of group items. The parent stays the
    // same, so there is nothing to record in the move log.
    EXPECT_EQ(f.tree.moves().log().size(), logSize);
    const auto &root = *f.tree.rootNode();
    const std::string text = runsText(root);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The space after the id makes it match as a whole: without it, 1:2 would also be found in
    // 1:22.
    EXPECT_EQ(text.rfind(fmt::format("group{} ", third), 0), 0u) << text;
}

TEST(SceneTreeTest, DetachedAndVisibleNodes)
{
    SceneTreeFixture f;
    const Id hidden = f.tree.addNode(sceneRoot, QString(), -1);
    // Not hidden itself, so a false answer for it has to come from looking at its parents too.
    const Id underHidden = f.tree.addNode(hidden, QString(), -1);
    f.tree.findNode(hidden)->setVisible(false);
    // Known to the move log, but its node block never came.
    const Id blockless(2, 40);
    // The parent in the record leads to the root, so this node is not detached. Whether it is
    // visible can only be read from the node object, so that question ends in false and a warning.
    f.tree.integrateMove(creationRecord(blockless, sceneRoot));

    struct Row
    {
        const char *name;
        Id id;
        bool detached;
        bool visible;
        std::string warning;
    };
    const std::vector<Row> rows = {
        {"root", sceneRoot, false, true, ""},
        {"layer", f.layer, false, true, ""},
        {"group two levels down", f.inner, false, true, ""},
        {"deleted", f.gone, true, false, ""},
        {"hidden", hidden, false, false, ""},
        {"under a hidden node", underHidden, false, false, ""},
        {"null id", Id(), true, false, ""},
        {"not in the move log", Id(2, 77), true, false, ""},
        {"no node object", blockless, false, false, "Unable to find node from Id: 2:40\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // One capture per row, so that a warning does not carry over into the next. An empty
        // string in the row demands that neither question logs anything.
        qztest::CategoryLogCapture log("qz.scene.tree");
        EXPECT_EQ(f.tree.isDetached(row.id), row.detached);
        EXPECT_EQ(f.tree.isNodeVisible(row.id), row.visible);
        EXPECT_EQ(sceneTreeMessages(log), row.warning);
    }
}

// A damaged file can store a cycle through creations, which are applied unchecked; the
// walks over the parents must still end.
TEST(SceneTreeTest, StoredCycleCountsAsDetached)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    const Id a(2, 20), b(2, 30);
    // a names b as its parent before b is known, then b names a. The way up goes a, b, a and so on
    // without meeting the root.
    for (const auto &[id, parent] : {std::pair(a, b), std::pair(b, a)}) {
        tree.integrateMove(creationRecord(id, parent));
        tree.integrateNode(std::make_shared<SceneTreeNode>(authors, id, nullptr));
    }
    qztest::CategoryLogCapture log("qz.scene.tree");
    EXPECT_TRUE(tree.isDetached(a));
    EXPECT_FALSE(tree.isNodeVisible(b));
    // A node in a cycle is detached, so it is refused with the same message as one that was
    // deleted before.
    EXPECT_FALSE(tree.deleteNode(a));
    EXPECT_EQ(sceneTreeMessages(log), "deleteNode: Node already deleted 2:20\n");
}

TEST(SceneTreeTest, SortedNodesByCounterThenAuthor)
{
    const crdt::UuidIndexMap authors = scenetest::testAuthors();
    SceneTree tree(nullptr, &authors);
    // Author 2 has the smaller UUID.
    for (Id id : {Id(1, 6), Id(3, 5), Id(2, 6)})
        tree.integrateNode(std::make_shared<SceneTreeNode>(authors, id, nullptr));
    std::vector<Id> order;
    for (const SceneTree::NodePtr &node : tree.sortedNodes())
        order.push_back(node->id);
    // The counter decides first: 0:1, then 3:5 ahead of both sixes. The tie goes by UUID and not
    // by author number, which puts 2:6 before 1:6.
    EXPECT_EQ(order, (std::vector<Id> {sceneRoot, Id(3, 5), Id(2, 6), Id(1, 6)}));
}

TEST(SceneTreeTest, ClearLeavesANewRoot)
{
    SceneTreeFixture f;
    // Held across clear() so that the root found afterwards can be told from this one.
    const SceneTree::NodePtr oldRoot = f.tree.rootNode();
    f.tree.clear();
    EXPECT_EQ(f.tree.nodes().size(), 1);
    EXPECT_NE(f.tree.rootNode(), oldRoot);
    EXPECT_TRUE(f.tree.rootNode()->items().isEmpty());
    EXPECT_TRUE(f.tree.moves().log().empty());
    // Author and counter are reset as well: the fixture worked as author 1 and had used ids well
    // past 1:19, yet numbering starts at 0:11 again as in a new tree.
    EXPECT_EQ(f.tree.nextId(), Id(0, 11));
}

} // namespace
