// The raster driver: the page's raster geometry, what the four passes make of strokes under
// and over direct items and erasers, and pages whose size or strokes are hostile.

#include "vectorizer/recording-sink-test-support.h"
#include "vectorizer/vector-scene-test-support.h"

#include "vectorizer/rastervectorizer.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPolygonF>

#include <functional>
#include <random>

namespace vectorrastertests {

using namespace vectortest;
using scene::vectorizer::RasterGeometry;

TEST(RasterGeometry, WholePixelsAroundTheItemsWithAMargin)
{
    const RasterGeometry g = RasterGeometry::around(QRectF(-10.5, 20.25, 3000, 2000), 1, 65408);
    EXPECT_EQ(g.x0, -11);
    EXPECT_EQ(g.y0, 20);
    EXPECT_EQ(g.width, 3001);
    EXPECT_EQ(g.height, 2001);
    EXPECT_FALSE(g.cut);
    const RasterGeometry even = RasterGeometry::around(QRectF(0, 0, 3000, 2000), 1, 65408);
    // 3128 x 2128 pixels: 4 x 3 windows.
    EXPECT_EQ(even.rasterWidth(), 3128u);
    EXPECT_EQ(even.rasterHeight(), 2128u);
    const RasterGeometry huge = RasterGeometry::around(QRectF(0, 0, 1e12, 1e9), 1, 65408);
    EXPECT_TRUE(huge.cut);
    EXPECT_EQ(huge.width, 65408);
    EXPECT_EQ(huge.height, 65408);
    EXPECT_TRUE(RasterGeometry::around(QRectF(3e30, 0, 10, 10), 1, 65408).isEmpty());
}

// The colour the traced areas show at a page point, painted the way a sink would: 0 where
// none covers it.
QRgb tracedColourAt(const RecordingSink &sink, QPointF point)
{
    QRgb colour = 0;
    for (const RecordedPath &path : sink.tracedPaths()) {
        QPainterPath painterPath;
        painterPath.setFillRule(Qt::OddEvenFill);
        for (const auto &subpath : path.subpaths)
            painterPath.addPolygon(QPolygonF(QList<QPointF>(subpath.begin(), subpath.end())));
        if (painterPath.contains(point))
            colour = path.style.color.rgba();
    }
    return colour;
}

bool tracedDarkenAt(const RecordingSink &sink, QPointF point)
{
    for (const RecordedPath &path : sink.tracedPaths()) {
        QPainterPath painterPath;
        painterPath.setFillRule(Qt::OddEvenFill);
        for (const auto &subpath : path.subpaths)
            painterPath.addPolygon(QPolygonF(QList<QPointF>(subpath.begin(), subpath.end())));
        if (painterPath.contains(point))
            return path.style.darken;
    }
    return false;
}

TEST(RasterPasses, DirectItemsAndErasersShapeTheTracedAreas)
{
    const Line raster
        = makeLine(Line::SolidPen, {penPoint(-100, 100, 12), penPoint(100, 100, 12)}, Line::Blue);
    struct Row
    {
        const char *name;
        std::vector<Line> after;
        QPointF probe;
        // The traced colour at the probe point (0: a gap) and whether it is darkened.
        QRgb colour;
        bool darken;
    };
    const QRgb blue = 0xFF304AE0;
    const std::vector<Row> rows = {
        {"alone", {}, QPointF(0, 100), blue, false},
        {"under a fineliner: a gap the fineliner's own path fills",
         {makeLine(Line::Fineliner, {penPoint(0, 60, 6), penPoint(0, 140, 6)})},
         QPointF(0, 100),
         0,
         false},
        {"partly erased",
         {makeLine(Line::Eraser, {penPoint(50, 60, 20), penPoint(50, 140, 20)})},
         QPointF(50, 100),
         0,
         false},
        {"left of the eraser",
         {makeLine(Line::Eraser, {penPoint(50, 60, 20), penPoint(50, 140, 20)})},
         QPointF(-50, 100),
         blue,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        layerNode(scene, 0).appendItem(lineItem(raster));
        for (const Line &line : row.after)
            layerNode(scene, 0).appendItem(lineItem(line));
        RecordingSink sink;
        sink.vectorizePage(&scene);
        EXPECT_EQ(tracedColourAt(sink, row.probe), row.colour);
        EXPECT_EQ(tracedDarkenAt(sink, row.probe), row.darken);
    }
}

TEST(RasterPasses, HighlighterInkDarkensOrBlends)
{
    // A raster stroke under a highlighter line: the page's darkened colour, painted plainly.
    Scene under {scene::makeSceneHelpers};
    layerNode(under, 0).appendItem(lineItem(
        makeLine(Line::SolidPen, {penPoint(-100, 100, 12), penPoint(100, 100, 12)}, Line::Blue)));
    layerNode(under, 0).appendItem(
        lineItem(makeLine(Line::Highlighterv2, {penPoint(0, 60, 20), penPoint(0, 140, 20)},
                          Line::HighlighterYellow)));
    RecordingSink sink;
    sink.vectorizePage(&under);
    const QRgb darkened = tracedColourAt(sink, QPointF(0, 100));
    EXPECT_NE(darkened, 0u);
    EXPECT_NE(darkened, 0xFF304AE0u);
    EXPECT_FALSE(tracedDarkenAt(sink, QPointF(0, 100)));

    // A shading marker stroke alone is not in the cover pass: darken blending.
    Scene shading {scene::makeSceneHelpers};
    layerNode(shading, 0)
        .appendItem(lineItem(makeLine(
            Line::ShadingMarker, {penPoint(-100, 100, 20), penPoint(100, 100, 20)}, Line::Blue)));
    RecordingSink shadingSink;
    shadingSink.vectorizePage(&shading);
    ASSERT_FALSE(shadingSink.tracedPaths().empty());
    EXPECT_TRUE(tracedDarkenAt(shadingSink, QPointF(0, 100)));
}

TEST(RasterPasses, GrayscaleTracesGreyValues)
{
    Scene scene {scene::makeSceneHelpers};
    layerNode(scene, 0).appendItem(lineItem(
        makeLine(Line::SolidPen, {penPoint(-100, 100, 12), penPoint(100, 100, 12)}, Line::Red)));
    RecordingSink sink;
    sink.grayscale = true;
    sink.vectorizePage(&scene);
    const QRgb colour = tracedColourAt(sink, QPointF(0, 100));
    EXPECT_EQ(qRed(colour), qGreen(colour));
    EXPECT_EQ(qGreen(colour), qBlue(colour));
}

// A long test (about 20 s in the sanitizer build): each page is as large as the row needs to
// reach the limit it checks, and is traced whole.
TEST(HostilePages, LongStrokesAndHugeCoordinatesStayWithinThePage)
{
    struct Row
    {
        const char *name;
        std::function<void(SceneTreeNode &)> fill;
        // At most so many renderings: four per window of the traced area.
        int maxPasses;
    };
    const std::vector<Row> rows = {
        {"strokes of 30,000 points",
         [](SceneTreeNode &layer) {
             std::mt19937 rng(5);
             std::uniform_real_distribution<float> step(-3, 3);
             for (int s = 0; s < 3; ++s) {
                 QList<LinePoint> points;
                 float x = -500.0f + 400.0f * float(s), y = 100;
                 for (int i = 0; i < 30000; ++i) {
                     x += step(rng);
                     y += step(rng) + 0.05f;
                     points.append(penPoint(x, y, 4));
                 }
                 Line line;
                 line.setTool(Line::Ballpointv2);
                 line.points = points;
                 layer.appendItem(lineItem(line));
             }
         },
         4 * 4},
        {"a stroke reaching far off the page",
         [](SceneTreeNode &layer) {
             Line line;
             line.setTool(Line::Ballpointv2);
             line.points = {penPoint(0, 100, 4), penPoint(1e9f, 100, 4), penPoint(1e9f, 1e9f, 4),
                            penPoint(-1e9f, 1e9f, 4), penPoint(100, 300, 4)};
             layer.appendItem(lineItem(line));
         },
         // The export page grows down to the content: cut at 64 windows down, two across.
         4 * 64 * 2},
        {"coordinates beyond any pixel",
         [](SceneTreeNode &layer) {
             Line line;
             line.setTool(Line::Pencil);
             line.points = {penPoint(0, 100, 4), penPoint(3e38f, -3e38f, 4)};
             layer.appendItem(lineItem(line));
         },
         4 * 64 * 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        row.fill(layerNode(scene, 0));
        RecordingSink sink;
        qztest::CategoryLogCapture log("qz.vectorizer", false);
        sink.vectorizePage(&scene);
        EXPECT_LE(sink.statistics().rasterPassCount, row.maxPasses);
    }
}

TEST(HostilePages, TheExportersPageRectBoundsTheRaster)
{
    Scene scene {scene::makeSceneHelpers};
    Line line;
    line.setTool(Line::Ballpointv2);
    line.points = {penPoint(0, 100, 4), penPoint(0, 1e7f, 4)};
    layerNode(scene, 0).appendItem(lineItem(line));
    RecordingSink sink;
    sink.pageRect = QRectF(-702, 0, 1404, 1872);
    sink.vectorizePage(&scene);
    // 1404 x 1872 and the margin: 2 x 2 windows.
    EXPECT_LE(sink.statistics().rasterPassCount, 16);
    EXPECT_FALSE(sink.tracedPaths().empty());
}

} // namespace vectorrastertests
