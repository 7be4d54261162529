/*
 * Drives sequences through integration, local typing, deletion, merging and hashing, first with
 * text runs that split and join, then with int items that stay whole. Tests usually build a
 * sequence, change it and compare a printed layout, which shows run boundaries and tombstones, or
 * just the visible text where boundaries do not matter. The author map given to a sequence decides
 * how concurrent siblings are ordered, so the same items can be expected in a different order once
 * the UUIDs are reversed. Table-driven tests start each row or arrival order with a new sequence,
 * so that no state carries over.
 */
#include "crdt-test-values.h"

#include "crdt/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

using crdt::Id;
using crdt::Uuid;
using crdttest::Chars;
using crdttest::TextReplica;
using TextRun = crdt::Item<Chars>;
using TextSequence = crdt::Sequence<Chars>;

// A nonzero deleted makes a tombstone of that many ids, even if text is given as well. Otherwise
// the ids follow from the text: "abcd" at 1:1 covers 1:1 to 1:4.
TextRun textRun(Id id, Id left, Id right, std::string text, std::uint32_t deleted = 0)
{
    return TextRun {id, left, right, Chars {std::move(text)}, deleted};
}

// "text@first-last" for every run, tombstones as "~first-last".
std::string layout(const TextSequence &sequence)
{
    // Neighbours are printed as they are stored, so the string tells a joined run from two
    // adjacent ones: "abcd" with b and c deleted gives "a@1:1-1:1 ~1:2-1:3 d@1:4-1:4".
    std::string out;
    for (const auto &item : sequence.items()) {
        if (!out.empty())
            out += ' ';
        out += item.isDeleted() ? "~" : item.value.text + "@";
        out += crdt::idRangeToString(item.id, item.lastId()).toStdString();
    }
    return out;
}

// Authors 1 to 4 with UUIDs ascending by index unless reversed.
crdt::UuidIndexMap fourAuthors(bool reversed = false)
{
    std::vector<crdt::UuidIndexMap::Entry> entries;
    for (std::uint16_t i = 1; i <= 4; ++i) {
        // Reversed, author 1 gets rank 4 and author 4 gets rank 1, while the indices used in the
        // ids stay the same. A test can therefore flip the sibling order without touching its
        // items.
        const int rank = reversed ? 5 - i : i;
        entries.emplace_back(Uuid::fromString(QByteArray::fromStdString(
                                 fmt::format("{:08x}-0000-4000-8000-000000000000", rank))),
                             i);
    }
    return crdt::UuidIndexMap::fromEntries(entries);
}

// Whether item b names one of a's ids as an origin, so that b cannot arrive before a. A
// tombstone of known ids brings nothing new to depend on.
bool dependsOn(const TextRun &b, const TextRun &a)
{
    // In the case of concurrent deletion and insertion, x names 1:1 and 1:2, which the tombstone
    // covers as well. Those ids are already held from the base, so both arrival orders are valid
    // and must be tried.
    return !a.isDeleted() && (a.contains(b.left) || a.contains(b.right));
}

// One row of the convergence table. The expected text has to come out of each arrival order in
// which no item precedes one it depends on.
struct ConcurrentCase
{
    const char *name;
    std::vector<TextRun> base; // integrated first, in order
    std::vector<TextRun> concurrent; // integrated in every causal order
    bool reversedUuids;
    std::string expected;
};

// Every device integrates the same items in its own order and must reach the same text.
TEST(SequenceIntegrationTest, ConcurrentItemsConvergeInEveryArrivalOrder)
{
    // The ids of a and c in the single run "ac". An item with a1 on its left and a2 on its right
    // therefore lands inside that run and forces a cut.
    const Id a1(1, 1), a2(1, 2);
    const std::vector<TextRun> ac = {textRun(a1, Id(), Id(), "ac")};
    // Siblings with the same origins go by author UUID, then by counter. With ascending UUIDs x of
    // author 2 precedes y of author 4, giving "axyc", and reversed they give "ayxc". For one
    // author, y at 2:3 precedes x at 2:5 although x is listed first.
    const std::vector<ConcurrentCase> cases = {
        {"same origins, smaller uuid first",
         ac,
         {textRun(Id(2, 3), a1, a2, "x"), textRun(Id(4, 3), a1, a2, "y")},
         false,
         "axyc"},
        {"same origins, uuids reversed",
         ac,
         {textRun(Id(2, 3), a1, a2, "x"), textRun(Id(4, 3), a1, a2, "y")},
         true,
         "ayxc"},
        {"same origins, one author's ids by counter",
         ac,
         {textRun(Id(2, 5), a1, a2, "x"), textRun(Id(2, 3), a1, a2, "y")},
         false,
         "ayxc"},
        {"appends at the end",
         ac,
         {textRun(Id(2, 3), a2, Id(), "x"), textRun(Id(4, 3), a2, Id(), "y")},
         false,
         "acxy"},
        {"inserts at the beginning",
         ac,
         {textRun(Id(4, 3), Id(), a1, "y"), textRun(Id(2, 3), Id(), a1, "x")},
         false,
         "xyac"},
        {"runs are not interleaved",
         ac,
         {textRun(Id(2, 3), a1, a2, "x"), textRun(Id(2, 4), Id(2, 3), a2, "x"),
          textRun(Id(4, 3), a1, a2, "y"), textRun(Id(4, 4), Id(4, 3), a2, "y")},
         false,
         "axxyyc"},
        {"a reply to one sibling stays with it",
         ac,
         {textRun(Id(2, 3), a1, a2, "x"), textRun(Id(3, 4), Id(2, 3), a2, "z"),
          textRun(Id(4, 3), a1, a2, "y")},
         false,
         "axzyc"},
        {"a reply to one sibling stays with it, uuids reversed",
         ac,
         {textRun(Id(2, 3), a1, a2, "x"), textRun(Id(3, 4), Id(2, 3), a2, "z"),
          textRun(Id(4, 3), a1, a2, "y")},
         true,
         "ayxzc"},
        // y's right origin (c) lies in front of x's (the end): x may still go before y.
        {"a sibling closing earlier",
         ac,
         {textRun(Id(2, 2), a1, Id(), "x"), textRun(Id(3, 3), a1, a2, "y")},
         false,
         "aycx"},
        {"a sibling closing earlier, uuids reversed",
         ac,
         {textRun(Id(2, 2), a1, Id(), "x"), textRun(Id(3, 3), a1, a2, "y")},
         true,
         "axyc"},
        {"concurrent deletion and insertion",
         ac,
         {textRun(a1, Id(), Id(), "", 2), textRun(Id(2, 3), a1, a2, "x")},
         false,
         "x"},
    };
    for (const ConcurrentCase &row : cases) {
        SCOPED_TRACE(row.name);
        const crdt::UuidIndexMap authors = fourAuthors(row.reversedUuids);
        std::vector<std::size_t> order(row.concurrent.size());
        // next_permutation visits all orders only when it starts from the sorted one, which iota
        // provides.
        std::iota(order.begin(), order.end(), 0);
        int orders = 0;
        do {
            bool causal = true;
            for (std::size_t i = 0; i < order.size(); ++i) {
                for (std::size_t j = i + 1; j < order.size(); ++j) {
                    // Position i arrives before position j, so the order is impossible if the
                    // earlier item names an id of the later one.
                    if (dependsOn(row.concurrent[order[i]], row.concurrent[order[j]]))
                        causal = false;
                }
            }
            // In a do-while loop, continue jumps to the condition, so the next permutation is
            // still produced. For the four items of "runs are not interleaved", 2:4 must follow
            // 2:3 and 4:4 must follow 4:3, which leaves 6 of the 24 orders.
            if (!causal)
                continue;
            ++orders;
            TextSequence sequence(authors);
            for (const TextRun &item : row.base)
                sequence.integrateNext(item);
            std::string arrival;
            for (std::size_t i : order) {
                arrival += std::to_string(i);
                // end() would mean that the item was refused. Checking it here tells a refused
                // item from one that was put in the wrong place.
                EXPECT_NE(sequence.integrateNext(row.concurrent[i]), sequence.end());
            }
            EXPECT_EQ(crdttest::visibleText(sequence), row.expected) << "arrival order " << arrival;
        } while (std::next_permutation(order.begin(), order.end()));
        // With a single valid order nothing would be compared, so a row must leave at least two.
        EXPECT_GT(orders, 1);
    }
}

// The origins of x are b and c, neighbours inside one stored run. Placing x between them cuts
// "abcd" after 1:2, and the elements keep their ids on both sides of the cut.
TEST(SequenceIntegrationTest, RightOriginInsideTheLeftRunSplitsIt)
{
    const auto authors = fourAuthors();
    TextSequence sequence(authors);
    sequence.integrateNext(textRun(Id(1, 1), Id(), Id(), "abcd"));
    sequence.integrateNext(textRun(Id(2, 5), Id(1, 2), Id(1, 3), "x"));
    EXPECT_EQ(layout(sequence), "ab@1:1-1:2 x@2:5-2:5 cd@1:3-1:4");
    // The second half keeps the element before it as left origin and the run's right.
    const auto second = std::next(sequence.begin(), 2);
    EXPECT_EQ(second->left, Id(1, 2));
    EXPECT_EQ(second->right, Id());
}

// "cd" starts at 1:3 and names 1:2 as its left origin, so it continues "ab" in both id and
// position and is stored as part of the same run.
TEST(SequenceIntegrationTest, ContinuationJoinsTheRunItFollows)
{
    const auto authors = fourAuthors();
    TextSequence sequence(authors);
    std::vector<std::tuple<std::uint32_t, std::uint32_t>> inserted;
    sequence.inserted = [&](auto, std::uint32_t offset, std::uint32_t length) {
        inserted.emplace_back(offset, length);
    };
    sequence.integrateNext(textRun(Id(1, 1), Id(), Id(), "ab"));
    sequence.integrateNext(textRun(Id(1, 3), Id(1, 2), Id(), "cd"));
    EXPECT_EQ(layout(sequence), "abcd@1:1-1:4");
    // The second report is offset 2, length 2: the offset counts from the start of the joined run,
    // not from the start of the item that arrived.
    const std::vector<std::tuple<std::uint32_t, std::uint32_t>> expected = {{0, 2}, {2, 2}};
    EXPECT_EQ(inserted, expected);
}

// Refused are, in turn, a null id, an item that is its own left origin, and a live item without
// elements. The seen counters must stay empty too, or the ids would count as known although
// nothing was stored.
TEST(SequenceIntegrationTest, RefusedItemsLeaveTheSequenceUnchanged)
{
    const auto authors = fourAuthors();
    TextSequence sequence(authors);
    EXPECT_EQ(sequence.integrateNext(textRun(Id(), Id(), Id(), "a")), sequence.end());
    EXPECT_EQ(sequence.integrateNext(textRun(Id(1, 2), Id(1, 2), Id(), "a")), sequence.end());
    EXPECT_EQ(sequence.integrateNext(textRun(Id(1, 2), Id(), Id(), "")), sequence.end());
    EXPECT_TRUE(sequence.empty());
    EXPECT_TRUE(sequence.seen().empty());
}

TEST(SequenceIntegrationTest, MissingLeftOriginCountsAsNone)
{
    const auto authors = fourAuthors();
    // Author 3 owns the existing run, so the new run of author 2 sorts in front of it and that of
    // author 4 behind it. Both placements must match those of an item without a left origin.
    const std::vector<std::uint16_t> newAuthors = {2, 4};
    for (std::uint16_t author : newAuthors) {
        SCOPED_TRACE(author);
        TextSequence missing(authors);
        TextSequence none(authors);
        for (TextSequence *sequence : {&missing, &none}) {
            sequence->integrateNext(textRun(Id(3, 1), Id(), Id(), "ab"));
            // 3:5 was seen (its author's counter is past it) but never arrived here.
            sequence->noteSeen(Id(3, 5));
        }
        missing.integrateNext(textRun(Id(author, 9), Id(3, 5), Id(), "x"));
        none.integrateNext(textRun(Id(author, 9), Id(), Id(), "x"));
        EXPECT_EQ(crdttest::visibleText(missing), crdttest::visibleText(none));
    }
}

// Integrates an item whose ids are partly or wholly known. Known live ids change nothing, a
// tombstone deletes the ids it covers, and ids past the known ones are placed as new elements.
TEST(SequenceUpdateTest, ItemsSeenBefore)
{
    struct Row
    {
        const char *name;
        std::vector<TextRun> local;
        TextRun incoming;
        std::string layout;
        bool reversedUuids = false;
    };
    // y hangs off 1:3 like the 1:4 of the incoming run, and has the smaller UUID when
    // reversed: the new ids must go behind it, as they do where they arrive on their own.
    const std::vector<TextRun> abcAndY
        = {textRun(Id(1, 1), Id(), Id(), "abc"), textRun(Id(2, 4), Id(1, 3), Id(), "y")};
    // For "abcde" arriving over "abc", 1:1 to 1:3 are known and "de" is new, hanging off 1:3 like
    // y. With ascending UUIDs author 1 goes first and "de" joins its run; reversed, y goes first
    // and "de" stays a run of its own. A tombstone may also span runs: 1:2 to 1:4 takes b and cd
    // but leaves the x between them.
    const std::vector<Row> rows = {
        {"live copy of known ids changes nothing",
         {textRun(Id(1, 1), Id(), Id(), "abc")},
         textRun(Id(1, 2), Id(1, 1), Id(), "b"),
         "abc@1:1-1:3"},
        {"live copy of deleted ids stays deleted",
         {textRun(Id(1, 1), Id(), Id(), "abc", 3)},
         textRun(Id(1, 1), Id(), Id(), "abc"),
         "~1:1-1:3"},
        {"tombstone deletes exactly its ids",
         {textRun(Id(1, 1), Id(), Id(), "abcde")},
         textRun(Id(1, 2), Id(1, 1), Id(), "", 2),
         "a@1:1-1:1 ~1:2-1:3 de@1:4-1:5"},
        {"tombstone over several runs",
         {textRun(Id(1, 1), Id(), Id(), "abcde"), textRun(Id(2, 6), Id(1, 2), Id(1, 3), "x")},
         textRun(Id(1, 2), Id(1, 1), Id(), "", 3),
         "a@1:1-1:1 ~1:2-1:2 x@2:6-2:6 ~1:3-1:4 e@1:5-1:5"},
        {"live run with a new tail appends it",
         {textRun(Id(1, 1), Id(), Id(), "abc")},
         textRun(Id(1, 1), Id(), Id(), "abcde"),
         "abcde@1:1-1:5"},
        {"new tail behind a run that was cut",
         {textRun(Id(1, 1), Id(), Id(), "abc"), textRun(Id(2, 4), Id(1, 2), Id(1, 3), "x")},
         textRun(Id(1, 1), Id(), Id(), "abcde"),
         "ab@1:1-1:2 x@2:4-2:4 cde@1:3-1:5"},
        {"new tail and a sibling that goes after it", abcAndY,
         textRun(Id(1, 1), Id(), Id(), "abcde"), "abcde@1:1-1:5 y@2:4-2:4"},
        {"new tail and a sibling that goes first", abcAndY, textRun(Id(1, 1), Id(), Id(), "abcde"),
         "abc@1:1-1:3 y@2:4-2:4 de@1:4-1:5", true},
        {"tombstone with a new tail",
         {textRun(Id(1, 1), Id(), Id(), "abc")},
         textRun(Id(1, 1), Id(), Id(), "", 5),
         "~1:1-1:3 ~1:4-1:5"},
        {"tombstone with a new tail and a sibling that goes first", abcAndY,
         textRun(Id(1, 1), Id(), Id(), "", 5), "~1:1-1:3 y@2:4-2:4 ~1:4-1:5", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto authors = fourAuthors(row.reversedUuids);
        TextSequence sequence(authors);
        for (const TextRun &item : row.local) {
            // A row's tombstone is integrated live and then deleted, so the state under test comes
            // from a local deletion. Its text must be as long as its deleted length, because the
            // live copy takes its ids from the text.
            TextRun live = item;
            live.deletedLength = 0;
            sequence.integrateNext(live);
            if (item.isDeleted())
                sequence.deleteItems(sequence.begin(), item.id, item.lastId());
        }
        EXPECT_NE(sequence.integrateNext(row.incoming), sequence.end());
        EXPECT_EQ(layout(sequence), row.layout);
        // Must hold for new tails as well: after "abcde" arrives over "abc", 1:5 counts as seen.
        EXPECT_FALSE(sequence.isUnseen(row.incoming.lastId()));
    }
}

// Typed characters continue the run in front of them and share one item. An insertion in the
// middle takes the next counter, here 1:6 after 1:5, and cuts the run around it.
TEST(SequenceLocalTest, TypingMakesOneRunAndInsertionsCutIt)
{
    TextReplica replica(Uuid::fromString("237c507b-4dda-4ed1-9b3d-8a67edff7017"));
    for (std::size_t i = 0; i < 5; ++i)
        replica.insert(i, std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(layout(replica.sequence), "abcde@1:1-1:5");
    replica.insert(2, "X");
    EXPECT_EQ(layout(replica.sequence), "ab@1:1-1:2 X@1:6-1:6 cde@1:3-1:5");
    const auto x = std::next(replica.sequence.begin());
    // The origins of a local insertion are its neighbours at that moment, b and c.
    EXPECT_EQ(x->left, Id(1, 2));
    EXPECT_EQ(x->right, Id(1, 3));
    const auto tail = std::next(x);
    // The tail was cut off, not inserted: its left origin is the element before the cut, not the X
    // that now stands there, and it keeps the right origin of the whole run.
    EXPECT_EQ(tail->left, Id(1, 2));
    EXPECT_EQ(tail->right, Id());

    // Typing in front of the first element.
    replica.insert(0, "0");
    EXPECT_EQ(replica.text(), "0abXcde");
    // The new first element has a right origin although nothing stands on its left; that is what
    // ties it to the front of a.
    EXPECT_EQ(replica.sequence.begin()->right, Id(1, 1));

    // Both calls must be refused with end(): this one because its counter is 0, the next because
    // appending would put it behind e, 1:5, which is not older than 1:3.
    EXPECT_EQ(replica.sequence.insertLocal(Chars {"q"}, Id(1, 0), replica.sequence.end(), 0),
              replica.sequence.end());
    // An origin younger than the new id.
    EXPECT_EQ(replica.sequence.insertLocal(Chars {"q"}, Id(1, 3), replica.sequence.end(), 0),
              replica.sequence.end());
    EXPECT_EQ(replica.text(), "0abXcde");
}

// Deletes part of one run and checks the result three ways: the returned count, the layout, and
// the callbacks made along the way.
TEST(SequenceDeleteTest, DeleteRange)
{
    struct Row
    {
        const char *name;
        std::vector<TextRun> items;
        // The offset counts elements inside the first item. A count of 0 means up to the end of
        // that run, not nothing.
        std::uint32_t offset, count;
        std::string layout;
        // Counts elements that were live before. When "abcd" joins the tombstone 1:5 to 1:6 the
        // layout shows six deleted ids, but the count is 4.
        std::uint32_t deleted;
    };
    // 1:1-1:4 "abcd" followed by the tombstone 1:5-1:6 that continues it.
    const std::vector<TextRun> withTail
        = {textRun(Id(1, 1), Id(), Id(), "abcd"), textRun(Id(1, 5), Id(1, 4), Id(), "ef", 2)};
    const std::vector<Row> rows = {
        {"count 0 deletes to the end",
         {textRun(Id(1, 1), Id(), Id(), "abcd")},
         1,
         0,
         "a@1:1-1:1 ~1:2-1:4",
         3},
        {"middle",
         {textRun(Id(1, 1), Id(), Id(), "abcd")},
         1,
         2,
         "a@1:1-1:1 ~1:2-1:3 d@1:4-1:4",
         2},
        {"whole run", {textRun(Id(1, 1), Id(), Id(), "abcd")}, 0, 4, "~1:1-1:4", 4},
        {"tail joins the following tombstone", withTail, 2, 0, "ab@1:1-1:2 ~1:3-1:6", 2},
        {"whole run joins the following tombstone", withTail, 0, 0, "~1:1-1:6", 4},
        {"offset past the run", {textRun(Id(1, 1), Id(), Id(), "ab")}, 2, 1, "ab@1:1-1:2", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto authors = fourAuthors();
        TextSequence sequence(authors);
        // Puts the items in as given, in order, so the live run and the tombstone behind it stand
        // side by side before the deletion.
        for (const TextRun &item : row.items)
            sequence.insertBefore(sequence.end(), item);
        std::vector<std::tuple<std::uint32_t, std::uint32_t>> removing;
        std::uint32_t removedCount = 0;
        sequence.removing = [&](auto, std::uint32_t offset, std::uint32_t count) {
            removing.emplace_back(offset, count);
        };
        // Sums over the calls, so the total has to match however many of them a deletion makes.
        sequence.removed = [&](auto, std::uint32_t count) { removedCount += count; };
        const auto result = sequence.deleteRange(sequence.begin(), row.offset, row.count);
        EXPECT_EQ(result.count, row.deleted);
        EXPECT_EQ(layout(sequence), row.layout);
        EXPECT_EQ(removedCount, row.deleted);
        if (row.deleted > 0) {
            // The deletion must be announced once for its whole stretch, even where the run is cut
            // at both ends. ASSERT stops the test before removing[0] is read from an empty vector.
            ASSERT_EQ(removing.size(), 1u);
            EXPECT_EQ(std::get<1>(removing[0]), row.deleted);
        }
    }

    const auto authors = fourAuthors();
    TextSequence sequence(authors);
    // end() is a valid argument, even on an empty sequence, and deletes nothing.
    EXPECT_EQ(sequence.deleteRange(sequence.end(), 0, 0).count, 0u);
}

// The range is given by id, not by position: whatever stands between the matching runs is left
// alone, even when it is by the same author.
TEST(SequenceDeleteTest, DeleteItemsWalksOneAuthorsIds)
{
    TextReplica replica(Uuid::fromString("237c507b-4dda-4ed1-9b3d-8a67edff7017"));
    replica.insert(0, "abcdef"); // 1:1-1:6
    replica.insert(3, "XY"); // 1:7-1:8
    replica.insert(1, "Z"); // 1:9
    ASSERT_EQ(replica.text(), "aZbcXYdef");
    // 1:2-1:5 are b, c, d, e: spread over two runs, with other ids between them.
    const auto result = replica.sequence.deleteItems(replica.sequence.begin(), Id(1, 2), Id(1, 5));
    EXPECT_EQ(result.count, 4u);
    EXPECT_EQ(replica.text(), "aZXYf");
    // Again: everything is deleted already.
    EXPECT_EQ(replica.sequence.deleteItems(replica.sequence.begin(), Id(1, 2), Id(1, 5)).count, 0u);
}

// Deletes a number of live elements across several runs. Items the predicate selects stay and do
// not use up the count.
TEST(SequenceDeleteTest, DeleteNodesSkipsSelectedRuns)
{
    TextReplica replica(Uuid::fromString("237c507b-4dda-4ed1-9b3d-8a67edff7017"));
    replica.insert(0, "abc");
    // Another author's item, so that it does not join the run in front.
    replica.sequence.insertLocal(Chars {"#"}, Id(2, 4), replica.sequence.end(), 0);
    replica.insert(4, "def");
    ASSERT_EQ(replica.text(), "abc#def");
    // Position 1 is the b, so deletion starts at offset 1 inside "abc".
    const auto [first, offset] = replica.at(1);
    // The four elements are b, c, d and e. Were # counted, the deletion would stop after d.
    const auto result = replica.sequence.deleteNodes(
        first, offset, 4, [](const TextRun &item) { return item.value.text == "#"; });
    EXPECT_EQ(result.count, 4u);
    EXPECT_EQ(replica.text(), "a#f");
}

// Merging must give the right text even when the stored items are not in an order in which they
// can be integrated.
TEST(SequenceMergeTest, ItemsAheadOfTheirAuthorWaitForTheRest)
{
    const auto authors = fourAuthors();
    // Run boundaries as another device stored them, its third item first.
    const std::vector<TextRun> incoming = {
        textRun(Id(1, 3), Id(1, 2), Id(), "c"),
        textRun(Id(2, 3), Id(1, 2), Id(), "y"),
        textRun(Id(1, 1), Id(), Id(), "a"),
        textRun(Id(1, 2), Id(1, 1), Id(), "b"),
    };
    TextSequence sequence(authors);
    // 1:3 waits for 1:1 and 1:2, and y waits for its origin 1:2. No item holds 2:1 or 2:2, yet y
    // must still go in. c and y both hang off b, and author 1 sorts first, hence "abcy".
    sequence.merge(incoming);
    // Without waiting, 1:3 and 2:3 would have gone to the beginning, their origin missing.
    EXPECT_EQ(crdttest::visibleText(sequence), "abcy");

    TextSequence copy(authors);
    copy.merge(sequence);
    EXPECT_EQ(crdttest::visibleText(copy), "abcy");
    // The hash ignores values, so the text and the hash are both compared.
    EXPECT_EQ(copy.hash(), sequence.hash());
}

TEST(SequenceMergeTest, ItemsWaitForOriginsOfOtherAuthors)
{
    // Author 1 typed "abc", then, having seen author 2's "uvwxy", typed "d" behind the y
    // (its counters jump to 6) while author 2 typed q there; author 2 answered with "z"
    // behind d.
    const auto authors = fourAuthors();
    const TextRun uvwxyq = textRun(Id(2, 1), Id(), Id(), "uvwxyq");
    const TextRun abc = textRun(Id(1, 1), Id(), Id(), "abc");
    // Counters 1:4 and 1:5 belong to no item, so a merge cannot insist that an author's counters
    // are without gaps.
    const TextRun d = textRun(Id(1, 6), Id(2, 5), Id(), "d");
    const TextRun z = textRun(Id(2, 7), Id(1, 6), Id(), "z");
    TextSequence original(authors);
    for (const TextRun &item : {uvwxyq, abc, d, z})
        original.integrateNext(item);
    // "abc" and "uvwxy" have no origins, and author 1 sorts first. d and q both hang off y, so d
    // precedes q, and z stays with d, in front of q.
    ASSERT_EQ(crdttest::visibleText(original), "abcuvwxydzq");

    // A copy holding "uvwxyq" takes in the stored document: 1:6 waits for author 1's
    // earlier counters, and 2:7, although next in its own author's counters, must wait for
    // its origin 1:6 instead of going in as if it had none.
    TextSequence merged(authors);
    // This copy holds "uvwxyq" as one uncut run, while the original stores it cut by d and z. The
    // merge has to cope with different run boundaries for the same ids.
    merged.integrateNext(uvwxyq);
    merged.merge(original);
    EXPECT_EQ(crdttest::visibleText(merged), "abcuvwxydzq");
    EXPECT_EQ(merged.hash(), original.hash());
}

// The two maps swap the indices of the same two UUIDs, and the items are written with the indices
// swapped to match. Equal hashes show that authors enter by UUID, not by local index.
TEST(SequenceHashTest, IndependentOfAuthorNumbering)
{
    const Uuid x = Uuid::fromString("237c507b-4dda-4ed1-9b3d-8a67edff7017");
    const Uuid y = Uuid::fromString("c8c26b6b-749f-4721-b6ef-ac8cf5bc5a8c");
    const auto one = crdt::UuidIndexMap::fromEntries({{x, 1}, {y, 2}});
    const auto other = crdt::UuidIndexMap::fromEntries({{y, 1}, {x, 2}});
    TextSequence first(one);
    TextSequence second(other);
    first.integrateNext(textRun(Id(1, 1), Id(), Id(), "ab"));
    first.integrateNext(textRun(Id(2, 3), Id(1, 1), Id(1, 2), "x"));
    second.integrateNext(textRun(Id(2, 1), Id(), Id(), "ab"));
    second.integrateNext(textRun(Id(1, 3), Id(2, 1), Id(2, 2), "x"));
    EXPECT_EQ(first.hash(), second.hash());
    // Rules out that the two hashes agree merely because nothing was hashed.
    EXPECT_NE(first.hash(), 0u);

    // Taken before the deletion below, and used again at the end to compare with the third
    // sequence.
    const std::uint64_t live = first.hash();
    // The run was cut by x, so its first item is just "a". Deleting it changes no id, yet the hash
    // must change.
    first.deleteRange(first.begin(), 0, 1);
    EXPECT_NE(first.hash(), live);

    // Values do not enter the hash.
    TextSequence third(one);
    // "zz" is as long as "ab", so the ids and origins equal those of the first sequence and the
    // values are the one difference.
    third.integrateNext(textRun(Id(1, 1), Id(), Id(), "zz"));
    third.integrateNext(textRun(Id(2, 3), Id(1, 1), Id(1, 2), "q"));
    EXPECT_EQ(third.hash(), live);
}

// Whole items: every live item is one element and deletions merge into tombstones.
using WholeSequence = crdt::Sequence<int>;
using WholeItem = crdt::Item<int>;

// Live items show their value and tombstones their id range. With appendWhole a value equals the
// item's counter, so "~1:1-1:1 2" also tells that 1:2 is live.
std::string wholeLayout(const WholeSequence &sequence)
{
    std::string out;
    for (const auto &item : sequence.items()) {
        if (!out.empty())
            out += ' ';
        out += item.isDeleted() ? "~" + crdt::idRangeToString(item.id, item.lastId()).toStdString()
                                : std::to_string(item.value);
    }
    return out;
}

// Items 1:1 .. 1:n, each typed behind the one before it, holding 1 .. n.
void appendWhole(WholeSequence &sequence, int n)
{
    // Expects an empty sequence, since the ids start over at 1:1. Inserting at end() makes the
    // item in front the left origin.
    for (int i = 1; i <= n; ++i)
        sequence.insertLocal(i, Id(1, static_cast<std::uint64_t>(i)), sequence.end(), 0);
}

// The items follow each other in id and position, which would make one run of text. With int
// values they must stay three.
TEST(WholeSequenceTest, LiveItemsNeverJoin)
{
    const auto authors = fourAuthors();
    WholeSequence sequence(authors);
    appendWhole(sequence, 3);
    EXPECT_EQ(wholeLayout(sequence), "1 2 3");
    EXPECT_EQ(sequence.size(), 3u);
}

// Tombstones, unlike live items, do join: deleting the item between two of them must merge on both
// sides.
TEST(WholeSequenceTest, DeletingBetweenTombstonesLeavesOne)
{
    const auto authors = fourAuthors();
    WholeSequence sequence(authors);
    appendWhole(sequence, 4);
    sequence.deleteRange(sequence.begin(), 0, 0);
    // A deleted item stays in the list as a tombstone, so the third item is still two steps from
    // the beginning.
    sequence.deleteRange(std::next(sequence.begin(), 2), 0, 0);
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:1 2 ~1:3-1:3 4");
    sequence.deleteRange(std::next(sequence.begin()), 0, 0);
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:3 4");

    // A tombstone of the same id arriving from elsewhere changes nothing more.
    sequence.integrateNext(WholeItem {Id(1, 2), Id(1, 1), Id(), 0, 1});
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:3 4");
    // A single live item arriving as a tombstone becomes one.
    sequence.integrateNext(WholeItem {Id(1, 4), Id(1, 3), Id(), 0, 1});
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:4");
}

TEST(WholeSequenceTest, DeleteNodes)
{
    struct Row
    {
        const char *name;
        // start is a position in the list and count the number of elements to delete. Skipped
        // items are not counted, so skipping with a count of 3 deletes 1, 3 and 5.
        std::uint32_t start, count;
        bool skipEven;
        std::string layout;
        std::uint32_t deleted;
    };
    const std::vector<Row> rows = {
        {"one run", 1, 3, false, "1 ~1:2-1:4 5 6", 3},
        {"everything", 0, WholeSequence::all, false, "~1:1-1:6", 6},
        {"skipping", 0, 3, true, "~1:1-1:1 2 ~1:3-1:3 4 ~1:5-1:5 6", 3},
        {"count beyond the end", 4, 10, false, "1 2 3 4 ~1:5-1:6", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto authors = fourAuthors();
        WholeSequence sequence(authors);
        appendWhole(sequence, 6);
        // Both branches are converted to SkipPredicate because a lambda and an empty predicate
        // share no common type. The empty one skips nothing.
        const auto skip = row.skipEven ? WholeSequence::SkipPredicate(
                              [](const WholeItem &item) { return item.value % 2 == 0; })
                                       : WholeSequence::SkipPredicate();
        const auto result
            = sequence.deleteNodes(std::next(sequence.begin(), row.start), 0, row.count, skip);
        EXPECT_EQ(result.count, row.deleted);
        EXPECT_EQ(wholeLayout(sequence), row.layout);
    }
}

// The limit counts newly deleted items, not the length of the tombstone they join: 2 and 3 are
// deleted, the count is 2, and the joined tombstone covers three ids.
TEST(WholeSequenceTest, DeleteRunStopsAtItsLimitAndJoinsTheTombstoneInFront)
{
    const auto authors = fourAuthors();
    WholeSequence sequence(authors);
    appendWhole(sequence, 5);
    sequence.deleteItem(sequence.begin());
    const auto result = sequence.deleteRun(std::next(sequence.begin()), 2);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:3 4 5");
    // next is the first item behind the deleted ones, here the live 4 where the limit stopped the
    // run. It must be checked against end() before it is dereferenced below.
    ASSERT_NE(result.next, sequence.end());
    EXPECT_EQ(result.next->value, 4);
}

// deleteId returns true just when it deletes something: an id that is already deleted and an id
// that was never inserted both give false.
TEST(WholeSequenceTest, DeleteIdAndDeleteAll)
{
    const auto authors = fourAuthors();
    WholeSequence sequence(authors);
    appendWhole(sequence, 3);
    EXPECT_TRUE(sequence.deleteId(Id(1, 2)));
    EXPECT_FALSE(sequence.deleteId(Id(1, 2)));
    EXPECT_FALSE(sequence.deleteId(Id(1, 9)));
    // Passes over the tombstone of 1:2 and deletes its live neighbours, after which the three join
    // into one.
    sequence.deleteAll();
    EXPECT_EQ(wholeLayout(sequence), "~1:1-1:3");
}

} // namespace
