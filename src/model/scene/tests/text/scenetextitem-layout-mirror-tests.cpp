/*
 * Checks that the layout document follows the edits made to the replicated text: its blocks,
 * paragraph and character formats, list numbers and width, together with the cursor, selection and
 * compose range that edits shift. A test changes the text through helpers such as insert, remove,
 * format and setStyle, then reads the result from the item, from layout() and from the recorded
 * signals. Where signals are counted after some preparation, the counts are cleared first, so that
 * they belong to the step under test. Loops over rows call SetUp again because each row expects to
 * start from an empty text.
 */
#include "text/scenetextitem-test-support.h"
#include "text/textlistmarkers.h"

#include "testsupport/category-log.h"

#include <vector>

namespace {

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

TEST_F(SceneTextItemTest, LineFeedSplitsBlockAndStartsAPlainParagraph)
{
    insert(0, "xy");
    setStyle(0, ParagraphStyle::title());
    signalCount.clear();

    // The new text goes in front of xy, so its line feed carries xy into the second block. The
    // first paragraph keeps the title style, while c at 3 and x at 5 both end up in the new plain
    // one.
    insert(0, "ab\ncd");
    EXPECT_EQ(blockTexts(), (QStringList {"ab", "cdxy"}));
    EXPECT_EQ(item->paragraphStyleAt(0), ParagraphStyle::title());
    EXPECT_EQ(item->paragraphStyleAt(3), ParagraphStyle::paragraph());
    // xy came from the title: the new paragraph's formatting gives it the plain look too.
    const QFont plain = item->formats().charFormat(ParagraphStyle::paragraph()).font();
    EXPECT_EQ(formatAt(3).font().pixelSize(), plain.pixelSize());
    EXPECT_EQ(formatAt(5).font().pixelSize(), plain.pixelSize());
    EXPECT_EQ(signalCount["paragraph"], 1);
    EXPECT_EQ(lastParagraph.first, 3);
    // Both height signals are the paragraph formatting's: one for the style, one for the
    // character formats it restores.
    EXPECT_EQ(signalCount["height"], 2);
    // The insertion is reported once, although it touches two blocks.
    EXPECT_EQ(signalCount["inserted"], 1);
    EXPECT_EQ(signalCount["length"], 1);
}

TEST_F(SceneTextItemTest, LineFeedAtTheEndNeedsNoParagraphFormatting)
{
    // No existing text is carried into the new paragraph here, so the formatting step, and the
    // second height signal that comes with it, do not occur.
    insert(0, "ab\ncd");
    EXPECT_EQ(blockTexts(), (QStringList {"ab", "cd"}));
    EXPECT_EQ(signalCount["paragraph"], 0);
    EXPECT_EQ(signalCount["height"], 1);
}

TEST_F(SceneTextItemTest, InsertionBeforeTheCursorShiftsIt)
{
    struct Row
    {
        const char *name;
        int at;
        int cursor;
    };
    // Only an insertion strictly before the cursor moves it: two characters at 3 take it from 4 to
    // 6, while the same two at 4 leave it in front of them.
    const std::vector<Row> rows = {
        {"at the cursor", 4, 4},
        {"before it", 3, 6},
        {"after it", 5, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        insert(0, "abcdef");
        item->setCursorIndex(4, 0);
        insert(row.at, "xy");
        EXPECT_EQ(item->cursorIndex(), row.cursor);
    }
}

TEST_F(SceneTextItemTest, EditsMoveTheSelection)
{
    struct Row
    {
        const char *name;
        std::pair<int, int> selection;
        int at;
        int delta;
        std::optional<std::pair<int, int>> expected;
    };
    // A selection may be given with its larger end first, and the result keeps that order. Text
    // inserted at the right end is taken into the selection, so (5, 2) becomes (8, 2). Removing
    // exactly the selected text leaves no selection rather than an empty one. For {4, 8}, removing
    // 1 to 6 sets the left end to 1 and takes the full five off the right end, which gives 3.
    const std::vector<Row> rows = {
        {"insert in front", {5, 2}, 0, 3, std::make_pair(8, 5)},
        {"insert at the right end", {5, 2}, 5, 3, std::make_pair(8, 2)},
        {"insert behind", {5, 2}, 6, 3, std::make_pair(5, 2)},
        {"remove the selection", {2, 5}, 2, -3, std::nullopt},
        {"remove inside", {2, 6}, 3, -2, std::make_pair(2, 4)},
        // The left end stops where the removal starts, never below it.
        {"remove into the left end", {4, 8}, 1, -5, std::make_pair(1, 3)},
        {"remove from the start into it", {2, 8}, 0, -4, std::make_pair(0, 4)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        insert(0, "abcdefghij");
        item->setSelection(row.selection.first, row.selection.second);
        // The sign of delta chooses the edit: a positive value inserts that many characters, a
        // negative one removes as many.
        if (row.delta > 0)
            insert(row.at, QString(row.delta, 'x'));
        else
            remove(row.at, -row.delta);
        EXPECT_EQ(item->selection(), row.expected);
    }
}

TEST_F(SceneTextItemTest, RemovingASeparatorReformatsTheJoinedParagraph)
{
    insert(0, "ab\ncd");
    setStyle(0, ParagraphStyle::numberedList());
    setStyle(3, ParagraphStyle::numberedList());
    ASSERT_EQ(layout().lastBlock().userState(), 2);
    signalCount.clear();

    // Takes out b, the line feed and c in one removal, so the blocks join into "ad". The joined
    // paragraph is formatted again from its start at 0, and its number is 1.
    remove(1, 3);
    EXPECT_EQ(blockTexts(), (QStringList {"ad"}));
    EXPECT_EQ(signalCount["paragraph"], 1);
    EXPECT_EQ(lastParagraph.first, 0);
    EXPECT_EQ(item->paragraphStyleAt(0), ParagraphStyle::numberedList());
    EXPECT_EQ(layout().firstBlock().userState(), 1);
    EXPECT_EQ(signalCount["removed"], 1);
}

TEST_F(SceneTextItemTest, EditsMoveTheComposeRange)
{
    struct Row
    {
        const char *name;
        int at;
        int delta;
        int start;
        int length;
    };
    // The range starts at 4 with length 5, so it ends at 9. Two characters inserted at 9 still
    // join it and make it 7 long. Removing 2 to 7 takes three of its characters and leaves two,
    // starting at 2. Removing 7 to 11 takes two off its end and leaves three.
    const std::vector<Row> rows = {
        {"insert in front", 2, 1, 5, 5},      {"insert at its end", 9, 2, 4, 7},
        {"insert behind", 10, 2, 4, 5},       {"remove over its start", 2, -5, 2, 2},
        {"remove in front", 0, -1, 3, 5},     {"remove inside", 6, -1, 4, 4},
        {"remove over its end", 7, -4, 4, 3}, {"remove behind", 10, -2, 4, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        insert(0, "abcdefghijkl");
        item->setComposeRange(4, 5);
        if (row.delta > 0)
            insert(row.at, QString(row.delta, 'x'));
        else
            remove(row.at, -row.delta);
        EXPECT_EQ(item->composeStart(), row.start);
        EXPECT_EQ(item->composeLength(), row.length);
        // The underline of the compose range lives in the formats of the block's QTextLayout, not
        // in the document's character formats. It has to be set again after each edit, and exactly
        // one entry may remain, or an old underline would stay beside the new one.
        const QList<QTextLayout::FormatRange> formats = layout().firstBlock().layout()->formats();
        ASSERT_EQ(formats.size(), 1);
        EXPECT_EQ(formats.front().start, row.start);
        EXPECT_EQ(formats.front().length, row.length);
        EXPECT_TRUE(formats.front().format.fontUnderline());
    }
}

TEST_F(SceneTextItemTest, CharacterFormatsFollowTheReplicatedText)
{
    insert(0, "abc\ndef");
    setStyle(4, ParagraphStyle::subheading2());
    signalCount.clear();
    // Bold covers positions 1 to 5, which runs across the line feed at 3 into the subheading, and
    // italic covers only c at 2. The f at 6 stays outside and shows the subheading's own weight of
    // 500.
    format(1, 5, crdt::TextStyle::Bold);
    format(2, 1, crdt::TextStyle::Italic);

    // Subheading2 is set in a medium weight; its bold is heavier than elsewhere.
    const std::vector<std::pair<int, int>> weights
        = {{0, 400}, {1, 700}, {2, 700}, {4, 800}, {5, 800}, {6, 500}};
    for (const auto &[position, weight] : weights) {
        SCOPED_TRACE(position);
        EXPECT_EQ(formatAt(position).fontWeight(), weight);
    }
    EXPECT_TRUE(formatAt(2).fontItalic());
    // The b at 1 is bold only, so the italic range must not have spread to its neighbour.
    EXPECT_FALSE(formatAt(1).fontItalic());
    // The style before a position counts.
    EXPECT_EQ(item->characterStyleAt(3), CharacterStyle::Bold | CharacterStyle::Italic);
    EXPECT_EQ(item->characterStyleAt(6), CharacterStyle::Bold);
    // Unlike characterStyleAt, this reads the character at the position itself: c at 2 is bold and
    // italic, while b before it is only bold.
    EXPECT_EQ(item->stylesAt(2), CharacterStyle::Bold | CharacterStyle::Italic);
    EXPECT_GE(signalCount["formatted"], 1);
}

TEST_F(SceneTextItemTest, FormattingTwoParagraphsReportsTheWholeRange)
{
    insert(0, "abc\ndef");
    format(1, 5, crdt::TextStyle::Bold);
    // The format crosses a paragraph border, but the last report holds the full range, not just
    // the part in the second paragraph.
    EXPECT_EQ(lastFormatted, std::make_pair(1, 5));
    // The separator between the paragraphs, whose format is the second block's character
    // format, keeps it.
    EXPECT_EQ(layout().lastBlock().charFormat().fontWeight(), 400);
    EXPECT_EQ(formatAt(4).fontWeight(), 700);
}

TEST_F(SceneTextItemTest, LinksCarryTheirLookAndTarget)
{
    insert(0, "see here");
    // The link covers "here", positions 4 to 7. Position 6 lies inside it and reports both target
    // and style; position 2 lies before it and reports neither.
    text().formatRangeWithPayload(4, 4, crdt::TextStyle::Link, "https://example.org/a", generator(),
                                  1);
    EXPECT_EQ(item->linkAt(6), "https://example.org/a");
    EXPECT_EQ(item->characterStyleAt(6), CharacterStyle::Link);
    EXPECT_EQ(item->linkAt(2), QString());
    EXPECT_EQ(item->characterStyleAt(2), CharacterStyle::None);
}

TEST_F(SceneTextItemTest, ParagraphStyleKeepsCharacterFormats)
{
    insert(0, "abc");
    format(1, 1, crdt::TextStyle::Bold);
    signalCount.clear();
    setStyle(0, ParagraphStyle::title());

    const QTextBlock block = layout().firstBlock();
    // Block formats are compared as a whole, so a property left over from the plain style would
    // fail here.
    EXPECT_EQ(block.blockFormat(), item->formats().blockFormat(ParagraphStyle::title()));
    const QFont title = item->formats().charFormat(ParagraphStyle::title()).font();
    EXPECT_EQ(formatAt(0).font().pixelSize(), title.pixelSize());
    // The bold b keeps 700, while its neighbours a and c take on the title's size and weight. A
    // style change therefore has to put the character formats back over the paragraph's own.
    EXPECT_EQ(formatAt(1).fontWeight(), 700);
    EXPECT_EQ(formatAt(2).fontWeight(), fontWeightForStyle(ParagraphStyle::title()));
    EXPECT_EQ(signalCount["paragraph"], 1);
    EXPECT_EQ(lastParagraph.second, ParagraphStyle::title());
}

TEST_F(SceneTextItemTest, NumberedParagraphsCountPerLevel)
{
    const ParagraphStyle numbered = ParagraphStyle::numberedList();
    struct Row
    {
        ParagraphStyle style;
        int number;
    };
    // A deeper list does not stop the count above it, so the sixth row goes on with 3 after the
    // nested items. A plain paragraph carries -1 and ends the counts, so the numbered rows behind
    // it begin at 1 again.
    const std::vector<Row> rows = {
        {numbered, 1},
        {numbered, 2},
        {numbered.withIndentLevel(1), 1},
        {numbered.withIndentLevel(1), 2},
        {numbered.withIndentLevel(2), 1},
        {numbered, 3},
        {ParagraphStyle::paragraph(), -1},
        {numbered, 1},
        {numbered.withIndentLevel(1), 1},
    };
    // One line feed fewer than there are rows makes as many empty paragraphs as rows. Each takes
    // one position, so paragraph i starts at position i, and i serves both setStyle and
    // findBlockByNumber.
    insert(0, QString(static_cast<int>(rows.size()) - 1, '\n'));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        setStyle(i, rows[i].style);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout().findBlockByNumber(i).userState(), rows[i].number);
    }
}

TEST_F(SceneTextItemTest, ListNumbersWrapAfter999)
{
    insert(0, QString(999, '\n'));
    // Styled in the layout alone and renumbered once: the paragraph formatting would
    // renumber the rest of the list for every paragraph.
    QTextCursor cursor(&layout());
    cursor.beginEditBlock();
    for (int i = 0; i < 1000; ++i) {
        cursor.setPosition(i);
        applyParagraphStyle(item->formats(), cursor, ParagraphStyle::numberedList());
    }
    cursor.endEditBlock();
    TextListMarkers(layout(), item->formats()).renumber(0);
    // Block numbers start at 0, so block 998 is the 999th item, the last before the count returns
    // to 1.
    EXPECT_EQ(layout().findBlockByNumber(998).userState(), 999);
    EXPECT_EQ(layout().findBlockByNumber(999).userState(), 1);
}

TEST_F(SceneTextItemTest, TextWidth)
{
    item->setTextWidth(800);
    EXPECT_EQ(item->requestedTextWidth(), 800);
    EXPECT_EQ(layout().textWidth(), 800);
    EXPECT_EQ(signalCount["width"], 1);
    EXPECT_EQ(signalCount["layout"], 1);
    item->setTextWidth(800);
    // Setting the same width again changes nothing, so the count stays at one signal.
    EXPECT_EQ(signalCount["width"], 1);

    // This form also takes the id of the change, which is stored as the timestamp of the width.
    // Merging compares such ids to decide which width is newer.
    item->updateTextWidth(600, crdt::Id(author, 5));
    EXPECT_EQ(item->textSettings().textWidth.value, 600.f);
    EXPECT_EQ(item->textSettings().textWidth.timestamp, crdt::Id(author, 5));
    EXPECT_EQ(layout().textWidth(), 600);

    // The layout column is centred in the requested width.
    item->setPosition(QPointF(100, 50));
    // Only the layout is narrowed, while the requested width stays 600. The spare 200 is split
    // evenly, so the left edge moves from 100 to 200.
    layout().setTextWidth(400);
    EXPECT_EQ(item->boundingRect().topLeft(), QPointF(200, 50));
    EXPECT_EQ(item->boundingRect().width(), 400);
}

TEST_F(SceneTextItemTest, MergeTakesTheNewerTextWidth)
{
    struct Row
    {
        const char *name;
        std::uint64_t theirCounter;
        bool taken;
    };
    // The item's own width has counter 5, so the other item's width wins with 8 and loses with 3.
    // The text is merged in both cases; only width and position depend on the comparison.
    const std::vector<Row> rows = {
        {"newer", 8, true},
        {"older", 3, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        item->updateTextWidth(740, crdt::Id(author, 5));
        SceneTextItem other(authors, nullptr);
        other.crdtDocument().insertText("merged", 0, nextIds(6));
        other.updateTextWidth(1000, crdt::Id(author, row.theirCounter));

        qztest::CategoryLogCapture log("qz.scenetextitem");
        item->updateTextWidthDuringMerge(other);
        EXPECT_EQ(layout().toPlainText(), "merged");
        if (row.taken) {
            EXPECT_EQ(item->requestedTextWidth(), 1000);
            // A width that is taken also moves the item: its x becomes minus half the new width,
            // so the column is centred on x = 0. A width that loses leaves the position alone.
            EXPECT_EQ(item->position(), QPointF(-500, 234));
            EXPECT_EQ(log.messages(),
                      std::vector<QString> {"Updating text width from 740->1000 during merge"});
        } else {
            EXPECT_EQ(item->requestedTextWidth(), 740);
            EXPECT_EQ(item->position(), QPointF(0, 0));
            EXPECT_TRUE(log.messages().empty());
        }
    }
}

} // namespace
