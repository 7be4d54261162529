/*
 * Checks how a highlighter stroke is turned into a range of text. The plain tests work on
 * hand-made glyphs in a regular grid, so a stroke's coordinates can be read as columns and lines,
 * and compare the texts, rectangles, start and length of the result. The fixture tests then go
 * through a whole page: the stroke is laid over the glyphs the text item reports, the scene adds a
 * glyph range to the layer, and undo removes it.
 */
#include "editing/editing-test-support.h"

#include "editing/highlightsnapping.h"
#include "scene/items/line.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"

#include <gtest/gtest.h>

namespace {

using editingtest::EditingTest;

// Lines of text in cells 10 wide, baselines 30 apart from y = 100; spaces have no box.
QList<Glyph> textGlyphs(const QStringList &lines)
{
    QList<Glyph> glyphs;
    for (int row = 0; row < lines.size(); ++row) {
        // A box starts 16 above the baseline and ends 4 below it, so the first line fills y 84 to
        // 104 and the second 114 to 134. A space still takes an index, though it has no box.
        const double baseline = 100 + 30 * row;
        for (int column = 0; column < lines[row].size(); ++column) {
            Glyph glyph;
            glyph.origin = QPointF(10 * column, baseline);
            glyph.character = lines[row].at(column);
            if (!glyph.character.isSpace())
                glyph.box = QRectF(10 * column, baseline - 16, 10, 20);
            glyphs.append(glyph);
        }
    }
    return glyphs;
}

Line highlighter(const QList<QPointF> &points)
{
    Line line;
    line.setTool(Line::Highlighterv2);
    line.color = Line::HighlighterYellow;
    for (const QPointF &at : points) {
        LinePoint point;
        point.x = static_cast<float>(at.x());
        point.y = static_cast<float>(at.y());
        point.setWidth(20);
        point.setPressure(0.5f);
        line.points.append(point);
    }
    return line;
}

// count points evenly from a to b.
QList<QPointF> straight(QPointF a, QPointF b, int count = 20)
{
    QList<QPointF> points;
    // Both ends are included: with 20 points there are 19 gaps and i = 19 lands on b. count must
    // be at least 2, or the division is by zero.
    for (int i = 0; i < count; ++i)
        points << a + (b - a) * (double(i) / (count - 1));
    return points;
}

TEST(HighlightSnapping, StrokesSnapToWholeWords)
{
    struct Row
    {
        const char *name;
        QStringList lines;
        QList<QPointF> stroke;
        QStringList texts;
    };
    // Divide x by 10 for the column. The first stroke starts at 25, inside the p of alpha, and
    // still takes the whole word. In the second the long word begins at 40 and the stroke ends at
    // 58, over two of its ten letters. The U-shaped stroke runs below the boxes and touches just
    // the first and last one: two of nine letters is too little, but with periods and a comma left
    // out it is two of five, and the whole text is marked.
    const std::vector<Row> rows = {
        {"from the middle of a word over the following ones",
         {"alpha beta gamma"},
         straight({25, 92}, {170, 92}),
         {"alpha beta gamma"}},
        {"ending two letters into a long word leaves it out",
         {"one abcdefghij"},
         straight({2, 92}, {58, 92}),
         {"one"}},
        {"a thin corner marks nothing", {"abc"}, straight({28, 79}, {1000, 79}), {}},
        {"touching two of nine glyphs marks nothing",
         {"abcdefghi"},
         {{5, 92}, {5, 110}, {45, 112}, {85, 110}, {85, 92}},
         {}},
        {"periods and commas do not count",
         {"a.b.c.d,e"},
         {{5, 92}, {5, 110}, {45, 112}, {85, 110}, {85, 92}},
         {"a.b.c.d,e"}},
        {"a vertical stroke marks the lines whole",
         {"abc def", "ghi jkl", "mno pqr"},
         straight({5, 88}, {5, 150}),
         {"abc def", "ghi jkl", "mno pqr"}},
        {"a diagonal across lines marks them whole",
         {"abc def", "ghi jkl", "mno pqr"},
         straight({32, 88}, {62, 150}),
         {"abc def", "ghi jkl", "mno pqr"}},
        {"a diagonal within one line is like a horizontal one",
         {"abc def ghi"},
         straight({42, 95}, {66, 89}),
         {"def"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.lines.join('|').toStdString());
        const QList<Glyph> glyphs = textGlyphs(row.lines);
        const GlyphSnapResult result = snapHighlighterToText(glyphs, highlighter(row.stroke));
        EXPECT_EQ(result.texts, row.texts);
        EXPECT_EQ(result.rects.size(), row.texts.size());
        if (row.texts.isEmpty()) {
            EXPECT_EQ(result.start, -1);
            EXPECT_EQ(result.length, -1);
        } else {
            EXPECT_GT(result.length, 0);
        }
        for (int i = 0; i < result.rects.size(); ++i) {
            // Never on white space at either end, and covering its glyphs.
            EXPECT_FALSE(result.texts[i].front().isSpace());
            EXPECT_FALSE(result.texts[i].back().isSpace());
        }
    }
}

TEST(HighlightSnapping, ClassifiesStrokes)
{
    EXPECT_EQ(classifyStroke(highlighter(straight({0, 10}, {100, 10}))).kind,
              StrokeClass::Horizontal);
    EXPECT_EQ(classifyStroke(highlighter(straight({10, 0}, {10, 100}))).kind,
              StrokeClass::Vertical);
    // 60 across and 50 down is near neither axis but still straight; a zigzag, or a single point
    // with no direction, is free form.
    EXPECT_EQ(classifyStroke(highlighter(straight({0, 0}, {60, 50}))).kind, StrokeClass::Straight);
    EXPECT_EQ(classifyStroke(highlighter({{0, 0}, {10, 30}, {20, 0}, {30, 30}})).kind,
              StrokeClass::FreeForm);
    EXPECT_EQ(classifyStroke(highlighter({{3, 4}})).kind, StrokeClass::FreeForm);
}

TEST(HighlightSnapping, NothingToSnap)
{
    const QList<Glyph> glyphs = textGlyphs({"abc"});
    EXPECT_EQ(snapHighlighterToText({}, highlighter(straight({0, 92}, {30, 92}))).start, -1);
    EXPECT_EQ(snapHighlighterToText(glyphs, Line()).length, -1);
}

TEST(HighlightSnapping, StoredRangesAreClampedToTheGlyphs)
{
    const QList<Glyph> glyphs = textGlyphs({"abc", "def"});
    // Both arguments overshoot the six glyphs, so the result is cut to start 0 and length 6, with
    // one text per line.
    const GlyphSnapResult result = glyphRangeRects(glyphs, -3, 100);
    EXPECT_EQ(result.start, 0);
    EXPECT_EQ(result.length, 6);
    EXPECT_EQ(result.texts, QStringList({"abc", "def"}));
    EXPECT_EQ(glyphRangeRects({}, 0, 2).start, -1);
}

class SnappedHighlightTest : public EditingTest
{ };

TEST_F(SnappedHighlightTest, AHighlighterStrokeOverTwoWordsBecomesOneGlyphRange)
{
    setParagraphs({"Paragraph:hello world again"});
    const QList<Glyph> glyphs = text().extractGlyphs(0, -1);
    // The words hello world are 11 glyphs with their space, so index 10 is the d, and the stroke
    // ends 1 short of that glyph's right edge.
    ASSERT_GE(glyphs.size(), 11);
    const double y = glyphs[0].origin.y() - 5;
    const Line stroke
        = highlighter(straight({glyphs[0].box.left() + 1, y}, {glyphs[10].box.right() - 1, y}, 40));
    const crdt::Id layer = scene->layerIdAt(0);
    ASSERT_TRUE(scene->addSnappedHighlightLine(layer, stroke));
    const QList<SceneItemPtr> items = scene->tree().findNode(layer)->items(SceneItem::GlyphRange);
    ASSERT_EQ(items.size(), 1);
    const auto &range = static_cast<const SceneGlyphRangeItem &>(*items.front());
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.length, 11);
    EXPECT_EQ(range.text, QStringLiteral("hello world"));
    EXPECT_EQ(range.color, Line::HighlighterYellow);
    EXPECT_TRUE(range.isBound());
    stack().undo();
    EXPECT_TRUE(scene->tree().findNode(layer)->items(SceneItem::GlyphRange).isEmpty());
}

TEST_F(SnappedHighlightTest, StrokesThatMarkNoTextAreRefused)
{
    setParagraphs({"Paragraph:hello"});
    const crdt::Id layer = scene->layerIdAt(0);
    EXPECT_FALSE(scene->addSnappedHighlightLine(layer, Line()));
    EXPECT_FALSE(scene->addSnappedHighlightLine(crdt::Id(), highlighter(straight({0, 0}, {9, 0}))));
    EXPECT_FALSE(
        scene->addSnappedHighlightLine(layer, highlighter(straight({-600, 1500}, {-400, 1500}))));
    // setParagraphs cleared the stack, so 0 means that none of the three refusals pushed a step.
    EXPECT_EQ(stack().undoCount(), 0);
}

} // namespace
