/*
 * Checks that a Conversions registry accepts a single id conversion, refuses later ones whatever
 * their kind, and hands ids through unchanged while it has none.
 */
#include "scene/serialization/tagged-conversions.h"

#include <gtest/gtest.h>

#include <functional>

using serialization::AuthorConversion;
using serialization::Conversions;
using serialization::IdConversion;

namespace {

TEST(TaggedConversions, OneIdConversionPerRegistryAndTheFirstStays)
{
    Conversions conversions;
    EXPECT_EQ(conversions.convert(crdt::Id(3, 4)), crdt::Id(3, 4));
    EXPECT_TRUE(conversions.addConversion(
        Conversions::idKey(),
        std::function<AuthorConversion>([](std::uint16_t a) -> std::uint16_t { return a + 1; })));
    // Refused although it converts whole ids and not authors: both kinds share idKey().
    EXPECT_FALSE(conversions.addConversion(
        Conversions::idKey(),
        std::function<IdConversion>([](crdt::Id) { return crdt::Id(9, 9); })));
    EXPECT_FALSE(conversions.addConversion(
        Conversions::idKey(),
        std::function<AuthorConversion>([](std::uint16_t) -> std::uint16_t { return 0; })));
    // Only the author part moves, 3 to 4; a replaced conversion would give (9, 9) or author 0.
    EXPECT_EQ(conversions.convert(crdt::Id(3, 4)), crdt::Id(4, 4));
    // The default id is exempt from the author conversion.
    EXPECT_EQ(conversions.convert(crdt::Id()), crdt::Id());

    std::shared_ptr<Conversions> shared;
    Conversions::create(shared);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->empty());
}

} // namespace
