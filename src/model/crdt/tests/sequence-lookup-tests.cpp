/*
 * Checks how a sequence finds the item that holds an id, starting from a hint, and what appending
 * records along the way. The tests build their sequences with append, then probe them with
 * findNear, which looks around the hint, and find, which searches on; a miss is end(). The append
 * test also watches the inserted callback and the counters kept per author.
 */
#include "crdt-test-values.h"

#include "crdt/sequence.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using crdttest::Chars;
using LookupRun = crdt::Item<Chars>;
using LookupSequence = crdt::Sequence<Chars>;

// count one-character runs that cannot join: each by its own author index.
void fillSeparateRuns(LookupSequence &sequence, int count)
{
    // Author indices start at 1. They are cast to 16 bits, so a count above 65535 would wrap to
    // index 0.
    for (int i = 0; i < count; ++i)
        sequence.append(
            LookupRun {Id(static_cast<std::uint16_t>(i + 1), 1), Id(), Id(), Chars {"x"}, 0});
}

TEST(SequenceFindNear, LooksOnlyAtTheHintsNeighbourhood)
{
    struct Row
    {
        int count;
        int distance; // target minus hint, in items
        bool found;
    };
    // 1% of the items, at least 5, on each side; backward the hint itself comes first.
    const std::vector<Row> rows = {
        {1000, -10, true}, {1000, -11, false}, {1000, 10, true}, {1000, 11, false}, {100, -5, true},
        {100, -6, false},  {100, 5, true},     {100, 6, false},  {100, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " items, distance " << row.distance);
        const crdt::UuidIndexMap authors;
        LookupSequence sequence(authors);
        fillSeparateRuns(sequence, row.count);
        // With 1000 items the hint stands at 500 and the reach is 10, so 490 and 510 are found but
        // 489 and 511 are not. With 100 items 1% would be 1, so the minimum of 5 applies around
        // 50.
        const int hintAt = row.count / 2;
        const auto hint = std::next(sequence.begin(), hintAt);
        const auto target = std::next(sequence.begin(), hintAt + row.distance);
        const auto found = sequence.findNear(target->id, hint);
        EXPECT_EQ(found == target, row.found);
        if (!row.found) {
            EXPECT_EQ(found, sequence.end());
            EXPECT_EQ(sequence.find(target->id, hint), target) << "find falls back to a full walk";
        }
    }
}

TEST(SequenceFindNear, MatchesOnlyTheIdsOfARun)
{
    const crdt::UuidIndexMap authors;
    LookupSequence sequence(authors);
    // On an empty sequence end() is also begin(), and it must still be accepted as a hint.
    EXPECT_EQ(sequence.findNear(Id(1, 1), sequence.end()), sequence.end());
    sequence.append(LookupRun {Id(1, 1), Id(), Id(), Chars {"abc"}, 0});
    // The value is empty, so the ids come from the deleted length: 4 from 2:1 gives 2:1 to 2:4.
    sequence.append(LookupRun {Id(2, 1), Id(1, 3), Id(), Chars {}, 4});
    const auto run = sequence.begin();
    const auto tombstone = std::next(run);
    EXPECT_EQ(sequence.findNear(Id(1, 3), sequence.end()), run);
    // "abc" covers 1:1 to 1:3, so 1:4 is the first id past it.
    EXPECT_EQ(sequence.findNear(Id(1, 4), sequence.end()), sequence.end());
    EXPECT_EQ(sequence.findNear(Id(2, 4), run), tombstone) << "a tombstone holds its ids";
    EXPECT_EQ(sequence.findNear(Id(2, 5), run), sequence.end());
}

TEST(SequenceAppend, AddsAtTheEndNotesIdsAndReportsLiveRuns)
{
    const crdt::UuidIndexMap authors;
    LookupSequence sequence(authors);
    std::vector<std::string> reported;
    sequence.inserted
        = [&](LookupSequence::iterator item, std::uint32_t offset, std::uint32_t length) {
              reported.push_back(item->value.text + "/" + std::to_string(offset) + "/"
                                 + std::to_string(length));
          };
    // Out of id order on purpose: appending keeps the order it is given.
    sequence.append(LookupRun {Id(1, 7), Id(), Id(), Chars {"late"}, 0});
    // Covers 2:2 to 2:4. As a tombstone it is missing from the reported list but still counts in
    // seen().
    sequence.append(LookupRun {Id(2, 2), Id(1, 10), Id(), Chars {}, 3});
    sequence.append(LookupRun {Id(1, 1), Id(2, 4), Id(), Chars {"ab"}, 0});

    std::vector<Id> order;
    for (const auto &item : sequence.items())
        order.push_back(item.id);
    EXPECT_EQ(order, (std::vector<Id> {Id(1, 7), Id(2, 2), Id(1, 1)}));
    EXPECT_EQ(reported, (std::vector<std::string> {"late/0/4", "ab/0/2"}));
    // "late" covers 1:7 to 1:10. Appending 1:1 afterwards must not pull the author's counter back
    // to 2.
    EXPECT_EQ(sequence.seen().at(1), 10u);
    EXPECT_EQ(sequence.seen().at(2), 4u);
    EXPECT_EQ(sequence.clock(), 10u);
    EXPECT_EQ(sequence.find(Id(2, 3), sequence.end()), std::next(sequence.begin()));
}

} // namespace
