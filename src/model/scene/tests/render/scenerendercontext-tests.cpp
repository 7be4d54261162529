/*
 * Checks a render pass from begin() to end(): which image it writes to, how the background of the
 * target rectangle is filled, how the context's settings reach the stroke renderer, and what
 * happens when a pass is begun twice or was never opened. Settings go into the context before
 * begin(), and pixels are read after end(); only setTransform() is tried while a pass is open.
 */
#include "scene/render/scenerendercontext.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

QImage filledImage(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(SceneRenderContextTest, AllocateImageMakesTheOwnedImageTheTarget)
{
    SceneRenderContext context;
    context.allocateImage(30, 20, QImage::Format_RGB32);
    // The target points at a member of the context itself, so it is valid only as long as this
    // context lives.
    ASSERT_EQ(context.targetImage, &context.ownedImage);
    EXPECT_EQ(context.ownedImage.size(), QSize(30, 20));
    EXPECT_EQ(context.ownedImage.format(), QImage::Format_RGB32);
}

TEST(SceneRenderContextTest, BeginFillsOnlyTheTargetRect)
{
    QImage target = filledImage({20, 20}, Qt::black);
    SceneRenderContext context;
    context.targetImage = &target;
    // Ten pixels from 5 are 5 to 14, so 14 is the last one filled and 4 and 15 are the nearest
    // that must stay black.
    context.targetRect = QRect(5, 5, 10, 10);
    context.fillColor = QColor(10, 20, 30);
    context.transform = QTransform::fromScale(2, 2);
    context.begin();
    context.end();

    EXPECT_EQ(target.pixelColor(5, 5), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(14, 14), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(4, 5), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(15, 14), QColor(Qt::black));
    // The target rect in scene units, through the inverse of the scale.
    EXPECT_EQ(context.sceneRect, QRectF(2.5, 2.5, 5, 5));
}

TEST(SceneRenderContextTest, BaseImageSmallerThanTheTargetRectHasWhiteAroundIt)
{
    // Black to begin with, so white pixels later must have been painted by the pass.
    QImage target = filledImage({20, 20}, Qt::black);
    SceneRenderContext context;
    context.targetImage = &target;
    context.targetRect = QRect(0, 0, 20, 20);
    // Neither the fill colour nor the transform applies to the base image.
    context.fillColor = Qt::red;
    context.transform = QTransform::fromTranslate(7, 3);
    context.setBaseImage(filledImage({8, 6}, Qt::blue));
    context.begin();
    context.end();

    // The 8 x 6 base covers x from 0 to 7 and y from 0 to 5. The pixels read are its corners and
    // the first ones beyond it; had the translation applied, (0, 0) would not be blue.
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(7, 5), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(8, 0), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(0, 6), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(19, 19), QColor(Qt::white));
}

TEST(SceneRenderContextTest, BeginTwiceReplacesTheStrokeRenderer)
{
    SceneRenderContext context;
    context.allocateImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    context.targetRect = QRect(0, 0, 10, 10);
    context.end(); // nothing to end yet
    EXPECT_FALSE(context.hasStrokeRenderer());

    context.begin();
    // Asks for the painter so that the first pass is really using the image when the second
    // begins.
    context.painter();
    context.begin();
    // Only one painter may hold an image: the first one must have let go.
    EXPECT_TRUE(context.painter()->isActive());
    context.end();
    EXPECT_FALSE(context.hasStrokeRenderer());
}

TEST(SceneRenderContextTest, PassSettingsReachTheStrokeRenderer)
{
    SceneRenderContext context;
    context.allocateImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    context.targetRect = QRect(0, 0, 10, 10);
    context.antialiasing = true;
    context.rendererOption = false;
    // Set before begin(), like the two options above; the renderer's copy of entry 3 is compared
    // below.
    context.palette[3] = 0xFF123456;
    context.begin();

    // The reference is kept across setTransform(), so the checks below show that the renderer
    // already in use takes the new transform, without another begin().
    StrokeRenderer &renderer = context.strokeRenderer();
    EXPECT_TRUE(renderer.antialiasing());
    EXPECT_TRUE(context.painter()->testRenderHint(QPainter::Antialiasing));
    EXPECT_FALSE(renderer.shadingDither());
    EXPECT_EQ(renderer.palette()[3], 0xFF123456u);

    const QTransform scaled = QTransform::fromScale(3, 3);
    context.setTransform(scaled);
    EXPECT_EQ(renderer.transform(), scaled);
    EXPECT_EQ(context.painter()->transform(), scaled);
    context.end();
}

TEST(SceneRenderContextDeathTest, StrokeRendererOutsideAPass)
{
    SceneRenderContext context;
    // EXPECT_DEATH runs its statement in a child process and matches the text against what that
    // process wrote to stderr. This process carries on with the context unchanged, so the same one
    // serves both checks.
    EXPECT_DEATH(context.strokeRenderer(), "outside a render pass");
    EXPECT_DEATH(context.begin(), "without a target image");
}

} // namespace
