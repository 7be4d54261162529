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
    return Uuid::fromString(
        QByteArray::fromStdString(fmt::format("f{:07x}-0000-4000-8000-000000000000", n)));
}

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
    EXPECT_EQ(table.indexOf(someAuthor(1)), 1);
    EXPECT_EQ(table.uuidAt(2), someAuthor(2));
    EXPECT_EQ(table.size(), 2u);
}

TEST(UuidIndexMapTest, NilUuidIsIndexZeroAndNeverEntered)
{
    UuidIndexMap table;
    EXPECT_EQ(table.indexOf(Uuid()), 0);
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
    EXPECT_EQ(table.indexOf(someAuthor(3)), 6);

    auto entries = table.entries();
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    const std::vector<UuidIndexMap::Entry> expected = {{y, 2}, {x, 5}, {someAuthor(3), 6}};
    EXPECT_EQ(entries, expected);

    // A later entry overwrites an earlier one with the same UUID.
    const UuidIndexMap moved = UuidIndexMap::fromEntries({{x, 3}, {x, 4}});
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_EQ(UuidIndexMap(moved).indexOf(x), 4);
}

TEST(UuidIndexMapTest, FullTableRefusesNewAuthorsInsteadOfWrapping)
{
    // A stored table may already use the last index; its next author would wrap to 0,
    // the null author.
    UuidIndexMap table = UuidIndexMap::fromEntries({{someAuthor(1), 65535}});
    EXPECT_EQ(table.indexOf(someAuthor(2)), 0);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.uuidAt(0).isNull());
    EXPECT_EQ(table.indexOf(someAuthor(1)), 65535);

    // Merging runs into the same limit: the refused author maps to 0.
    UuidIndexMap other;
    other.indexOf(someAuthor(1));
    other.indexOf(someAuthor(3));
    const crdt::IndexRemap remap = table.merge(other);
    EXPECT_EQ(remap.at(1), 65535);
    EXPECT_EQ(remap.at(2), 0);
    EXPECT_EQ(table.highestIndex(), 65535);
}

TEST(UuidIndexMapTest, MergeRemapsSharedAndNewAuthors)
{
    const Uuid a = someAuthor(1);
    const Uuid b = someAuthor(2);

    UuidIndexMap other = UuidIndexMap::withFixedAuthors();
    other.indexOf(a); // 21
    other.indexOf(b); // 22
    UuidIndexMap local = UuidIndexMap::withFixedAuthors();
    local.indexOf(b); // 21

    const crdt::IndexRemap remap = local.merge(other);
    for (std::uint16_t i = 1; i <= 20; ++i)
        EXPECT_EQ(remap.at(i), i);
    EXPECT_EQ(remap.at(22), 21);
    EXPECT_EQ(remap.at(21), 22);
    EXPECT_EQ(local.uuidAt(22), a);
}

TEST(UuidIndexMapTest, MergeNumbersNewAuthorsInTheOtherTablesOrder)
{
    UuidIndexMap local;
    local.indexOf(someAuthor(1));
    const crdt::IndexRemap remap = local.merge(UuidIndexMap::withFixedAuthors());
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
    const crdt::IndexRemap remap = table.merge(before);
    EXPECT_EQ(table, before);
    EXPECT_EQ(remap.size(), 21u);
    for (const auto &[from, to] : remap)
        EXPECT_EQ(from, to);
}

} // namespace
