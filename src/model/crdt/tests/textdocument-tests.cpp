/*
 * Checks how a document takes in text and images, finds characters by id or position, styles
 * paragraphs, copies itself and replays its content to listeners. Most tests fill a Replica,
 * attach a Recorder and compare its event strings, where "ins 2 X b1i0a0" gives the position, the
 * text and the bold, italic and link counts. Ids are an author and a counter, and some tests spell
 * them out because the neighbours an item remembers depend on them.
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
using texttest::markup;
using texttest::Recorder;
using texttest::Replica;

TEST(TextDocumentInsertTest, TypingJoinsIntoOneRun)
{
    Replica r(5);
    // An id range includes both ends, so 10 to 12 serves three characters. The d continues with 13
    // right behind 12, which lets it join the run instead of starting a second item.
    r.doc.insertText("abc", 0, {Id(5, 10), Id(5, 12)});
    r.doc.insertText("d", 3, {Id(5, 13), Id(5, 13)});
    ASSERT_EQ(r.doc.items().size(), 1u);
    EXPECT_EQ(r.doc.items().front().value.str, "abcd");
    EXPECT_EQ(r.doc.idAt(3), Id(5, 13));
    EXPECT_EQ(r.doc.idAt(4), Id());
    EXPECT_EQ(r.doc.length(), 4);
}

TEST(TextDocumentInsertTest, RefusesIdsThatDoNotFitTheText)
{
    struct Row
    {
        const char *name;
        QString text;
        crdt::IdRange ids;
    };
    // In the last row the counters 1 to 2 would fit two characters; the differing authors alone
    // make it invalid. A refused insert leaves no item and sends no event.
    const std::vector<Row> rows = {
        {"range longer than text", "xy", {Id(5, 10), Id(5, 12)}},
        {"null first", "x", {Id(), Id(5, 1)}},
        {"empty text", "", {Id(5, 1), Id(5, 1)}},
        {"range of two authors", "xy", {Id(5, 1), Id(6, 2)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r(5);
        Recorder events;
        events.attach(r.doc);
        LogCapture log;
        r.doc.insertText(row.text, 0, row.ids);
        EXPECT_TRUE(log.contains("Bad insert action of"));
        EXPECT_TRUE(r.doc.items().empty());
        EXPECT_TRUE(events.events.isEmpty());
    }
}

TEST(TextDocumentInsertTest, InsertInsideARunSplitsIt)
{
    Replica r(1);
    r.doc.insertText("abcd", 0, {Id(1, 1), Id(1, 4)});
    r.doc.insertText("X", 2, {Id(1, 5), Id(1, 5)});
    EXPECT_EQ(r.doc.plainText(), "abXcd");
    ASSERT_EQ(r.doc.items().size(), 3u);
    const auto &inserted = *std::next(r.doc.items().begin());
    // The new item records the characters on both sides of the split, b and c. The split-off cd
    // names b as its left neighbour, not X, and keeps the empty right side of the original run, so
    // a later insert does not rewrite where cd came from.
    EXPECT_EQ(inserted.left, Id(1, 2));
    EXPECT_EQ(inserted.right, Id(1, 3));
    const auto &second = r.doc.items().back();
    EXPECT_EQ(second.left, Id(1, 2));
    EXPECT_EQ(second.right, Id());
}

TEST(TextDocumentInsertTest, WantedStateDecidesSideOfAStyleBoundary)
{
    struct Row
    {
        const char *name;
        std::optional<FormatState> wanted;
        QString expected;
        int reportedBold;
    };
    // Visual position 2 has two places, before and behind the bold end marker, and the wanted
    // state picks one. Bold puts X before the marker, plain puts it behind, and with no wish the
    // place behind is taken as well.
    const std::vector<Row> rows = {
        {"plain wanted", FormatState {}, "[bab]bXcd", 0},
        {"bold wanted", FormatState {1, 0, 0}, "[babX]bcd", 1},
        {"nothing wanted", std::nullopt, "[bab]bXcd", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Replica r;
        r.insert("abcd", 0);
        r.doc.formatRange(0, 2, TextStyle::Bold, r.generator(), 0);
        Recorder events;
        events.attach(r.doc);
        r.doc.insertText("X", 2, r.nextIds(1), row.wanted);
        EXPECT_EQ(markup(r.doc), row.expected);
        EXPECT_EQ(events.events, QStringList {QString("ins 2 X b%1i0a0").arg(row.reportedBold)});
    }
}

TEST(TextDocumentInsertTest, TypingAtTheEndOfABoldRangeAtTheDocumentEnd)
{
    Replica r;
    r.insert("ab", 0);
    r.doc.formatRange(0, 2, TextStyle::Bold, r.generator(), 0);
    // The bold c goes in front of the end marker although nothing follows it. That moves the end
    // of the bold range to 3, where the plain d must then land behind the marker.
    r.doc.insertText("c", 2, r.nextIds(1), FormatState {1, 0, 0});
    r.doc.insertText("d", 3, r.nextIds(1), FormatState {});
    EXPECT_EQ(markup(r.doc), "[babc]bd");
}

TEST(TextDocumentInsertTest, AtTheEndTheOpenStylesAndTheRealPositionAreReported)
{
    Replica r;
    ItemBuilder b {r};
    // A start whose end never arrived: the style stays open to the end of the text.
    b.marker(FormatMarker::BoldStart);
    b.text("abc");
    r.doc.removeText(2, 1);
    Recorder events;
    events.attach(r.doc);
    // The deleted c still sits behind ab, yet x is reported at 2. For y the requested 10 is beyond
    // the three characters, so listeners get 3, the place where it really went.
    r.doc.insertText("x", 2, r.nextIds(1));
    r.doc.insertText("y", 10, r.nextIds(1));
    EXPECT_EQ(events.events, (QStringList {"ins 2 x b1i0a0", "ins 3 y b1i0a0"}));
    EXPECT_EQ(r.doc.plainText(), "abxy");
}

TEST(TextDocumentInsertTest, ImageReportsItsCharacterThenItself)
{
    Replica r;
    r.insert("abcd", 0);
    Recorder events;
    events.attach(r.doc);
    const QUuid image = QUuid::createUuid();
    // An image takes up one character, U+FFFC, in both length and plain text. The character is
    // announced first, so a listener already has it when the image event for the same position
    // arrives.
    r.doc.insertImage(image, 2, r.nextId());
    EXPECT_EQ(events.events,
              (QStringList {QString("ins 2 %1 b0i0a0").arg(QChar(0xfffc)),
                            QString("img 2 %1").arg(image.toString())}));
    EXPECT_EQ(r.doc.length(), 5);
    EXPECT_EQ(r.doc.plainText(), QString("ab%1cd").arg(QChar(0xfffc)));
    std::vector<std::pair<QUuid, int>> seen;
    r.doc.notifyImages(0, 5, [&](const QUuid &u, int p) { seen.emplace_back(u, p); });
    EXPECT_EQ(seen, (std::vector<std::pair<QUuid, int>> {{image, 2}}));
}

TEST(TextDocumentLookupTest, IdsOfDeletedAndUnknownItems)
{
    Replica r;
    r.insert("abcdef", 0);
    const Id c = r.doc.idAt(2);
    r.doc.removeText(1, 3);
    // A deleted character still has a position, the place where it would stand: c maps to 1,
    // between a and e. Only ids the document does not know give -1.
    EXPECT_EQ(r.doc.lookupItem(c).position, 1);
    EXPECT_EQ(r.doc.lookupItem(Id(1, 500)).position, -1);
    EXPECT_EQ(r.doc.lookupItem(Id(2, 1)).position, -1);
    // Neighbours are taken by id and include deleted characters: behind a comes 1:2, the removed
    // b, not the visible e. At both ends of the document the result is the null id.
    EXPECT_EQ(r.doc.idBefore(r.doc.idAt(0)), Id());
    EXPECT_EQ(r.doc.idAfter(r.doc.idAt(0)), Id(1, 2));
    // Across the tombstone: the next item starts at the id behind the deleted ones.
    EXPECT_EQ(r.doc.idBefore(r.doc.idAt(1)), Id(1, 4));
    EXPECT_EQ(r.doc.idAfter(r.doc.idAt(2)), Id());
}

TEST(TextDocumentLookupTest, VisualPositionsOfManyIdsInOneWalk)
{
    Replica r;
    ItemBuilder b {r};
    const Id ab = b.text("ab");
    const Id bold = b.marker(FormatMarker::BoldStart);
    const Id cd = b.text("cd");
    b.marker(FormatMarker::BoldEnd);
    // The ids are passed out of order and the unknown 3:3 is simply left out of the result. The
    // bold marker and c share position 2; the state tells them apart, since a marker is reported
    // with the state in front of it.
    const auto found = r.doc.findVisualPositions({cd + 1, ab, bold, cd, Id(3, 3)});
    EXPECT_EQ(found.size(), 4u);
    EXPECT_EQ(found.at(ab).position, 0);
    EXPECT_EQ(found.at(bold).position, 2);
    EXPECT_EQ(found.at(bold).state, FormatState {});
    EXPECT_EQ(found.at(cd).position, 2);
    EXPECT_EQ(found.at(cd).state, (FormatState {1, 0, 0}));
    EXPECT_EQ(found.at(cd + 1).position, 3);
}

TEST(TextDocumentLookupTest, ParagraphAnchors)
{
    Replica r;
    r.insert("ab\ncd", 0);
    const Id newline = r.doc.idAt(2);
    struct Row
    {
        int position;
        Id anchor;
        int distance;
    };
    // A paragraph is anchored at the newline before it, the first one at the null id. The newline
    // at 2 still belongs to the first paragraph. Behind it the distance counts from the newline
    // itself, so position 4 gives 4 - 2 = 2.
    const std::vector<Row> rows = {
        {0, Id(), 0}, {1, Id(), 1}, {2, Id(), 2}, {3, newline, 1}, {4, newline, 2}, {5, newline, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.position);
        const auto anchor = r.doc.paragraphAt(row.position);
        EXPECT_EQ(anchor.anchor, row.anchor);
        EXPECT_EQ(anchor.distance, row.distance);
    }
    EXPECT_EQ(r.doc.paragraphStart(newline), 3);
    EXPECT_EQ(r.doc.paragraphStart(Id()), 0);
}

TEST(TextDocumentParagraphTest, SetStyleReportsOnlyChanges)
{
    using Style = crdt::ParagraphFormatting::StyleObject;
    Replica r;
    r.insert("ab\ncd", 0);
    Recorder events;
    events.attach(r.doc);
    const Style title = crdt::styleFromCode(2);
    const auto [anchor, previous] = r.doc.setParagraphStyleAt(4, title, r.nextId(), 1);
    EXPECT_EQ(anchor, r.doc.idAt(2));
    EXPECT_EQ(previous, Style {});
    EXPECT_EQ(events.events, QStringList {"para 3 2"});
    events.events.clear();
    // The return value is the style held before the call, here already title, and setting it again
    // notifies nobody.
    EXPECT_EQ(r.doc.setParagraphStyle(anchor, title, r.nextId(), 1), title);
    EXPECT_TRUE(events.events.isEmpty());
    // Back to the default: the old style is what undo needs.
    EXPECT_EQ(r.doc.setParagraphStyle(anchor, Style {}, r.nextId(), 1), title);
    EXPECT_EQ(events.events, QStringList {"para 3 0"});
}

TEST(TextDocumentInitializeTest, CopiesTextStylesAndParagraphsUnderFreshIds)
{
    using Style = crdt::ParagraphFormatting::StyleObject;
    Replica source;
    ItemBuilder b {source};
    b.text("\nab");
    // The nested starts raise the bold count to 2 over cd and leave 1 over the rest up to f. The
    // copy only needs bold to be on or off, so one pair from c to f replaces both.
    b.marker(FormatMarker::BoldStart);
    b.marker(FormatMarker::BoldStart);
    b.text("cd");
    b.marker(FormatMarker::BoldEnd);
    b.text("e\nf");
    b.marker(FormatMarker::BoldEnd);
    b.text("g");
    const Style indented = Style::text(crdt::TextProperties::FontSize::Paragraph, 2);
    const Style checked = Style::list(crdt::ListType::Checkbox, 1, crdt::CheckState::Checked);
    source.doc.setParagraphStyle(Id(), crdt::styleFromCode(2), source.nextId(), 0);
    source.doc.setParagraphStyleAt(1, indented, source.nextId(), 0);
    source.doc.setParagraphStyleAt(7, checked, source.nextId(), 0);

    Replica copy(2);
    Recorder events;
    events.attach(copy.doc);
    // The callback gets the number of ids needed and returns the first of the reserved block.
    ASSERT_TRUE(
        copy.doc.initializeFrom(source.doc, [&copy](int n) { return copy.nextIds(n).first; }));
    EXPECT_EQ(markup(copy.doc), "\nab[bcde\nf]bg");
    EXPECT_EQ(copy.doc.styleOf(Id()), crdt::styleFromCode(2));
    EXPECT_EQ(copy.doc.styleOf(copy.doc.idAt(0)), indented);
    EXPECT_EQ(copy.doc.styleOf(copy.doc.idAt(6)), checked);
    for (const auto &item : copy.doc.items())
        EXPECT_EQ(item.id.author(), 2);
    EXPECT_TRUE(events.events.contains("ins 3 cde\nf b1i0a0"));
}

TEST(TextDocumentInitializeTest, RefusesLinksAndBadItems)
{
    Replica withLink;
    ItemBuilder b {withLink};
    b.text("ab");
    b.marker(FormatMarker::LinkStart, "https://example.org");
    b.text("c");
    b.marker(FormatMarker::LinkEnd);

    Replica withUnknown;
    ItemBuilder u {withUnknown};
    u.text("ab");
    u.add(crdt::Text::marker(9));

    const std::vector<std::pair<Replica *, QString>> rows = {
        {&withLink, "Link detected in initalizeFrom, aborting"},
        {&withUnknown, "Invalid data in item Item(1:3-1:3"},
    };
    for (const auto &[source, message] : rows) {
        SCOPED_TRACE(message.toStdString());
        Replica copy(2);
        LogCapture log;
        EXPECT_FALSE(
            copy.doc.initializeFrom(source->doc, [&copy](int n) { return copy.nextIds(n).first; }));
        EXPECT_TRUE(log.contains(message));
    }
}

TEST(TextDocumentReplayTest, NotifyAllJoinsRunsAndReportsImagesAndParagraphs)
{
    Replica r;
    ItemBuilder b {r};
    b.text("ab");
    b.text("cd");
    b.marker(FormatMarker::ItalicStart);
    b.add(crdt::Text::image(QUuid("{11111111-2222-3333-4444-555555555555}")));
    b.text("e");
    b.marker(FormatMarker::ItalicEnd);
    r.doc.setParagraphStyle(Id(), crdt::styleFromCode(4), r.nextId(), 0);
    Recorder events;
    events.attach(r.doc);
    r.doc.notifyAll();
    // The two pieces ab and cd arrive as one insert because their styles match. The image is
    // reported apart from the e behind it, and paragraph styles come last, once their text is
    // there.
    EXPECT_EQ(events.events,
              (QStringList {"ins 0 abcd b0i0a0", QString("ins 4 %1 b0i1a0").arg(QChar(0xfffc)),
                            "img 4 {11111111-2222-3333-4444-555555555555}", "ins 5 e b0i1a0",
                            "para 0 4"}));
}

} // namespace
