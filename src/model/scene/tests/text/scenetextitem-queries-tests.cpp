/*
 * Checks what a text item answers about places in its text: paragraph and cursor rectangles, the
 * paragraph under a point, the line pieces of a range and the default place for the cursor. It
 * also checks how numbers are written for each kind of list. Expected rectangles come from other
 * queries on the same item, such as glyph boxes and cursor points, so the tests hold these answers
 * to one another. The fixtures set width and position before any text is typed, and the cursor
 * tests at the end use a root text whose scene can be extended.
 */
#include "text/roottext-test-support.h"
#include "text/scenetextitem-test-support.h"
#include "text/textlistmarkers.h"

#include "text/scenetextitem-iterators.h"

#include "testsupport/category-log.h"

#include <QFontMetricsF>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using scene::ParagraphStyle;

// A text asked for 800 wide at (100, 50) whose layout is only 600 wide, so that it stands
// centred in the width it was asked for.
class TextGeometryTest : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        item->setTextWidth(800);
        // This has to come after the item's own setTextWidth, which also sets the width of the
        // layout. The spare 200 is halved, so the text starts at 100 + 100 = 200.
        layout().setTextWidth(600);
        item->setPosition(QPointF(100, 50));
    }
};

TEST_F(TextGeometryTest, RectanglesStandWhereTheTextIsCentred)
{
    insert(0, "Title\nbody");
    setStyle(0, ParagraphStyle::title());
    const QRectF bounds = item->boundingRect();
    EXPECT_EQ(bounds.topLeft(), QPointF(200, 50));
    EXPECT_EQ(bounds.width(), 600);

    const double margin = layout().documentMargin();
    // Position 0 lies in the title and 6 is the b of "body", so paragraphs with different margins
    // are both checked.
    for (const int position : {0, 6}) {
        SCOPED_TRACE(position);
        const QTextBlockFormat format = layout().findBlock(position).blockFormat();
        const QRectF paragraph = item->positionRect(position, 0);
        EXPECT_EQ(paragraph.left(), bounds.left() + margin);
        EXPECT_TRUE(paragraph.contains(item->cursorPoint(position, 0)));

        // blockRect adds the paragraph's top and bottom margins to positionRect and leaves the
        // sides as they are.
        const QRectF withMargins = item->blockRect(position);
        EXPECT_EQ(withMargins.left(), paragraph.left());
        EXPECT_EQ(withMargins.width(), paragraph.width());
        EXPECT_DOUBLE_EQ(withMargins.top(), paragraph.top() - format.topMargin());
        EXPECT_DOUBLE_EQ(withMargins.bottom(), paragraph.bottom() + format.bottomMargin());
    }
    // Without a top margin on the title, the comparison of the two tops would hold even if margins
    // were ignored.
    EXPECT_GT(layout().firstBlock().blockFormat().topMargin(), 0);
}

TEST_F(TextGeometryTest, PositionsOutsideTheTextHaveNoRectangle)
{
    insert(0, "ab");
    qztest::CategoryLogCapture log("qz.scenetextitem");
    // Both queries return a null rectangle past the end, each with a warning of its own, and the
    // messages are compared in the order of these calls.
    EXPECT_TRUE(item->blockRect(99).isNull());
    EXPECT_TRUE(item->positionRect(99, 0).isNull());
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {"invalid index 99", "block index '99' was invalid."}));
}

TEST_F(TextGeometryTest, CursorRectangleOnPendingLines)
{
    insert(0, "ab");
    // Puts the cursor behind the text with two pending lines. The queries below ask for that place
    // by passing 1, while passing 0 gives the paragraph.
    item->setCursorIndex(2, 2);
    const QRectF cursor = item->positionRect(2, 1);
    const QPointF point = item->cursorPoint(2, 1);
    EXPECT_EQ(cursor.width(), 0);
    EXPECT_DOUBLE_EQ(cursor.top(), point.y() - item->pendingLineAscent());
    // The height is rounded up to a whole number, so the bottom can lie slightly below the
    // descent.
    EXPECT_EQ(cursor.height(), std::ceil(item->pendingLineAscent() + item->pendingLineDescent()));
    // The cursor stands on the second pending line, so more than one full line height lies between
    // it and the paragraph.
    EXPECT_GT(cursor.top(), item->positionRect(2, 0).bottom() + item->pendingLineHeight());
    // The paragraph itself, whatever the cursor does.
    EXPECT_EQ(item->positionRect(2, 0), item->positionRect(0, 0));
}

TEST_F(SceneTextItemTest, ParagraphUnderAPoint)
{
    item->setTextWidth(500);
    insert(0, "\nab\n\n\ncd");
    // Blocks: "" 0, "ab" 1, "" 4, "" 5, "cd" 6.
    struct Row
    {
        const char *name;
        QPointF point;
        int expected;
    };
    // The answer is the start of the paragraph, not the nearest character, so a point at position
    // 2 gives 1. In the run of empty paragraphs at 4 and 5, a point on the later one gives the
    // first. Points above or below the text give the first or the last paragraph.
    const std::vector<Row> rows = {
        {"text", item->cursorPoint(2, 0), 1},
        {"first of empty paragraphs", item->cursorPoint(4, 0), 4},
        {"later of empty paragraphs", item->cursorPoint(5, 0), 4},
        {"empty paragraph at the start", item->cursorPoint(0, 0), 0},
        {"last paragraph", item->cursorPoint(7, 0), 6},
        {"above the text", QPointF(10, -500), 0},
        {"below the text", QPointF(10, 5000), 6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(item->positionForPoint(row.point), row.expected);
    }
}

TEST(SceneTextItemListNumbers, Texts)
{
    struct Row
    {
        int kind;
        int number;
        const char *expected;
    };
    // Kind 1 writes Roman numerals and kind 2 letters; 0 and the unknown kind 7 write digits.
    // Letters count without a zero: 53 is 2 * 26 + 1, so BA, and 703 is 26 * 26 + 26 + 1, so AAA.
    // Numbers below 1 have no Roman or letter form and are written as digits.
    const std::vector<Row> rows = {
        {0, 3, "3"},
        {0, 12, "12"},
        {7, 5, "5"},
        {1, 1, "I"},
        {1, 3, "III"},
        {1, 4, "IV"},
        {1, 9, "IX"},
        {1, 14, "XIV"},
        {1, 40, "XL"},
        {1, 90, "XC"},
        {1, 400, "CD"},
        {1, 1994, "MCMXCIV"},
        {1, 3999, "MMMCMXCIX"},
        {2, 1, "A"},
        {2, 3, "C"},
        {2, 26, "Z"},
        {2, 27, "AA"},
        {2, 52, "AZ"},
        {2, 53, "BA"},
        {2, 702, "ZZ"},
        {2, 703, "AAA"},
        {0, -2, "-2"},
        {1, -2, "-2"},
        {2, -2, "-2"},
        {1, 0, "0"},
        {2, 0, "0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << ", number " << row.number);
        EXPECT_EQ(TextListMarkers::numberText(row.kind, row.number), row.expected);
    }
}

class TextLineRectsTest : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        item->setTextWidth(500);
        item->setPosition(QPointF(100, 50));
    }

    // Collects the pieces of the range from `start` to `end`, leaving out lines before `from`. The
    // layout is brought up to date first, because the iterator walks laid-out lines.
    std::vector<TextLineRectIterator::LineRect> pieces(int from, int start, int end)
    {
        SceneTextItem::ensureDocumentLayout(&layout());
        std::vector<TextLineRectIterator::LineRect> result;
        TextLineRectIterator iterator(&layout(), item->textOrigin(), from, start, end);
        while (iterator.hasNext())
            result.push_back(iterator.next());
        return result;
    }
};

TEST_F(TextLineRectsTest, OnePiecePerLineOfTheRange)
{
    insert(0, QString("word ").repeated(40));
    const QList<Glyph> glyphs = item->extractGlyphs(0, -1);
    const QTextLayout *lines = layout().firstBlock().layout();
    ASSERT_GT(lines->lineCount(), 1);
    const int second = lines->lineAt(1).textStart();

    // The range begins at the fourth character of the first line and ends two characters into the
    // second, so each piece is cut on one side only.
    const auto result = pieces(0, 3, second + 2);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].position, 3);
    EXPECT_NEAR(result[0].rect.left(), glyphs[3].box.left(), 0.01);
    // The line's text ends before its trailing space.
    EXPECT_NEAR(result[0].rect.right(), glyphs[second - 2].box.right(), 0.5);
    EXPECT_EQ(result[0].rect.top(), glyphs[3].box.top());
    EXPECT_EQ(result[0].rect.height(), glyphs[3].box.height());
    EXPECT_EQ(result[1].position, second);
    EXPECT_NEAR(result[1].rect.left(), glyphs[second].box.left(), 0.01);
    // The end is exclusive: the piece stops where the glyph at second + 2 begins.
    EXPECT_NEAR(result[1].rect.right(), glyphs[second + 2].box.left(), 0.01);
    EXPECT_GT(result[1].rect.top(), result[0].rect.top());

    // Starting from a later line leaves out the earlier ones.
    const auto later = pieces(second, 3, second + 2);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].position, second);
    // The range from 0 to 2 ends before the line that the iterator starts from, so there is no
    // piece at all.
    EXPECT_TRUE(pieces(second, 0, 2).empty()) << "from past the end";
}

TEST_F(TextLineRectsTest, IndentedLineKeepsItsIndentOnce)
{
    insert(0, "abc\nd");
    setStyle(0, ParagraphStyle::bulletpointIndented());
    const QList<Glyph> glyphs = item->extractGlyphs(0, -1);
    struct Row
    {
        const char *name;
        int start;
        int end;
        double left;
        double right;
    };
    // The glyph boxes already include the indent, so a piece that added it again, or dropped it,
    // would miss both edges. The second row starts inside the line, where the offset of b comes on
    // top of the indent.
    const std::vector<Row> rows = {
        {"whole line", 0, 3, glyphs[0].box.left(), glyphs[2].box.right()},
        {"inside", 1, 2, glyphs[1].box.left(), glyphs[1].box.right()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = pieces(row.start, row.start, row.end);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_NEAR(result[0].rect.left(), row.left, 0.01);
        EXPECT_NEAR(result[0].rect.right(), row.right, 0.01);
    }
}

class FocusPositionTest : public RootTextFixture
{ };

TEST_F(FocusPositionTest, BelowTheTextTheCursorGoesToThePageBottom)
{
    insert(0, "ab");
    const double lineHeight = text().pendingLineHeight();
    // Leaves ten line heights of page below the text, so there is room for pending lines.
    scene->extendBoundingRect(QRectF(0, 0, 10, text().boundingRect().bottom() + 10 * lineHeight));
    const auto [index, pending] = text().defaultFocusPosition();
    EXPECT_EQ(index, 2);
    // The check further down asks for the cursor's point on a pending line, which needs at least
    // one.
    ASSERT_GT(pending, 0);
    text().setCursorIndex(index, pending);
    const double pageBottom = scene->boundingRect().bottom();
    const double cursorY = text().cursorPoint(index, 1).y();
    // The baseline may lie up to one line above the page bottom or two below it, so the test does
    // not fix the exact number of pending lines.
    EXPECT_GT(cursorY, pageBottom - lineHeight);
    EXPECT_LE(cursorY, pageBottom + 2 * lineHeight);
}

TEST_F(FocusPositionTest, FullPageKeepsTheCursorInTheText)
{
    // The page ends with the text.
    insert(0, QString("line\n").repeated(60) + "end");
    // This is the precondition of the test: with space left below the text, pending lines would be
    // a correct answer.
    ASSERT_EQ(text().boundingRect().bottom(), scene->boundingRect().bottom());
    const auto [index, pending] = text().defaultFocusPosition();
    EXPECT_EQ(pending, 0);
    // The text has 60 * 5 + 3 = 303 characters, so an index from 300 to 303 lies in the last line,
    // "end".
    EXPECT_GE(index, text().length() - 3);
    EXPECT_LE(index, text().length());
}

} // namespace
