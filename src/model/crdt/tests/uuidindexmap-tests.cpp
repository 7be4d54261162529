/*
 * Checks the table that gives author UUIDs small 16-bit indices, with 0 kept for the null author.
 * indexOf looks an author up and enters it when it is new, one above the highest index in use;
 * merge takes in another table and answers how that table's indices map to this one's. The tests
 * cover numbering, stored tables with gaps, the upper limit of 65535, and merges that must either
 * enter all new authors or change nothing.
 */
#include "crdt/uuidindexmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using crdt::Uuid;
using crdt::UuidIndexMap;

// Authors that are not among the fixed ones.
Uuid someAuthor(int n)
{
    // someAuthor(1) is f0000001-0000-4000-8000-000000000000. The leading f puts it above the last
    // fixed author, which begins with e6, so the two sets cannot meet. n must fit in seven hex
    // digits.
    return Uuid::fromString(
        QByteArray::fromStdString(fmt::format("f{:07x}-0000-4000-8000-000000000000", n)));
}

// Valid for 1 to 20; any other index in range of the type reads as the null UUID.
Uuid fixedAuthor(int index)
{
    return UuidIndexMap::withFixedAuthors().uuidAt(static_cast<std::uint16_t>(index));
}

TEST(UuidIndexMapTest, EmptyTableNumbersNewAuthorsFromOne)
{
    UuidIndexMap table;
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.indexOf(someAuthor(1)), 1);
    EXPECT_EQ(table.indexOf(someAuthor(2)), 2);
    // A known author keeps its index, and the table does not grow.
    EXPECT_EQ(table.indexOf(someAuthor(1)), 1);
    EXPECT_EQ(table.uuidAt(2), someAuthor(2));
    EXPECT_EQ(table.size(), 2u);
}

TEST(UuidIndexMapTest, NilUuidIsIndexZeroAndNeverEntered)
{
    UuidIndexMap table;
    EXPECT_EQ(table.indexOf(Uuid()), 0);
    // Equality with an empty table shows that the lookup entered nothing.
    EXPECT_EQ(table, UuidIndexMap());
    EXPECT_TRUE(table.uuidAt(0).isNull());
}

TEST(UuidIndexMapTest, FixedAuthors)
{
    UuidIndexMap table = UuidIndexMap::withFixedAuthors();
    EXPECT_EQ(table.size(), 20u);
    EXPECT_EQ(table.indexOf(Uuid::fromString("a4c7ad7d-5d71-4d0c-a07c-6256ac3fe108")), 14);
    EXPECT_EQ(table.uuidAt(1).toString(), "03d838ed-7925-4b6a-bf45-6ba222c966bd");
    EXPECT_EQ(table.uuidAt(20).toString(), "e6027f0d-bc3a-4306-b2f7-47d6a0087bb5");
    EXPECT_TRUE(table.uuidAt(0).isNull());
    // An index past the last entry reads as null instead of failing.
    EXPECT_TRUE(table.uuidAt(21).isNull());
    // Index order and UUID order agree for the fixed authors.
    for (std::uint16_t i = 1; i < 20; ++i)
        EXPECT_TRUE(table.uuidLess(i, i + 1)) << i;
    EXPECT_EQ(table.indexOf(someAuthor(1)), 21);
}

TEST(UuidIndexMapTest, FromEntriesTakesEntriesAsTheyStand)
{
    const Uuid x = someAuthor(1);
    const Uuid y = someAuthor(2);
    UuidIndexMap table = UuidIndexMap::fromEntries({{x, 5}, {y, 2}});
    EXPECT_EQ(table.highestIndex(), 5);
    EXPECT_EQ(table.uuidAt(5), x);
    EXPECT_TRUE(table.uuidAt(1).isNull()); // no fixed authors
    // The next index follows the highest one, 5, and not the number of entries, which would give
    // 3; the gaps at 1, 3 and 4 stay open.
    EXPECT_EQ(table.indexOf(someAuthor(3)), 6);

    auto entries = table.entries();
    // Sorted by index so that the check does not depend on the order in which entries come out.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    const std::vector<UuidIndexMap::Entry> expected = {{y, 2}, {x, 5}, {someAuthor(3), 6}};
    EXPECT_EQ(entries, expected);

    // A later entry overwrites an earlier one with the same UUID.
    const UuidIndexMap moved = UuidIndexMap::fromEntries({{x, 3}, {x, 4}});
    EXPECT_EQ(moved.size(), 1u);
    // indexOf can enter an author and so needs a table that is not const; hence the copy.
    EXPECT_EQ(UuidIndexMap(moved).indexOf(x), 4);
}

TEST(UuidIndexMapTest, FullTableRefusesNewAuthorsInsteadOfWrapping)
{
    // A stored table may already use the last index; its next author would wrap to 0,
    // the null author.
    UuidIndexMap table = UuidIndexMap::fromEntries({{someAuthor(1), 65535}});
    // Index 0 is the answer for no room, and the refused author is not entered.
    EXPECT_EQ(table.indexOf(someAuthor(2)), 0);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.uuidAt(0).isNull());
    EXPECT_EQ(table.indexOf(someAuthor(1)), 65535);
}

TEST(UuidIndexMapTest, MergeWithoutRoomForEveryNewAuthorIsRefused)
{
    // An author that cannot be entered would get index 0, and its ids would read as another
    // author's: the whole merge is refused and the table stays as it was.
    struct Row
    {
        const char *name;
        std::uint16_t highest;
        std::vector<int> incoming; // someAuthor numbers; 1 is already in the table
        bool accepted;
    };
    // Room is 65535 minus the highest index. Only authors new to the table use it up: {1, 3, 4}
    // needs two places since 1 is known, and {3, 3} needs one since the repeated UUID becomes a
    // single entry.
    const std::vector<Row> rows = {
        {"full, one new", 65535, {1, 3}, false},
        {"full, only known", 65535, {1}, true},
        {"room for one, two new", 65534, {3, 4}, false},
        {"room for one, one new twice", 65534, {3, 3}, true},
        {"room for two, two new", 65533, {1, 3, 4}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UuidIndexMap table = UuidIndexMap::fromEntries({{someAuthor(1), row.highest}});
        const UuidIndexMap before = table;
        std::vector<UuidIndexMap::Entry> entries;
        // Position i gets index i + 1, so from - 1 leads back to the author's number in the check
        // below.
        for (std::size_t i = 0; i < row.incoming.size(); ++i)
            entries.emplace_back(someAuthor(row.incoming[i]), static_cast<std::uint16_t>(i + 1));
        const auto remap = table.merge(UuidIndexMap::fromEntries(entries));
        ASSERT_EQ(remap.has_value(), row.accepted);
        if (!row.accepted) {
            // With room for one and two new authors, not even the first may have been entered.
            EXPECT_EQ(table, before);
            continue;
        }
        for (const auto &[from, to] : remap.unwrap_as()) {
            EXPECT_NE(to, 0) << from;
            EXPECT_EQ(table.uuidAt(to), someAuthor(row.incoming[from - 1u])) << from;
        }
    }
}

TEST(UuidIndexMapTest, MergeRemapsSharedAndNewAuthors)
{
    const Uuid a = someAuthor(1);
    const Uuid b = someAuthor(2);

    // The two tables number the same authors differently: index 21 is a in one and b in the other.
    // Ids taken over without the remap would change their author.
    UuidIndexMap other = UuidIndexMap::withFixedAuthors();
    other.indexOf(a); // 21
    other.indexOf(b); // 22
    UuidIndexMap local = UuidIndexMap::withFixedAuthors();
    local.indexOf(b); // 21

    const crdt::IndexRemap remap = local.merge(other).unwrap_as();
    for (std::uint16_t i = 1; i <= 20; ++i)
        EXPECT_EQ(remap.at(i), i);
    // b is known here and maps to its local 21; a is new and gets the next free index, 22.
    EXPECT_EQ(remap.at(22), 21);
    EXPECT_EQ(remap.at(21), 22);
    EXPECT_EQ(local.uuidAt(22), a);
}

TEST(UuidIndexMapTest, MergeNumbersNewAuthorsInTheOtherTablesOrder)
{
    UuidIndexMap local;
    local.indexOf(someAuthor(1));
    const crdt::IndexRemap remap = local.merge(UuidIndexMap::withFixedAuthors()).unwrap_as();
    // The local author holds index 1, so the fixed authors move up by one and keep their order: 1
    // becomes 2 and 20 becomes 21.
    EXPECT_EQ(remap.at(1), 2);
    EXPECT_EQ(remap.at(20), 21);
    for (std::uint16_t i = 1; i <= 20; ++i)
        EXPECT_EQ(local.uuidAt(i + 1), fixedAuthor(i));
}

TEST(UuidIndexMapTest, MergeIntoItselfIsIdentity)
{
    UuidIndexMap table = UuidIndexMap::withFixedAuthors();
    table.indexOf(someAuthor(7));
    const UuidIndexMap before = table;
    // The argument is an equal copy, so no author is new. The remap has 21 pairs, the 20 fixed
    // authors and the added one, each onto itself.
    const crdt::IndexRemap remap = table.merge(before).unwrap_as();
    EXPECT_EQ(table, before);
    EXPECT_EQ(remap.size(), 21u);
    for (const auto &[from, to] : remap)
        EXPECT_EQ(from, to);
}

} // namespace
