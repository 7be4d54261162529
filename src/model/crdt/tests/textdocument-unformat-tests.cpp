/*
 * Exercises taking formatting away and bringing it back: partial removal of bold, whole removal of
 * links, refusals, and undo and redo. Removing deletes the marker pairs that touch the range and
 * adds new pairs for the parts outside it, and the returned change lists both sides. Undo feeds
 * that change back, which deletes the added pairs and recreates the removed ones under fresh ids.
 * Deleted markers keep their place in the sequence, which is how a restored pair finds its way
 * back.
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

// Which characters are bold, as a string of b and -.
QString unformatBoldMask(const crdt::TextDocument &doc)
{
    QString mask;
    // One mask letter stands for one visible character. Nested pairs read the same as a single
    // one, so the tests compare the visible effect and leave the exact marker layout free. A
    // negative position means there is nothing to walk.
    for (crdt::FormatInfo info = doc.formatInfo(0); info.position >= 0;) {
        mask += QString(info.length, info.state.hasStyle(TextStyle::Bold) ? 'b' : '-');
        if (!info.next())
            break;
    }
    return mask;
}

TEST(TextDocumentUnformatTest, RemoveFormatKeepsTheStyleOutsideTheRange)
{
    using FM = FormatMarker;
    struct Row
    {
        const char *name;
        std::vector<texttest::LayoutPiece> layout;
        int start;
        int length;
        QString mask;
        std::size_t removed;
        std::size_t added;
        QStringList events;
    };
    // In the first row bold covers c to j and is taken from ef: the one pair goes, and cd and ghij
    // get a pair each, so 1 removed and 2 added. In the row with a kept pair, the inner pair on b
    // ends before the range and stays, so the outer one is replaced by three, on a, cd and gh.
    // Events name only characters that lost the style: removing 0-4 where bold starts at 2 reports
    // 2-4, and the re-added pairs are not reported.
    const std::vector<Row> rows = {
        {"middle of one range",
         {piece("ab"), piece(FM::BoldStart, "p"), piece("cdefghij"), piece(FM::BoldEnd, "p"),
          piece("kl")},
         4,
         2,
         "--bb--bbbb--",
         1,
         2,
         {"ranges 4-6"}},
        {"no bold anywhere", {piece("abcdef")}, 1, 3, "------", 0, 0, {}},
        {"nested pairs around the range",
         {piece(FM::BoldStart, "o"), piece("ab"), piece(FM::BoldStart, "i"), piece("cdef"),
          piece(FM::BoldEnd, "i"), piece("gh"), piece(FM::BoldEnd, "o")},
         3,
         2,
         "bbb--bbb",
         2,
         2,
         {"ranges 3-5"}},
        {"a kept pair in front of the range",
         {piece(FM::BoldStart, "o"), piece("a"), piece(FM::BoldStart, "k"), piece("b"),
          piece(FM::BoldEnd, "k"), piece("cdefgh"), piece(FM::BoldEnd, "o")},
         4,
         2,
         "bbbb--bb",
         1,
         3,
         {"ranges 4-6"}},
        {"a pair starting inside the range and ending behind it",
         {piece("ab"), piece(FM::BoldStart, "p"), piece("cdefgh"), piece(FM::BoldEnd, "p")},
         0,
         4,
         "----bbbb",
         1,
         1,
         {"ranges 2-4"}},
        {"an independent pair behind the range",
         {piece(FM::BoldStart, "p"), piece("abcdef"), piece(FM::BoldStart, "q"), piece("gh"),
          piece(FM::BoldEnd, "p"), piece("ij"), piece(FM::BoldEnd, "q")},
         2,
         2,
         "bb--bbbbbb",
         1,
         2,
         {"ranges 2-4"}},
        {"the whole range",
         {piece(FM::BoldStart, "p"), piece("abcd"), piece(FM::BoldEnd, "p")},
         0,
         4,
         "----",
         1,
         0,
         {"ranges 0-4"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r;
        texttest::buildLayout(r, row.layout);
        Recorder events;
        events.attach(r.doc);
        const auto change
            = r.doc.removeFormat(row.start, row.length, TextStyle::Bold, r.generator());
        EXPECT_EQ(unformatBoldMask(r.doc), row.mask) << markup(r.doc).toStdString();
        EXPECT_EQ(change.removed.size(), row.removed);
        EXPECT_EQ(change.added.size(), row.added);
        EXPECT_EQ(events.events, row.events);
    }
}

TEST(TextDocumentUnformatTest, RemoveFormatPastTheEndOfTheText)
{
    Replica r;
    r.insert("abcdefgh", 0);
    r.doc.formatRange(2, 3, TextStyle::Bold, r.generator(), 0);
    // The expected line is a debug message, so its category has to be on before the call. Filter
    // rules apply to the whole process, so it is switched off again for the tests that follow.
    QLoggingCategory::setFilterRules("qz.crdt.textdocument.debug=true");
    LogCapture log;
    r.doc.removeFormat(0, 20, TextStyle::Bold, r.generator());
    QLoggingCategory::setFilterRules("qz.crdt.textdocument.debug=false");
    EXPECT_TRUE(log.contains("end reached before visualStop (length exceeds document):"));
    EXPECT_EQ(unformatBoldMask(r.doc), "--------");
}

TEST(TextDocumentUnformatTest, PayloadRemovalTakesTheWholeLink)
{
    Replica r;
    r.insert("abcdefghij", 0);
    const Id link = r.doc.formatRangeWithPayload(3, 6, TextStyle::Link, "https://a.example",
                                                 r.generator(), 0);
    Recorder events;
    events.attach(r.doc);
    // A link is not split the way bold is: one character at 5 is enough to remove all of 3-9. The
    // result keeps the old start id and the target, which are what the undo below needs.
    const auto removal = r.doc.removeFormatWithPayload(5, 1, TextStyle::Link);
    ASSERT_EQ(removal.removed.size(), 1u);
    EXPECT_EQ(removal.removed.front().start, link);
    EXPECT_EQ(removal.removed.front().payload, "https://a.example");
    EXPECT_EQ(removal.changed, (crdt::VisualRange {3, 9}));
    EXPECT_EQ(events.events, QStringList {"ranges 3-9"});
    EXPECT_EQ(markup(r.doc), "abcdefghij");

    // Undo puts it back under fresh ids right behind the old markers.
    const crdt::IdRange fresh = r.nextIds(2);
    EXPECT_TRUE(
        r.doc.reinsertFormatRangeWithPayload(link, TextStyle::Link, "https://a.example", fresh));
    EXPECT_EQ(markup(r.doc), "abc[adefghi]aj");
    const auto info = r.doc.formatInfo(3);
    EXPECT_EQ(info.linkTarget(), "https://a.example");
    EXPECT_EQ(info.length, 6);
    // Redo removes the new pair by its id.
    EXPECT_TRUE(r.doc.removeFormatMarker(fresh.first));
    EXPECT_EQ(markup(r.doc), "abcdefghij");
}

TEST(TextDocumentUnformatTest, RefusalsLeaveTheDocumentAlone)
{
    Replica r;
    r.insert("abcdef", 0);
    const Id link = r.doc.formatRangeWithPayload(1, 2, TextStyle::Link, "t", r.generator(), 0);
    struct Row
    {
        const char *name;
        std::function<bool()> call;
        QString warning;
    };
    // The calls share one document, so the markup check after each row also proves that the
    // earlier refusals left nothing behind. A pair is removed through its start id, so even its
    // own end id is refused. The last row passes the link's own ids as the new ones, which would
    // give two items the same id.
    const std::vector<Row> rows = {
        {"end marker id", [&] { return r.doc.removeFormatMarker(crdt::endIdOf(link)); },
         "cannot remove - id belongs to end marker type:"},
        {"text id", [&] { return r.doc.removeFormatMarker(r.doc.idAt(0)); },
         "cannot remove - id is not format:"},
        {"unknown id", [&] { return r.doc.removeFormatMarker(Id(2, 1)); },
         "cannot remove - id not found:"},
        {"live pair",
         [&] {
             return r.doc.reinsertFormatRangeWithPayload(link, TextStyle::Link, "t", r.nextIds(2));
         },
         "- can only reinsert deleted range/id:"},
        {"new ids hold the old ones",
         [&] {
             return r.doc.reinsertFormatRangeWithPayload(link, TextStyle::Link, "t",
                                                         {link, crdt::endIdOf(link)});
         },
         "id range consist of either origin start or end marker - abort"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        EXPECT_FALSE(row.call());
        EXPECT_TRUE(log.contains(row.warning));
        EXPECT_EQ(markup(r.doc), "a[abc]adef");
    }
}

TEST(TextDocumentUnformatTest, ReinsertedLinkKeepsTextTypedAtItsPlaceOnTheSameSide)
{
    // Two replicas: one removes a link, the other types right after the link's start at the
    // same time. After undo on the first and a merge both ways, both agree.
    Replica a(1);
    a.insert("abcdef", 0);
    const Id link = a.doc.formatRangeWithPayload(2, 2, TextStyle::Link, "t", a.generator(), 0);
    Replica b(2);
    b.doc.merge(a.doc);
    a.doc.removeFormatWithPayload(2, 1, TextStyle::Link);
    // Here b still has the live link and types X behind its start marker, while a has already
    // deleted that marker.
    b.insert("X", 2);
    a.doc.merge(b.doc);
    // The fresh start and X both belong right behind the old start marker. The start has to come
    // first, or the text would read abX[acd]aef and X would have left the link it was typed into.
    ASSERT_TRUE(a.doc.reinsertFormatRangeWithPayload(link, TextStyle::Link, "t", a.nextIds(2)));
    b.doc.merge(a.doc);
    EXPECT_EQ(markup(a.doc), markup(b.doc));
    EXPECT_EQ(markup(a.doc), "ab[aXcd]aef");
}

TEST(TextDocumentUnformatTest, ApplyFormatChangeRedoesUnderFreshIds)
{
    Replica r;
    r.insert("abcdefgh", 0);
    const auto first = r.doc.formatRange(2, 6, TextStyle::Bold, r.generator(), 0);
    // Taking bold from ef replaces the pair on 2-8 by one on cd and one on gh; change holds these
    // two as added and the old one as removed.
    const auto change = r.doc.removeFormat(4, 2, TextStyle::Bold, r.generator());
    ASSERT_EQ(unformatBoldMask(r.doc), "--bb--bb");
    Recorder events;
    events.attach(r.doc);
    // Undo: drop the re-formatted pairs and bring the removed one back.
    std::vector<std::pair<Id, Id>> restored;
    // The callback reports each old id with its replacement, because the restored pair does not
    // get its former ids back. A later redo has to address the new one.
    r.doc.applyFormatChange(change.added, change.removed, TextStyle::Bold, r.generator(),
                            [&](Id o, Id n) { restored.emplace_back(o, n); });
    EXPECT_EQ(unformatBoldMask(r.doc), "--bbbbbb");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored.front().first, first.added.front());
    EXPECT_EQ(r.doc.lookupItem(crdt::endIdOf(restored.front().second)).position, 8);
    EXPECT_TRUE(events.events.contains("ranges 2-8")) << events.events.join("|").toStdString();
    // Markers have no visual length: their deletion removes no text.
    for (const QString &event : events.events)
        EXPECT_FALSE(event.startsWith("rem")) << event.toStdString();

    // A restore id whose marker is live makes nothing.
    const auto before = markup(r.doc);
    // This id was just restored, so its marker is live and a second pair would double the bold
    // count. With nothing to restore, as in the last call, an empty generator is enough.
    r.doc.applyFormatChange({}, {restored.front().second}, TextStyle::Bold, r.generator(), {});
    EXPECT_EQ(markup(r.doc), before);
    r.doc.applyFormatChange({}, {}, TextStyle::Bold, {}, {});
}

} // namespace
