/*
 * Places a TextCursor, moves it or reports an edit to it, and checks the index and the number of
 * pending lines that result. Pending lines are counted beyond the text's end: moving down there
 * leaves the index alone and raises the count. Two callbacks steer the moves: one given at
 * construction names the image paragraphs to be skipped, and one given with each move says whether
 * the page has room for another line.
 */
#include "text/textcursor.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Move = TextCursor::Move;

// A cursor over plain text whose image paragraphs are the block numbers the test names, on
// a page that has room for as many pending lines as the test allows.
struct CursorFixture
{
    explicit CursorFixture(const QString &text)
    {
        document.setPlainText(text);
        // Moves by line need the lines laid out.
        (void)document.documentLayout()->blockBoundingRect(document.lastBlock());
    }

    QTextDocument document;
    // The cursor's predicate looks here when it is called, so a test can fill the set after the
    // cursor has been built.
    std::set<int> imageBlocks;
    TextCursor cursor {document, [this](const QTextBlock &block) {
                           return imageBlocks.count(block.blockNumber()) > 0;
                       }};
    int roomForLines = 0;

    void move(Move op)
    {
        // Room is judged from the current count: with room for 2 and two lines pending the answer
        // is no, and Down changes nothing.
        cursor.move(op, [this] { return cursor.pendingLines() < roomForLines; });
    }
};

TEST(TextCursor, DownGoesOntoPendingLinesAsFarAsThePageHasRoom)
{
    struct Row
    {
        const char *name;
        int index;
        int pending;
        int room;
        Move op;
        int movedIndex;
        int movedPending;
    };
    // "abc\ndef": the text ends at 7.
    const std::vector<Row> rows = {
        {"down on the last line, room", 5, 0, 1, Move::Down, 7, 1},
        {"down on the last line, no room", 5, 0, 0, Move::Down, 7, 0},
        {"next block at the end, room", 7, 0, 1, Move::NextBlock, 7, 1},
        {"down on a pending line, room", 7, 1, 3, Move::Down, 7, 2},
        {"down on the last pending line the page holds", 7, 2, 2, Move::Down, 7, 2},
        {"down inside the text stays in it", 1, 0, 1, Move::Down, 5, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CursorFixture fixture(QStringLiteral("abc\ndef"));
        fixture.roomForLines = row.room;
        // From 5, inside "def", one Down does two things: the index runs on to 7 and, given room,
        // a line becomes pending. From 1 it keeps its column and lands on 5.
        fixture.cursor.place(row.index, row.pending);
        fixture.move(row.op);
        EXPECT_EQ(fixture.cursor.index(), row.movedIndex);
        EXPECT_EQ(fixture.cursor.pendingLines(), row.movedPending);
    }
}

TEST(TextCursor, ImageParagraphsAreWhatThePredicateNames)
{
    struct Row
    {
        const char *name;
        std::set<int> images;
        int index;
        Move op;
        int moved;
    };
    // The blocks start at 0, 3, 6 and 9.
    const std::vector<Row> rows = {
        {"right over an image paragraph", {1}, 2, Move::Right, 6},
        {"left over an image paragraph", {1}, 6, Move::Left, 2},
        {"on over two image paragraphs", {1, 2}, 2, Move::NextCharacter, 9},
        {"no image paragraph: a plain step", {}, 2, Move::Right, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Position 2 is the end of "ab". With block 1 as an image, a step right passes 3 to 5 and
        // lands on 6, and the step left from 6 returns to 2.
        CursorFixture fixture(QStringLiteral("ab\nXY\nZW\ncd"));
        fixture.imageBlocks = row.images;
        fixture.cursor.place(row.index, 0);
        fixture.move(row.op);
        EXPECT_EQ(fixture.cursor.index(), row.moved);
    }
}

TEST(TextCursor, EditsBeforeTheCursorShiftIt)
{
    struct Row
    {
        const char *name;
        int at;
        int delta;
        bool shifted;
        int index;
    };
    // An edit shifts the cursor only if it lies in front of 5: three letters typed at 2 give 8,
    // while letters typed at 5 itself end up behind it.
    const std::vector<Row> rows = {
        {"typed before", 2, 3, true, 8},
        {"removed before", 1, -2, true, 3},
        {"typed at the cursor", 5, 3, false, 5},
        {"typed after", 7, 1, false, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The document stays empty, so the index follows from the reported numbers alone and is
        // not limited to the text.
        QTextDocument document;
        TextCursor cursor(document, [](const QTextBlock &) { return false; });
        cursor.place(5, 1);
        EXPECT_EQ(cursor.shift(row.at, row.delta), row.shifted);
        EXPECT_EQ(cursor.index(), row.index);
        EXPECT_EQ(cursor.pendingLines(), 1);
    }
}

} // namespace
