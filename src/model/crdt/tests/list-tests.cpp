/*
 * Checks a mergeable ordered list in which a record has a key, a position string and a deletion
 * mark, the last two held as registers with their own timestamps. The fixture builds lists for
 * different local authors over one author table, so a test can play two devices that edit apart
 * and then merge. Results are mostly read through keys() and positions(), which see visible
 * records, while find() and all() also reach deleted ones. Page and PartialPage show that a
 * derived record keeps its type and its extra register through a merge.
 */
#include "crdt/list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using crdt::Uuid;
using PageList = crdt::List<QString>;
using Item = PageList::ListItem;

// A record with a register of its own, as the page map derives one.
class Page : public Item
{
public:
    using Item::Item;
    crdt::LwwRegister<int> template_;

    // The base merges what it knows and the extra register is merged on top, so a change of
    // template_ alone shows up in dataChanged while the other results stay as the base set them.
    MergeItemResult merge(const std::shared_ptr<Item> &other,
                          const crdt::UuidIndexMap &authors) override
    {
        MergeItemResult result = Item::merge(other, authors);
        // The cast gives null for a record that is not a Page, and then the base result stands as
        // it is.
        if (const auto page = std::dynamic_pointer_cast<Page>(other))
            result.dataChanged = template_.merge(page->template_, authors);
        return result;
    }
    bool equals(const Item &other) const override
    {
        // Casting the pointer yields null on a type mismatch, where casting the reference would
        // throw, so unlike types simply compare unequal.
        const auto *page = dynamic_cast<const Page *>(&other);
        return page && Item::equals(other) && template_ == page->template_;
    }
    // Copies template_ along and keeps the dynamic type, so the copy can be cast to Page again.
    std::shared_ptr<Item> clone() const override { return std::make_shared<Page>(*this); }
};

std::shared_ptr<Page> page(const char *key)
{
    return std::make_shared<Page>(QString::fromLatin1(key));
}

std::vector<std::string> keys(const PageList &list)
{
    std::vector<std::string> out;
    for (const auto &item : list.visible())
        out.push_back(item->key.toStdString());
    return out;
}

std::vector<std::string> positions(const PageList &list)
{
    std::vector<std::string> out;
    for (const auto &item : list.visible())
        out.push_back(item->position.value.toStdString());
    return out;
}

// The lists of a test start from this one table, so Id(21, 1) names the same author in both of two
// merged lists.
class ListTest : public ::testing::Test
{
protected:
    // Authors 1, 21 and 22 with ascending UUIDs.
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::fromEntries({
        {Uuid::fromString("10000000-0000-4000-8000-000000000000"), 1},
        {Uuid::fromString("20000000-0000-4000-8000-000000000000"), 21},
        {Uuid::fromString("30000000-0000-4000-8000-000000000000"), 22},
    });

    PageList listBy(std::uint16_t author)
    {
        PageList list(authors);
        list.setLocalAuthor(author);
        return list;
    }
};

TEST_F(ListTest, InsertPositions)
{
    PageList list = listBy(1);
    // An empty list starts at "ba", the string that follows "a". The insert in front needs room
    // below that and gets "aab", which lies between "a" and "ba".
    EXPECT_TRUE(list.insert(page("p1"), 0));
    EXPECT_EQ(positions(list), (std::vector<std::string> {"ba"}));
    EXPECT_TRUE(list.insert(page("p0"), 0));
    EXPECT_EQ(positions(list), (std::vector<std::string> {"aab", "ba"}));
    EXPECT_TRUE(list.insert(page("p2"), 2));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"p0", "p1", "p2"}));
    // The counter belongs to the register, not to the list: the third insert still stamps counter
    // 1.
    EXPECT_EQ(list.find("p2")->position.timestamp, crdt::Id(1, 1));
    EXPECT_FALSE(list.insert(page("p1"), 0));

    // A removed key stays known.
    list.remove(0);
    EXPECT_EQ(keys(list), (std::vector<std::string> {"p1", "p2"}));
    EXPECT_FALSE(list.insert(page("p0"), 0));
    EXPECT_TRUE(list.find("p0")->deleted.value);
    // For a key that is not visible indexOf() answers size(), like an end position.
    EXPECT_EQ(list.indexOf("p0"), list.size());
    EXPECT_EQ(list.indexOf("p2"), 1u);
}

// Author 1 also leaves 1 modulo 7 and yet gets the plain "bc": the records in front are its own,
// so nothing is spread.
TEST_F(ListTest, AppendingBehindAnotherAuthorSpreads)
{
    struct Row
    {
        std::uint16_t localAuthor;
        const char *expected;
    };
    // 22 modulo 7 is 1: one spread; 21 is a multiple of 7: none.
    const std::vector<Row> rows = {{22, "onca"}, {21, "bc"}, {1, "bc"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.localAuthor);
        PageList list = listBy(1);
        list.insert(page("a"), 0);
        list.insert(page("b"), 1);
        ASSERT_EQ(positions(list), (std::vector<std::string> {"ba", "bb"}));
        // Switched only now, so that a and b carry author 1 and c comes from the author of the
        // row.
        list.setLocalAuthor(row.localAuthor);
        list.insert(page("c"), 2);
        EXPECT_EQ(list.positionAt(2).toStdString(), row.expected);
    }
}

TEST_F(ListTest, InsertInFrontOfACollisionMovesItUp)
{
    // Two devices inserted at once and both chose "ba".
    PageList one = listBy(1);
    PageList other = listBy(21);
    one.insert(page("x"), 0);
    other.insert(page("y"), 0);
    one.merge(other);
    ASSERT_EQ(positions(one), (std::vector<std::string> {"ba", "ba"}));
    ASSERT_EQ(keys(one), (std::vector<std::string> {"x", "y"}));

    // No string lies between "ba" and "ba", so z cannot fit without moving a neighbour: z takes
    // "bb" and y goes from "ba" to "bc", while x stays.
    one.insert(page("z"), 1);
    EXPECT_EQ(keys(one), (std::vector<std::string> {"x", "z", "y"}));
    EXPECT_EQ(positions(one), (std::vector<std::string> {"ba", "bb", "bc"}));
    one.sort();
    EXPECT_EQ(keys(one), (std::vector<std::string> {"x", "z", "y"}));
}

TEST_F(ListTest, ConcurrentInsertsConverge)
{
    PageList one = listBy(1);
    one.insert(page("start"), 0);
    PageList other = listBy(22);
    other.merge(one);
    one.insert(page("fromOne"), 1);
    other.insert(page("fromOther"), 1);

    const auto intoOne = one.merge(other);
    // By now one holds fromOther as well, so fromOne is all that is new to other.
    const auto intoOther = other.merge(one);
    EXPECT_EQ(intoOne.added, (std::vector<QString> {"fromOther"}));
    EXPECT_EQ(intoOther.added, (std::vector<QString> {"fromOne"}));
    EXPECT_EQ(keys(one), keys(other));
    EXPECT_EQ(keys(one).size(), 3u);
    EXPECT_TRUE(one.equals(other));
    // Repeating a merge reports nothing, so devices may exchange the same state again without
    // effect.
    EXPECT_TRUE(one.merge(other).empty());
}

// Removal and move write different registers, so neither overrides the other: a ends up deleted on
// both sides and also has the position from the move.
TEST_F(ListTest, RemovalAndMoveMergeIndependently)
{
    PageList one = listBy(1);
    for (const char *key : {"a", "b", "c"})
        one.insert(page(key), one.size());
    PageList other = listBy(21);
    other.merge(one);

    one.remove(0); // a removed here
    ASSERT_TRUE(other.move({0}, 3)); // a moved to the end there
    ASSERT_EQ(keys(other), (std::vector<std::string> {"b", "c", "a"}));

    const auto intoOne = one.merge(other);
    // The removal in one survives because other never wrote that mark. The new position is taken
    // and reported although a is hidden.
    EXPECT_TRUE(intoOne.deletionChanged.empty());
    EXPECT_EQ(intoOne.moved, (std::vector<QString> {"a"}));
    const auto intoOther = other.merge(one);
    EXPECT_EQ(intoOther.deletionChanged, (std::vector<QString> {"a"}));
    EXPECT_EQ(keys(one), (std::vector<std::string> {"b", "c"}));
    EXPECT_EQ(keys(other), keys(one));
    EXPECT_EQ(one.find("a")->position, other.find("a")->position);
    EXPECT_TRUE(one.find("a")->deleted.value);
}

TEST_F(ListTest, Move)
{
    PageList list = listBy(1);
    for (const char *key : {"a", "b", "c", "d", "e"})
        list.insert(page(key), list.size());
    // Indices need not be sorted: 3 and 1 name d and b, which arrive in list order as b, d.
    EXPECT_TRUE(list.move({3, 1}, 0));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"b", "d", "a", "c", "e"}));
    // A target equal to size(), 5 here, means behind the last record.
    EXPECT_TRUE(list.move({0}, 5));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"d", "a", "c", "e", "b"}));
    EXPECT_TRUE(list.move({4}, 2));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"d", "a", "b", "c", "e"}));
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list.positionAt(i - 1), list.positionAt(i));

    // An empty selection and an index equal to size() are refused, and the order stays as it was.
    EXPECT_FALSE(list.move({}, 0));
    EXPECT_FALSE(list.move({5}, 0));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"d", "a", "b", "c", "e"}));
}

TEST_F(ListTest, DerivedRecordsMergeTheirOwnRegisters)
{
    PageList one = listBy(1);
    one.insert(page("p"), 0);
    PageList other = listBy(21);
    other.merge(one);
    // The copy is a Page too.
    ASSERT_TRUE(std::dynamic_pointer_cast<Page>(other.find("p")));
    // Written past the list as author 21. The register goes to counter 1, which beats the
    // unwritten one held by one.
    std::static_pointer_cast<Page>(other.find("p"))->template_.set(7, 21);

    const auto result = one.merge(other);
    EXPECT_EQ(result.changed, (std::vector<QString> {"p"}));
    EXPECT_TRUE(result.moved.empty());
    EXPECT_EQ(std::static_pointer_cast<Page>(one.find("p"))->template_.value, 7);
}

TEST_F(ListTest, LoadedItemsAndRefresh)
{
    PageList list = listBy(1);
    auto b = page("b");
    b->position = {"bb", crdt::Id(1, 2)};
    auto a = page("a");
    a->position = {"ba", crdt::Id(1, 1)};
    auto gone = page("gone");
    gone->deleted = {true, crdt::Id(1, 3)};
    for (const auto &item : {b, a, gone})
        list.addLoaded(item);
    list.sort();
    EXPECT_EQ(keys(list), (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(list.all().size(), 3u);

    // The mark is changed directly on the shared record, so refresh() has to tell the list to show
    // or hide that key.
    gone->deleted.set(false, 1);
    list.refresh("gone");
    a->deleted.set(true, 1);
    list.refresh("a");
    EXPECT_EQ(keys(list), (std::vector<std::string> {"b", "gone"}));
}

TEST_F(ListTest, AppendsCountUpThroughTheLetters)
{
    PageList list = listBy(1);
    for (int i = 0; i < 27; ++i)
        list.insert(page(std::to_string(100 + i).c_str()), list.size());
    // 26 appends use up "ba" to "bz", and the 27th carries over to "ca" without growing longer.
    std::vector<std::string> expected;
    for (char c = 'a'; c <= 'z'; ++c)
        expected.push_back(std::string("b") + c);
    expected.push_back("ca");
    EXPECT_EQ(positions(list), expected);
}

TEST_F(ListTest, MovedItemsKeepTheirOrderInTheGap)
{
    PageList list = listBy(1);
    for (const char *key : {"0", "1", "2", "3", "4"})
        list.insert(page(key), list.size());
    // The target counts in the order before the move.
    EXPECT_TRUE(list.move({2, 0}, 4));
    // Target 4 is the place in front of "4". Taking out 0 and 2 leaves 1, 3, 4, so they land at
    // indices 2 and 3.
    EXPECT_EQ(keys(list), (std::vector<std::string> {"1", "3", "0", "2", "4"}));
    // This is the largest std::size_t. Adding 1 wraps to 0, so a range check must not rely on
    // index + 1.
    EXPECT_FALSE(list.move({static_cast<std::size_t>(-1)}, 0));
}

TEST_F(ListTest, EmptyStoredPositionsActAsTheLowestBound)
{
    // A position read from storage may be empty. Items placed behind such an item must
    // still get room below the next one, and the empty one stays in front.
    PageList list = listBy(1);
    auto empty = page("empty");
    empty->position = {"", crdt::Id(1, 1)};
    auto next = page("next");
    next->position = {"ab", crdt::Id(1, 1)};
    list.addLoaded(empty);
    list.addLoaded(next);
    list.sort();
    ASSERT_TRUE(list.insert(page("x"), 2));
    ASSERT_TRUE(list.insert(page("y"), 3));

    // With "" as lower bound positionBetween() gives no strings, so the list needs a usable bound
    // such as "a", above which "aab" still fits below "ab".
    ASSERT_TRUE(list.move({2, 3}, 1));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"empty", "x", "y", "next"}));
    ASSERT_TRUE(list.insert(page("z"), 1));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"empty", "z", "x", "y", "next"}));
    // Nothing sorts below an empty string. For w to stand in front in strict order, the record
    // that had it must get another position.
    ASSERT_TRUE(list.insert(page("w"), 0));
    EXPECT_EQ(list.valueAt(0), QStringLiteral("w"));
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list.positionAt(i - 1), list.positionAt(i)) << i;
}

TEST_F(ListTest, RestoreUndoesADeletion)
{
    PageList list = listBy(1);
    for (const char *key : {"a", "b", "c"})
        list.insert(page(key), list.size());
    list.remove(1);
    EXPECT_EQ(list.deletedValues(), std::vector<QString> {"b"});
    // Only a deleted record can be restored: a is visible and x is unknown, so both give false.
    EXPECT_FALSE(list.restore("a"));
    EXPECT_FALSE(list.restore("x"));
    EXPECT_TRUE(list.restore("b"));
    EXPECT_EQ(keys(list), (std::vector<std::string> {"a", "b", "c"}));
    // The removal stamped counter 1 and the restore 2, so the restore wins when the two meet in a
    // merge.
    EXPECT_EQ(list.find("b")->deleted.timestamp, crdt::Id(1, 2));
    EXPECT_EQ(list.values(), (std::vector<QString> {"a", "b", "c"}));
    EXPECT_EQ(list.positionAuthorAt(1), 1);
}

// A record whose copies leave a register out, as the page map's copies do.
class PartialPage : public Page
{
public:
    using Page::Page;
    std::shared_ptr<Item> clone() const override
    {
        auto copy = std::make_shared<PartialPage>(key);
        copy->position = position;
        copy->deleted = deleted;
        return copy;
    }
};

TEST_F(ListTest, NewRecordsArriveWhole)
{
    PageList one = listBy(1);
    auto partial = std::make_shared<PartialPage>(QStringLiteral("p"));
    one.insert(partial, 0);
    partial->template_.set(5, 1);
    PageList other = listBy(21);
    other.merge(one);
    // clone() leaves template_ out, so the 5 has to reach other by more than cloning the new
    // record.
    EXPECT_EQ(std::static_pointer_cast<Page>(other.find("p"))->template_.value, 5);

    // A deep copy reads its timestamps against the table it is given.
    const PageList copy(one, authors);
    ASSERT_TRUE(copy.find("p"));
    EXPECT_NE(copy.find("p"), one.find("p"));
    EXPECT_EQ(copy.indexOf("p"), 0u);
    EXPECT_EQ(copy.find("p")->position, one.find("p")->position);
}

} // namespace
