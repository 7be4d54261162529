/*
 * Checks the tools that have painting functions of their own instead of being fed to a pipeline:
 * how they cut a line into pieces, which texture masks their ink, what the eraser leaves behind
 * and what they log. Many tests draw the same points in two ways, such as whole and piece by
 * piece, and demand equal images; others look at single pixels or count inked ones. Most lines go
 * in through drawLine or the support code's drawWhole, while the last test calls renderByTool
 * directly to hand it lines it does not paint.
 */
#include "render/strokerenderer-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strokerendererpaintertests {

using stroketest::line;
using stroketest::paper;
using stroketest::point;

// Each call starts from new paper with no transform and no antialiasing, so two results can be
// compared as whole images.
QImage drawnWhole(const Line &l, const strokev2::BrushTextures *textures = nullptr)
{
    QImage image = paper(48, 32);
    stroketest::drawWhole(image, l, {}, false, textures);
    return image;
}

TEST(StrokeRendererPainterTest, TexturedToolsDrawInPieces)
{
    const std::vector<LinePoint> p
        = {point(4, 4, 16, 100), point(14, 20, 20, 180), point(26, 8, 24, 120),
           point(36, 24, 28, 230), point(44, 10, 32, 60)};
    // Builds a line from chosen points of p, which keep their width and pressure. A piece such as
    // 1, 2, 3 therefore has exactly the points it has within the whole line.
    auto of = [&](Line::Tool tool, std::initializer_list<int> indices) {
        Line l = line(tool, {});
        for (int i : indices)
            l.points.append(p[static_cast<std::size_t>(i)]);
        return l;
    };
    // The pens draw every segment as a stroke of its own, with its own caps.
    for (const Line::Tool tool : {Line::Ballpoint, Line::SharpPencil}) {
        SCOPED_TRACE(tool);
        QImage pieces = paper(48, 32);
        // Draws the segments 0-1, 1-2, 2-3 and 3-4 over each other in line order, so the places
        // where their caps overlap have to match as well.
        for (int i = 1; i < 5; ++i)
            stroketest::drawWhole(pieces, of(tool, {i - 1, i}));
        EXPECT_EQ(drawnWhole(of(tool, {0, 1, 2, 3, 4})), pieces);

        QImage newest = paper(48, 32);
        {
            StrokeRenderer renderer(newest, QTransform(), newest.rect());
            // Given an index, drawLine treats the line as a live one and paints only its newest
            // segment, 3 to 4, although all five points are there.
            renderer.drawLine(of(tool, {0, 1, 2, 3, 4}), 0);
        }
        EXPECT_EQ(newest, drawnWhole(of(tool, {3, 4})));
    }
    // The marker and the pencil draw three-point pieces that overlap by a segment.
    for (const Line::Tool tool : {Line::Marker, Line::Pencil}) {
        SCOPED_TRACE(tool);
        // Two points do not make a piece yet, so nothing is painted.
        EXPECT_EQ(drawnWhole(of(tool, {0, 1})), paper(48, 32));
        QImage pieces = paper(48, 32);
        // Four points make the pieces 0-1-2 and 1-2-3, so the segment from 1 to 2 is painted
        // twice.
        stroketest::drawWhole(pieces, of(tool, {0, 1, 2}));
        stroketest::drawWhole(pieces, of(tool, {1, 2, 3}));
        EXPECT_EQ(drawnWhole(of(tool, {0, 1, 2, 3})), pieces);
    }
}

TEST(StrokeRendererPainterTest, TextureSetAndMaskByTool)
{
    // Each set lets ink through on columns of its own: marker 3, light 0, pencil 1, hard 2.
    const auto textures = stroketest::columnTextures(3, 0, 1, 2);
    struct Row
    {
        const char *name;
        Line::Tool tool;
        quint8 pressure;
        quint16 speed;
        // -1: solid ink, no mask.
        int column;
    };
    // The rows sit close to where the choice changes. Pencil pressure 191 takes the light set and
    // 192 the pencil set. The marker is solid only when it is both pressed and slow: at pressure
    // 240, speed 40 is solid but 44 is masked, and pressure 220 is masked even at speed 0. The
    // ballpoint is masked at pressure 200 and solid at 210.
    const std::vector<Row> rows = {
        {"pencil 191 light", Line::Pencil, 191, 0, 0},
        {"pencil 192", Line::Pencil, 192, 0, 1},
        {"pencil 230 hard", Line::Pencil, 230, 0, 2},
        {"sharp pencil", Line::SharpPencil, 30, 0, 2},
        {"marker pressed slowly", Line::Marker, 240, 40, -1},
        {"marker fast", Line::Marker, 240, 44, 3},
        {"marker light", Line::Marker, 220, 0, 3},
        {"ballpoint light", Line::Ballpoint, 200, 0, 3},
        {"ballpoint pressed", Line::Ballpoint, 210, 0, -1},
        {"undefined as ballpoint", Line::Undefined, 100, 0, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The last point of a piece chooses for the whole piece.
        const Line l = line(row.tool,
                            {point(4, 16, 64, 0, 400), point(20, 16, 64, 0, 400),
                             point(40, 16, 64, row.pressure, row.speed)},
                            Line::Blue);
        const QImage image = drawnWhole(l, textures.get());
        std::set<int> columns;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != 0xFFFFFFFFu) {
                    // The mask repeats every four pixels, so ink at x 13 counts for column 1.
                    columns.insert(x % 4);
                    // A mask lets a pixel's ink through whole or not at all: there are no blended
                    // shades, only the plain palette colour.
                    ASSERT_EQ(image.pixel(x, y), StrokeRenderer::kDefaultPalette[Line::Blue]);
                }
        const std::set<int> expected
            = row.column < 0 ? std::set<int> {0, 1, 2, 3} : std::set<int> {row.column};
        // Comparing sets catches both a stray column and one that got no ink.
        EXPECT_EQ(columns, expected);
    }
}

TEST(StrokeRendererPainterTest, LegacyStrokesStartAtTheFirstMovingPoint)
{
    for (const Line::Tool tool : {Line::Eraser, Line::Markerv2, Line::Paintbrushv2}) {
        SCOPED_TRACE(tool);
        const QImage blank = paper(48, 32);
        // Points that all lie on one spot give the stroke no direction, so nothing is drawn, just
        // as for a line without points below.
        EXPECT_EQ(
            drawnWhole(line(
                tool, {point(10, 10, 40, 255), point(10, 10, 40, 255), point(10, 10, 40, 255)})),
            blank);
        EXPECT_EQ(drawnWhole(line(tool, {})), blank);
        // Repeated points at the start are passed over, so three of them draw the same as one.
        const QImage repeated
            = drawnWhole(line(tool,
                              {point(6, 8, 40, 255), point(6, 8, 40, 255), point(6, 8, 40, 255),
                               point(30, 12, 40, 255), point(40, 26, 40, 255)}));
        EXPECT_EQ(
            repeated,
            drawnWhole(line(
                tool, {point(6, 8, 40, 255), point(30, 12, 40, 255), point(40, 26, 40, 255)})));
        // Rules out that the two images above are equal only because both are blank. This holds
        // for the eraser too, since without a captured background it leaves clear pixels, not
        // white ones.
        EXPECT_NE(repeated, blank);
    }
}

TEST(StrokeRendererPainterTest, EraserRestoresTheBackground)
{
    struct Row
    {
        const char *name;
        QImage::Format format;
        bool captured;
        QRgb expected;
    };
    // Without a snapshot there is nothing to bring back: the 32-bit image becomes transparent,
    // while RGB16 has no alpha and becomes white.
    const std::vector<Row> rows = {
        {"snapshot", QImage::Format_ARGB32_Premultiplied, true, 0xFF00FF00},
        {"snapshot 16", QImage::Format_RGB16, true, 0xFF00FF00},
        {"no snapshot", QImage::Format_ARGB32_Premultiplied, false, 0x00000000},
        {"no snapshot 16", QImage::Format_RGB16, false, 0xFFFFFFFF},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = paper(32, 32, row.format);
        image.fill(Qt::green);
        StrokeRenderer renderer(image, QTransform(), image.rect());
        // Has to come after the green fill and before the first ink, because erasing brings back
        // whatever was captured. A later snapshot would hold the black line too.
        if (row.captured)
            renderer.captureBackground();
        renderer.drawLine(line(Line::Finelinerv2, {point(2, 16, 32), point(30, 16, 32)}));
        // Makes sure there is ink at the crossing before it is erased.
        EXPECT_EQ(image.pixel(16, 16), 0xFF000000u);
        renderer.drawLine(line(Line::Eraser, {point(16, 2, 32), point(16, 30, 32)}));
        EXPECT_EQ(image.pixel(16, 16), row.expected);
        // Width value 32 is 8 units, so the eraser covers x 12 to 20 and the ink at x 4 has to
        // survive.
        EXPECT_EQ(image.pixel(4, 16), 0xFF000000u);
    }
}

TEST(StrokeRendererPainterTest, GrainFollowsSpeedAndPressure)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        quint8 pressure;
        quint16 speed;
        bool fullyInked;
        bool nearlyBlank;
    };
    // The marker rows pair no pressure with full ink and full pressure with gaps, so speed must be
    // what decides there. The brush rows both have speed 0, which leaves pressure.
    const std::vector<Row> rows = {
        {"marker slow", Line::Markerv2, 0, 12, true, false},
        {"marker fast", Line::Markerv2, 255, 400, false, false},
        {"brush pressed slowly", Line::Paintbrushv2, 255, 0, true, false},
        {"brush without pressure", Line::Paintbrushv2, 0, 0, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // 16 pixels wide: the middle half, rows 12 to 19, gets the full threshold.
        const QImage image = drawnWhole(line(row.tool,
                                             {point(2, 16, 64, row.pressure, row.speed),
                                              point(46, 16, 64, row.pressure, row.speed)}));
        // The stroke covers rows 8 to 23. The columns 10 to 37 stay clear of its ends, which gives
        // 28 times 8, or 224, pixels to count.
        int inked = 0, total = 0;
        for (int y = 12; y <= 19; ++y)
            for (int x = 10; x < 38; ++x, ++total)
                inked += image.pixel(x, y) == 0xFF000000u;
        if (row.fullyInked)
            EXPECT_EQ(inked, total);
        else
            EXPECT_LT(inked, total);
        // Nearly blank allows at most 3 of the 224 pixels, as 224 / 50 is 4 in whole numbers. Each
        // other row has to ink more than 112.
        if (row.nearlyBlank)
            EXPECT_LT(inked, total / 50);
        else
            EXPECT_GT(inked, total / 2);
    }
}

TEST(StrokeRendererPainterTest, FirstBrushPaintsFromItsSecondSegment)
{
    struct Row
    {
        const char *name;
        Line::Color color;
        QColor paper;
        QRgb ink;
    };
    // The brush turns blue into black but keeps white, which needs black paper to be seen.
    const std::vector<Row> rows = {
        {"blue paints black", Line::Blue, Qt::white, 0xFF000000},
        {"white paints white", Line::White, Qt::black, 0xFFFFFFFF},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image = paper(32, 32);
        image.fill(row.paper);
        const QImage blank = image.copy();
        const Line l = line(Line::Paintbrush,
                            {point(4, 4, 24), point(4, 28, 24), point(28, 28, 24)}, row.color);
        // With two points there is only the first segment, which this brush does not paint. The
        // paper stays blank, so the whole line can be drawn on the same image next.
        stroketest::drawWhole(image, stroketest::prefix(l, 2));
        EXPECT_EQ(image, blank);
        stroketest::drawWhole(image, l);
        // The line runs down x 4 and then along y 28. Even with all three points present the first
        // segment stays bare at 4, 14, and only the second one gets ink.
        EXPECT_EQ(image.pixel(4, 14), blank.pixel(4, 14));
        EXPECT_EQ(image.pixel(16, 28), row.ink);
    }
}

TEST(StrokeRendererPainterTest, BrushPen)
{
    const Line l = line(Line::Paintbrush, {});
    // Asked of the line itself, so the expected widths follow the tool's own limit.
    const float widest = l.maxStrokeWidth(1.0f);
    struct Row
    {
        const char *name;
        LinePoint point;
        Qt::BrushStyle style;
        qreal width;
    };
    // The pen is a quarter of the width value wide, held between 2 and the tool's widest: 40 gives
    // 10 if the tool allows it, 4 would give 1 and is raised to 2, and 4000 would give 1000 and is
    // cut. Between speed 80 and 84 the brush changes from solid to textured.
    const std::vector<Row> rows = {
        {"slow", point(3, 5, 40, 0, 80), Qt::SolidPattern, std::min<qreal>(widest, 10)},
        {"fast", point(3, 5, 40, 0, 84), Qt::TexturePattern, std::min<qreal>(widest, 10)},
        {"thin", point(3, 5, 4, 0, 0), Qt::SolidPattern, 2},
        {"wide", point(3, 5, 4000, 0, 0), Qt::SolidPattern, widest},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPen pen = StrokeRenderer::setupBrushPen(l, row.point);
        EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
        EXPECT_EQ(pen.brush().style(), row.style);
        EXPECT_DOUBLE_EQ(pen.widthF(), row.width);
        EXPECT_EQ(pen.color(), QColor(Qt::black));
    }
    // Speed 84 gives a textured brush, as in the rows above, and it is the brush's pattern that is
    // turned.
    LinePoint turned = point(3, 5, 40, 0, 84);
    turned.dir = 64;
    const QTransform rotation = StrokeRenderer::setupBrushPen(l, turned).brush().transform();
    // The direction counts 255 steps to a full turn, so 64 is about 1.577 radians, slightly more
    // than a quarter turn. In a QTransform rotation m11 is the cosine and m12 the sine, so atan2
    // gives the angle back.
    EXPECT_NEAR(std::atan2(rotation.m12(), rotation.m11()), 64 * 2 * M_PI / 255, 1e-6);
}

TEST(StrokeRendererPainterTest, PainterLogLines)
{
    struct Row
    {
        Line::Tool tool;
        Line::Color color;
        QString message;
    };
    // An undefined tool is logged by the ballpoint's painter. The marker and the pencil log even
    // though two points give them nothing to paint. The first brush logs nothing.
    const std::vector<Row> rows = {
        {Line::Ballpoint, Line::Black, "renderBallPoint: pointCount=2, mode=1, color=0"},
        {Line::Undefined, Line::Red, "renderBallPoint: pointCount=2, mode=1, color=7"},
        {Line::SharpPencil, Line::Black, "renderSharpPencil: pointCount=2, mode=1, color=0"},
        {Line::Marker, Line::Black, "renderMarker: pointCount=2, mode=1, color=0"},
        {Line::Pencil, Line::Black, "renderPencil: pointCount=2, mode=1, color=0"},
        {Line::Eraser, Line::Black, "renderEraserSolid: pointCount=2, mode=1, color=0"},
        {Line::Markerv2, Line::Blue, "renderMarker_v2: pointCount=2, mode=1, color=6"},
        {Line::Paintbrushv2, Line::Black, "renderPaintBrush_v2: pointCount=2, mode=1, color=0"},
        {Line::Paintbrush, Line::Black, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        QImage image = paper(16, 16);
        StrokeRenderer renderer(image, QTransform(), image.rect());
        // The capture begins after the renderer is built, so it holds what drawLine logs and
        // nothing from the setup.
        qztest::CategoryLogCapture log("qz.stroke", true);
        renderer.drawLine(line(row.tool, {point(2, 2), point(12, 12)}, row.color));
        std::vector<std::string> expected, messages;
        // An empty message leaves the expected list empty, so for the first brush any logged line
        // is a failure.
        if (!row.message.isEmpty())
            expected.push_back(row.message.toStdString());
        for (const QString &m : log.messages())
            messages.push_back(m.toStdString());
        EXPECT_EQ(messages, expected);
    }
}

TEST(StrokeRendererPainterTest, ToolsWithoutAPainterAreOnlyLogged)
{
    QImage image = paper(16, 16);
    const QImage blank = image.copy();
    StrokeRenderer renderer(image, QTransform(), image.rect());
    qztest::CategoryLogCapture log("qz.stroke");
    renderer.renderByTool(line(Line::Finelinerv2, {point(2, 2), point(12, 12)}), 1);
    // Gray is what makes the difference here: the tests above have this brush painting in blue,
    // white and black.
    renderer.renderByTool(line(Line::Paintbrush, {point(2, 2), point(12, 12)}, Line::Gray), 1);
    // A value that names no tool appears in the message as its number.
    renderer.renderByTool(line(static_cast<Line::Tool>(77), {point(2, 2), point(12, 12)}), 1);
    EXPECT_EQ(image, blank);
    std::vector<std::string> messages;
    for (const QString &m : log.messages())
        messages.push_back(m.toStdString());
    // One message per call, in the order of the calls.
    EXPECT_EQ(messages,
              (std::vector<std::string> {"unhandled tool: Line::Finelinerv2",
                                         "unhandled tool: Line::Paintbrush",
                                         "unhandled tool: Line::Tool(77)"}));
}

} // namespace strokerendererpaintertests
