/*
 * Tests a glyph range on its own, without a text behind it: first its geometry, copying and
 * equality, then the pixels it paints. The paint tests share a fixture that holds a small white
 * image and an active painter, and they restart it when they need another pixel format. Painting
 * darkens, meaning each colour channel keeps the lower of page and highlight, and the expected
 * pixels follow from that.
 */
#include "scene/render/scenerendercontext.h"
#include "scene/text/sceneglyphrange.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// The holder owns the range, so the returned pointer is valid until the holder is reset or goes
// out of scope.
SceneGlyphRangeItem *made(std::unique_ptr<SceneGlyphRangeItem> &holder, QList<QRectF> rects,
                          ::Line::Color color = ::Line::HighlighterYellow,
                          std::uint32_t colorCode = 0xFF000000u)
{
    holder = std::make_unique<SceneGlyphRangeItem>(3, 4, QStringLiteral("text"), std::move(rects),
                                                   color, colorCode);
    return holder.get();
}

TEST(SceneGlyphRange, GeometryCopyAndEquality)
{
    std::unique_ptr<SceneGlyphRangeItem> holder;
    SceneGlyphRangeItem &range = *made(holder, {QRectF(0, 0, 10, 5), QRectF(0, 6, 4, 5)});
    EXPECT_EQ(range.boundingRect(), QRectF(0, 0, 10, 11));
    range.translate(QPointF(2, 3));
    EXPECT_EQ(range.rects.front(), QRectF(2, 3, 10, 5));
    range.transform(QTransform::fromScale(2, 1), crdt::Id(1, 1));
    // The second rectangle goes from (0, 6, 4, 5) to (2, 9, 4, 5) by the move, and doubling x
    // gives (4, 9, 8, 5).
    EXPECT_EQ(range.rects.back(), QRectF(4, 9, 8, 5));

    range.firstId = crdt::Id(1, 5);
    range.lastId = crdt::Id(1, 9);
    const auto copy = range.clone();
    const auto *clone = static_cast<const SceneGlyphRangeItem *>(copy.get());
    // A copy drops the binding and its character ids, yet equals the source both ways, so
    // isEqual() does not compare those ids.
    EXPECT_FALSE(clone->isBound());
    EXPECT_EQ(clone->lastId, crdt::Id());
    EXPECT_TRUE(clone->isEqual(range));
    EXPECT_TRUE(range.isEqual(*clone));

    std::unique_ptr<SceneGlyphRangeItem> otherHolder;
    SceneGlyphRangeItem &other = *made(otherHolder, range.rects);
    // The colour code counts in equality even though the colour here is a palette entry.
    other.colorCode = 0xFF00FF00u;
    EXPECT_FALSE(other.isEqual(range));
}

class GlyphRangePaint : public ::testing::Test
{
protected:
    void SetUp() override { start(QImage::Format_ARGB32_Premultiplied); }

    void start(QImage::Format format)
    {
        // Ends the painting on the previous image before that image is replaced.
        context.end();
        context.allocateImage(20, 10, format);
        context.targetRect = QRect(0, 0, 20, 10);
        context.begin();
    }
    QImage &image() { return *context.targetImage; }
    void paint(SceneGlyphRangeItem &range)
    {
        range.paint(context);
        // Finishes painting so that the caller can read the pixels.
        context.strokeRenderer().painter()->end();
    }

    SceneRenderContext context;
};

TEST_F(GlyphRangePaint, FillsDarkenedInTheResolvedColour)
{
    struct Row
    {
        const char *name;
        ::Line::Color color;
        std::uint32_t colorCode;
        QRgb shown;
    };
    // On white, darkening shows the highlight colour itself. The colour code is used just for
    // ArgbCode: the green row ignores its black code, and the colour outside the palette shows
    // black despite a white one.
    const std::vector<Row> rows = {
        {"black shows as the highlighter yellow", ::Line::Black, 0xFF000000u, 0xFFFEFD60},
        {"own ARGB colour", ::Line::ArgbCode, 0xFF80C0FFu, 0xFF80C0FF},
        {"palette entry", ::Line::HighlighterGreen, 0xFF000000u, 0xFFA9FA5C},
        {"outside the palette", ::Line::LastColor, 0xFFFFFFFFu, 0xFF000000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        start(QImage::Format_ARGB32_Premultiplied);
        std::unique_ptr<SceneGlyphRangeItem> holder;
        SceneGlyphRangeItem &range = *made(holder, {QRectF(2, 2, 5, 5)}, row.color, row.colorCode);
        // Paints without the helper, which would end the painter before its mode and pen can be
        // read.
        QPainter *painter = context.strokeRenderer().painter();
        // A pen colour that would be noticed if paint() did not restore the painter's state.
        painter->setPen(Qt::red);
        range.paint(context);
        EXPECT_EQ(painter->compositionMode(), QPainter::CompositionMode_SourceOver);
        EXPECT_EQ(painter->pen().color(), QColor(Qt::red));
        painter->end();
        EXPECT_EQ(image().pixel(4, 4), row.shown);
        EXPECT_EQ(image().pixel(10, 4), 0xFFFFFFFFu);
    }
}

TEST_F(GlyphRangePaint, ClampTurnsGreyUnderTheRangeBlackOrWhite)
{
    image().setPixel(2, 2, 0xFF9F9F9F); // grey 159
    image().setPixel(3, 2, 0xFFA0A0A0); // grey 160
    image().setPixel(4, 2, 0xFF0A141E); // coloured
    image().setPixel(9, 2, 0xFF9F9F9F); // grey outside the range
    std::unique_ptr<SceneGlyphRangeItem> holder;
    SceneGlyphRangeItem &range = *made(holder, {QRectF(2, 2, 4, 3)});
    context.textClampToBackground = true;
    paint(range);
    // Grey 159 is below the threshold and turns black. Grey 160 turns white, which then darkens to
    // the highlight colour. The coloured pixel skips the clamp, and its channels are already lower
    // than the highlight's.
    EXPECT_EQ(image().pixel(2, 2), 0xFF000000u);
    EXPECT_EQ(image().pixel(3, 2), 0xFFFEFD60u);
    EXPECT_EQ(image().pixel(4, 2), 0xFF0A141Eu);
    EXPECT_EQ(image().pixel(9, 2), 0xFF9F9F9Fu);
}

TEST_F(GlyphRangePaint, WithoutClampGreyIsDarkenedAsItIs)
{
    image().setPixel(2, 2, 0xFF9F9F9F);
    std::unique_ptr<SceneGlyphRangeItem> holder;
    SceneGlyphRangeItem &range = *made(holder, {QRectF(2, 2, 4, 3)});
    paint(range);
    // Channel by channel the lower of 9F9F9F and FEFD60 is 9F9F60, so just blue changes.
    EXPECT_EQ(image().pixel(2, 2), 0xFF9F9F60u);
}

TEST_F(GlyphRangePaint, ClampLeavesSixteenBitTargetsAlone)
{
    start(QImage::Format_RGB16);
    // Right of the range, where a walk over the range's row as 32-bit pixels would reach
    // and take the two black pixels for one grey one.
    image().setPixel(10, 3, qRgb(0, 0, 0));
    image().setPixel(11, 3, qRgb(0, 0, 0));
    std::unique_ptr<SceneGlyphRangeItem> holder;
    // The range covers columns 2 to 7. Read as 32-bit pixels, column 5 of the row would be the
    // 16-bit pixels 10 and 11.
    SceneGlyphRangeItem &range = *made(holder, {QRectF(2, 2, 6, 3)});
    context.textClampToBackground = true;
    paint(range);
    EXPECT_EQ(image().pixel(10, 3), 0xFF000000u);
    EXPECT_EQ(image().pixel(11, 3), 0xFF000000u);
}

} // namespace
