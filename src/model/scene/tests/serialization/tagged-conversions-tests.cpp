/*
 * Checks the registry of id conversions that a reader applies to the ids it decodes. A conversion
 * is added under a key and then used by convert; without one, ids come back unchanged. The tests
 * pin down which conversion wins when several are added and what happens to it when the registry
 * is moved.
 */
#include "scene/serialization/tagged-conversions.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using serialization::AuthorConversion;
using serialization::Conversions;
using serialization::IdConversion;

namespace {

// Author and whole-id conversions share one slot, so after the first is accepted both kinds are
// refused with false. The result 4:4 shows that the first is still active; the refused ones would
// have given 9:9 or 0:4.
TEST(TaggedConversions, OneIdConversionPerRegistryAndTheFirstStays)
{
    Conversions conversions;
    EXPECT_EQ(conversions.convert(crdt::Id(3, 4)), crdt::Id(3, 4));
    EXPECT_TRUE(conversions.addConversion(
        Conversions::idKey(),
        std::function<AuthorConversion>([](std::uint16_t a) -> std::uint16_t { return a + 1; })));
    EXPECT_FALSE(conversions.addConversion(
        Conversions::idKey(),
        std::function<IdConversion>([](crdt::Id) { return crdt::Id(9, 9); })));
    EXPECT_FALSE(conversions.addConversion(
        Conversions::idKey(),
        std::function<AuthorConversion>([](std::uint16_t) -> std::uint16_t { return 0; })));
    EXPECT_EQ(conversions.convert(crdt::Id(3, 4)), crdt::Id(4, 4));
    // The null id stays null, even though the active conversion adds 1 to an author.
    EXPECT_EQ(conversions.convert(crdt::Id()), crdt::Id());

    std::shared_ptr<Conversions> shared;
    Conversions::create(shared);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->empty());
}

// The registry is moved with the reader that holds it: the conversion goes along, and the
// registry left behind converts nothing.
TEST(TaggedConversions, MovedRegistryTakesItsConversionAlong)
{
    struct Row
    {
        const char *name;
        std::function<void(Conversions &)> add;
    };
    // Both kinds are built to turn 3:4 into 4:4, so the same checks serve for either row.
    const std::vector<Row> rows = {
        {"author conversion",
         [](Conversions &c) {
             c.addConversion(Conversions::idKey(),
                             std::function<AuthorConversion>(
                                 [](std::uint16_t a) -> std::uint16_t { return a + 1; }));
         }},
        {"id conversion",
         [](Conversions &c) {
             c.addConversion(Conversions::idKey(), std::function<IdConversion>([](crdt::Id id) {
                                 return crdt::Id(id.author() + 1, id.counter());
                             }));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Conversions first;
        row.add(first);
        Conversions second(std::move(first));
        EXPECT_EQ(second.convert(crdt::Id(3, 4)), crdt::Id(4, 4));
        // Reading the moved-from registry is intended. A moved-from std::function has an
        // unspecified state, so the registry itself must make sure that the slot is empty
        // afterwards.
        EXPECT_EQ(first.convert(crdt::Id(3, 4)), crdt::Id(3, 4));
        EXPECT_TRUE(first.empty());
        Conversions third;
        // Move assignment is a separate path from the constructor used above and has to keep the
        // same rule.
        third = std::move(second);
        EXPECT_EQ(third.convert(crdt::Id(3, 4)), crdt::Id(4, 4));
        EXPECT_EQ(second.convert(crdt::Id(3, 4)), crdt::Id(3, 4));
    }
}

} // namespace
