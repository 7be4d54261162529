/*
 * Drives the per-tool stroke pipelines through a PipelineSet built on a QImage and checks the fill
 * parameters they derive and the pixels they leave. The set is built from a StrokeTarget that
 * points into the image, so image and target have to outlive it. A tool is prepared first and then
 * given points; endStroke() and, for the shader, flush() complete the drawing. The tools share
 * stroke contexts held by the set, so width, joins and caps are read or set there and not on the
 * tool.
 */
#include "strokev2/pipeline-set.h"
#include "strokev2/tool-pipelines.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using strokev2::PointSample;

// The target holds the image's address and its pixel pointer, so the image must stay where it is
// and keep its buffer. The non-const bits() first gives the image a buffer of its own if it was
// shared.
StrokeTarget targetOn(QImage &image, float scale = 1.0f)
{
    StrokeTarget target;
    target.scale = scale;
    target.transform = QTransform::fromScale(scale, scale);
    target.image = &image;
    target.bits = image.bits();
    target.width = image.width();
    target.height = image.height();
    target.depth = image.depth();
    target.bytesPerLine = static_cast<std::int32_t>(image.bytesPerLine());
    target.clipRect = image.rect();
    return target;
}

PointSample sample(std::uint8_t pressure, std::uint16_t speed)
{
    PointSample s;
    s.pressure = pressure;
    s.speed = speed;
    return s;
}

TEST(ToolPipelinesTest, PerPointParametersFollowPressureAndSpeed)
{
    struct Row
    {
        const char *name;
        // Wraps calls of different return types as float, so one loop can compare whole numbers
        // and fractions alike.
        std::function<float()> value;
        float expected;
    };
    using strokev2::BallpointPipeline;
    using strokev2::PencilPipeline;
    using strokev2::ShaderPipeline;
    // For the ballpoint, speed lowers the ink by 25 at no pressure (127 to 102) and by 50 at full
    // pressure (255 to 205). A speed of 4000 gives the same 102 as 120, so the drop has a limit.
    // The shader goes from 1.0 down to 0.8, with speed 24 half way.
    const std::vector<Row> rows = {
        {"ballpoint p0 s0", [] { return float(BallpointPipeline::inkIntensity(sample(0, 0))); },
         127},
        {"ballpoint p255 s0", [] { return float(BallpointPipeline::inkIntensity(sample(255, 0))); },
         255},
        {"ballpoint p0 fast", [] { return float(BallpointPipeline::inkIntensity(sample(0, 120))); },
         102},
        {"ballpoint p0 faster",
         [] { return float(BallpointPipeline::inkIntensity(sample(0, 4000))); }, 102},
        {"ballpoint p255 fast",
         [] { return float(BallpointPipeline::inkIntensity(sample(255, 120))); }, 205},
        {"pencil p0", [] { return PencilPipeline::grainThreshold(sample(0, 0)); }, 35},
        {"pencil p255", [] { return PencilPipeline::grainThreshold(sample(255, 0)); }, 200},
        {"shader slow", [] { return ShaderPipeline::intensity(sample(0, 8)); }, 1.0f},
        {"shader middle", [] { return ShaderPipeline::intensity(sample(0, 24)); }, 0.9f},
        {"shader fast", [] { return ShaderPipeline::intensity(sample(0, 41)); }, 0.8f},
    };
    for (const Row &row : rows)
        EXPECT_FLOAT_EQ(row.value(), row.expected) << row.name;
}

TEST(ToolPipelinesTest, BallpointAntialiasedBoundsAndHalfWidth)
{
    for (const int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        QImage image(8, 8,
                     depth == 16 ? QImage::Format_RGB16 : QImage::Format_ARGB32_Premultiplied);
        StrokeTarget target = targetOn(image);
        // Set before the pipeline set is built and prepared, so both see the antialiased target.
        target.antialiasing = true;
        strokev2::PipelineSet set(&target);
        set.ballpoint.prepare(0xFF000000u);
        set.ballpoint.addPoint(2, 2, 3.0f, sample(0, 0));
        // Depth decides which rasterizer carries the parameters, so the test reads from that one.
        // No speed or pressure gives an intensity of 127, hence bounds 0.1 either side of 127 /
        // 255, about 0.398 and 0.598; a width of 3 gives a half width of 1.5.
        const auto &fill = depth == 16 ? set.ballpoint.inkAA16.fill.upperBound
                                       : set.ballpoint.inkAA32.fill.upperBound;
        const auto &lower = depth == 16 ? set.ballpoint.inkAA16.fill.lowerBound
                                        : set.ballpoint.inkAA32.fill.lowerBound;
        const auto &half = depth == 16 ? set.ballpoint.inkAA16.fill.halfWidth
                                       : set.ballpoint.inkAA32.fill.halfWidth;
        EXPECT_FLOAT_EQ(fill, 127.0f / 255.0f + 0.1f);
        EXPECT_FLOAT_EQ(lower, 127.0f / 255.0f - 0.1f);
        EXPECT_FLOAT_EQ(half, 1.5f);
        EXPECT_EQ(set.context2D.width, 3.0f);
    }
}

TEST(ToolPipelinesTest, AntsWidthIsInScreenPixels)
{
    struct Row
    {
        float scale;
        float expected;
    };
    // A singular transform keeps the width rather than dividing by zero.
    for (const Row &row : {Row {2.0f, 2.0f}, Row {1.0f, 4.0f}, Row {0.0f, 4.0f}}) {
        SCOPED_TRACE(row.scale);
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        const StrokeTarget target = targetOn(image, row.scale);
        strokev2::PipelineSet set(&target);
        // The width is divided by the scale: 4 at scale 2 becomes 2. The length scale is 0.5 at
        // all three scales, so it does not depend on the transform.
        set.ants.prepare(2.0f);
        set.ants.addPoint(1, 1, 4.0f, {});
        EXPECT_EQ(set.context2D.width, row.expected);
        EXPECT_EQ(set.ants.generator.lengthScale, 0.5f);
        EXPECT_EQ(set.ants.generator.widthScale, 0.0f);
    }
}

TEST(ToolPipelinesTest, MaskedEraserCheckerboard)
{
    struct Row
    {
        const char *name;
        QImage::Format format;
        bool marking;
        unsigned evenRow, oddRow;
    };
    const std::vector<Row> rows = {
        {"32 plain", QImage::Format_ARGB32_Premultiplied, false, 0xFFFFFFFF, 0xFFFFFFFF},
        {"32 marking", QImage::Format_ARGB32_Premultiplied, true, 0xFFFFFF00, 0xFF00FFFF},
        {"16 plain", QImage::Format_RGB16, false, 0xFFFF, 0xFFFF},
        {"16 marking", QImage::Format_RGB16, true, 0xFFE0, 0x07FF},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(12, 12, row.format);
        image.fill(0);
        const StrokeTarget target = targetOn(image);
        strokev2::PipelineSet set(&target);
        set.eraser.prepare(row.marking);
        set.contextNoop.joinStyle = Quill::JoinRound;
        set.contextNoop.capStyle = Quill::CapRound;
        // A line of width 20 along y = 6 reaches from -4 to 16, so it covers the whole image and
        // the checkerboard can be checked in every pixel.
        set.eraser.addPoint(0, 6, 20.0f, {});
        set.eraser.addPoint(12, 6, 20.0f, {});
        set.eraser.endStroke();
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const unsigned v = row.format == QImage::Format_RGB16
                    ? reinterpret_cast<const quint16 *>(image.constScanLine(y))[x]
                    : reinterpret_cast<const quint32 *>(image.constScanLine(y))[x];
                // Pixels with x + y odd keep the 0 they were filled with. The others take their
                // colour by row, and the two rows differ only when marking is on.
                const unsigned want = (x + y) % 2 ? 0u : (y % 2 ? row.oddRow : row.evenRow);
                ASSERT_EQ(v, want) << x << "," << y;
            }
        }
    }
}

// Paper of one colour; the shading marker darkens it.
struct ShaderRig
{
    QImage image {24, 8, QImage::Format_ARGB32_Premultiplied};
    StrokeTarget target;
    // Built from the address of target, which in turn points to image, so a rig must not be moved
    // once constructed. Being declared last, the set is destroyed before the two things it was
    // built on.
    std::unique_ptr<strokev2::PipelineSet> set;

    explicit ShaderRig(std::uint32_t mode)
    {
        image.fill(0xFFC0C0C0u);
        target = targetOn(image);
        // Has to be set after targetOn(), which replaces the whole target, and before the set is
        // built from it.
        target.shadingDither = false;
        set = std::make_unique<strokev2::PipelineSet>(&target);
        set->contextNoop.joinStyle = Quill::JoinRound;
        set->contextNoop.capStyle = Quill::CapRound;
        set->shader.prepare(0xFF304AE0u, mode);
    }
    quint32 at(int x, int y) const
    {
        return reinterpret_cast<const quint32 *>(image.constScanLine(y))[x];
    }
};

TEST(ToolPipelinesTest, ShaderComposesLiveStrokesPointByPointAndWholeOnesAtTheFlush)
{
    const PointSample slow = sample(255, 0);
    ShaderRig whole(1);
    whole.set->shader.addPoint(4, 4, 4.0f, slow);
    whole.set->shader.addPoint(20, 4, 4.0f, slow);
    // Mode 1 holds the shading back even past the end of the stroke. Pixel (12, 4), midway between
    // the points, still shows bare paper until flush().
    whole.set->shader.endStroke();
    EXPECT_EQ(whole.at(12, 4), 0xFFC0C0C0u) << "nothing before the flush";
    whole.set->shader.flush();
    const quint32 shaded = whole.at(12, 4);
    EXPECT_NE(shaded, 0xFFC0C0C0u);

    // Mode 0 must reach the same colour as the whole stroke as soon as the second point arrives,
    // without endStroke() or flush(). The later flush() must not shade the pixel again.
    ShaderRig live(0);
    live.set->shader.addPoint(4, 4, 4.0f, slow);
    live.set->shader.addPoint(20, 4, 4.0f, slow);
    EXPECT_EQ(live.at(12, 4), shaded) << "composed with the point";
    // Going back over the same pixels leaves them as they are: a pixel is shaded once.
    live.set->shader.addPoint(4, 4, 4.0f, slow);
    live.set->shader.flush();
    EXPECT_EQ(live.at(12, 4), shaded);
}

} // namespace
