/*
 * Checks the glyphs that a text item reports for a range of characters or for a rectangle on the
 * page. The tests type a text, ask for its glyphs and compare characters, origins and boxes with
 * font metrics or with other glyphs of the same list. Expected positions are in page coordinates,
 * so they start from the item's x of 100 plus the document margin. While the text holds no inline
 * image, the index in a list taken from position 0 is also the text position, and many checks rely
 * on that.
 */
#include "text/scenetextitem-test-support.h"

#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QString>

#include <gtest/gtest.h>

namespace {

using scene::ParagraphStyle;

// A text column 500 wide at (100, 50) in plain paragraph text.
class TextGlyphsTest : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        item->setTextWidth(500);
        item->setPosition(QPointF(100, 50));
    }

    QFontMetricsF plainMetrics() const
    {
        return QFontMetricsF(item->formats().charFormat(ParagraphStyle::paragraph()).font());
    }

    // Joins the characters in list order, so that one string comparison checks content, order and
    // count before a test indexes into the list.
    static QString characters(const QList<Glyph> &glyphs)
    {
        QString text;
        for (const Glyph &glyph : glyphs)
            text += glyph.character;
        return text;
    }
};

TEST_F(TextGlyphsTest, GlyphsStandOnTheBaselineOfTheirLine)
{
    insert(0, "ab cd\nef");
    // The line feed counts as one of the eight characters: a is 0, the space 2, d 4, the line feed
    // 5 and e 6.
    const QList<Glyph> glyphs = item->extractGlyphs(0, 8);
    ASSERT_EQ(characters(glyphs), "ab cd\nef");

    const QFontMetricsF metrics = plainMetrics();
    // The paragraph's block format decides the line height from the font's height, so a box may be
    // taller than the font while its baseline stays one ascent below its top.
    const double lineHeight = item->formats()
                                  .blockFormat(ParagraphStyle::paragraph())
                                  .lineHeight(metrics.height(), 1.0);
    const double left = 100 + layout().documentMargin();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Glyph &glyph = glyphs[i];
        // Each origin is the width of the text in front of it: for c, at index 3, that is the left
        // edge plus the advance of "ab " with its space.
        EXPECT_NEAR(glyph.origin.x(), left + metrics.horizontalAdvance(QString("ab cd").left(i)),
                    1.0);
        EXPECT_DOUBLE_EQ(glyph.origin.x(), glyph.box.left());
        EXPECT_NEAR(glyph.box.width(), metrics.horizontalAdvance(QString("ab cd").at(i)), 1.0);
        EXPECT_NEAR(glyph.origin.y() - glyph.box.top(), metrics.ascent(), 0.01);
        EXPECT_EQ(glyph.origin.y(), glyphs[0].origin.y());
        // A space covers nothing.
        EXPECT_NEAR(glyph.box.height(), i == 2 ? 0 : lineHeight, i == 2 ? 0 : 1.0);
    }
    // The space's box has no height but keeps its width, so c still stands to the right of it.
    EXPECT_GT(glyphs[3].origin.x(), glyphs[2].origin.x());

    // The paragraph end is a line feed with an empty box where the line's text ends.
    const Glyph &end = glyphs[5];
    EXPECT_EQ(end.character, QChar(u'\n'));
    EXPECT_EQ(end.box.size(), QSizeF(0, 0));
    EXPECT_NEAR(end.origin.x(), glyphs[4].box.right(), 0.01);
    EXPECT_EQ(end.origin.y(), glyphs[4].origin.y());

    EXPECT_NEAR(glyphs[6].origin.x(), left, 0.01);
    EXPECT_GE(glyphs[6].origin.y() - glyphs[0].origin.y(), metrics.height());
}

TEST_F(TextGlyphsTest, LengthIsCutToTheEndOfTheText)
{
    insert(0, "ab\ncd");
    struct Row
    {
        const char *name;
        int position;
        int length;
        QString expected;
    };
    // The text has five characters. A negative length reads to the end, and 100 from position 3 is
    // cut to the two that remain. Position 5 is already the end and gives nothing, and a negative
    // position gives nothing instead of being moved to 0.
    const std::vector<Row> rows = {
        {"negative length", 1, -1, "b\ncd"},
        {"too long", 3, 100, "cd"},
        {"within", 0, 3, "ab\n"},
        {"none", 2, 0, ""},
        {"past the end", 5, -1, ""},
        {"negative position", -1, 2, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(characters(item->extractGlyphs(row.position, row.length)), row.expected);
    }
}

TEST_F(TextGlyphsTest, InlineImagesAreLeftOut)
{
    insert(0, "ab");
    insertImage(1);
    // The image takes a position in the text but yields no glyph, so behind an image the index in
    // the list falls short of the text position.
    ASSERT_EQ(item->length(), 3);
    const QList<Glyph> glyphs = item->extractGlyphs(0, -1);
    EXPECT_EQ(characters(glyphs), "ab");
}

TEST_F(TextGlyphsTest, WrappedLinesFollowEachOther)
{
    const QString word = "word ";
    insert(0, word.repeated(40));
    const QList<Glyph> glyphs = item->extractGlyphs(0, -1);
    // Five characters times 40 gives 200 glyphs, one for each character with the spaces included,
    // which is what lets the line starts below serve as indices.
    ASSERT_EQ(glyphs.size(), 200);
    ASSERT_GT(layout().firstBlock().layout()->lineCount(), 1);
    const QTextLine second = layout().firstBlock().layout()->lineAt(1);
    const Glyph &lineStart = glyphs[second.textStart()];
    EXPECT_NEAR(lineStart.origin.x(), 100 + layout().documentMargin(), 0.01);
    EXPECT_GT(lineStart.origin.y(), glyphs[0].origin.y());
    // The character just before the second line's start still stands on the first line's baseline,
    // so the break falls exactly at textStart().
    EXPECT_EQ(glyphs[second.textStart() - 1].origin.y(), glyphs[0].origin.y());
}

TEST_F(TextGlyphsTest, IndentedParagraphEndsWhereItsTextEnds)
{
    insert(0, "ab\ncd");
    // Only the first paragraph is indented. Its line feed must stand at the right edge of b, which
    // fails if the indent is left out or added twice for the paragraph end.
    setStyle(0, ParagraphStyle::bulletpointIndented());
    const QList<Glyph> glyphs = item->extractGlyphs(0, 3);
    ASSERT_EQ(characters(glyphs), "ab\n");
    EXPECT_GE(glyphs[0].origin.x(), 100 + layout().documentMargin() + layout().indentWidth());
    EXPECT_NEAR(glyphs[2].origin.x(), glyphs[1].box.right(), 0.01);
}

TEST_F(TextGlyphsTest, GlyphsInARectangleCoverWholeLines)
{
    insert(0, "abc def\nghi jkl\nmno");
    const QList<Glyph> all = item->extractGlyphs(0, -1);
    ASSERT_EQ(all.size(), 19);
    // Gives a strip one unit wide at the middle of the first glyph. It starts one unit below that
    // glyph's top and ends one unit above the last glyph's bottom, so it does not touch the lines
    // above and below.
    const auto narrowAround = [&](int from, int to) {
        const QRectF first = all[from].box;
        const QRectF last = all[to].box;
        return QRectF(first.center().x(), first.top() + 1, 1, last.bottom() - first.top() - 2);
    };
    struct Row
    {
        const char *name;
        QRectF rect;
        int first;
        QString expected;
    };
    // With line feeds at 7 and 15, the strip from e (5) to h (9) meets the first two lines and
    // returns both in full. The last row starts at k (13) but reports 8, the position of g, where
    // that line begins. The line feed that ends the last line met is not part of the result.
    const std::vector<Row> rows = {
        {"one line", narrowAround(1, 1), 0, "abc def"},
        {"two lines", narrowAround(5, 9), 0, "abc def\nghi jkl"},
        {"last lines", narrowAround(13, 17), 8, "ghi jkl\nmno"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto [glyphs, first] = item->glyphsInRect(row.rect);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(characters(glyphs), row.expected);
    }
}

} // namespace
