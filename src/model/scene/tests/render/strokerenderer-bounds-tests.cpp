#include "render/exactness-test-support.h"
#include "render/strokerenderer-test-support.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

#include <random>
#include <vector>

namespace {

// What culls a line in a tile and what a changed line invalidates: its bounds mapped to
// pixels and widened to whole ones. A pixel the line inks outside them is cut at a tile's
// border or left stale on screen.
QRect culledArea(const Line &line, const QTransform &transform)
{
    return transform.mapRect(line.boundingRect()).toAlignedRect();
}

// Seeded lines of every tool a page holds, and of the masked eraser, at several scales and
// with antialiasing and without: every pixel a line changes lies within its bounds. (The
// marching ants of the transient selection tools keep their width on screen at any scale,
// so their bounds in scene units cannot hold them when zoomed out; they never stay on a
// page.)
TEST(StrokeBoundsTest, EveryInkedPixelLiesInsideTheLinesBounds)
{
    std::vector<Line::Tool> tools = exactnesstest::kPageTools;
    tools.push_back(Line::MaskedEraser);
    std::mt19937 rng(17);
    for (const Line::Tool tool : tools) {
        for (const double scale : {0.5, 1.0, 2.3}) {
            for (const bool antialiasing : {false, true}) {
                for (int n = 0; n < 6; ++n) {
                    Line line = exactnesstest::randomLine(rng, tool, QRectF(-30, -30, 60, 60));
                    SCOPED_TRACE(testing::Message()
                                 << QMetaEnum::fromType<Line::Tool>().valueToKey(tool) << ", scale "
                                 << scale << ", antialiasing " << antialiasing << ", line " << n);
                    // Grey paper, so that white ink and the erasers show too.
                    QImage image = stroketest::paper(300, 300);
                    image.fill(QColor(128, 128, 128));
                    const QImage before = image.copy();
                    const QTransform transform
                        = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(150, 150);
                    stroketest::drawWhole(image, line, transform, antialiasing);
                    const QRect bounds = culledArea(line, transform);
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            if (image.pixel(x, y) != before.pixel(x, y)) {
                                ASSERT_TRUE(bounds.contains(x, y))
                                    << "pixel " << x << ", " << y << " outside " << bounds.x()
                                    << ", " << bounds.y() << " " << bounds.width() << " x "
                                    << bounds.height();
                            }
                }
            }
        }
    }
}

// The corners of the first highlighter's square caps reach beyond a half width from the end
// points on a slanting stroke, and a leaning edge (the two widths of a short end segment
// differ) takes them further: ink that the tool's own margin, half its widest stroke,
// misses.
TEST(StrokeBoundsTest, SquareCapsOfTheFirstHighlighterLieInsideTheBounds)
{
    struct Row
    {
        const char *name;
        std::vector<LinePoint> points;
    };
    using stroketest::point;
    const std::vector<Row> rows = {
        {"diagonal", {point(-14, -14, 120), point(14, 14, 120)}},
        {"steep", {point(-5, -19, 120), point(5, 19, 120)}},
        {"short end segment widening", {point(-20, 0, 120), point(0, 0, 12), point(1, 0.5f, 128)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Line line;
        line.setTool(Line::Highlighter);
        line.color = Line::HighlighterYellow;
        for (const LinePoint &p : row.points)
            line.points.append(p);
        QImage image = stroketest::paper(160, 160);
        const QTransform transform = QTransform::fromTranslate(80, 80);
        stroketest::drawWhole(image, line, transform);
        const QRect bounds = culledArea(line, transform);
        const QRect toolMargin
            = transform.mapRect(line.pointsBoundingRect().adjusted(-16, -16, 16, 16))
                  .toAlignedRect();
        int beyondToolMargin = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == 0xFFFFFFFFu)
                    continue;
                ASSERT_TRUE(bounds.contains(x, y)) << x << ", " << y;
                beyondToolMargin += !toolMargin.contains(x, y);
            }
        EXPECT_GT(beyondToolMargin, 0);
    }
}

} // namespace
