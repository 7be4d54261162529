// Finished clusters become closed polygons in page units with one fill colour; every border
// is converted once and shared by both clusters beside it.

#include "vectorizer/tracer-test-support.h"

#include "vectorizer/outline.h"

#include <gtest/gtest.h>

#include <QPointF>

#include <algorithm>

namespace vectoroutlinetests {

using namespace vectortest;

std::vector<OutlinePoint> points(std::initializer_list<std::pair<float, float>> list)
{
    std::vector<OutlinePoint> result;
    for (const auto &[x, y] : list)
        result.push_back({x, y});
    return result;
}

std::string text(const std::vector<OutlinePoint> &polygon)
{
    std::string s;
    for (const OutlinePoint &p : polygon)
        s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

const CharPicture kDot {
    {".....", ".....", ".....", "..x..", ".....", "....."}, {{'x', 0xFF202020}}, {}};

TEST(ClusterOutline, OnePixelClusterIsADiamondOrWithSmoothingItsSquare)
{
    struct Row
    {
        const char *name;
        bool smoothing;
        std::vector<OutlinePoint> expected;
    };
    const std::vector<Row> rows = {
        {"plain", false,
         points({{2.5f, 4.0f}, {2.0f, 3.5f}, {2.5f, 3.0f}, {3.0f, 3.5f}, {2.5f, 4.0f}})},
        {"smoothed", true,
         points({{3.0f, 4.0f}, {2.0f, 4.0f}, {2.0f, 3.0f}, {3.0f, 3.0f}, {3.0f, 4.0f}})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TracedPicture picture(kDot);
        picture.label();
        picture.trace();
        const auto emitted = picture.emit(row.smoothing);
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0].color, 0xFF202020u);
        ASSERT_EQ(emitted[0].polygons.size(), 1u);
        EXPECT_EQ(emitted[0].polygons[0], row.expected) << text(emitted[0].polygons[0]);
    }
}

} // namespace vectoroutlinetests

namespace vectoroutlinetests {

TEST(ClusterOutline, ASharedBoundaryIsConvertedOnceAndTheNeighbourGetsItReversed)
{
    // b inside a: b is emitted first (higher label) with its square; a, finished later,
    // gets the same points in reverse order as a hole beside its own outer outline.
    TracedPicture picture(
        {{"aaaaa", "abbba", "abbba", "aaaaa"}, {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}}, {}});
    picture.label();
    picture.trace();
    const auto emitted = picture.emit(true);
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[0].color, 0xFFFF0000u);
    EXPECT_EQ(emitted[1].color, 0xFF0000FFu);
    ASSERT_EQ(emitted[0].polygons.size(), 1u);
    ASSERT_EQ(emitted[1].polygons.size(), 2u);
    Polygon reversed = emitted[0].polygons[0];
    std::reverse(reversed.begin(), reversed.end());
    const bool shared = emitted[1].polygons[0] == reversed || emitted[1].polygons[1] == reversed;
    EXPECT_TRUE(shared) << text(emitted[0].polygons[0]);
    // Every boundary was converted and the background list purged of it.
    EXPECT_TRUE(picture.fixture.tracer.clusters[0].boundaries.empty());
    // A second emission finds nothing left.
    EXPECT_TRUE(picture.emit(true).empty());
}

TEST(ClusterOutline, PiecesMeetingAtJunctionsCloseIntoOnePolygon)
{
    // c touches a, b and the outside: its outline is made of pieces of three boundaries.
    TracedPicture picture({{"aaaa", "aacc", "bbcc", "bbbb"},
                           {{'a', 0xFF0000FF}, {'b', 0xFFFF0000}, {'c', 0xFF00FF00}},
                           {}});
    picture.label();
    picture.trace();
    for (const auto &cluster : picture.emit(false)) {
        for (const Polygon &polygon : cluster.polygons)
            EXPECT_EQ(polygon.front(), polygon.back()) << text(polygon);
        if (cluster.color == 0xFF00FF00u) {
            EXPECT_EQ(cluster.polygons.size(), 1u);
        }
    }
}

TEST(ClusterOutline, ATransparentHoleIsNotEmittedButItsBorderIs)
{
    TracedPicture picture({{"aaaaa", "a...a", "aaaaa"}, {{'a', 0xFF0000FF}}, {}});
    picture.label();
    picture.trace();
    const auto emitted = picture.emit(true);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].blend, Blend::Normal);
    // The ring: its outer outline and the hole, filled with the even-odd rule.
    EXPECT_EQ(emitted[0].polygons.size(), 2u);
}

} // namespace vectoroutlinetests
