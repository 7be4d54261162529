/*
 * Checks what StrokeRenderer fixes at construction and how it behaves on images it cannot draw to.
 * The tests build a renderer from an image, a transform and a clip, then compare its scale, the
 * pixels or the log records with expected ones. Captures of the log open before the renderer, as
 * the constructor itself writes a record when debug is enabled.
 */
#include "render/strokerenderer-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strokerenderersetuptests {

using stroketest::line;
using stroketest::paper;
using stroketest::point;

TEST(StrokeRendererSetupTest, ScaleIsTheRootOfTheDeterminant)
{
    struct Row
    {
        const char *name;
        QTransform transform;
        float scale;
    };
    // The scale is the square root of the absolute determinant: 2 * 8 = 16 gives 4, -3 * 3 = -9
    // gives 3 whatever the rotation, and a zero factor gives 0.
    const std::vector<Row> rows = {
        {"2 by 8", QTransform::fromScale(2, 8), 4.0f},
        {"rotated and mirrored", QTransform().rotate(30).scale(-3, 3), 3.0f},
        {"singular", QTransform::fromScale(0, 5), 0.0f},
    };
    QImage image = paper(4, 4);
    for (const Row &row : rows) {
        StrokeRenderer renderer(image, row.transform, image.rect());
        EXPECT_FLOAT_EQ(renderer.scale(), row.scale) << row.name;
        // A new transform moves later points but keeps the scale.
        renderer.setTransform(QTransform::fromScale(10, 10));
        EXPECT_FLOAT_EQ(renderer.scale(), row.scale) << row.name;
    }
}

TEST(StrokeRendererSetupTest, ClipIsCutToTheImage)
{
    // A line across the whole image shows where the clip lets strokes through.
    const Line across = line(Line::Finelinerv2, {point(-5, 5, 40), point(25, 5, 40)});
    struct Row
    {
        const char *name;
        QRegion clip;
        // Picks the constructor: true passes the QRegion itself, false only its bounding
        // rectangle.
        bool region;
    };
    // Cut to the 20 by 10 image, the first clip leaves x 12 to 19 over the full height; the second
    // leaves x 0 to 2 with y 0 to 3, and x 18 to 19 with y 6 to 9. The line is 10 wide around y 5
    // and so covers each row of the image.
    const std::vector<Row> rows = {
        {"rect partly outside", QRegion(QRect(12, -4, 30, 30)), false},
        {"region partly outside", QRegion(QRect(-3, 0, 6, 4)) + QRegion(QRect(18, 6, 9, 9)), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = paper(20, 10);
        {
            std::unique_ptr<StrokeRenderer> renderer;
            if (row.region)
                renderer = std::make_unique<StrokeRenderer>(image, QTransform(), row.clip);
            else
                renderer = std::make_unique<StrokeRenderer>(image, QTransform(),
                                                            row.clip.boundingRect());
            renderer->drawLine(across);
        }
        const QRegion inside = row.clip.intersected(image.rect());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(image.pixel(x, y) != 0xFFFFFFFFu, inside.contains(QPoint(x, y)))
                    << x << "," << y;
    }
}

TEST(StrokeRendererSetupTest, OtherDepthsConstructAndDrawNothing)
{
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(format);
        qztest::CategoryLogCapture log("qz.stroke");
        QImage image(16, 16, format);
        image.fill(Qt::white);
        const QImage before = image.copy();
        {
            StrokeRenderer renderer(image, QTransform(), image.rect());
            for (const Line::Tool tool : {Line::Finelinerv2, Line::ShadingMarker, Line::Ballpoint,
                                          Line::Eraser, Line::Markerv2, Line::Paintbrush})
                renderer.drawLine(line(tool, {point(1, 1), point(14, 14), point(2, 12)}));
            renderer.fillRect(QRect(0, 0, 3, 3), Qt::black);
        }
        EXPECT_EQ(image, before);
        // Stops the test before messages()[0] if the log is empty. More than one record is
        // allowed; the text is fixed for the first alone.
        ASSERT_GE(log.messages().size(), 1u);
        EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("strokes are not drawn")));
    }
}

TEST(StrokeRendererSetupTest, NullImageDrawsNothing)
{
    QImage image;
    StrokeRenderer renderer(image, QTransform(), QRect(0, 0, 10, 10));
    renderer.drawLine(line(Line::Finelinerv2, {point(1, 1), point(8, 8)}));
    renderer.drawLine(line(Line::Finelinerv2, {point(1, 1)}), 0);
    renderer.beginRun(line(Line::Ballpoint, {point(1, 1), point(8, 8)}));
    // painter() returns an object even here, so a caller has to ask isActive() instead of testing
    // for null.
    EXPECT_NE(renderer.painter(), nullptr);
    EXPECT_FALSE(renderer.painter()->isActive());
}

TEST(StrokeRendererSetupTest, DebugRecordOnlyWhenEnabled)
{
    QImage image = paper(10, 10);
    {
        // This capture closes with its scope, before the next one turns debug records on for the
        // same category.
        qztest::CategoryLogCapture log("qz.stroke");
        StrokeRenderer renderer(image, QTransform(), image.rect());
        EXPECT_TRUE(log.messages().empty());
    }
    qztest::CategoryLogCapture log("qz.stroke", true);
    // The log shows the clip after cutting: 40 wide from x 1 is reduced to 9 on an image 10 wide.
    StrokeRenderer rect(image, QTransform::fromTranslate(2, 3), QRect(1, 1, 40, 4));
    StrokeRenderer region(image, QTransform(), QRegion(0, 0, 3, 3));
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_EQ(log.messages()[0].toStdString(),
              "New StrokeRenderer,  depth: 32  clip: QRect(1,1 9x4)  xform: "
              "QTransform(type=TxTranslate, 11=1 12=0 13=0 21=0 22=1 23=0 31=2 32=3 33=1)");
    EXPECT_TRUE(log.messages()[1].startsWith(
        QStringLiteral("New StrokeRenderer  depth: 32  clip: QRegion(0,0 3x3)")))
        << log.messages()[1].toStdString();
}

TEST(StrokeRendererSetupTest, FillRect)
{
    const QColor translucent(255, 128, 0, 128);
    struct Row
    {
        const char *name;
        QImage::Format format;
    };
    for (const Row &row : {Row {"rgb32", QImage::Format_RGB32},
                           Row {"premultiplied", QImage::Format_ARGB32_Premultiplied},
                           Row {"rgb565", QImage::Format_RGB16}}) {
        SCOPED_TRACE(row.name);
        QImage whole(6, 4, row.format);
        whole.fill(Qt::black);
        QImage part = whole.copy();
        // The whole fill serves as the reference because rounding of the translucent colour
        // depends on the format, RGB16 having the fewest bits per channel.
        StrokeRenderer(whole, QTransform(), whole.rect()).fillRect(whole.rect(), translucent);
        // If the transform were used, the rectangle would start at (5, 5), below the 4 rows of the
        // image. Its width of 30 runs past the right edge, so x 1 to 5 get filled.
        StrokeRenderer(part, QTransform::fromScale(5, 5), part.rect())
            .fillRect(QRect(1, 1, 30, 2), translucent);
        // The part filled is stored as the whole fill stores it; the transform is not used.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && y >= 1 && y <= 2;
                EXPECT_EQ(part.pixel(x, y), inside ? whole.pixel(x, y) : 0xFF000000u)
                    << x << "," << y;
            }
    }

    qztest::CategoryLogCapture log("qz.stroke");
    // Format_ARGB32 holds unpremultiplied colour and is refused: the image stays black and the
    // message gives the enum value, 5.
    QImage straight(4, 4, QImage::Format_ARGB32);
    straight.fill(Qt::black);
    StrokeRenderer(straight, QTransform(), straight.rect()).fillRect(straight.rect(), Qt::red);
    EXPECT_EQ(straight.pixel(1, 1), 0xFF000000u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0],
              QStringLiteral("fillRect_Quill() called with unsupported image format=5"));
}

} // namespace strokerenderersetuptests
