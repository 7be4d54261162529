/*
 * Checks how formatting is read from the marker items that sit between pieces of text. One group
 * walks a document as runs of equal format; the other calls the lookup functions directly, which
 * find the item at a position together with the format state there. Positions count visible
 * characters only, so markers take up none, and several places in the item list can share one
 * position.
 */
#include "text-test-support.h"

#include <gtest/gtest.h>

namespace {

using crdt::FormatMarker;
using crdt::FormatState;
using crdt::Id;
using crdt::TextStyle;
using texttest::ItemBuilder;
using texttest::LogCapture;
using texttest::piece;
using texttest::Replica;

// A snapshot of one step of a FormatInfo, which itself moves on with next() and so cannot be kept
// for comparison.
struct FormatRun
{
    int position;
    int length;
    // Bold and link hold the numbers from the format state, not flags: link is 2 inside a link
    // within a link.
    int bold;
    int link;
    QString target;

    bool operator==(const FormatRun &) const = default;
};

// Makes a failed comparison readable: position 0, length 1, link 1, target A prints as {0,1 b0 a1
// A}.
std::ostream &operator<<(std::ostream &out, const FormatRun &run)
{
    return out << "{" << run.position << "," << run.length << " b" << run.bold << " a" << run.link
               << " " << run.target.toStdString() << "}";
}

// Collects the runs from the given position to the end by stepping a single FormatInfo. An invalid
// start has position -1 and gives an empty list.
std::vector<FormatRun> fiRuns(const crdt::TextDocument &doc, int position)
{
    std::vector<FormatRun> runs;
    crdt::FormatInfo info = doc.formatInfo(position);
    while (info.position >= 0) {
        runs.push_back(
            {info.position, info.length, info.state.bold, info.state.link, info.linkTarget()});
        if (!info.next())
            break;
    }
    return runs;
}

TEST(FormatInfoTest, RunsTileTheDocument)
{
    using FM = FormatMarker;
    struct Row
    {
        const char *name;
        std::vector<texttest::LayoutPiece> pieces;
        int from;
        std::vector<FormatRun> runs;
    };
    // A second bold start neither cuts the run nor raises its number, so "ab" and "c" form one run
    // of 3. A nested link does cut it, since the target changes. Where link A ends inside link B,
    // "y" and "z" stay one run with target B. A document that ends in a marker has a last run of
    // length 0; the first row ends in text and has none.
    const std::vector<Row> rows = {
        {"bold then plain",
         {piece(FM::BoldStart, "p"), piece("ab"), piece(FM::BoldEnd, "p"), piece("cd")},
         0,
         {{0, 2, 1, 0, ""}, {2, 2, 0, 0, ""}}},
        {"nested bold is one run",
         {piece(FM::BoldStart, "outer"), piece(FM::BoldStart, "inner"), piece("ab"),
          piece(FM::BoldEnd, "inner"), piece("c"), piece(FM::BoldEnd, "outer"), piece("d")},
         0,
         {{0, 3, 1, 0, ""}, {3, 1, 0, 0, ""}}},
        {"link inside a link",
         {piece(FM::LinkStart, "outer"), piece("a"), piece(FM::LinkStart, "inner"), piece("b"),
          piece(FM::LinkEnd, "inner"), piece("c"), piece(FM::LinkEnd, "outer")},
         0,
         {{0, 1, 0, 1, "outer"}, {1, 1, 0, 2, "inner"}, {2, 1, 0, 1, "outer"}, {3, 0, 0, 0, ""}}},
        {"overlapping links: ending the inner one keeps the run",
         {piece(FM::LinkStart, "A"), piece("x"), piece(FM::LinkStart, "B"), piece("y"),
          piece(FM::LinkEnd, "A"), piece("z"), piece(FM::LinkEnd, "B")},
         0,
         {{0, 1, 0, 1, "A"}, {1, 2, 0, 1, "B"}, {3, 0, 0, 0, ""}}},
        {"markers at the end give an empty last run",
         {piece(FM::BoldStart, "p"), piece("ab"), piece(FM::BoldEnd, "p")},
         0,
         {{0, 2, 1, 0, ""}, {2, 0, 0, 0, ""}}},
        {"starting inside an item",
         {piece("abcdef"), piece(FM::BoldStart, "p"), piece("g"), piece(FM::BoldEnd, "p")},
         2,
         {{2, 4, 0, 0, ""}, {6, 1, 1, 0, ""}, {7, 0, 0, 0, ""}}},
        {"starting inside a link rebuilds the open links",
         {piece("x"), piece(FM::LinkStart, "a"), piece("yz"), piece(FM::LinkEnd, "a")},
         2,
         {{2, 1, 0, 1, "a"}, {3, 0, 0, 0, ""}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r;
        texttest::buildLayout(r, row.pieces);
        EXPECT_EQ(fiRuns(r.doc, row.from), row.runs);
    }
}

TEST(FormatInfoTest, PastTheEndIsInvalid)
{
    Replica r;
    r.insert("ab", 0);
    LogCapture log;
    // The two characters have positions 0 and 1, so 2 is the first position without one.
    const crdt::FormatInfo info = r.doc.formatInfo(2);
    EXPECT_EQ(info.position, -1);
    EXPECT_TRUE(log.contains("format info not found for 2"));
}

TEST(FormatLookupTest, CacheWalksBothWaysAndRecoversFromAMiss)
{
    Replica r;
    ItemBuilder b {r};
    b.text("ab");
    b.marker(FormatMarker::BoldStart);
    b.text("cd");
    b.marker(FormatMarker::ItalicStart);
    const auto last = b.add(crdt::Text("ef"));
    const auto &items = r.doc.items();
    crdt::BasicPositionCache<crdt::TextItems::const_iterator> cache;
    // Position, node and state must describe the same place: "ef" starts at 4, behind the two
    // characters each of "ab" and "cd", with the bold and italic starts in front of it already
    // counted.
    cache.position = 4;
    cache.node = last;
    cache.state = {1, 1, 0};
    struct Row
    {
        int position;
        QString item;
        int offset;
        FormatState state;
    };
    // Only 5 lies ahead of the cached place. The others lie before it, and the markers passed on
    // the way back must be undone: 3 is in front of the italic start and keeps bold alone, 1 and 0
    // are in front of both markers.
    const std::vector<Row> rows = {
        {5, "ef", 1, {1, 1, 0}},
        {3, "cd", 1, {1, 0, 0}},
        {1, "ab", 1, {}},
        {0, "ab", 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.position);
        const auto found
            = crdt::findIteratorWithState(items.begin(), items.end(), cache, row.position);
        ASSERT_NE(found.item, items.end());
        EXPECT_EQ(found.item->value.str, row.item);
        EXPECT_EQ(found.offset, row.offset);
        EXPECT_EQ(found.state, row.state);
    }
    // 6 is the length of the text, so there is no item, but the state still counts every marker
    // passed.
    const auto atEnd = crdt::findIteratorWithState(items.begin(), items.end(), cache, 6);
    EXPECT_EQ(atEnd.item, items.end());
    EXPECT_EQ(atEnd.state, (FormatState {1, 1, 0}));
    EXPECT_EQ(crdt::findIteratorWithState(items.begin(), items.end(), cache, -1).item, items.end());

    // A cache that claims more text in front than there is runs out at the beginning.
    cache.position = 40;
    LogCapture log;
    // Node and state still belong to "ef". Going from 40 back to 3 would take 37 characters where
    // there are just 4, and the lookup must still find the right item and offset.
    const auto recovered = crdt::findIteratorWithState(items.begin(), items.end(), cache, 3);
    EXPECT_TRUE(log.contains("find iterator, cache miss"));
    EXPECT_EQ(recovered.item->value.str, "cd");
    EXPECT_EQ(recovered.offset, 1);
}

TEST(FormatLookupTest, SnapToStateMovesOnlyAtBoundaries)
{
    Replica r;
    ItemBuilder b {r};
    b.text("ab");
    b.marker(FormatMarker::BoldStart);
    b.text("cd");
    const Id end = b.marker(FormatMarker::BoldEnd);
    b.text("x");
    const auto &items = r.doc.items();
    const crdt::BasicPositionCache<crdt::TextItems::const_iterator> none;
    const FormatState bold {1, 0, 0};

    // Position 3 is the "d" inside "cd". With no marker next to it there is nowhere to move, so
    // the place stays as it is although the plain state was asked for.
    const auto inside = crdt::findIteratorWithState(items.begin(), items.end(), none, 3);
    const auto same = crdt::snapToState(inside, FormatState {}, items.begin(), items.end());
    EXPECT_EQ(same.item, inside.item);
    EXPECT_EQ(same.offset, 1);

    const auto boundary = crdt::findIteratorWithState(items.begin(), items.end(), none, 4);
    // Position 4 lies between "cd" and "x" with the end marker in between. In front of that marker
    // the text is still bold, so asking for bold leads to the marker itself; behind it the plain
    // state holds. That is why position 4 contains both states below.
    const auto snapped = crdt::snapToState(boundary, bold, items.begin(), items.end());
    EXPECT_EQ(snapped.item->id, end);
    EXPECT_EQ(snapped.state, bold);
    EXPECT_TRUE(r.doc.containsStyleState(4, bold));
    EXPECT_TRUE(r.doc.containsStyleState(4, FormatState {}));
    EXPECT_FALSE(r.doc.containsStyleState(5, bold));
    EXPECT_FALSE(r.doc.containsStyleState(1, FormatState {0, 1, 0}));
}

// Asks whether a link marker lies within a range of visible characters. "ab" covers 0 and 1, "cd"
// 2 and 3, "ef" 4 and 5, with the start marker before "cd" and the end marker behind it.
TEST(FormatLookupTest, RangeContainsPayloadStyle)
{
    Replica r;
    ItemBuilder b {r};
    b.text("ab");
    b.marker(FormatMarker::LinkStart, "t");
    b.text("cd");
    b.marker(FormatMarker::LinkEnd);
    b.text("ef");
    const auto &items = r.doc.items();
    const crdt::BasicPositionCache<crdt::TextItems::const_iterator> none;
    struct Row
    {
        int start;
        int length;
        bool contains;
    };
    // The start marker in front of the range's first character is not looked at.
    const std::vector<Row> rows
        = {{2, 2, false}, {0, 3, true}, {3, 2, true}, {4, 2, false}, {0, 2, false}};
    // 0+3 runs from "a" to "c" across the start marker, and 3+2 from "d" to "e" across the end
    // marker, so either kind counts. 2+2 is all of the linked text yet crosses neither.
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << "+" << row.length);
        const auto found = crdt::findIteratorWithState(items.begin(), items.end(), none, row.start);
        EXPECT_EQ(crdt::rangeContainsPayloadStyle(found.item, items.end(), TextStyle::Link,
                                                  row.start, row.length, found.offset),
                  row.contains);
    }
}

TEST(FormatLookupTest, FilteredMarkerStep)
{
    Replica r;
    ItemBuilder b {r};
    const auto marker = b.add(crdt::Text::marker(1));
    const auto text = b.add(crdt::Text("a"));
    const auto unknown = b.add(crdt::Text::marker(12));
    // The flag reverses the marker: false adds the bold start, true takes it away. Nothing stops
    // at zero, so taking it from an empty state gives -1.
    EXPECT_EQ(crdt::applyMarkerFiltered({}, *marker, false, {}), (FormatState {1, 0, 0}));
    EXPECT_EQ(crdt::applyMarkerFiltered({}, *marker, true, {}), (FormatState {-1, 0, 0}));
    // A filter that returns true leaves the marker out; with an empty filter, as above, it counts.
    EXPECT_EQ(crdt::applyMarkerFiltered({}, *marker, false,
                                        [](Id, const crdt::TextItem &, bool) { return true; }),
              FormatState {});
    LogCapture log;
    // Neither an item that is no marker nor a marker with an unknown code changes the state; the
    // first is also logged.
    EXPECT_EQ(crdt::applyMarkerFiltered({}, *text, false, {}), FormatState {});
    EXPECT_TRUE(log.contains("Format marker with style None passed to function:"));
    EXPECT_EQ(crdt::applyMarkerFiltered({}, *unknown, false, {}), FormatState {});
}

} // namespace
