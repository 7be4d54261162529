/*
 * Edits and merges are checked against exact text, ids and owner notifications. A Replica numbers
 * its ids upwards from its counter, so expected ids follow from the order of calls: a first insert
 * of "abc" by author 1 gets 1:1 to 1:3. Where a Recorder is used, it is attached after the set-up,
 * so its events show only the steps that follow. The IdRemapTest cases work on a bare remap table
 * without a document.
 */
#include "crdt/text-idremap.h"

#include "text-test-support.h"

#include <gtest/gtest.h>

namespace {

using crdt::Id;
using crdt::IdRange;
using crdt::TextStyle;
using texttest::LogCapture;
using texttest::markup;
using texttest::Recorder;
using texttest::Replica;

TEST(TextDocumentRemoveTest, RemovedTextHoldsWhatUndoNeeds)
{
    Replica r;
    r.insert("abc\nefg", 0);
    // The newline before a paragraph anchors its style, so the style set at position 4 belongs to
    // the id of the character at position 3.
    const Id newline = r.doc.idAt(3);
    r.doc.setParagraphStyleAt(4, crdt::styleFromCode(4), r.nextId(), 0);
    Recorder events;
    events.attach(r.doc);
    const auto removed = r.doc.removeText(2, 3);
    EXPECT_EQ(removed.text, "c\ne");
    ASSERT_EQ(removed.ranges.size(), 1u);
    // Positions 2 to 4 hold the ids 1:3 to 1:5. They are consecutive and nothing lies between
    // them, so one range covers all three.
    EXPECT_EQ(removed.ranges.front(), (IdRange {Id(1, 3), Id(1, 5)}));
    ASSERT_EQ(removed.paragraphs.size(), 1u);
    EXPECT_EQ(removed.paragraphs.front().anchor, newline);
    EXPECT_EQ(removed.paragraphs.front().style, crdt::styleFromCode(4));
    EXPECT_EQ(r.doc.styleOf(newline), crdt::ParagraphFormatting::StyleObject {});
    EXPECT_EQ(events.events, QStringList {"rem 2 3"});
    EXPECT_EQ(r.doc.plainText(), "abfg");

    // Undo puts the characters back behind their deleted originals under fresh ids.
    events.events.clear();
    // This restores the text only. The style was handed over separately in the removed paragraphs,
    // under the old newline's id.
    r.doc.reinsertText(removed.text, removed.ranges.front().first, r.nextIds(3));
    EXPECT_EQ(r.doc.plainText(), "abc\nefg");
    EXPECT_EQ(events.events, QStringList {"ins 2 c\ne b0i0a0"});
}

TEST(TextDocumentRemoveTest, MarkersStayAndImagesAreReported)
{
    Replica r;
    r.insert("abcdef", 0);
    r.doc.formatRange(2, 2, TextStyle::Bold, r.generator(), 0);
    const QUuid image("{11111111-2222-3333-4444-555555555555}");
    r.doc.insertImage(image, 5, r.nextId());
    Recorder events;
    events.attach(r.doc);
    const auto removed = r.doc.removeText(1, 5);
    EXPECT_EQ(markup(r.doc), "a[b]bf");
    EXPECT_EQ(removed.text, QString("bcde%1").arg(QChar(0xfffc)));
    // Before the removal the layout is ab[bcd]be, image, f. The ids of b to e are consecutive, but
    // the markers cut them into b, cd and e; the image is the fourth range, hence index 3.
    ASSERT_EQ(removed.ranges.size(), 4u);
    EXPECT_EQ(removed.imageRanges, std::unordered_set<int> {3});
    EXPECT_EQ(events.events,
              (QStringList {"imgrem {11111111-2222-3333-4444-555555555555}", "rem 1 5"}));
}

TEST(TextDocumentRemoveTest, InvalidRemovals)
{
    Replica r;
    r.insert("ab", 0);
    Recorder events;
    events.attach(r.doc);
    for (const auto &[position, length, warning] : std::vector<std::tuple<int, int, QString>> {
             {0, 0, "- calling remove text with invalid length: 0"},
             {2, 1, "- position not found"}}) {
        // A new capture for each case keeps a warning from the case before from satisfying this
        // one.
        LogCapture log;
        const auto removed = r.doc.removeText(position, length);
        EXPECT_TRUE(removed.ranges.empty());
        EXPECT_TRUE(log.contains(warning));
    }
    EXPECT_TRUE(events.events.isEmpty());
    // A length past the end deletes to the end and reports what was asked.
    r.doc.removeText(1, 10);
    EXPECT_EQ(r.doc.plainText(), "a");
    EXPECT_EQ(events.events, QStringList {"rem 1 10"});
}

TEST(TextDocumentRemoveTest, UndoOfAnInsertionRemovesItsIdsOnly)
{
    Replica r;
    r.insert("abc", 0);
    const IdRange typed = r.nextIds(3);
    // Gives aXYZbc; the italic range then covers aXY, so its end marker falls between Y and Z.
    r.doc.insertText("XYZ", 1, typed);
    r.doc.formatRange(0, 3, TextStyle::Italic, r.generator(), 0);
    Recorder events;
    events.attach(r.doc);
    r.doc.removeIdRange(typed);
    EXPECT_EQ(markup(r.doc), "[ia]ibc");
    // The italic end split the typed run: each piece is reported where it was.
    EXPECT_EQ(events.events, (QStringList {"rem 1 2", "rem 1 1"}));
    // A null range must be accepted. No expectation follows, so this covers only that the call
    // returns.
    r.doc.removeIdRange({Id(), Id()});
}

TEST(TextDocumentRemoveTest, DeletingNewlinesByIdDropsTheirParagraphStyles)
{
    Replica r;
    r.insert("ab", 0);
    const crdt::IdRange typed = r.nextIds(4);
    // The text becomes "ab\nc\nd", with newlines at positions 2 and 4 whose ids are the first
    // typed id and that id + 2. The styles set at 3 and 5 hang on those two newlines, while the
    // one set at 0 belongs to the first paragraph, which has no newline before it.
    r.doc.insertText("\nc\nd", 2, typed);
    r.doc.setParagraphStyleAt(0, crdt::styleFromCode(2), r.nextId(), 0);
    r.doc.setParagraphStyleAt(3, crdt::styleFromCode(4), r.nextId(), 0);
    r.doc.setParagraphStyleAt(5, crdt::styleFromCode(6), r.nextId(), 0);
    Recorder events;
    events.attach(r.doc);
    r.doc.removeIdRange(typed);
    EXPECT_EQ(r.doc.plainText(), "ab");
    EXPECT_FALSE(r.doc.paragraphs().contains(typed.first));
    EXPECT_FALSE(r.doc.paragraphs().contains(typed.first + 2));
    // The paragraph the removed lines merged into is reported with its own style.
    EXPECT_EQ(events.events, (QStringList {"rem 2 4", "para 0 2"}));
}

TEST(TextDocumentRemoveTest, ReinsertAfterConcurrentTypingAgreesOnEveryReplica)
{
    Replica a(1);
    a.insert("abcdef", 0);
    Replica b(2);
    b.doc.merge(a.doc);
    const auto removed = a.doc.removeText(2, 2);
    b.doc.merge(a.doc);
    b.insert("X", 2);
    a.doc.merge(b.doc);
    // The place is found from the id of the deleted c, not from a position. That is why cd returns
    // ahead of the X that was typed into the gap.
    a.doc.reinsertText(removed.text, removed.ranges.front().first, a.nextIds(2));
    b.doc.merge(a.doc);
    EXPECT_EQ(a.doc.plainText(), b.doc.plainText());
    EXPECT_EQ(a.doc.plainText(), "abcdXef");
}

TEST(TextDocumentRemoveTest, BadReinsertIsRefused)
{
    Replica r;
    r.insert("abc", 0);
    r.doc.removeText(0, 2);
    LogCapture log;
    // Two characters come with three ids, 1:10 to 1:12. The counts must match, otherwise nothing
    // is inserted and the mismatch is logged.
    r.doc.reinsertText("ab", Id(1, 1), {Id(1, 10), Id(1, 12)});
    EXPECT_TRUE(log.contains("Bad re-insert action of 2 characters range: 1:10-1:12"));
    EXPECT_EQ(r.doc.plainText(), "c");
}

TEST(TextDocumentRemoveTest, ImageReinsertion)
{
    Replica r;
    r.insert("ab", 0);
    const QUuid image("{11111111-2222-3333-4444-555555555555}");
    const Id id = r.nextId();
    r.doc.insertImage(image, 1, id);
    r.doc.removeText(1, 1);
    Recorder events;
    events.attach(r.doc);
    // Only ids are passed, so the UUID in the second event has to come from the deleted original.
    r.doc.reinsertImage(id, r.nextId());
    EXPECT_EQ(events.events,
              (QStringList {QString("ins 1 %1 b0i0a0").arg(QChar(0xfffc)),
                            "img 1 {11111111-2222-3333-4444-555555555555}"}));
}

TEST(IdRemapTest, ChainsGrowAtTheirEndAndNeverCycle)
{
    crdt::IdRemap remap;
    const Id a(1, 1), b(1, 2), c(1, 3);
    crdt::recordRemap(remap, a, b);
    // Since a already leads to b, the new target is attached at the end of the chain, as b to c,
    // and the entry for a stays as it was.
    crdt::recordRemap(remap, a, c);
    EXPECT_EQ(remap.at(a), b);
    EXPECT_EQ(remap.at(b), c);
    EXPECT_EQ(crdt::remapId(remap, a), c);
    // Following a already ends at c, so storing this entry would close a loop; it is left out.
    crdt::recordRemap(remap, c, a);
    EXPECT_EQ(remap.count(c), 0u);
    EXPECT_EQ(crdt::remapIds(remap, {a, Id(7, 7)}), (std::vector<Id> {c, Id(7, 7)}));
}

TEST(IdRemapTest, RangesSplitWhereIdsWereReplaced)
{
    crdt::IdRemap remap;
    crdt::recordRemap(remap, Id(4, 2), Id(9, 7));
    // Only the middle id has a replacement, so the range falls into three, kept in the order of
    // the old ids.
    EXPECT_EQ(
        crdt::remapIdRange(remap, {Id(4, 1), Id(4, 3)}),
        (std::vector<IdRange> {{Id(4, 1), Id(4, 1)}, {Id(9, 7), Id(9, 7)}, {Id(4, 3), Id(4, 3)}}));
    crdt::IdRemap whole;
    // The new ids are dealt out in sequence across both ranges: 4:1 and 4:2 become 9:20 and 9:21,
    // and 5:8 becomes 9:22. Neighbouring results are joined into one range again.
    crdt::recordRemaps(whole, {{Id(4, 1), Id(4, 2)}, {Id(5, 8), Id(5, 8)}}, Id(9, 20));
    EXPECT_EQ(crdt::remapIdRange(whole, {Id(4, 1), Id(4, 2)}),
              (std::vector<IdRange> {{Id(9, 20), Id(9, 21)}}));
    EXPECT_EQ(crdt::remapId(whole, Id(5, 8)), Id(9, 22));
}

TEST(TextDocumentMergeTest, ReportsMergedContentToTheOwner)
{
    Replica a(1);
    a.insert("ab", 0);
    Replica b(2);
    b.doc.merge(a.doc);
    b.insert("xy", 1);
    b.doc.formatRange(1, 2, TextStyle::Bold, b.generator(), 0);
    const QUuid image("{11111111-2222-3333-4444-555555555555}");
    b.doc.insertImage(image, 4, b.nextId());
    Recorder events;
    events.attach(a.doc);
    a.doc.merge(b.doc);
    EXPECT_EQ(markup(a.doc), markup(b.doc));
    // The merged text is reported without bold even though it is bold in the end; the formatting
    // follows as the separate event "ranges 1-3", whose end is exclusive.
    EXPECT_TRUE(events.events.contains("ins 1 xy b0i0a0"));
    // The image's character comes before the image itself.
    const auto character = events.events.indexOf(QString("ins 4 %1 b0i0a0").arg(QChar(0xfffc)));
    const auto picture = events.events.indexOf("img 4 {11111111-2222-3333-4444-555555555555}");
    // indexOf gives -1 for a missing event. Without this check, a missing character and a picture
    // at index 0 would pass the next comparison.
    EXPECT_GE(character, 0);
    EXPECT_EQ(picture, character + 1);
    EXPECT_TRUE(events.events.contains("ranges 1-3")) << events.events.join("|").toStdString();
}

TEST(TextDocumentMergeTest, ItemsAheadOfTheirAuthorWaitForTheRest)
{
    Replica a(1);
    a.insert("ab", 0);
    Replica b(3);
    b.doc.merge(a.doc);
    b.insert("c", 2);
    Replica c(3);
    c.doc.merge(b.doc);
    // Both replicas write as author 3, so c counts on from b's last id to keep the same id from
    // being made twice.
    c.counter = b.counter;
    // c continues author 3 from where b stopped; a learns of it before it hears of b.
    c.insert("def", 3);
    c.doc.removeText(2, 1);
    a.doc.merge(c.doc);
    Replica reference(1);
    // The reference sees the letter c alive first and deleted afterwards, while a gets everything
    // in one merge. Both routes must end in the same text.
    reference.doc.merge(b.doc);
    reference.doc.merge(c.doc);
    EXPECT_EQ(a.doc.plainText(), "abdef");
    EXPECT_EQ(a.doc.plainText(), reference.doc.plainText());
}

TEST(TextDocumentMergeTest, StyleOnANewlineDeletedHereIsDropped)
{
    Replica a(1);
    a.insert("ab\ncd", 0);
    Replica b(2);
    b.doc.merge(a.doc);
    const Id newline = a.doc.idAt(2);
    b.doc.setParagraphStyleAt(3, crdt::styleFromCode(2), b.nextId(), 0);
    // b never learns of this deletion, so its style arrives at a for a newline that is already
    // gone.
    a.doc.removeText(2, 1);
    Recorder events;
    events.attach(a.doc);
    a.doc.merge(b.doc);
    EXPECT_FALSE(a.doc.paragraphs().contains(newline));
    EXPECT_FALSE(events.events.contains("para 3 2"));

    // A style that arrives for a live newline is reported at its paragraph.
    Replica c(3);
    // b's first style arrives before the recorder is attached, so the only event expected below is
    // the change to code 10.
    c.doc.merge(b.doc);
    Recorder cEvents;
    cEvents.attach(c.doc);
    Replica d(2);
    d.doc.merge(b.doc);
    d.doc.setParagraphStyleAt(3, crdt::styleFromCode(10), d.nextId(), 0);
    c.doc.merge(d.doc);
    EXPECT_EQ(cEvents.events, QStringList {"para 3 10"});
}

} // namespace
