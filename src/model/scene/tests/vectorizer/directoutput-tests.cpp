// Fineliner and highlighter strokes reach the sink as stroked polylines with their pen
// styles; text highlights as disjoint rectangles grouped by colour.

#include "vectorizer/recording-sink-test-support.h"
#include "vectorizer/vector-scene-test-support.h"

#include "scene/model/sceneitem-image.h"
#include "scene/text/sceneglyphrange.h"

#include <gtest/gtest.h>

#include <QRgb>

#include <ostream>
#include <vector>

namespace vectordirectoutputtests {

using namespace vectortest;

TEST(DirectLines, PolylinesCarryTheirToolsPenStyle)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        // Counts just for the row with Line::ArgbCode. The others leave it at 0 and take their
        // colour from the enum value.
        std::uint32_t argb;
        bool grayscale;
        bool darken;
        int cap;
        int join;
        // Compared with its alpha, which is how the gray highlighter's 0x40 is checked. Values 16
        // and -1, cast to the enum, must come out as opaque black and not fail.
        QRgb expectedColor;
    };
    const std::vector<Row> rows = {
        {"fineliner black", Line::Fineliner, Line::Black, 0, false, false, 32, 128, 0xFF000000},
        {"finelinerv2 blue", Line::Finelinerv2, Line::Blue, 0, false, false, 32, 128, 0xFF304AE0},
        {"highlighter black is yellow", Line::Highlighter, Line::Black, 0, false, true, 16, 64,
         0xFFFEFD60},
        {"highlighterv2 pink", Line::Highlighterv2, Line::HighlighterPink, 0, false, true, 0, 64,
         0xFFFF55CF},
        {"highlighter gray keeps its alpha", Line::Highlighter, Line::HighlighterGray, 0, false,
         true, 16, 64, 0x40000000},
        {"own ARGB value", Line::Fineliner, Line::ArgbCode, 0xFF123456, false, false, 32, 128,
         0xFF123456},
        {"colour 16", Line::Fineliner, static_cast<Line::Color>(16), 0, false, false, 32, 128,
         0xFF000000},
        {"colour -1", Line::Fineliner, static_cast<Line::Color>(-1), 0, false, false, 32, 128,
         0xFF000000},
        {"red in grey", Line::Fineliner, Line::Red, 0, true, false, 32, 128, 0xFF636363},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        // The third argument is the width at that point. They differ (10, 2, 6) because a stroked
        // polyline has a single width, and the test has to show which one is taken.
        Line line = makeLine(row.tool, {penPoint(1, 2, 10), penPoint(30, 4, 2), penPoint(60, 9, 6)},
                             row.color);
        line.argbCode = row.argb;
        layerNode(scene, 0).appendItem(lineItem(line));
        RecordingSink sink;
        // Has to be set before the page is vectorized, as the colours are settled during that
        // call.
        sink.grayscale = row.grayscale;
        sink.vectorizePage(&scene);

        ASSERT_EQ(sink.paths.size(), 1u);
        const RecordedPath &path = sink.paths[0];
        EXPECT_TRUE(path.style.stroke);
        EXPECT_EQ(path.style.darken, row.darken);
        EXPECT_FALSE(path.style.evenOdd);
        EXPECT_EQ(path.style.capStyle, row.cap);
        EXPECT_EQ(path.style.joinStyle, row.join);
        EXPECT_EQ(path.style.color.rgba(), row.expectedColor);
        // The first point's width, whatever the others.
        EXPECT_EQ(path.style.width, 10.0f);
        // One subpath with the three points as they were drawn: neither smoothed nor turned into
        // an outline.
        ASSERT_EQ(path.subpaths.size(), 1u);
        EXPECT_EQ(path.subpaths[0],
                  (std::vector<QPointF> {QPointF(1, 2), QPointF(30, 4), QPointF(60, 9)}));
    }
}

// One fineline lies directly in the layer, then a group shifted by (100, 50) brings an image and a
// second line. The sink has to get them in that order, since later items cover earlier ones.
TEST(DirectLines, ImagesAndLinesKeepPageOrderAndGroupOffsets)
{
    Scene scene {scene::makeSceneHelpers};
    layerNode(scene, 0).appendItem(
        lineItem(makeLine(Line::Fineliner, {penPoint(0, 0), penPoint(5, 0)})));
    auto group = addGroup(scene, 0, crdt::Id(1, 900), QPointF(100, 50));
    auto image = std::make_shared<SceneImageItem>();
    image->bounds.rect = QRectF(0, 0, 20, 10);
    group->appendItems(
        {image, lineItem(makeLine(Line::Finelinerv2, {penPoint(1, 1), penPoint(2, 2)}))});
    // An empty line sends nothing.
    layerNode(scene, 0).appendItem(lineItem(makeLine(Line::Fineliner, {})));

    RecordingSink sink;
    sink.vectorizePage(&scene);
    EXPECT_EQ(sink.order, (std::vector<std::string> {"path", "image", "path"}));
    ASSERT_EQ(sink.images.size(), 1u);
    // The image keeps its own rectangle and carries the group's offset in the transform. A line
    // has the offset added to its points instead: (1, 1) becomes (101, 51).
    EXPECT_EQ(sink.images[0].rect, QRectF(0, 0, 20, 10));
    EXPECT_EQ(sink.images[0].transform, QTransform::fromTranslate(100, 50));
    ASSERT_EQ(sink.paths.size(), 2u);
    EXPECT_EQ(sink.paths[1].subpaths[0].front(), QPointF(101, 51));
    // Two lines of two points each; the empty line counts in neither number, and the image is not
    // counted as a path.
    EXPECT_EQ(sink.statistics().directLineCount, 2);
    EXPECT_EQ(sink.statistics().directPointCount, 4);
    EXPECT_EQ(sink.statistics().pathCount, 2);
    // Nothing here needs the rasters, and direct lines are made of straight segments alone.
    EXPECT_EQ(sink.statistics().rasterPassCount, 0);
    EXPECT_EQ(sink.cubicCalls, 0);
}

// Start, length and text are the same for each highlight; the rectangles and the colour are what
// the tests vary.
std::shared_ptr<SceneGlyphRangeItem> highlight(QList<QRectF> rects, Line::Color color)
{
    return std::make_shared<SceneGlyphRangeItem>(0, 1, QStringLiteral("x"), std::move(rects), color,
                                                 0);
}

// One colour with its rectangles, in the order the sink got them. The comparison is exact and
// depends on that order.
struct ExpectedGroup
{
    QRgb color;
    std::vector<QRectF> rects;

    friend bool operator==(const ExpectedGroup &, const ExpectedGroup &) = default;
};

// gtest prints the groups of a failed comparison through this operator. It stands in the type's
// namespace, where the lookup finds it.
std::ostream &operator<<(std::ostream &out, const ExpectedGroup &group)
{
    // The stream keeps its number base, so it is set back to decimal for whatever is printed next.
    out << std::hex << group.color << std::dec << ":";
    for (const QRectF &r : group.rects)
        out << " (" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
    return out;
}

TEST(TextHighlights, MergedRectanglesReachTheSinkInGroupsOfOneColour)
{
    const QRgb yellow = 0xFFFEFD60, green = 0xFFA9FA5C;
    struct Row
    {
        const char *name;
        QList<std::shared_ptr<SceneGlyphRangeItem>> ranges;
        // A group ends when the colour changes down the page. Yellow, green, yellow gives three
        // groups, not two. Rectangles of one colour join when they share an edge of equal height:
        // x 0 to 10 and 10 to 30 become 0 to 30, but heights 5 and 6 stay two.
        std::vector<ExpectedGroup> expected;
    };
    const std::vector<Row> rows = {
        {"touching rectangles of one line join",
         {highlight({QRectF(0, 0, 10, 5), QRectF(10, 0, 20, 5)}, Line::HighlighterYellow)},
         {{yellow, {QRectF(0, 0, 30, 5)}}}},
        {"touching rectangles of different heights stay apart",
         {highlight({QRectF(0, 0, 10, 5), QRectF(10, 0, 20, 6)}, Line::HighlighterYellow)},
         {{yellow, {QRectF(0, 0, 10, 5), QRectF(10, 0, 20, 6)}}}},
        {"black is yellow",
         {highlight({QRectF(0, 0, 10, 5)}, Line::Black)},
         {{yellow, {QRectF(0, 0, 10, 5)}}}},
        {"grey is premultiplied, then darkened on white",
         {highlight({QRectF(0, 0, 10, 5)}, Line::HighlighterGray)},
         {{0xFFBFBFBF, {QRectF(0, 0, 10, 5)}}}},
        {"a rectangle inside another of its colour",
         {highlight({QRectF(0, 0, 40, 20)}, Line::HighlighterYellow),
          highlight({QRectF(10, 5, 10, 5)}, Line::HighlighterYellow)},
         {{yellow, {QRectF(0, 0, 40, 20)}}}},
        {"alternating colours down the page",
         {highlight({QRectF(0, 0, 10, 5)}, Line::HighlighterYellow),
          highlight({QRectF(0, 10, 10, 5)}, Line::HighlighterGreen),
          highlight({QRectF(0, 20, 10, 5)}, Line::HighlighterYellow)},
         {{yellow, {QRectF(0, 0, 10, 5)}},
          {green, {QRectF(0, 10, 10, 5)}},
          {yellow, {QRectF(0, 20, 10, 5)}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        for (const auto &range : row.ranges)
            layerNode(scene, 0).appendItem(range);
        RecordingSink sink;
        sink.vectorizePage(&scene);
        std::vector<ExpectedGroup> groups;
        for (const RecordedPath &path : sink.highlights()) {
            EXPECT_TRUE(path.style.darken);
            EXPECT_FALSE(path.style.stroke);
            // Even the gray, which has alpha 0x40 as a stroke, arrives opaque: on white, 255 - 64
            // = 191, or 0xBF in each channel.
            EXPECT_EQ(path.style.color.alpha(), 255);
            groups.push_back({path.style.color.rgba(), path.rects});
            // The default operations: four corners from the top left, no closing segment.
            for (std::size_t i = 0; i < path.rects.size(); ++i) {
                // Subpath i belongs to rectangle i, so both lists must keep the same order.
                const QRectF &r = path.rects[i];
                EXPECT_EQ(path.subpaths[i],
                          (std::vector<QPointF> {r.topLeft(), r.topRight(), r.bottomRight(),
                                                 r.bottomLeft()}));
            }
        }
        EXPECT_EQ(groups, row.expected);
        // Highlights are not counted as paths in the statistics, although the recording sink
        // stores them in the same form.
        EXPECT_EQ(sink.statistics().pathCount, 0);
    }
}

// Pink covers (0, 0) to (20, 10) and yellow (10, 5) to (30, 15), 200 each, sharing the 50 between
// (10, 5) and (20, 10). The test leaves open how the area is cut and checks the number of pieces,
// that they are disjoint, their total area and the colour at three points.
TEST(TextHighlights, OverlappingColoursSplitIntoDisjointPiecesWithTheDarkenInTheOverlap)
{
    Scene scene {scene::makeSceneHelpers};
    layerNode(scene, 0).appendItem(highlight({QRectF(0, 0, 20, 10)}, Line::HighlighterPink));
    layerNode(scene, 0).appendItem(highlight({QRectF(10, 5, 20, 10)}, Line::HighlighterYellow));
    RecordingSink sink;
    sink.vectorizePage(&scene);
    std::vector<std::pair<QRectF, QRgb>> rects;
    for (const RecordedPath &path : sink.highlights()) {
        for (const QRectF &r : path.rects)
            rects.emplace_back(r, path.style.color.rgba());
    }
    // Two pieces for what is left of pink, one for the overlap and two for what is left of yellow
    // are enough.
    EXPECT_LE(rects.size(), 5u);
    double area = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        area += rects[i].first.width() * rects[i].first.height();
        // Pieces that just share an edge pass, as QRectF::intersects() asks for a common area.
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].first.intersects(rects[j].first));
    }
    // The shared 50 is counted once. As no two pieces overlap, a smaller sum would mean a gap.
    EXPECT_EQ(area, 200.0 + 200.0 - 50.0);
    // The first piece that holds the point decides. The points probed lie away from the edges,
    // where two neighbours could both contain them.
    auto colourAt = [&](QPointF p) -> QRgb {
        for (const auto &[r, c] : rects) {
            if (r.contains(p))
                return c;
        }
        // No piece there: 0 is fully transparent and so differs from each opaque colour expected
        // below.
        return 0;
    };
    EXPECT_EQ(colourAt(QPointF(5, 2)), 0xFFFF55CFu);
    EXPECT_EQ(colourAt(QPointF(25, 12)), 0xFFFEFD60u);
    // The darken of pink and yellow, channel by channel.
    EXPECT_EQ(colourAt(QPointF(15, 7)), 0xFFFE5560u);
}

} // namespace vectordirectoutputtests
