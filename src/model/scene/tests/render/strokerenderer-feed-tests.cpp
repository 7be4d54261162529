/*
 * Checks how points reach the stroke pipelines: the width and length a pipeline works with, when
 * caps are drawn, and that a line fed point by point gives the same pixels as one drawn whole. A
 * live line is drawn by calling drawLine with an index again and again while the line grows, and
 * flushPipeline finishes it. Some tests select the pipeline themselves with the line's key, keep
 * the selection, and read the pipeline's context after drawing.
 */
#include "render/strokerenderer-test-support.h"

#include "render/strokerenderer-impl.h"

#include "strokev2/pipeline-set.h"
#include "strokev2/tool-pipelines.h"

#include <gtest/gtest.h>

namespace strokerendererfeedtests {

using stroketest::line;
using stroketest::paper;
using stroketest::point;

// The selection holds a variant of pointers to pipelines whose contexts differ in type, so get has
// to be a generic lambda. std::visit compiles only if get returns the same type for each
// alternative, and the field asked for has to exist in all of them. The result is a copy, so it
// does not follow later drawing.
template<class Get>
auto contextField(const StrokeRenderer::ActivePipeline &selection, Get get)
{
    return std::visit([&](auto *pipeline) { return get(*pipeline->context); }, selection.pipeline);
}

TEST(StrokeRendererFeedTest, WidthInPixels)
{
    struct Row
    {
        float scale;
        bool antialiasing;
        float width;
    };
    // Width value 8 is 2 line units; antialiasing widens every pipeline's strokes by 0.75.
    for (const Row &row :
         {Row {1, false, 2.0f}, Row {1, true, 2.75f}, Row {2, false, 4.0f}, Row {2, true, 4.75f}}) {
        SCOPED_TRACE(testing::Message() << row.scale << " " << row.antialiasing);
        for (const Line::Tool tool : {Line::Finelinerv2, Line::Ballpointv2, Line::Pencilv2}) {
            QImage image = paper(40, 40);
            StrokeRenderer renderer(image, QTransform::fromScale(row.scale, row.scale),
                                    image.rect());
            renderer.setAntialiasing(row.antialiasing);
            const Line l = line(tool, {point(2, 2, 8), point(9, 5, 8)});
            const auto selection
                = renderer.selectPipeline(StrokeRenderer::PipelineKey::fromLine(l, 1));
            renderer.drawLine(l);
            // The widening is in pixels and comes after the scale: 2 units at scale 2 give 4, and
            // 0.75 more makes 4.75. Widening before scaling would give 5.5.
            EXPECT_FLOAT_EQ(contextField(selection, [](auto &c) { return c.width; }), row.width)
                << tool;
        }
    }
}

TEST(StrokeRendererFeedTest, LiveLineStartsAtItsStartingLength)
{
    QImage image = paper(40, 40);
    StrokeRenderer renderer(image, QTransform::fromScale(3, 3), image.rect());
    Line l = line(Line::Ballpointv2, {point(2, 2), point(6, 2)});
    l.startingLength = 10;
    const auto selection = renderer.selectPipeline(StrokeRenderer::PipelineKey::fromLine(l, 0));
    // One point has no segment, so the length is still the starting one: 10 units at scale 3 are
    // 30 pixels.
    renderer.drawLine(stroketest::prefix(l, 1), 0);
    EXPECT_FLOAT_EQ(contextField(selection, [](auto &c) { return c.length; }), 30.0f);
    // The second point adds its segment, 4 units at scale 3, to the same stroke.
    renderer.drawLine(l, 0);
    EXPECT_FLOAT_EQ(contextField(selection, [](auto &c) { return c.length; }), 42.0f);
}

TEST(StrokeRendererFeedTest, LiveDrawingEqualsWholeLineDrawing)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        bool antialiasing;
    };
    const std::vector<Row> rows = {
        {"fineliner", Line::Finelinerv2, Line::Black, false},
        {"fineliner aa", Line::Finelinerv2, Line::Blue, true},
        {"highlighter", Line::Highlighter, Line::HighlighterYellow, false},
        {"highlighter v2 aa", Line::Highlighterv2, Line::HighlighterGray, true},
        {"ballpoint v2", Line::Ballpointv2, Line::Black, false},
        {"ballpoint v2 aa", Line::Ballpointv2, Line::Red, true},
        {"pencil v2", Line::Pencilv2, Line::Black, false},
        {"selection", Line::SelectionTool, Line::Black, false},
        {"masked eraser", Line::MaskedEraser, Line::Black, false},
        {"ballpoint", Line::Ballpoint, Line::Black, false},
        {"sharp pencil", Line::SharpPencil, Line::Black, false},
        {"marker", Line::Marker, Line::Blue, false},
        {"pencil", Line::Pencil, Line::Black, false},
        {"eraser", Line::Eraser, Line::Black, false},
        {"marker v2", Line::Markerv2, Line::Black, false},
        {"brush v2", Line::Paintbrushv2, Line::Black, false},
        {"brush", Line::Paintbrush, Line::Black, false},
    };
    // Slow and fast, light and heavy, thin and wide, with a repeated point.
    const std::initializer_list<LinePoint> points
        = {point(4, 6, 24, 60, 0),     point(4, 6, 24, 60, 0),     point(12, 9, 28, 140, 40),
           point(22, 5, 40, 250, 200), point(33, 14, 32, 200, 90), point(26, 26, 20, 90, 12),
           point(10, 24, 36, 230, 300)};
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << " " << format);
            const Line l = line(row.tool, points, row.color);
            QImage whole = paper(40, 32, format);
            // The paper is tinted because an eraser that leaves white behind would change nothing
            // on white paper and fail the check for changed pixels.
            whole.fill(QColor(200, 180, 120));
            QImage live = whole.copy();
            const QImage before = whole.copy();
            // Keeps the points off whole pixels. The translation acts before the scale, so it
            // comes to 0.33 and -0.22 pixels, and the point 4, 6 lands at 4.73, 6.38.
            const QTransform transform = QTransform::fromScale(1.1, 1.1).translate(0.3, -0.2);
            stroketest::drawWhole(whole, l, transform, row.antialiasing);
            stroketest::drawLive(live, l, transform, row.antialiasing);
            // Two untouched images would be equal too, so the line first has to have left a mark.
            EXPECT_GT(stroketest::changedPixels(whole, before), 20);
            EXPECT_EQ(stroketest::changedPixels(whole, live), 0);
        }
    }
}

TEST(StrokeRendererFeedTest, LiveStrokeEndsAtTheFlush)
{
    // The end cap of a live line is owed until the stroke is finished.
    const Line l = line(Line::Ballpointv2, {point(4, 10, 40, 255), point(20, 10, 40, 255)});
    QImage image = paper(32, 20);
    StrokeRenderer renderer(image, QTransform(), image.rect());
    renderer.drawLine(stroketest::prefix(l, 1), 0);
    renderer.drawLine(l, 0);
    // This copy is deep, so the flush below changes image but not this state of the unfinished
    // stroke.
    const QImage open = image.copy();
    renderer.flushPipeline();
    EXPECT_NE(open.pixel(1, 10), 0xFFFFFFFFu) << "start cap drawn with the first segment";
    // The line ends at x 20 and width value 40 is 10 units, so only the end cap can ink pixel 22.
    // Pixel 1 lies before the start at x 4 in the same way.
    EXPECT_EQ(open.pixel(22, 10), 0xFFFFFFFFu);
    EXPECT_NE(image.pixel(22, 10), 0xFFFFFFFFu);
}

TEST(StrokeRendererFeedTest, OnePointSelectsButDrawsNothing)
{
    for (const Line::Tool tool : {Line::Finelinerv2, Line::Ballpointv2, Line::ShadingMarker}) {
        SCOPED_TRACE(tool);
        QImage image = paper(16, 16);
        const QImage blank = image.copy();
        {
            // The inner scope ends the renderer before the images are compared, so anything it
            // drew on its way out would be noticed.
            StrokeRenderer renderer(image, QTransform(), image.rect());
            renderer.drawLine(line(tool, {point(8, 8, 40, 255)}));
            EXPECT_EQ(renderer.pipelineSetups(), 1);
        }
        EXPECT_EQ(image, blank);
    }
}

TEST(StrokeRendererFeedDeathTest, FeedingWithoutASelectedPipeline)
{
    QImage image = paper(8, 8);
    // The implementation is built directly on a target filled in by hand, because drawLine selects
    // a pipeline for this tool itself and would not get to the check.
    StrokeTarget target;
    target.image = &image;
    target.bits = image.bits();
    target.width = target.height = 8;
    target.depth = 32;
    target.bytesPerLine = static_cast<std::int32_t>(image.bytesPerLine());
    StrokeRenderer::Impl impl(target);
    const Line l = line(Line::Finelinerv2, {point(1, 1), point(5, 5)});
    // A death test runs its statement in a child process, so impl is still usable here for the
    // second one.
    EXPECT_DEATH(impl.feedLine(l), "without a selected pipeline");
    EXPECT_DEATH(impl.feedNewestPoint(l), "without a selected pipeline");
}

} // namespace strokerendererfeedtests
