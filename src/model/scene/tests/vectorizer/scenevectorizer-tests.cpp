// The page pipeline: what reaches the sink, in which order, under which switches, and the
// statistics it logs.

#include "vectorizer/recording-sink-test-support.h"
#include "vectorizer/vector-scene-test-support.h"

#include "vectorizer/rastervectorizer.h"

#include "scene/model/sceneitem-image.h"
#include "scene/text/sceneglyphrange.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <vector>

namespace vectorpipelinetests {

using namespace vectortest;

// A stroke of constant width 4 that spans x from -100 to 100 and drops by 10. With the default
// switches it reaches the sink as one stroked path and causes no traced area.
Line fineliner(float y)
{
    return makeLine(Line::Fineliner, {penPoint(-100, y, 4), penPoint(100, y + 10, 4)});
}

// The raster counterpart of fineliner: its ink arrives as filled, traced paths, so tests append it
// when they need raster passes.
Line ballpoint(float y)
{
    return makeLine(Line::Ballpointv2, {penPoint(-100, y, 6), penPoint(100, y + 20, 6)});
}

TEST(PagePipeline, AnEmptyPageSendsNothingAndLogsZeroCounts)
{
    Scene scene {scene::makeSceneHelpers};
    RecordingSink sink;
    qztest::CategoryLogCapture log("qz.vectorizer", true);
    sink.vectorizePage(&scene);
    EXPECT_TRUE(sink.order.empty());
    // Fatal on mismatch, because the checks below index messages 0 and 3.
    ASSERT_EQ(log.messages().size(), 5u);
    EXPECT_TRUE(log.messages()[0].startsWith(
        QStringLiteral("vectorized page: 0 paths from 0 raster passes in 1 layers created in ")))
        << log.messages()[0].toStdString();
    // Anchored at both ends, so an extra field fails the match. Here trace and process carry no
    // unit, while the other times end in ms.
    EXPECT_TRUE(log.messages()[3].contains(QRegularExpression(
        "^ - 0 contours, 0 points, raster=\\d+\\.\\d{3}ms, fill=\\d+\\.\\d{3}ms, "
        "evaluate=\\d+\\.\\d{3}ms, cluster=\\d+\\.\\d{3}ms, trace=\\d+\\.\\d{3}, "
        "process=\\d+\\.\\d{3}$")))
        << log.messages()[3].toStdString();
}

TEST(PagePipeline, TheStatisticsCountWhatTheyName)
{
    Scene scene {scene::makeSceneHelpers};
    layerNode(scene, 0).appendItems(
        {lineItem(fineliner(100)), lineItem(ballpoint(200)), lineItem(ballpoint(400))});
    RecordingSink sink;
    qztest::CategoryLogCapture log("qz.vectorizer", true);
    sink.vectorizePage(&scene);
    const auto &s = sink.statistics();
    const auto traced = sink.tracedPaths();
    ASSERT_FALSE(traced.empty());
    // The 1 is the fineliner's stroked path, which tracedPaths leaves out; the two ballpoint
    // strokes supply the rest.
    EXPECT_EQ(s.pathCount, 1 + static_cast<int>(traced.size()));
    EXPECT_EQ(s.directLineCount, 1);
    EXPECT_GT(s.directLineTime, 0u);
    int contours = 0, points = 0;
    for (const RecordedPath &path : traced) {
        contours += static_cast<int>(path.subpaths.size());
        points += static_cast<int>(path.pointCount());
    }
    // The sink counts one contour per moveTo and one point per moveTo or lineTo. Points sent
    // through cubicTo would be missing from the sum, so the totals agree only for outlines made of
    // straight segments.
    EXPECT_EQ(s.contourCount, contours);
    EXPECT_EQ(s.contourPointCount, points);
    // One window with raster strokes: four renderings.
    EXPECT_EQ(s.rasterPassCount, 4);
    EXPECT_TRUE(log.messages()[0].startsWith(
        QStringLiteral("vectorized page: %1 paths from 4 raster passes").arg(s.pathCount)));
    EXPECT_FALSE(log.messages()[3].contains(QStringLiteral("unpremultiply")));
}

TEST(PagePipeline, EnvironmentSwitchesDirectLines)
{
    struct Row
    {
        const char *name;
        const char *direct;
        const char *noDirect;
        bool directLines;
    };
    // Direct lines are on by default. A numeric 1 in the enabling variable beats the disabling
    // one, while "yes" is ignored and leaves the disabling 1 in force.
    const std::vector<Row> rows = {
        {"neither", nullptr, nullptr, true},
        {"no direct lines", nullptr, "1", false},
        {"both", "1", "1", true},
        {"direct not a number", "yes", "1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A null entry removes the variable, so that neither the previous row nor the surrounding
        // environment leaks into this one. Both are set before the sink is built and run.
        row.direct ? qputenv("VECTORIZER_DIRECT_LINES", row.direct)
                   : qunsetenv("VECTORIZER_DIRECT_LINES");
        row.noDirect ? qputenv("VECTORIZER_NO_DIRECT_LINES", row.noDirect)
                     : qunsetenv("VECTORIZER_NO_DIRECT_LINES");
        Scene scene {scene::makeSceneHelpers};
        layerNode(scene, 0).appendItem(lineItem(fineliner(100)));
        layerNode(scene, 0).appendItem(std::make_shared<SceneGlyphRangeItem>(
            0, 1, QStringLiteral("x"), QList<QRectF> {QRectF(0, 300, 40, 10)},
            Line::HighlighterYellow, 0));
        RecordingSink sink;
        sink.vectorizePage(&scene);
        EXPECT_EQ(sink.directLines().size(), row.directLines ? 1u : 0u);
        // The single fineliner takes exactly one route: a stroked path and no traced areas, or no
        // stroked path and at least one traced area.
        EXPECT_EQ(sink.tracedPaths().empty(), row.directLines);
        // Text highlights reach the sink either way.
        EXPECT_EQ(sink.highlights().size(), 1u);
    }
    // The environment belongs to the whole process; without this, later tests would inherit the
    // last row, which turns direct lines off.
    qunsetenv("VECTORIZER_DIRECT_LINES");
    qunsetenv("VECTORIZER_NO_DIRECT_LINES");
}

TEST(PagePipeline, HiddenLayersContributeNothingButCount)
{
    Scene scene {scene::makeSceneHelpers};
    scene.addLayer();
    // One stroke for each route, so hiding has to stop both direct lines and raster output.
    layerNode(scene, 1).appendItem(lineItem(fineliner(100)));
    layerNode(scene, 1).appendItem(lineItem(ballpoint(300)));
    layerNode(scene, 1).setVisible(false);
    RecordingSink sink;
    qztest::CategoryLogCapture log("qz.vectorizer", true);
    sink.vectorizePage(&scene);
    EXPECT_TRUE(sink.order.empty());
    EXPECT_TRUE(log.messages()[0].contains(QStringLiteral(" in 2 layers ")));
}

TEST(PagePipeline, RasterOutputComesAfterImagesDirectLinesAndHighlights)
{
    Scene scene {scene::makeSceneHelpers};
    // Appended first but expected last: the ballpoint goes through the raster. The highlight is
    // likewise appended before the fineliner and the image, yet follows both.
    layerNode(scene, 0).appendItem(lineItem(ballpoint(100)));
    layerNode(scene, 0).appendItem(std::make_shared<SceneGlyphRangeItem>(
        0, 1, QStringLiteral("x"), QList<QRectF> {QRectF(0, 300, 40, 10)}, Line::HighlighterYellow,
        0));
    layerNode(scene, 0).appendItem(lineItem(fineliner(200)));
    auto image = std::make_shared<SceneImageItem>();
    image->bounds.rect = QRectF(0, 400, 20, 10);
    layerNode(scene, 0).appendItem(image);
    RecordingSink sink;
    sink.vectorizePage(&scene);
    ASSERT_GE(sink.order.size(), 4u);
    EXPECT_EQ(sink.order[0], "path");
    // The order entry reads "path" for stroked and filled paths alike, so only the style shows
    // that this is the fineliner. Indexes into paths and order part after the image, which has no
    // entry in paths.
    EXPECT_TRUE(sink.paths[0].style.stroke);
    EXPECT_EQ(sink.order[1], "image");
    EXPECT_EQ(sink.order[2], "highlight");
    for (std::size_t i = 3; i < sink.order.size(); ++i)
        EXPECT_EQ(sink.order[i], "path");
    for (const RecordedPath &path : sink.tracedPaths()) {
        // With the even-odd rule, a contour nested inside another cuts a hole whatever its
        // direction.
        EXPECT_TRUE(path.style.evenOdd);
        EXPECT_EQ(path.style.width, 0.0f);
    }
}

} // namespace vectorpipelinetests
