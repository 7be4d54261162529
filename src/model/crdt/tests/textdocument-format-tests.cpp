/*
 * Runs bold, italic and link formatting over short texts and compares the marker layout, the
 * returned change and the notifications with fixed expectations. The Recorder is attached after
 * the setup, so it sees just the calls under test, and LogCapture holds the warnings. In the
 * markup strings [b and ]b are a bold start and end, and i is italic. The last two tests plant
 * stray markers directly in the sequence and let validateMarkers remove them.
 */
#include "text-test-support.h"

#include <gtest/gtest.h>

namespace {

using crdt::FormatMarker;
using crdt::Id;
using crdt::TextStyle;
using texttest::LogCapture;
using texttest::markup;
using texttest::piece;
using texttest::Recorder;
using texttest::Replica;

TEST(TextDocumentFormatTest, FormatRangeAddsPairsOnlyWhereTheStyleIsOff)
{
    using FM = FormatMarker;
    struct Row
    {
        const char *name;
        std::vector<texttest::LayoutPiece> layout;
        int start;
        int length;
        QString expected;
        std::size_t added;
        QStringList events;
        QString warning;
    };
    // Ranges are half-open: start 2 and length 4 cover c to f and are reported as 2-6. Around the
    // existing pair on de, bold is already on, so just the gaps 0-3 and 5-8 get new pairs.
    const std::vector<Row> rows = {
        {"plain run split twice", {piece("abcdefgh")}, 2, 4, "ab[bcdef]bgh", 1, {"ranges 2-6"}, {}},
        {"around an existing range",
         {piece("abc"), piece(FM::BoldStart, "p"), piece("de"), piece(FM::BoldEnd, "p"),
          piece("fgh")},
         0,
         8,
         "[babc]b[bde]b[bfgh]b",
         2,
         {"ranges 0-3 5-8"},
         {}},
        {"inside an existing range",
         {piece(FM::BoldStart, "p"), piece("abcdef"), piece(FM::BoldEnd, "p")},
         2,
         2,
         "[babcdef]b",
         0,
         {},
         {}},
        {"past the end",
         {piece("abcdefgh")},
         6,
         14,
         "abcdef[bgh]b",
         1,
         {"ranges 6-8"},
         "length is outside document by 12"},
        {"ending at an item boundary",
         {piece("abcd"), piece(FM::ItalicStart, "i"), piece("ef"), piece(FM::ItalicEnd, "i")},
         1,
         3,
         "a[bbcd]b[ief]i",
         1,
         {"ranges 1-4"},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r;
        texttest::buildLayout(r, row.layout);
        Recorder events;
        events.attach(r.doc);
        LogCapture log;
        const auto change
            = r.doc.formatRange(row.start, row.length, TextStyle::Bold, r.generator(), 1);
        EXPECT_EQ(markup(r.doc), row.expected);
        EXPECT_EQ(change.added.size(), row.added);
        EXPECT_TRUE(change.removed.empty());
        EXPECT_EQ(events.events, row.events);
        // In the row past the end, 6 + 14 = 20 lies 12 beyond the 8 characters: the call warns,
        // cuts the range to 6-8 and still formats it.
        if (!row.warning.isEmpty()) {
            EXPECT_TRUE(log.contains(row.warning)) << log.lines().join("\n").toStdString();
        }
        // Every new end marker carries its start id + 1.
        for (Id start : change.added)
            EXPECT_NE(r.doc.lookupItem(crdt::endIdOf(start)).position, -1);
    }
}

TEST(TextDocumentFormatTest, SilentFormattingAndInvalidStart)
{
    Replica r;
    r.insert("abc", 0);
    Recorder events;
    events.attach(r.doc);
    // With a last argument of 0 the call formats without notifying.
    r.doc.formatRange(0, 2, TextStyle::Italic, r.generator(), 0);
    EXPECT_TRUE(events.events.isEmpty());
    LogCapture log;
    int asked = 0;
    // Position 3 is the end of the text, so there is no character to format. The refusal comes
    // before the generator is asked, so no id is used up.
    const auto change = r.doc.formatRange(
        3, 2, TextStyle::Bold,
        [&] {
            ++asked;
            return r.nextId();
        },
        1);
    EXPECT_TRUE(change.added.empty());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(log.contains("- invalid start pos: 3"));
}

TEST(TextDocumentFormatTest, LinksNeverNestOrOverlap)
{
    struct Row
    {
        const char *name;
        int start;
        int length;
        bool accepted;
        QString warning;
    };
    // The text holds a link over [3, 6).
    const std::vector<Row> rows = {
        {"before the link", 0, 3, true, {}},
        {"after the link", 6, 2, true, {}},
        {"from inside over its end marker", 5, 2, false,
         "-- payload style already set for range, abort."},
        {"over its start marker", 1, 3, false, "-- range contains payload style, abort."},
        {"inside it", 4, 1, false, "-- payload style already set for range, abort."},
    };
    // Starts 4 and 5 already lie inside the link, while 1-4 begins outside and runs into its start
    // marker, hence the two messages. Touching is allowed: 0-3 ends where the link begins, 6-8
    // begins where it ends.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r;
        r.insert("abcdefgh", 0);
        ASSERT_FALSE(r.doc
                         .formatRangeWithPayload(3, 3, TextStyle::Link, "https://a.example",
                                                 r.generator(), 0)
                         .isNull());
        Recorder events;
        events.attach(r.doc);
        LogCapture log;
        const Id start = r.doc.formatRangeWithPayload(row.start, row.length, TextStyle::Link,
                                                      "https://b.example", r.generator(), 1);
        EXPECT_EQ(!start.isNull(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(
                events.events,
                QStringList {QString("ranges %1-%2").arg(row.start).arg(row.start + row.length)});
            const auto info = r.doc.formatInfo(row.start);
            EXPECT_EQ(info.length, row.length);
            EXPECT_EQ(info.linkTarget(), "https://b.example");
        } else {
            EXPECT_TRUE(log.contains(row.warning));
            EXPECT_TRUE(events.events.isEmpty());
        }
    }
}

TEST(TextDocumentFormatTest, ValidateMarkersDeletesUnpairedOnes)
{
    Replica r;
    r.insert("abcdef", 0);
    // A bold end without its start and an italic start without its end.
    auto &sequence = r.doc.sequence();
    // Working from right to left keeps the offsets valid: after the split at 4 the first item
    // still holds abcd, so offset 3 lies inside it.
    sequence.insertLocal(crdt::Text::marker(3), Id(1, 40), sequence.begin(), 4);
    sequence.insertLocal(crdt::Text::marker(2), Id(1, 30), sequence.begin(), 3);
    r.doc.formatRange(0, 1, TextStyle::Bold, r.generator(), 0);
    EXPECT_EQ(markup(r.doc), "[ba]bbc]bd[ief");
    LogCapture log;
    // True means that markers were deleted, so a second call on the repaired text returns false.
    // The complete pair around a must survive.
    EXPECT_TRUE(r.doc.validateMarkers());
    EXPECT_TRUE(log.contains("encountered bold end with id 1:30, missing start id 1:29"));
    EXPECT_TRUE(log.contains(" - italic missing end: [1:40]"));
    EXPECT_EQ(markup(r.doc), "[ba]bbcdef");
    EXPECT_FALSE(r.doc.validateMarkers());
}

TEST(TextDocumentFormatTest, EndBeforeItsStartIsRemovedWithIt)
{
    Replica r;
    r.insert("abc", 0);
    auto &sequence = r.doc.sequence();
    // By their ids, 1:20 and 1:21 are a matching start and end; only their order in the text rules
    // them out, with the end at 1 and the start behind c.
    sequence.insertLocal(crdt::Text::marker(4), Id(1, 21), sequence.begin(), 1);
    sequence.insertLocal(crdt::Text::marker(3), Id(1, 20), sequence.end(), 0);
    EXPECT_EQ(markup(r.doc), "a]ibc[i");
    LogCapture log;
    EXPECT_TRUE(r.doc.validateMarkers());
    EXPECT_EQ(markup(r.doc), "abc");
}

} // namespace
