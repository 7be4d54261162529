/*
 * Checks the operations on a single item, a value with an id, a left and a right origin and, for a
 * tombstone, a deleted length. A run covers consecutive counters of one author, beginning at its
 * id. Joining and splitting are opposites: a split gives the second half exactly the id and
 * origins that joining asks of a continuation. Chars stands for values that can be joined and cut,
 * int for whole ones that cannot.
 */
#include "crdt-test-values.h"

#include "crdt/item.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using crdt::Id;
using crdttest::Chars;
using TextRun = crdt::Item<Chars>;

// Builds an item from the id of its first character; a deleted length other than 0 makes it a
// tombstone.
TextRun run(Id id, Id left, Id right, std::string text, std::uint32_t deleted = 0)
{
    return TextRun {id, left, right, Chars {std::move(text)}, deleted};
}

TEST(ItemTest, DerivedValues)
{
    const TextRun live = run(Id(1, 10), Id(), Id(), "abcd");
    EXPECT_EQ(live.length(), 4u);
    // Four characters from counter 10 end at 10 + 4 - 1 = 13.
    EXPECT_EQ(live.lastId(), Id(1, 13));
    EXPECT_TRUE(live.contains(Id(1, 10)));
    EXPECT_TRUE(live.contains(Id(1, 13)));
    EXPECT_FALSE(live.contains(Id(1, 14)));
    EXPECT_FALSE(live.contains(Id(1, 9)));
    // Counter 11 is within the run, but the author differs.
    EXPECT_FALSE(live.contains(Id(2, 11)));

    // A tombstone's length is its deleted length, whatever value it kept.
    const TextRun tombstone = run(Id(1, 10), Id(), Id(), "ab", 7);
    EXPECT_EQ(tombstone.length(), 7u);
    EXPECT_EQ(tombstone.lastId(), Id(1, 16));
    EXPECT_EQ(tombstone.toString(), "Item(1:10-1:16,L=0:0,R=0:0,D=7)");
}

TEST(ItemTest, Validate)
{
    struct Row
    {
        const char *name;
        TextRun item;
        bool valid;
    };
    // An item must have a counter above those of both its origins; an equal one is already
    // refused. A live run needs text, whereas a tombstone gets its length from the deleted count
    // and may have none.
    const std::vector<Row> rows = {
        {"plain", run(Id(1, 5), Id(2, 4), Id(3, 1), "x"), true},
        {"null counter", run(Id(1, 0), Id(), Id(), "x"), false},
        {"left not older", run(Id(1, 5), Id(2, 5), Id(), "x"), false},
        {"right not older", run(Id(1, 5), Id(), Id(2, 6), "x"), false},
        // Origins compare by counter only, whatever their authors.
        {"left of another author older", run(Id(1, 5), Id(9, 4), Id(), "x"), true},
        {"empty live run", run(Id(1, 5), Id(), Id(), ""), false},
        {"empty tombstone", run(Id(1, 5), Id(), Id(), "", 3), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.item.validate(), row.valid);
    }
}

TEST(ItemTest, CanConcat)
{
    // A continuation of this run must have the id 1:7, name 1:6 as its left origin and share the
    // right origin 2:1.
    const TextRun left = run(Id(1, 5), Id(), Id(2, 1), "ab"); // 1:5-1:6
    struct Row
    {
        const char *name;
        TextRun left, next;
        bool ignoreDeleted;
        bool expected;
    };
    // In the last two rows the counters fit, so the length alone decides. Deleted lengths have 32
    // bits: 0xfffffffe + 1 still fits, 0xffffffff + 1 does not. The run starts at 5, so the next
    // id is 5 plus its length.
    const std::vector<Row> rows = {
        {"continuation", left, run(Id(1, 7), Id(1, 6), Id(2, 1), "c"), false, true},
        {"other left origin", left, run(Id(1, 7), Id(1, 5), Id(2, 1), "c"), false, false},
        {"other author", left, run(Id(3, 7), Id(1, 6), Id(2, 1), "c"), false, false},
        {"counter gap", left, run(Id(1, 8), Id(1, 6), Id(2, 1), "c"), false, false},
        {"other right origin", left, run(Id(1, 7), Id(1, 6), Id(), "c"), false, false},
        {"invalid next", left, run(Id(1, 7), Id(1, 6), Id(2, 1), ""), false, false},
        {"live and deleted", left, run(Id(1, 7), Id(1, 6), Id(2, 1), "c", 1), false, false},
        {"live and deleted, ignored", left, run(Id(1, 7), Id(1, 6), Id(2, 1), "c", 1), true, true},
        {"both deleted", run(Id(1, 5), Id(), Id(2, 1), "ab", 2),
         run(Id(1, 7), Id(1, 6), Id(2, 1), "c", 1), false, true},
        {"length limit reached", run(Id(1, 5), Id(), Id(2, 1), "ab", 0xffffffffu),
         run(Id(1, 0xffffffffu + 5ull), Id(1, 0xffffffffu + 4ull), Id(2, 1), "c", 1), false, false},
        {"just below the limit", run(Id(1, 5), Id(), Id(2, 1), "ab", 0xfffffffeu),
         run(Id(1, 0xfffffffeu + 5ull), Id(1, 0xfffffffeu + 4ull), Id(2, 1), "c", 1), false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left.canConcat(row.next, row.ignoreDeleted), row.expected);
    }
}

TEST(ItemTest, ConcatJoinsRunsAndTombstones)
{
    TextRun live = run(Id(1, 5), Id(), Id(), "ab");
    EXPECT_TRUE(live.concat(run(Id(1, 7), Id(1, 6), Id(), "cd")));
    EXPECT_EQ(live.value.text, "abcd");
    EXPECT_EQ(live.lastId(), Id(1, 8));

    TextRun tombstone = run(Id(1, 5), Id(), Id(), "ab", 2);
    // Tombstones join by adding their deleted lengths, 2 + 2.
    EXPECT_TRUE(tombstone.concat(run(Id(1, 7), Id(1, 6), Id(), "cd", 2)));
    EXPECT_EQ(tombstone.deletedLength, 4u);

    // Whole items join only as tombstones.
    using Whole = crdt::Item<int>;
    Whole a {Id(1, 5), Id(), Id(), 10};
    EXPECT_FALSE(a.concat(Whole {Id(1, 6), Id(1, 5), Id(), 11}));
    Whole deleted {Id(1, 5), Id(), Id(), 10, 1};
    EXPECT_TRUE(deleted.concat(Whole {Id(1, 6), Id(1, 5), Id(), 11, 1}));
    EXPECT_EQ(deleted.deletedLength, 2u);
}

TEST(ItemTest, SplitKeepsTheOriginsOfBothHalves)
{
    TextRun item = run(Id(1, 5), Id(2, 1), Id(2, 3), "abcde");
    item.trailingBytes = std::vector<std::uint8_t> {1, 2};
    // The argument is the first id of the second half: 1:7 is offset 2, which leaves "ab" in
    // place. The second half takes 1:6, the last id of the first, as its left origin and keeps the
    // right one. Trailing bytes stay with the first half.
    const auto second = item.split(Id(1, 7));
    ASSERT_TRUE(second);
    EXPECT_EQ(item.value.text, "ab");
    EXPECT_EQ(item.left, Id(2, 1));
    EXPECT_EQ(item.right, Id(2, 3));
    EXPECT_EQ(second->id, Id(1, 7));
    EXPECT_EQ(second->left, Id(1, 6));
    EXPECT_EQ(second->right, Id(2, 3));
    EXPECT_EQ(second->value.text, "cde");
    EXPECT_FALSE(second->trailingBytes.hasValue());
    EXPECT_TRUE(item.trailingBytes.hasValue());

    // A tombstone is cut by its count, although its value holds no text: 5 becomes 1 and 4.
    TextRun tombstone = run(Id(1, 5), Id(), Id(), "", 5);
    const auto tail = tombstone.split(Id(1, 6));
    ASSERT_TRUE(tail);
    EXPECT_EQ(tombstone.deletedLength, 1u);
    EXPECT_EQ(tail->deletedLength, 4u);

    // The run covers 1:5 to 1:9. Its own first id would leave nothing in front, 1:11 lies past the
    // end and 2:7 has another author. A refused split must leave the item as it was.
    for (const Id bad : {Id(1, 5), Id(1, 11), Id(2, 7)}) {
        TextRun copy = run(Id(1, 5), Id(), Id(), "abcde");
        EXPECT_FALSE(copy.split(bad)) << bad.toString().toStdString();
        EXPECT_EQ(copy.value.text, "abcde");
    }
}

TEST(ItemTest, Part)
{
    const TextRun item = run(Id(1, 5), Id(2, 1), Id(2, 3), "abcde");
    // Offset 1 and count 3 give "bcd" with the id 1:6 and the character before it, 1:5, as left
    // origin. The item itself keeps its text.
    const auto middle = item.part(1, 3);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->id, Id(1, 6));
    EXPECT_EQ(middle->left, Id(1, 5));
    EXPECT_EQ(middle->right, Id(2, 3));
    EXPECT_EQ(middle->value.text, "bcd");
    // Three characters from offset 3 would need six. The substr in the value's traits would
    // quietly return "de", so the item has to refuse before the value is cut.
    EXPECT_FALSE(item.part(3, 3));
    // Live whole items cannot be cut.
    EXPECT_FALSE((crdt::Item<int> {Id(1, 5), Id(), Id(), 1}.part(0, 1)));
}

TEST(TrailingBytesTest, CopiesAreDeep)
{
    crdt::TrailingBytes bytes(std::vector<std::uint8_t> {1, 2, 3});
    crdt::TrailingBytes copy = bytes;
    // Giving the original a new value must not show through in the copy.
    bytes = crdt::TrailingBytes(std::vector<std::uint8_t> {9});
    EXPECT_EQ(copy.bytes(), (std::vector<std::uint8_t> {1, 2, 3}));
    EXPECT_NE(copy, bytes);
    EXPECT_FALSE(crdt::TrailingBytes().hasValue());
    // An empty list of bytes still counts as a value, unlike no list.
    EXPECT_TRUE(crdt::TrailingBytes(std::vector<std::uint8_t> {}).hasValue());
}

} // namespace
