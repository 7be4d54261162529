/*
 * Checks that a glyph range bound to a text keeps covering the same characters while the text is
 * edited or wrapped anew. The fixture types one sentence, and bound() ties a range to it and
 * resolves its position once. After that the tests only change the text and read the range's
 * start, length, text and rectangles, which must have followed without another call. Further tests
 * cover a first character that cannot be found, the scene's dirty area, and the helper that cuts
 * glyphs into one rectangle per line.
 */
#include "text/scenetextitem-test-support.h"

#include "scene/model/scene.h"
#include "scene/text/sceneglyphrange.h"
#include "text/sceneglyphrange-highlight.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class GlyphRangeBinding : public SceneTextItemTest
{
public:
    // Public because the row lambdas call these through a GlyphRangeBinding reference, through
    // which a derived test class cannot reach protected members.
    void typeAt(int position, const QString &value) { insert(position, value); }
    void cut(int position, int length) { remove(position, length); }

protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        item->setTextWidth(400);
        insert(0, QStringLiteral("hello brave world"));
    }

    // A new range over [start, start + length), bound to the text and resolved.
    std::unique_ptr<SceneGlyphRangeItem> bound(int start, int length)
    {
        auto range = std::make_unique<SceneGlyphRangeItem>(
            start, length, QString(), QList<QRectF>(), ::Line::Black, 0xFF000000u);
        range->bindToText(*item);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(range->resolveVisualPosition(*item, true));
        return range;
    }
};

TEST_F(GlyphRangeBinding, RangeAtTheEndStopsGrowingOnceTextFollowsIt)
{
    // The range covers 12 to 16, the end of the 17 characters. With no character after it to mark
    // the end, it has to include its last id.
    const auto range = bound(12, 5);
    EXPECT_TRUE(range->includeLastId);
    EXPECT_EQ(range->text, "world");
    insert(17, QStringLiteral("!"));
    EXPECT_FALSE(range->includeLastId);
    // The new character at 17 now marks the end and lies outside the range, so the length stays 5.
    EXPECT_EQ(range->lastId, text().idAt(17));
    EXPECT_EQ(range->start, 12);
    EXPECT_EQ(range->length, 5);
    insert(18, QStringLiteral("?"));
    EXPECT_EQ(range->length, 5);
    EXPECT_EQ(range->text, "world");
}

TEST_F(GlyphRangeBinding, EditsMoveTheRangeWithItsCharacters)
{
    struct Row
    {
        const char *name;
        std::function<void(GlyphRangeBinding &)> edit;
        int start;
        int length;
        QString text;
    };
    // Each row edits around "brave", which starts at 6 and has length 5, with its end marked by
    // the space at 11. Typing "so " at 6 moves the start to 9. Deleting the first character keeps
    // the start at 6, and deleting the whole word leaves an empty range there.
    const std::vector<Row> rows = {
        {"typing inside", [](GlyphRangeBinding &t) { t.typeAt(8, QStringLiteral("XY")); }, 6, 7,
         QStringLiteral("brXYave")},
        {"typing just before", [](GlyphRangeBinding &t) { t.typeAt(6, QStringLiteral("so ")); }, 9,
         5, QStringLiteral("brave")},
        // The end is the character after the range, so text typed in front of it joins.
        {"typing right after the last character",
         [](GlyphRangeBinding &t) { t.typeAt(11, QStringLiteral("st")); }, 6, 7,
         QStringLiteral("bravest")},
        {"deleting the first character", [](GlyphRangeBinding &t) { t.cut(6, 1); }, 6, 4,
         QStringLiteral("rave")},
        {"deleting text before", [](GlyphRangeBinding &t) { t.cut(0, 6); }, 0, 5,
         QStringLiteral("brave")},
        {"deleting every character", [](GlyphRangeBinding &t) { t.cut(6, 5); }, 6, 0, QString()},
        {"typing and deleting inside",
         [](GlyphRangeBinding &t) {
             // The o makes "borave" from 6 to 11, so the cut at 9 takes the a and leaves "borve",
             // again 5 long.
             t.typeAt(7, QStringLiteral("o"));
             t.cut(9, 1);
         },
         6, 5, QStringLiteral("borve")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The framework runs SetUp once per test, so each further row needs its own call to begin
        // with the unedited sentence.
        SetUp();
        const auto range = bound(6, 5);
        EXPECT_FALSE(range->includeLastId);
        ASSERT_EQ(range->rects.size(), 1);
        row.edit(*this);
        EXPECT_EQ(range->start, row.start);
        EXPECT_EQ(range->length, row.length);
        EXPECT_EQ(range->text, row.text);
        EXPECT_EQ(range->rects.size(), row.length == 0 ? 0 : 1);
    }
}

TEST_F(GlyphRangeBinding, OneRectanglePerVisualLine)
{
    const auto range = bound(0, 17);
    ASSERT_EQ(range->rects.size(), 1);
    const QRectF oneLine = range->rects.front();
    // Narrowing the text wraps the sentence, and the bound range must replace its single rectangle
    // without being resolved by hand.
    item->setTextWidth(60);
    ASSERT_GT(range->rects.size(), 1);
    for (int i = 1; i < range->rects.size(); ++i)
        EXPECT_GT(range->rects[i].top(), range->rects[i - 1].top());
    EXPECT_LT(range->rects.front().width(), oneLine.width());
}

TEST_F(GlyphRangeBinding, UnknownFirstCharacterIsReportedAndChangesNothing)
{
    const auto range = bound(6, 5);
    const QList<QRectF> rects = range->rects;
    // An id that no character of the text has. The item and parent ids are set just to make the
    // logged message predictable.
    range->firstId = crdt::Id(77, 77);
    range->id = crdt::Id(1, 40);
    range->parentId = crdt::Id(1, 3);
    qztest::CategoryLogCapture log("qz.scene.item");
    EXPECT_FALSE(range->resolveVisualPosition(*item, true));
    EXPECT_EQ(range->start, 6);
    EXPECT_EQ(range->length, 5);
    EXPECT_EQ(range->text, "brave");
    EXPECT_EQ(range->rects, rects);
    ASSERT_EQ(log.records().size(), 1u);
    // The last id still resolves, to the space at 11, so the message shows which end was lost.
    EXPECT_EQ(log.records().front().message.toStdString(),
              "SceneItem type=1, id=1:40 (parentId={1:3: cannot resolve visual position: "
              "m_firstId=77:77, first=-1; m_lastId="
                  + text().idAt(11).toString().toStdString() + ", last=11");
}

TEST_F(GlyphRangeBinding, ResolvedRectanglesGrowTheScenesDirtyArea)
{
    Scene scene {scene::makeSceneHelpers};
    SceneTextItem onScene(scene.authors(), &scene);
    onScene.setTextWidth(400);
    const std::uint16_t writer = scene.authors().indexOf(QUuid::createUuid());
    onScene.crdtDocument().insertText(QStringLiteral("dirty text"), 0,
                                      {crdt::Id(writer, 1), crdt::Id(writer, 10)});
    // Flushed so that the area marked by typing does not count, and what is dirty below comes from
    // the range.
    scene.flushChanges();
    SceneGlyphRangeItem range(0, 5, QString(), {}, ::Line::Black, 0xFF000000u);
    range.bindToText(onScene);
    ASSERT_TRUE(range.resolveVisualPosition(onScene, true));
    ASSERT_FALSE(range.rects.isEmpty());
    // Marking an empty rectangle adds nothing and returns the area gathered so far.
    const QRectF dirty = scene.markDirty(QRectF(), crdt::Id());
    EXPECT_TRUE(dirty.contains(range.boundingRect())) << dirty.width();
}

TEST(HighlightRects, SplitsRunsByBaseline)
{
    const auto glyph = [](double x, double baseline, double top, QChar c) {
        return Glyph {QPointF(x, baseline), QRectF(x, top, 10, 30), c};
    };
    // Two lines; the second line's tall glyph sits outside the range asked for.
    const QList<Glyph> glyphs = {glyph(0, 20, 4, u'a'), glyph(10, 20.5, 8, u'b'),
                                 glyph(0, 60, 48, u'c'), glyph(10, 60, 40, u'd')};
    // Glyphs b and c are asked for. Baselines 20 and 20.5 count as one line, so a still sets the
    // height of b's line.
    const HighlightRects lines = highlightRects(glyphs, 1, 2);
    EXPECT_EQ(lines.firstIndex, 1);
    EXPECT_EQ(lines.count, 2);
    EXPECT_EQ(lines.lineTexts, QStringList({"b", "c"}));
    // d is the largest distance from baseline to glyph top on the line, and a quarter of it is
    // added on each side. With d = 16 the margin is 4, so the top is 0.5 and the height 24.
    ASSERT_EQ(lines.rects.size(), 2);
    // d = 16 from glyph a, on b's line.
    EXPECT_EQ(lines.rects[0], QRectF(10 - 4, 20.5 - 16 - 4, 10 + 8, 24));
    // d = 20 from glyph d, on c's line.
    EXPECT_EQ(lines.rects[1], QRectF(0 - 5, 60 - 20 - 5, 10 + 10, 30));

    const HighlightRects none = highlightRects({}, 0, 3);
    EXPECT_EQ(none.firstIndex, -1);
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.rects.isEmpty());
    // Indices -3 to 0 are asked for, and just index 0 exists.
    EXPECT_EQ(highlightRects(glyphs, -3, 4).count, 1);
}

} // namespace
