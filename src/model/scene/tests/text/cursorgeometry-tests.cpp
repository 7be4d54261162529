/*
 * Checks CursorGeometry, which records where the cursor, its line and its block lie in a
 * QTextDocument, and whose changeArea() later gives the rectangle to repaint. The order matters:
 * build the geometry, then edit the document or choose a new position, then call changeArea() with
 * the new position and the number of characters added, negative for removed ones. Expected
 * rectangles are computed from Qt's own layout of the fixture's document, not written as fixed
 * numbers, so they do not depend on exact glyph widths.
 */
#include "scene/text/cursorgeometry.h"
#include "text/pagefonts-test-support.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

class CursorGeometryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    // Each test gets a new document. The pixel size keeps the layout free of the screen's
    // resolution, and the width of 400 is what makes the long text of the last test wrap.
    void SetUp() override
    {
        QFont font;
        font.setFamilies({QString(kTextSansFamily)});
        font.setPixelSize(32);
        document.setDefaultFont(font);
        document.setTextWidth(400);
    }

    // The cursor x of a position of the first block, in layout coordinates.
    double cursorX(int position)
    {
        // findBlock() picks the block that holds the position, so this works in later blocks too.
        // The rectangle is taken before the line, since asking for it brings the layout up to
        // date; QTextLine wants positions relative to its block.
        const QTextBlock block = document.findBlock(position);
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        return rect.left() + line.cursorToX(position - block.position());
    }

    QTextDocument document;
};

TEST_F(CursorGeometryTest, PositionOutsideTheDocument)
{
    document.setPlainText("abc");
    // "abc" has cursor positions 0 to 3, so 10 finds no block. The document and its size are still
    // recorded, and changeArea() falls back to the whole document.
    const CursorGeometry geometry(&document, 10, 0);
    EXPECT_EQ(geometry.document, &document);
    EXPECT_EQ(geometry.documentSize, document.size());
    EXPECT_EQ(geometry.cursorPoint, QPointF(0, 0));
    EXPECT_TRUE(geometry.blockRect.isNull());
    EXPECT_TRUE(geometry.lineRect.isNull());
    EXPECT_EQ(geometry.blockNumber, 0);
    EXPECT_EQ(geometry.lineCount, 0);
    EXPECT_EQ(geometry.lineTextLength, 0);
    EXPECT_EQ(geometry.changeArea(10, 1), QRectF(QPointF(0, 0), document.size()));
}

TEST_F(CursorGeometryTest, LineAndBlockOfThePosition)
{
    document.setPlainText("first\nsecond line");
    // "first" and its separator take 6 positions, so 9 is relative position 3 in "second line",
    // whose length is 11.
    const CursorGeometry geometry(&document, 9, 0);
    const QTextBlock block = document.lastBlock();
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    EXPECT_EQ(geometry.blockNumber, 1);
    EXPECT_EQ(geometry.blockRect, blockRect);
    EXPECT_EQ(geometry.lineCount, 1);
    EXPECT_EQ(geometry.lineTextLength, 11);
    EXPECT_EQ(geometry.cursorPoint, QPointF(cursorX(9), blockRect.top()));
    // QTextLine gives its rectangle relative to the block, so it has to be moved by the block's
    // corner.
    EXPECT_EQ(geometry.lineRect, block.layout()->lineAt(0).rect().translated(blockRect.topLeft()));
}

TEST_F(CursorGeometryTest, PreeditTextMovesTheCursor)
{
    document.setPlainText("abcdef");
    const QTextBlock block = document.firstBlock();
    // Preedit text lives in the layout, not in the document: the layout shows "abxyzcdef" while
    // document positions still run from 0 to 6.
    block.layout()->setPreeditArea(2, "xyz");
    // The layout's own positions: relative 3 lies inside the preedit text, 7 behind it.
    // Taking the block's rectangle first lays the changed block out again.
    const double left = document.documentLayout()->blockBoundingRect(block).left();
    const QTextLine line = block.layout()->lineAt(0);
    // At the preedit position the third argument is added: 2 + 1 = 3. Behind it the whole preedit
    // length counts instead: 4 + 3 = 7. An offset of -5 would give -3 and is held at 0.
    EXPECT_EQ(CursorGeometry(&document, 2, 1).cursorPoint.x(), left + line.cursorToX(3));
    EXPECT_EQ(CursorGeometry(&document, 4, 1).cursorPoint.x(), left + line.cursorToX(7));
    EXPECT_EQ(CursorGeometry(&document, 2, -5).cursorPoint.x(), left + line.cursorToX(0));
    EXPECT_EQ(layoutPosition(block, 1, 1), 1);
    EXPECT_EQ(layoutPosition(document.lastBlock(), 2, 1), 3);
}

TEST_F(CursorGeometryTest, CursorMoveWithinALine)
{
    document.setPlainText("abcdef");
    const CursorGeometry before(&document, 1, 0);
    const QTextLine line = document.firstBlock().layout()->lineAt(0);
    const double h = line.height() / 5;
    const double top = before.cursorPoint.y();
    // A margin of a fifth of the line height goes on both sides. With height 40 and cursors at 20
    // and 65, the area starts at 12 and is 45 + 1 + 16 = 62 wide.
    EXPECT_EQ(before.changeArea(4, 0),
              QRectF(cursorX(1) - h, top, cursorX(4) - cursorX(1) + 1 + 2 * h, line.height()));
}

TEST_F(CursorGeometryTest, CursorMoveToAnotherBlockCoversTheBlocksBetween)
{
    document.setPlainText("a\nb\nc\nd");
    const CursorGeometry before(&document, 0, 0);
    const auto rectOf = [this](int number) {
        return document.documentLayout()->blockBoundingRect(document.findBlockByNumber(number));
    };
    // Position 6 is the start of "d", the fourth block. The checks ask for containment, so a
    // larger area would pass as well.
    const QRectF area = before.changeArea(6, 0);
    EXPECT_TRUE(area.contains(rectOf(1)));
    EXPECT_TRUE(area.contains(rectOf(2)));
    EXPECT_TRUE(area.contains(before.lineRect));
}

TEST_F(CursorGeometryTest, TypingInsideALineRepaintsToTheLineEnd)
{
    document.setPlainText("abcdef");
    const CursorGeometry before(&document, 2, 0);
    // Must be read before the insertion, which changes the layout this is computed from.
    const double oldX = cursorX(2);
    QTextCursor cursor(&document);
    cursor.setPosition(2);
    cursor.insertText("x");
    const QTextLine line = document.firstBlock().layout()->lineAt(0);
    const QRectF lineRect = line.rect().translated(
        document.documentLayout()->blockBoundingRect(document.firstBlock()).topLeft());
    // The text behind the insertion shifts, so the area runs from the old cursor to the line's
    // right edge. With left 4, width 392 and oldX 40, it is 356 wide and ends at 396.
    EXPECT_EQ(before.changeArea(3, 1),
              QRectF(oldX, lineRect.top(), line.width() + lineRect.left() - oldX, line.height()));
}

TEST_F(CursorGeometryTest, TypingAtTheBlockEndRepaintsBetweenTheCursors)
{
    document.setPlainText("abc");
    const CursorGeometry before(&document, 3, 0);
    QTextCursor cursor(&document);
    cursor.setPosition(3);
    cursor.insertText("d");
    const QTextLine line = document.firstBlock().layout()->lineAt(0);
    const double h = line.height() / 5;
    // The old cursor's x: the new character may kern against the one before it.
    const double oldX = before.cursorPoint.x();
    const double top = before.cursorPoint.y();
    // Nothing stands behind the cursor, so the area spans just the old and new cursor plus the
    // margins.
    EXPECT_EQ(before.changeArea(4, 1),
              QRectF(oldX - h, top, cursorX(4) - oldX + 2 * h, line.height()));
}

TEST_F(CursorGeometryTest, RewrappedBlockAndNewBlocks)
{
    document.setPlainText("abc\nlast");
    const QSizeF oldSize = document.size();
    {
        const CursorGeometry before(&document, 1, 0);
        QTextCursor cursor(&document);
        cursor.setPosition(1);
        // Sixty letters without a space cannot fit in 400, so the block breaks into more lines and
        // pushes "last" down. That is why the area takes the full document width.
        cursor.insertText(QString(60, 'w'));
        // The block grew by lines: from the change down to the end of the document.
        const QRectF area = before.changeArea(61, 60);
        EXPECT_EQ(area.left(), 0);
        EXPECT_EQ(area.top(), before.cursorPoint.y());
        EXPECT_EQ(area.width(), document.size().width());
        EXPECT_EQ(area.bottom(), document.size().height());
    }
    {
        // A removal that shortens the document repaints down to the old end.
        const QSizeF size = document.size();
        const CursorGeometry before(&document, 61, 0);
        QTextCursor cursor(&document);
        // Selects positions 1 to 61, exactly the letters put in above, so the count passed on is
        // -60.
        cursor.setPosition(1);
        cursor.setPosition(61, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const QRectF area = before.changeArea(1, -60);
        // The space the text has left must be repainted too, so the bottom is the old height, not
        // the new one.
        EXPECT_EQ(area.bottom(), size.height());
        EXPECT_EQ(document.size(), oldSize);
    }
}

} // namespace
