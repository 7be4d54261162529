/*
 * Checks the baseline point, ascent and descent that a text item reports for a cursor position,
 * both in existing text and on pending lines, which the cursor stands on but the text does not
 * hold yet. Lines in the text are compared with the font metrics of their paragraph style and with
 * the layout's block rectangles. Pending lines are compared with what the same item reports once
 * real line feeds are inserted. The layout is as wide as the requested width, so layout and page
 * coordinates differ only by the item's position.
 */
#include "text/scenetextitem-test-support.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>

#include <string>
#include <vector>

namespace {

using scene::ParagraphStyle;

// A text column 600 wide at (20, 10): page coordinates are layout coordinates + (20, 10).
class LineGeometryTest : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        item->setTextWidth(600);
        item->setPosition(QPointF(20, 10));
    }

    // Returns the block's rectangle in layout coordinates. A caller has to translate it by the
    // item's position before comparing it with page coordinates.
    QRectF layoutBlockRect(int position)
    {
        return layout().documentLayout()->blockBoundingRect(layout().findBlock(position));
    }
};

TEST_F(LineGeometryTest, LineGeometryOfTextFollowsTheFontOfItsParagraph)
{
    insert(0, "abc\nTitle");
    setStyle(4, ParagraphStyle::title());
    struct Row
    {
        std::string name;
        int position;
        ParagraphStyle style;
        QString before;
    };
    // The title's T is at 4, so position 6 stands behind "Ti". The expected x is the block's left
    // edge plus the width of that text in the title font, not in the plain one.
    const std::vector<Row> rows {
        {"start of a plain paragraph", 0, ParagraphStyle::paragraph(), ""},
        {"inside a plain paragraph", 3, ParagraphStyle::paragraph(), "abc"},
        {"inside a title", 6, ParagraphStyle::title(), "Ti"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QFontMetricsF metrics(item->formats().charFormat(row.style).font());
        const SceneTextItem::LineGeometry line = item->lineGeometry(row.position, 0);
        const QRectF block = layoutBlockRect(row.position).translated(20, 10);
        EXPECT_NEAR(line.ascent, metrics.ascent(), 0.01);
        EXPECT_NEAR(line.descent, metrics.descent(), 0.01);
        EXPECT_NEAR(line.point.y(), block.top() + metrics.ascent(), 0.01);
        EXPECT_NEAR(line.point.x(), block.left() + metrics.horizontalAdvance(row.before), 1);
        EXPECT_EQ(item->cursorPoint(row.position, 0), line.point);
    }

    // The text is nine characters long, so 50 is past its end. The answer falls back to the text's
    // origin with the metrics of a pending line, so callers still get a usable line.
    const SceneTextItem::LineGeometry outside = item->lineGeometry(50, 0);
    EXPECT_EQ(outside.point, item->textOrigin());
    EXPECT_EQ(outside.ascent, item->pendingLineAscent());
    EXPECT_EQ(outside.descent, item->pendingLineDescent());
}

TEST_F(LineGeometryTest, PendingLinesStandWhereTypedLineFeedsWouldPutTheText)
{
    struct Row
    {
        std::string name;
        ParagraphStyle lastStyle;
    };
    const std::vector<Row> rows {
        {"after a plain paragraph", ParagraphStyle::paragraph()},
        {"after a title", ParagraphStyle::title()},
        {"after a subheading", ParagraphStyle::subheading()},
        {"after a bullet", ParagraphStyle::bulletpoint()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (int pending = 1; pending <= 3; ++pending) {
            SCOPED_TRACE(pending);
            SetUp();
            insert(0, "text");
            setStyle(0, row.lastStyle);
            item->setCursorIndex(4, pending);
            // This must be measured before the insertion below, which turns the pending lines into
            // real paragraphs. The second argument asks for the pending line; the later call
            // passes 0 for the line in the text.
            const SceneTextItem::LineGeometry onPending = item->lineGeometry(4, 1);

            insert(4, QString(pending, u'\n'));
            const int end = item->length();
            const SceneTextItem::LineGeometry typed = item->lineGeometry(end, 0);
            // Baseline minus ascent is the top of the line. With two pending lines, the top for
            // the cursor at 4 must match the top at position 6 after two line feeds are typed.
            EXPECT_NEAR(onPending.point.y() - onPending.ascent, typed.point.y() - typed.ascent,
                        0.5);
            EXPECT_NEAR(onPending.point.x(), typed.point.x(), 0.01);
            EXPECT_EQ(onPending.ascent, typed.ascent);
        }
    }
}

} // namespace
