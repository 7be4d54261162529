// Finished clusters become closed polygons in page units with one fill colour; every border
// is converted once and shared by both clusters beside it.

#include "vectorizer/tracer-test-support.h"

#include "vectorizer/outline.h"

#include <gtest/gtest.h>

#include <QPointF>

namespace vectoroutlinetests {

using namespace vectortest;

// Pairs of floats keep the expected outlines in the table short; their order is kept, and the
// comparison depends on it.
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

// The single pixel sits in column 2 of row 3, counted from 0, so it covers x 2 to 3 and y 3 to 4.
// Unsmoothed, the outline joins the midpoints of those four sides; smoothed, it runs through the
// corners. Both repeat their first point at the end.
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
        // A new picture for each row, so that no state from the unsmoothed run reaches the
        // smoothed one.
        TracedPicture picture(kDot);
        picture.label();
        picture.trace();
        const auto emitted = picture.emit(row.smoothing);
        // Fatal, since the lines below index the first element.
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0].color, 0xFF202020u);
        ASSERT_EQ(emitted[0].polygons.size(), 1u);
        EXPECT_EQ(emitted[0].polygons[0], row.expected) << text(emitted[0].polygons[0]);
    }
}

} // namespace vectoroutlinetests
