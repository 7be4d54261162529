/*
 * Drives the cursor, selection, style queries and input-method text of a text item that lies on no
 * page. Tests fill the text first, then place the cursor with an index and a number of pending
 * lines, which are empty lines behind the text that aren't part of it yet. A move or query
 * follows, and the result is read back from the item or from the Qt layout document. The signal
 * counts are shared within a test, so they are cleared right before the step they measure.
 */
#include "text/scenetextitem-test-support.h"

#include "testsupport/category-log.h"

#include <QAbstractTextDocumentLayout>

#include <vector>

namespace {

using scene::ParagraphStyle;
using CursorMove = SceneTextItem::MoveOperation;
namespace CharacterStyle = scene::CharacterStyle;

// One move and its expected result; from and to are text positions, and the name labels a failure.
struct CursorMoveRow
{
    const char *name;
    CursorMove op;
    int from;
    int to;
};

void expectCursorMoves(SceneTextItem &item, const std::vector<CursorMoveRow> &rows)
{
    for (const CursorMoveRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets its own start, so rows don't depend on their order.
        item.setCursorIndex(row.from, 0);
        item.moveCursor(row.op, SceneTextItem::OverscrollNotAllowed);
        EXPECT_EQ(item.cursorIndex(), row.to);
    }
}

TEST_F(SceneTextItemTest, WordMovesKeepApostrophesInsideWords)
{
    //              0         1         2
    //              0123456789012345678901234567
    insert(0, "don't stop rock'n'roll it' x");
    // An apostrophe belongs to a word only with letters on both sides: "rock'n'roll" is one word
    // from 11 to 22, but "it'" ends at 25, before its apostrophe. Position 5 is already the end of
    // "don't", so the next end of word is 10, behind "stop".
    expectCursorMoves(
        *item,
        {
            {"end of a word with an apostrophe", CursorMove::EndOfWord, 0, 5},
            {"end of a word from inside it", CursorMove::EndOfWord, 4, 5},
            {"end of a word of three parts", CursorMove::EndOfWord, 11, 22},
            {"end before a trailing apostrophe", CursorMove::EndOfWord, 23, 25},
            {"next word over an apostrophe", CursorMove::NextWord, 0, 6},
            {"next end of word at a word end", CursorMove::NextEndOfWord, 5, 10},
            {"previous word from its end", CursorMove::PreviousWord, 5, 0},
            {"previous word from behind the apostrophe", CursorMove::PreviousWord, 4, 0},
            {"previous word from the apostrophe", CursorMove::PreviousWord, 3, 0},
            {"previous word of three parts", CursorMove::PreviousWord, 22, 11},
            {"start of word inside it", CursorMove::StartOfWord, 4, 0},
            {"word left is previous word", CursorMove::WordLeft, 9, 6},
            {"word right is next word", CursorMove::WordRight, 6, 11},
        });
}

TEST_F(SceneTextItemTest, WordLeftRunsLogicallyForwardInRightToLeftText)
{
    insert(0, QString::fromUtf8("שלום עולם"));
    item->setCursorIndex(0, 0);
    // In right-to-left text the word on the left comes later in the string, so the index has to
    // grow from 0.
    item->moveCursor(CursorMove::WordLeft, SceneTextItem::OverscrollNotAllowed);
    EXPECT_GT(item->cursorIndex(), 0);
}

TEST_F(SceneTextItemTest, BlockMovesAtTheBlockEdgeReachTheNeighbour)
{
    //          ab|cd|ef
    insert(0, "ab\ncd\nef");
    // The blocks start at 0, 3 and 6. A cursor already on the edge goes one block further: from 3
    // the start is 0, and from 2, the end of "ab", the end is 5.
    expectCursorMoves(*item,
                      {
                          {"start of block inside", CursorMove::StartOfBlock, 4, 3},
                          {"start of block at the start", CursorMove::StartOfBlock, 3, 0},
                          {"end of block inside", CursorMove::EndOfBlock, 3, 5},
                          {"end of block at the end", CursorMove::EndOfBlock, 2, 5},
                      });
}

TEST_F(SceneTextItemTest, ImageParagraphsAreSkipped)
{
    // ab | image | image | cd, at positions 0, 3, 5 and 7.
    insert(0, "ab\n");
    // The text is built from front to back, so that every insert position exists when it is used.
    insertImage(3);
    insert(4, "\n");
    insertImage(5);
    insert(6, "\ncd");
    setStyle(3, ParagraphStyle::imageBlock());
    setStyle(5, ParagraphStyle::imageBlock());
    // The column isn't kept over the images. Down from 1 lands on 7, the start of "cd", and up
    // from 8 lands on 2, the end of "ab".
    expectCursorMoves(*item,
                      {
                          {"next character", CursorMove::NextCharacter, 2, 7},
                          {"down", CursorMove::Down, 1, 7},
                          {"previous character", CursorMove::PreviousCharacter, 7, 2},
                          {"up", CursorMove::Up, 8, 2},
                      });
}

TEST_F(SceneTextItemTest, ImageParagraphAtTheEnd)
{
    insert(0, "ab\n");
    insertImage(3);
    setStyle(3, ParagraphStyle::imageBlock());
    // The capture has to exist before the move, which is what writes the message.
    qztest::CategoryLogCapture log("qz.scenetextitem");
    item->setCursorIndex(2, 0);
    item->moveCursor(CursorMove::NextCharacter, SceneTextItem::OverscrollNotAllowed);
    // No text paragraph follows the image, so the cursor stops behind it at 4, the end of the
    // text.
    EXPECT_EQ(item->cursorIndex(), 4);
    EXPECT_EQ(log.messages(), std::vector<QString> {"Image block ended unexpectedly"});
}

TEST_F(SceneTextItemTest, MovesOnPendingLines)
{
    insert(0, "abc\ndef");
    const int end = 7;
    struct Row
    {
        const char *name;
        CursorMove op;
        int index;
        int pending;
    };
    // All rows start at index 7 with two pending lines. Up, left and previous block give up one
    // line and keep the index; moves that go back into the text drop both lines at once; forward
    // moves change nothing, as overscroll isn't allowed.
    const std::vector<Row> rows = {
        {"up", CursorMove::Up, end, 1},
        {"left", CursorMove::Left, end, 1},
        {"right", CursorMove::Right, end, 2},
        {"previous block", CursorMove::PreviousBlock, end, 1},
        {"previous character", CursorMove::PreviousCharacter, end - 1, 0},
        {"start", CursorMove::Start, 0, 0},
        {"word left", CursorMove::WordLeft, 4, 0},
        {"next character", CursorMove::NextCharacter, end, 2},
        {"end", CursorMove::End, end, 2},
        {"down without overscroll", CursorMove::Down, end, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        item->setCursorIndex(end, 2);
        // Placing the cursor changes the pending lines too, so its signals must not be counted
        // with those of the move.
        signalCount.clear();
        item->moveCursor(row.op, SceneTextItem::OverscrollNotAllowed);
        EXPECT_EQ(item->cursorIndex(), row.index);
        EXPECT_EQ(item->pendingNewlines(), row.pending);
        // One signal is expected however many lines go: dropping from 2 to 0 counts the same as
        // from 2 to 1.
        EXPECT_EQ(signalCount["height"], row.pending != 2 ? 1 : 0);
    }
}

TEST_F(SceneTextItemTest, UpFromTheLastPendingLineGoesToTheLineStart)
{
    insert(0, "abc\ndef");
    item->setCursorIndex(7, 1);
    item->moveCursor(CursorMove::Up, SceneTextItem::OverscrollNotAllowed);
    // With the last pending line gone the cursor enters "def" at its start, 4, not at the index 7
    // it had before.
    EXPECT_EQ(item->cursorIndex(), 4);
    EXPECT_EQ(item->pendingNewlines(), 0);
}

TEST_F(SceneTextItemTest, DownOnTheLastLineGoesToTheEnd)
{
    insert(0, "abc\ndef");
    for (const auto overscroll :
         {SceneTextItem::OverscrollNotAllowed, SceneTextItem::OverscrollAllowed}) {
        SCOPED_TRACE(overscroll);
        item->setCursorIndex(5, 0);
        item->moveCursor(CursorMove::Down, overscroll);
        EXPECT_EQ(item->cursorIndex(), 7);
        // No page, no room for a pending line.
        EXPECT_EQ(item->pendingNewlines(), 0);
    }
}

TEST_F(SceneTextItemTest, MovingClearsTheInputMethodUnderline)
{
    insert(0, "abcdef");
    item->setComposeRange(1, 3);
    item->setCursorIndex(3, 0);
    // Setting the index leaves the underline alone. Without this check the last expectation would
    // also pass if there had never been one.
    ASSERT_FALSE(layout().firstBlock().layout()->formats().isEmpty());
    item->moveCursor(CursorMove::NextCharacter, SceneTextItem::OverscrollNotAllowed);
    EXPECT_TRUE(layout().firstBlock().layout()->formats().isEmpty());
}

TEST_F(SceneTextItemTest, CursorQueries)
{
    insert(0, "abc\ndef");
    item->setCursorIndex(7, 0);
    EXPECT_TRUE(item->cursorAtEnd());
    EXPECT_TRUE(item->cursorOnLastLine());
    item->setCursorIndex(2, 0);
    EXPECT_FALSE(item->cursorAtEnd());
    EXPECT_FALSE(item->cursorOnLastLine());
    // A pending line lies behind the whole text, so the cursor counts as at the end even with an
    // index of 2.
    item->setCursorIndex(2, 1);
    EXPECT_TRUE(item->cursorAtEnd());
    EXPECT_TRUE(item->cursorOnLastLine());
    EXPECT_FALSE(item->canAddPendingLine());

    signalCount.clear();
    item->removePendingNewline();
    EXPECT_EQ(item->pendingNewlines(), 0);
    // With no pending line left the call does nothing and sends no second height signal.
    item->removePendingNewline();
    EXPECT_EQ(item->pendingNewlines(), 0);
    EXPECT_EQ(signalCount["height"], 1);
}

TEST_F(SceneTextItemTest, EmptyTextGetsALineForAVisibleCursor)
{
    // An empty block has no layout line at first; showing the cursor creates the one it stands on.
    ASSERT_EQ(layout().firstBlock().layout()->lineCount(), 0);
    item->setCursorIndex(0, 0);
    item->setCursorVisible(true);
    EXPECT_EQ(layout().firstBlock().layout()->lineCount(), 1);
}

TEST_F(SceneTextItemTest, PositionAtAPoint)
{
    insert(0, "abc\ndef");
    // With the item away from the origin, the round trip below works only if cursorPoint and
    // positionAt use the same coordinates.
    item->setPosition(QPointF(-300, 200));
    item->setTextWidth(600);
    layout().setTextWidth(500);
    for (int position = 0; position < 7; ++position) {
        SCOPED_TRACE(position);
        const QPointF point = item->cursorPoint(position, 0);
        EXPECT_EQ(item->positionAt(point.x(), point.y(), SceneTextItem::OverscrollNotAllowed),
                  position);
    }
    const QRectF bounds = item->boundingRect();
    // Far below the text: the text end, or a pending line when the point may lie there.
    const double below = bounds.bottom() + 10 * item->pendingLineHeight();
    // Qt's characterCount includes the final paragraph separator and is 8 here, so the result can
    // be at most 7, the end of the text.
    EXPECT_LT(item->positionAt(bounds.center().x(), below, SceneTextItem::OverscrollNotAllowed),
              layout().characterCount());

    const QTextBlock last = layout().lastBlock();
    const QTextLine line = last.layout()->lineAt(last.layout()->lineCount() - 1);
    const double firstPending = bounds.top() + item->pendingLineTop(last, line);
    // Two and a half line heights below the top of the first pending line is the middle of the
    // third. Pending lines are numbered on from characterCount: 8, 9 and then 10.
    EXPECT_EQ(item->positionAt(bounds.center().x(), firstPending + 2.5 * item->pendingLineHeight(),
                               SceneTextItem::OverscrollAlwaysAllowed),
              layout().characterCount() + 2);
}

TEST_F(SceneTextItemTest, BlockStartsAroundAPosition)
{
    //          0   4   8
    insert(0, "abc\ndef\nghi");
    EXPECT_EQ(item->blockPositions(0, 0), (std::vector<int> {0}));
    // A block is listed by its start even if the range begins inside it, so 1 gives 0 first and 5
    // gives 4. A range reaching past the text is cut off, and one starting past it gives nothing.
    EXPECT_EQ(item->blockPositions(1, 8), (std::vector<int> {0, 4, 8}));
    EXPECT_EQ(item->blockPositions(5, 100), (std::vector<int> {4, 8}));
    EXPECT_TRUE(item->blockPositions(50, 1).empty());
    EXPECT_EQ(item->blockPosition(6), 4);
    EXPECT_EQ(item->nextBlockPosition(6), 8);
    EXPECT_EQ(item->previousBlockPosition(6), 0);
    // Position 9 is in the last block and 1 in the first, so there is no neighbour to report.
    EXPECT_FALSE(item->nextBlockPosition(9));
    EXPECT_FALSE(item->previousBlockPosition(1));
}

TEST_F(SceneTextItemTest, RangeOfTwoMoves)
{
    //          0    5    10   15
    insert(0, "one two\nthree four");
    struct Row
    {
        const char *name;
        int cursor;
        CursorMove first;
        CursorMove second;
        // The position after the second move comes first, then the one after the first move; the
        // two aren't sorted, as {7, 4} and {0, 4} show.
        std::pair<int, int> range;
    };
    // In "one two\nthree four" the line feed is at 7, so a whole line with its break ends at 8.
    const std::vector<Row> rows = {
        {"to the end of the word", 4, CursorMove::NoMove, CursorMove::EndOfWord, {7, 4}},
        {"at a word end: the next word's end",
         3,
         CursorMove::NoMove,
         CursorMove::EndOfWord,
         {7, 3}},
        {"at a word start: the previous word's start",
         4,
         CursorMove::NoMove,
         CursorMove::StartOfWord,
         {0, 4}},
        {"a whole line with its break", 2, CursorMove::StartOfLine, CursorMove::EndOfLine, {8, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        item->setCursorIndex(row.cursor, 0);
        EXPECT_EQ(item->moveRange(row.first, row.second), row.range);
    }
}

TEST_F(SceneTextItemTest, SelectionRepaintKeepsTheStoredOrder)
{
    insert(0, "abcdef");
    item->setSelection(2, 5);
    // The same range with its ends swapped doesn't replace the stored pair.
    item->setSelection(5, 2);
    EXPECT_EQ(item->selection(), std::make_pair(2, 5));
    // The packed form holds the first end in the low 32 bits and the second in the high ones. As a
    // new range, 4 to 1 is stored in the order given.
    item->setSelection(qint64(4) | (qint64(1) << 32));
    EXPECT_EQ(item->selection(), std::make_pair(4, 1));
    item->clearSelection();
    EXPECT_FALSE(item->selection());
}

TEST_F(SceneTextItemTest, TypingStyle)
{
    insert(0, "abc");
    // A position reports the style of the character before it: position 2 is bold because of "b",
    // although "c" isn't.
    format(0, 2, crdt::TextStyle::Bold);
    item->setCursorIndex(1, 0);
    EXPECT_EQ(item->characterStyleAt(1), CharacterStyle::Bold);

    // Toggles build on the style in force at the cursor, from bold to bold and italic and then to
    // italic alone. The text keeps its own format, which shows again once the cursor is set anew.
    item->toggleCursorStyle(CharacterStyle::Italic);
    EXPECT_EQ(item->characterStyleAt(1), CharacterStyle::Bold | CharacterStyle::Italic);
    item->toggleCursorStyle(CharacterStyle::Bold);
    EXPECT_EQ(item->characterStyleAt(1), CharacterStyle::Italic);
    // Only the cursor's position takes the override.
    EXPECT_EQ(item->characterStyleAt(2), CharacterStyle::Bold);
    // Moving the cursor drops it.
    item->setCursorIndex(1, 0);
    EXPECT_EQ(item->characterStyleAt(1), CharacterStyle::Bold);
}

TEST_F(SceneTextItemTest, StylesInRange)
{
    insert(0, "abc\ndef");
    format(0, 7, crdt::TextStyle::Bold);
    format(5, 1, crdt::TextStyle::Italic);
    using Styles = std::pair<CharacterStyle::Types, CharacterStyle::Types>;
    // The first of the pair holds the styles that all characters share, the second those found on
    // at least one. Italic covers just the "e" at 5, so it appears in the second.
    EXPECT_EQ(item->stylesInRange(0, 7),
              Styles(CharacterStyle::Bold, CharacterStyle::Bold | CharacterStyle::Italic));
    EXPECT_EQ(item->stylesInRange(5, 1),
              Styles(CharacterStyle::Bold | CharacterStyle::Italic,
                     CharacterStyle::Bold | CharacterStyle::Italic));
    // Only the separator.
    EXPECT_EQ(item->stylesInRange(3, 1), Styles(CharacterStyle::None, CharacterStyle::None));

    qztest::CategoryLogCapture log("qz.scenetextitem");
    // An empty range is refused with a message. The range from 6 has a single character left of
    // the five asked for, so the answer comes from "f" and the shortfall is logged.
    EXPECT_EQ(item->stylesInRange(2, 0), Styles(CharacterStyle::None, CharacterStyle::None));
    EXPECT_EQ(item->stylesInRange(6, 5), Styles(CharacterStyle::Bold, CharacterStyle::Bold));
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {"bad range: 2 0 2", "- reached end before length: 1 5"}));
}

TEST_F(SceneTextItemTest, PreeditText)
{
    insert(0, "abcd");
    format(0, 2, crdt::TextStyle::Bold);
    QTextCharFormat mark;
    mark.setFontUnderline(true);
    // The format range counts from the start of the preedit text, so start 1 at position 2 becomes
    // 3 in the block layout. The last argument is the cursor's offset within the preedit text.
    item->insertPreeditText(2, "xyz", {{1, 1, mark}}, 1);
    const QTextLayout *blockLayout = layout().firstBlock().layout();
    EXPECT_EQ(blockLayout->preeditAreaPosition(), 2);
    EXPECT_EQ(blockLayout->preeditAreaText(), "xyz");
    EXPECT_TRUE(item->hasPreeditAt(3));
    EXPECT_EQ(item->preeditCursorOffset(), 1);
    EXPECT_TRUE(item->isCursorVisible());
    // Preedit text lives in the layout and doesn't count towards the length.
    EXPECT_EQ(item->length(), 4);
    const QList<QTextLayout::FormatRange> formats = blockLayout->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 3);
    EXPECT_TRUE(formats[0].format.fontUnderline());
    // Typed after bold text, the preedit text shows bold.
    EXPECT_EQ(formats[1].start, 2);
    EXPECT_EQ(formats[1].length, 3);
    EXPECT_EQ(formats[1].format.fontWeight(), 700);

    // An empty string ends the preedit: the area, its formats and the cursor offset go, and the
    // cursor is hidden again.
    item->insertPreeditText(2, QString(), {}, std::nullopt);
    EXPECT_EQ(blockLayout->preeditAreaPosition(), -1);
    EXPECT_FALSE(item->hasPreeditAt(3));
    EXPECT_TRUE(blockLayout->formats().isEmpty());
    EXPECT_EQ(item->preeditCursorOffset(), 0);
    EXPECT_FALSE(item->isCursorVisible());
}

TEST_F(SceneTextItemTest, PreeditInAnEmptyParagraphTakesTheParagraphLook)
{
    insert(0, "ab\n");
    item->insertPreeditText(3, "x", {}, std::nullopt);
    const QList<QTextLayout::FormatRange> formats = layout().lastBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    // There is no character to take a style from, so the block's own character format comes first
    // and a normal weight on top.
    EXPECT_EQ(formats[0].format, layout().lastBlock().charFormat());
    EXPECT_EQ(formats[1].format.fontWeight(), 400);
}

TEST_F(SceneTextItemTest, ComposeRangeEnds)
{
    insert(0, "ab\ncd");
    item->setComposeRange(3, 2);
    EXPECT_EQ(layout().lastBlock().layout()->formats().size(), 1);
    // There is one compose range at a time; a new one takes the underline off the paragraph that
    // had it.
    item->setComposeRange(0, 1);
    EXPECT_TRUE(layout().lastBlock().layout()->formats().isEmpty());
    EXPECT_EQ(layout().firstBlock().layout()->formats().size(), 1);
    // A start of -1 means no range.
    item->setComposeRange(-1, 0);
    EXPECT_TRUE(layout().firstBlock().layout()->formats().isEmpty());
    EXPECT_EQ(item->composeStart(), -1);
}

} // namespace
