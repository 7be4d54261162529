/*
 * Checks that a Tree keeps its move log in record order and derives the nodes' parents from it.
 * Most tests feed records to integrate and then compare parents, log and clock; others go through
 * add, move and remove, merge or isAncestor. In record order the lower counter goes first and, at
 * one counter, the greater author UUID, so with this author table index 1 precedes 3 and 3
 * precedes 2. Several tests deliver the same records in different orders and expect one result,
 * because a late record is slotted in and the later ones take effect again on top of it.
 */
#include "tree-test-support.h"

#include "crdt/tree.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using crdt::Tree;
using treetest::creation;
using treetest::deletion;
using treetest::logIds;
using treetest::moveOf;
using treetest::root;

TEST(TreeTest, LocalRecordsAreLoggedWithThePreviousValue)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    Tree tree(authors);
    // A new tree has no author yet and starts at counter 10, so the first local id below is 3:11.
    EXPECT_EQ(tree.clock(), Id(0, 10));
    tree.setAuthor(3);

    const Tree::Move created = tree.add(Id(3, 11), 0, 0, root);
    EXPECT_TRUE(created.isCreation());
    EXPECT_EQ(created.target(), Id(3, 11));
    tree.add(Id(3, 12), 0, 0, Id(3, 11));
    // Node 3:12 leaves 3:11 before 3:11 is deleted, so the deletion must not touch it. The 4 is
    // the version that the stored value must show afterwards.
    const Tree::Move moved = tree.move(Id(3, 13), Id(3, 12), 4, 2, root);
    EXPECT_EQ(moved.node, Id(3, 12));
    EXPECT_TRUE(moved.item);
    const Tree::Move removed = tree.remove(Id(3, 14), Id(3, 11));
    EXPECT_FALSE(removed.item);
    EXPECT_EQ(removed.update.parent, Id());

    EXPECT_EQ(tree.clock(), Id(3, 14));
    // A deleted node stays in the parent map with a null parent; contains therefore still answers
    // true, and a later move can bring the node back.
    EXPECT_EQ(tree.parentOf(Id(3, 11)), Id());
    EXPECT_TRUE(tree.contains(Id(3, 11)));
    EXPECT_EQ(tree.parentOf(Id(3, 12)), root);
    EXPECT_EQ(tree.parents().at(Id(3, 12)).version, 4);
    // The root is only ever named as a parent and has no entry of its own.
    EXPECT_FALSE(tree.contains(root));

    ASSERT_EQ(tree.log().size(), 4u);
    // Each log entry keeps the value its record replaced: none for the creation, 3:11 for the move
    // away from it, and root for the deletion of 3:11.
    EXPECT_FALSE(tree.log()[0].previous.has_value());
    EXPECT_EQ(tree.log()[2].previousParent(), Id(3, 11));
    EXPECT_EQ(tree.log()[3].previousParent(), root);
    EXPECT_EQ(tree.log()[3].move, removed);
}

// A fixed tree  root > A > B > C,  root > D, then one record from elsewhere.
TEST(TreeTest, ApplyingARecordFollowsTheParentChain)
{
    const Id a(1, 11), b(1, 12), c(1, 13), d(1, 14), unknown(2, 77);
    struct Row
    {
        const char *name;
        Tree::Move record;
        Id target;
        Id expectedParent;
        bool logged;
        // -1 means that the row does not check the version.
        int expectedVersion = -1;
    };
    // The parent stays the same in this row, so only the new version can show that the move was
    // applied.
    Tree::Move withVersion = moveOf(Id(1, 20), b, a);
    withVersion.update.version = 3;
    // The newest record's id: appended without reordering, even though it repeats an id.
    Tree::Move recreated = creation(d, a);
    // These bytes show that a second creation replaces the whole stored value, not just the
    // parent.
    recreated.update.trailingBytes = std::vector<std::uint8_t> {7, 8};
    // Moves that would close a cycle are logged but leave the node where it was: a under c is
    // refused because c > b > a leads back to a. Only a move of a node under itself is kept out of
    // the log. An unknown parent is accepted, while a move of an unknown node is logged without
    // creating the node.
    const std::vector<Row> rows = {
        {"under a leaf of another branch", moveOf(Id(1, 20), d, c), d, c, true},
        {"under its grandchild", moveOf(Id(1, 20), a, c), a, root, true},
        {"under its child", moveOf(Id(1, 20), a, b), a, root, true},
        {"under its current parent", withVersion, b, a, true, 3},
        {"under a node not known here", moveOf(Id(1, 20), a, unknown), a, unknown, true},
        {"a node not known here", moveOf(Id(1, 20), unknown, root), unknown, Id(), true},
        {"deleted", deletion(Id(1, 20), b), b, Id(), true},
        {"under itself", moveOf(Id(1, 20), a, a), a, root, false},
        {"created again elsewhere", recreated, d, a, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const crdt::UuidIndexMap authors = treetest::threeAuthors();
        Tree tree(authors);
        for (const Tree::Move &record :
             {creation(a, root), creation(b, a), creation(c, b), creation(d, root)})
            tree.integrate(record);
        // The capture starts after the four creations, so it holds only what the row's record
        // causes.
        qztest::CategoryLogCapture log("qz.crdt.tree");
        tree.integrate(row.record);

        EXPECT_EQ(tree.parentOf(row.target), row.expectedParent);
        EXPECT_FALSE(tree.contains(unknown));
        if (row.expectedVersion >= 0) {
            EXPECT_EQ(tree.parents().at(row.target).version, row.expectedVersion);
        }
        // Four creations, plus the row's record if it was logged.
        ASSERT_EQ(tree.log().size(), row.logged ? 5u : 4u);
        if (!row.logged) {
            ASSERT_EQ(log.messages().size(), 1u);
            EXPECT_EQ(log.messages()[0].toStdString(),
                      "Invalid, parent is recursive id: 1:20 nodeid: 1:11 parent: 1:11");
            continue;
        }
        EXPECT_TRUE(log.messages().empty());
        const Tree::LogEntry &entry = tree.log().back();
        EXPECT_EQ(entry.move, row.record);
        if (row.record.isCreation()) {
            // A creation records no previous value, even here where d already had one under root.
            EXPECT_FALSE(entry.previous.has_value());
            EXPECT_EQ(tree.parents().at(d).trailingBytes.bytes(),
                      (std::vector<std::uint8_t> {7, 8}));
        } else if (row.target != unknown) {
            // This holds for the refused cycles too: their entries carry the value the node had
            // and kept.
            EXPECT_TRUE(entry.previous.has_value());
        }
    }
}

TEST(TreeTest, DeletedNodeComesBackWithItsTrailingBytes)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    Tree tree(authors);
    Tree::Move created = creation(Id(1, 11), root);
    created.update.version = 2;
    created.update.trailingBytes = std::vector<std::uint8_t> {1, 2, 3};
    tree.integrate(created);
    tree.integrate(deletion(Id(1, 12), Id(1, 11)));
    EXPECT_EQ(tree.parentOf(Id(1, 11)), Id());
    // A deletion keeps the version of the value it deletes.
    EXPECT_EQ(tree.parents().at(Id(1, 11)).version, 2);

    // The move brings its own version but no trailing bytes, so the 1, 2, 3 expected below can
    // only come from the creation, carried through the deletion.
    Tree::Move back = moveOf(Id(1, 13), Id(1, 11), root);
    back.update.version = 5;
    tree.integrate(back);
    const Tree::Value &value = tree.parents().at(Id(1, 11));
    EXPECT_EQ(value.parent, root);
    EXPECT_EQ(value.version, 5);
    EXPECT_EQ(value.trailingBytes.bytes(), (std::vector<std::uint8_t> {1, 2, 3}));
}

TEST(TreeTest, LateRecordIsSlottedIntoRecordOrder)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    const Id a(1, 11), b(1, 12), c(1, 13);
    Tree tree(authors);
    tree.setAuthor(1);
    // Counter 14 is left out here and arrives later from another author.
    for (const Tree::Move &record :
         {creation(a, root), creation(b, root), creation(c, root), moveOf(Id(1, 15), c, b)})
        tree.integrate(record);
    EXPECT_EQ(tree.log().back().previousParent(), root);

    tree.integrate(moveOf(Id(2, 14), c, a));

    EXPECT_EQ(logIds(tree), (std::vector<Id> {a, b, c, Id(2, 14), Id(1, 15)}));
    // 1:15 is still the newest move of c, so its parent b stands although 2:14 arrived last.
    EXPECT_EQ(tree.parentOf(c), b);
    // The later entry was applied again on top of the late one.
    EXPECT_EQ(tree.log()[3].previousParent(), root);
    EXPECT_EQ(tree.log()[4].previousParent(), a);
    // A late record does not pull the clock back to 14.
    EXPECT_EQ(tree.clock(), Id(1, 15));
}

// Two devices put A under B and B under A at once. The record first in record order wins;
// the other would close a cycle and leaves its node where it was.
TEST(TreeTest, ConcurrentCrossedMovesKeepTheFirstInRecordOrder)
{
    // Both creations have lower counters than any move below, so only the two moves can change
    // places.
    const Id a(3, 11), b(3, 12);
    struct Row
    {
        const char *name;
        Id aUnderB;
        Id bUnderA;
        Id expectedParentOfA;
        Id expectedParentOfB;
    };
    // In the first row a goes under b at counter 13; at 14, b under a would close the cycle, so b
    // stays at root. In the second row the counters are swapped and b under a wins.
    const std::vector<Row> rows = {
        {"older counter first", Id(2, 13), Id(1, 14), b, root},
        {"older counter second", Id(2, 14), Id(1, 13), root, a},
        // Index 1 has the greater UUID and goes first.
        {"one counter, greater author first", Id(1, 13), Id(2, 13), b, root},
        {"one counter, greater author second", Id(2, 13), Id(1, 13), root, a},
    };
    for (const Row &row : rows) {
        // One of the two arrival orders runs against record order, so the tree has to put the
        // earlier record in front of one it has already applied.
        for (bool aFirst : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (aFirst ? ", A's move arrives first" : ", B's"));
            const crdt::UuidIndexMap authors = treetest::threeAuthors();
            Tree tree(authors);
            tree.integrate(creation(a, root));
            tree.integrate(creation(b, root));
            const Tree::Move first = moveOf(row.aUnderB, a, b);
            const Tree::Move second = moveOf(row.bUnderA, b, a);
            tree.integrate(aFirst ? first : second);
            tree.integrate(aFirst ? second : first);
            EXPECT_EQ(tree.parentOf(a), row.expectedParentOfA) << treetest::describeParents(tree);
            EXPECT_EQ(tree.parentOf(b), row.expectedParentOfB);
            // The losing move is logged as well: two creations and two moves. It has to stay,
            // since a record still to come could make it valid.
            EXPECT_EQ(tree.log().size(), 4u);
        }
    }
}

// The clock carries the local author. Records of one counter from two other authors must
// still be ordered by their own UUIDs, not against the local one.
TEST(TreeTest, OneCounterFromThreeAuthorsKeepsRecordOrder)
{
    const Id x(1, 11), y(1, 12);
    // UUID order: index 2 < index 3 < index 1, so at counter 20 index 3 precedes index 2.
    const Tree::Move xUnderY = moveOf(Id(2, 20), x, y);
    const Tree::Move yUnderX = moveOf(Id(3, 20), y, x);
    for (bool xFirst : {true, false}) {
        SCOPED_TRACE(xFirst ? "index 2 arrives first" : "index 3 arrives first");
        const crdt::UuidIndexMap authors = treetest::threeAuthors();
        Tree tree(authors);
        // With local author 1 the clock reads 1:20 after the first move. Both 2:20 and 3:20 come
        // after 1:20, so a comparison with the clock would append them in arrival order.
        tree.setAuthor(1);
        tree.integrate(creation(x, root));
        tree.integrate(creation(y, root));
        tree.integrate(xFirst ? xUnderY : yUnderX);
        tree.integrate(xFirst ? yUnderX : xUnderY);
        EXPECT_EQ(logIds(tree), (std::vector<Id> {x, y, Id(3, 20), Id(2, 20)}));
        // 3:20 puts y under x first; 2:20 would then close the cycle, so x stays at root.
        EXPECT_EQ(tree.parentOf(y), x);
        EXPECT_EQ(tree.parentOf(x), root);
    }
}

// Restoring a deleted node (undoing a layer deletion) while another device's older record
// is still on its way: reordering must not lose the restore.
TEST(TreeTest, RestoredNodeSurvivesALateRecord)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    const Id n(1, 11), m(2, 13);
    // The restore at counter 14 stands before the creation of m at 13, so the first tree must slot
    // m in underneath the restore.
    const std::vector<Tree::Move> records = {creation(n, root), deletion(Id(1, 12), n),
                                             moveOf(Id(1, 14), n, root), creation(m, root)};
    Tree late(authors);
    for (const Tree::Move &record : records)
        late.integrate(record);
    Tree inOrder(authors);
    // Positions 0, 1, 3, 2 give the counters 11, 12, 13, 14, so this tree never has to reorder.
    for (int index : {0, 1, 3, 2})
        inOrder.integrate(records[static_cast<std::size_t>(index)]);

    EXPECT_EQ(late.parentOf(n), root);
    EXPECT_EQ(late.parentOf(m), root);
    EXPECT_TRUE(late == inOrder) << treetest::describeParents(late) << " vs "
                                 << treetest::describeParents(inOrder);
}

TEST(TreeTest, AncestorWalk)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    const Id a(1, 11), b(1, 12), c(1, 13);
    Tree tree(authors);
    for (const Tree::Move &record : {creation(a, root), creation(b, a), creation(c, b)})
        tree.integrate(record);
    EXPECT_TRUE(tree.isAncestor(a, c));
    EXPECT_TRUE(tree.isAncestor(b, c));
    EXPECT_FALSE(tree.isAncestor(c, a));
    // A node that is not in the tree has no ancestors, and root is not its own ancestor.
    EXPECT_FALSE(tree.isAncestor(a, Id(2, 99)));
    EXPECT_FALSE(tree.isAncestor(root, root));
}

// Creations are taken unchecked, so a damaged file can store a cycle. Walks over it must end,
// and moves into it are refused.
TEST(TreeTest, StoredCycleDoesNotTrapTheAncestorWalk)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    const Id p(1, 20), q(1, 30), outside(1, 40);
    Tree tree(authors);
    // q does not exist yet when p is put under it; the second creation then closes the cycle p > q
    // > p.
    tree.integrate(creation(p, q));
    tree.integrate(creation(q, p));
    tree.integrate(creation(outside, root));
    // The walk up from p never meets outside or root. It answers true once it finds the cycle,
    // which is what makes the move below refused.
    EXPECT_TRUE(tree.isAncestor(outside, p));
    tree.integrate(moveOf(Id(1, 41), outside, p));
    EXPECT_EQ(tree.parentOf(outside), root);
}

TEST(TreeTest, ClearForgetsEverything)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    Tree tree(authors);
    tree.setAuthor(1);
    tree.add(Id(1, 30), 0, 0, root);
    tree.clear();
    EXPECT_TRUE(tree.parents().empty());
    EXPECT_TRUE(tree.log().empty());
    // The cleared clock is the null id, not the 0:10 of a new tree, so counters below 10 or below
    // the forgotten 30 count as new again.
    EXPECT_EQ(tree.clock(), Id());

    tree.integrate(creation(Id(2, 5), root));
    EXPECT_EQ(logIds(tree), (std::vector<Id> {Id(2, 5)}));
    // The counter comes from the record; the author is 0 because clear dropped the one set above.
    EXPECT_EQ(tree.clock(), Id(0, 5));
}

TEST(TreeTest, MergeGivesWhatIntegratingEveryRecordGives)
{
    const Id a(1, 11), b(2, 12), c(1, 13);
    const Tree::Move ca = creation(a, root);
    const Tree::Move cb = creation(b, root);
    const Tree::Move cc = creation(c, root);
    // Both moves have counter 14, and 1:14 goes first because index 1 has the greater UUID. In the
    // crossed rows b therefore ends under a, and a stays at root.
    const Tree::Move aUnderB = moveOf(Id(2, 14), a, b);
    const Tree::Move bUnderA = moveOf(Id(1, 14), b, a);
    const Tree::Move deleteC = deletion(Id(3, 15), c);
    const Tree::Move cUnderA = moveOf(Id(1, 16), c, a);
    struct Row
    {
        const char *name;
        std::vector<Tree::Move> mine;
        std::vector<Tree::Move> theirs;
    };
    // Some lists move a node before its creation is known: in the interleaved row, mine moves b
    // without cb. That move is logged without effect and must take hold once the merge brings cb
    // in.
    const std::vector<Row> rows = {
        {"theirs is a prefix of mine", {ca, cb, aUnderB}, {ca, cb}},
        {"mine is a prefix of theirs", {ca, cb}, {ca, cb, bUnderA, cc}},
        {"crossed moves", {ca, cb, aUnderB}, {ca, cb, bUnderA}},
        {"interleaved", {ca, cc, bUnderA, cUnderA}, {ca, cb, cc, aUnderB, deleteC}},
        {"nothing in common", {ca, cUnderA}, {cb, cc}},
        {"mine empty", {}, {ca, cb}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const crdt::UuidIndexMap authors = treetest::threeAuthors();
        Tree mine(authors);
        for (const Tree::Move &record : row.mine)
            mine.integrate(record);
        Tree theirs(authors);
        for (const Tree::Move &record : row.theirs)
            theirs.integrate(record);
        Tree expected(authors);
        for (const auto *list : {&row.mine, &row.theirs}) {
            for (const Tree::Move &record : *list) {
                // A record present in both lists may count only once, and integrate itself logs a
                // repeat of the newest id a second time, so repeats are left out here.
                const auto ids = logIds(expected);
                if (std::find(ids.begin(), ids.end(), record.id) == ids.end())
                    expected.integrate(record);
            }
        }

        mine.merge(theirs.log());
        EXPECT_TRUE(mine == expected)
            << treetest::describeParents(mine) << " vs " << treetest::describeParents(expected);
    }
}

TEST(TreeTest, ValuesCompareByTheirBlockVersions)
{
    const auto value
        = [](std::uint8_t version, std::uint8_t minVersion, std::vector<std::uint8_t> bytes = {}) {
              Tree::Value v;
              v.parent = root;
              v.version = version;
              v.minVersion = minVersion;
              // Without bytes the field stays unset, as in a value that never had any.
              if (!bytes.empty())
                  v.trailingBytes = std::move(bytes);
              return v;
          };
    struct Row
    {
        const char *name;
        Tree::Value left;
        Tree::Value right;
        bool equal;
    };
    // Version 0 is the local one and compares as version 1 with minimum 1. So 0/7 equals 1/1,
    // while 1/0 differs from 0/0 because its minimum 0 is taken literally.
    const std::vector<Row> rows = {
        {"local counts as version 1 whatever its minimum", value(0, 7), value(1, 1), true},
        {"version 1 with minimum 0 is not local", value(1, 0), value(0, 0), false},
        {"different versions", value(2, 1), value(1, 1), false},
        {"different trailing bytes", value(2, 1, {1}), value(2, 1, {2}), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left == row.right, row.equal);
        // The local case must hold on either side of the comparison.
        EXPECT_EQ(row.right == row.left, row.equal);
    }
}

} // namespace
