/*
 * Checks how a stroke is thinned: points are dropped while they stay within a distance tolerance
 * of the chord between kept neighbours, and while width, pressure and speed stay within tolerances
 * of their own. The helpers build strokes whose points differ just in what a test varies, so the
 * number or the x values of the kept points show which rule applied. The later tests cover what
 * the result carries over from its source, and the variant that thins in two passes and then cuts
 * the line to a point limit.
 */
#include "scene/items/line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace linesimplifytests {

// Speed and width are stored in quarter units, so 8 means 2.0 for both. With equal attributes on
// each point, just the position can keep a point until a test changes one.
LinePoint flatPoint(float x, float y)
{
    return LinePoint {x, y, 8, 8, 0, 128};
}

Line strokeOf(Line::Tool tool, const std::vector<LinePoint> &points)
{
    Line line;
    line.setTool(tool);
    for (const LinePoint &p : points)
        line.addPoint(p);
    return line;
}

std::vector<float> xsOf(const Line &line)
{
    std::vector<float> xs;
    for (const LinePoint &p : line.points)
        xs.push_back(float(p.x));
    return xs;
}

// Ten corners of a zigzag, 10 units high, and two points half a unit off the middle of two
// of its edges: the first pass keeps all twelve, the second only the corners.
Line zigzagWithTwoBumps()
{
    // Moving by -off in x and +off in y goes at a right angle to an edge rising at 45 degrees, so
    // each bump is exactly 0.5 from its edge: off times the square root of 2.
    const float off = 0.5f / std::sqrt(2.0f);
    std::vector<LinePoint> points;
    for (int corner = 0; corner < 10; ++corner) {
        const float x = corner * 10.0f;
        const float y = corner % 2 ? 10.0f : 0.0f;
        points.push_back(flatPoint(x, y));
        if (corner == 0)
            points.push_back(flatPoint(5 - off, 5 + off));
        if (corner == 4)
            points.push_back(flatPoint(45 - off, 5 + off));
    }
    return strokeOf(Line::Fineliner, points);
}

} // namespace linesimplifytests

using namespace linesimplifytests;

TEST(LineSimplify, PerpendicularDistance)
{
    struct Row
    {
        const char *name;
        QPointF p, a, b;
        float expected;
    };
    // The distance is taken from the endless line through a and b: (20, 2) is 2 away, though the
    // chord's end at (10, 0) is over 10 away. When a and b coincide there is no direction to
    // measure against, and the distance to the point counts: 5 for (3, 4).
    const std::vector<Row> rows = {
        {"above the chord", {5, 3}, {0, 0}, {10, 0}, 3},
        {"on the chord", {5, 0}, {0, 0}, {10, 0}, 0},
        {"beyond the end, from the whole line", {20, 2}, {0, 0}, {10, 0}, 2},
        {"slanted chord", {0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0f)},
        {"a point as chord: distance to it", {3, 4}, {0, 0}, {0, 0}, 5},
        {"nearly a point", {1000, 3}, {1000, 0}, {1000.001, 0}, 3},
    };
    for (const Row &row : rows)
        EXPECT_FLOAT_EQ(Line::perpendicularDistance(row.p, row.a, row.b), row.expected) << row.name;
}

TEST(LineSimplify, ShortLinesComeBackUnchanged)
{
    // Zero and one point: with no chord to measure against, even tolerances of 0 drop nothing.
    for (int count = 0; count < 2; ++count) {
        std::vector<LinePoint> points(count, flatPoint(3, 4));
        const Line line = strokeOf(Line::Pencil, points);
        const Line simplified = line.simplify(0, 0, 0, 0);
        EXPECT_TRUE(simplified == line);
        EXPECT_EQ(simplified.pointCount(), count);
    }
}

TEST(LineSimplify, AStraightEvenStrokeKeepsItsEnds)
{
    std::vector<LinePoint> points;
    for (int i = 0; i < 100; ++i)
        points.push_back(flatPoint(i * 0.5f, i * 0.25f));
    // The points lie on one line with equal attributes, so 98 of the 100 go and the ends at 0 and
    // 49.5 stay.
    const Line simplified = strokeOf(Line::Pencil, points).simplify(0.01, 0.01, 0.01, 0.01);
    EXPECT_EQ(xsOf(simplified), (std::vector<float> {0.0f, 49.5f}));
}

TEST(LineSimplify, AttributeChangesKeepPointsForToolsThatDrawWithThem)
{
    enum Attribute { Width, Pressure, Speed };
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Attribute changed;
        // An empty tolerance switches its attribute off, however much the attribute changes.
        std::optional<double> pressureTolerance;
        std::optional<double> widthTolerance;
        std::optional<double> speedTolerance;
        int kept;
    };
    // The middle point of three on a straight line is 1.0 wider, or 0.5 firmer, or 1.0
    // faster than its neighbours.
    const std::vector<Row> rows = {
        {"width above tolerance", Line::Fineliner, Width, {}, 0.5, {}, 3},
        {"width below tolerance", Line::Fineliner, Width, {}, 2.0, {}, 2},
        {"width without tolerance", Line::Fineliner, Width, {}, {}, {}, 2},
        {"pressure, pressure tool", Line::Pencil, Pressure, 0.1, {}, {}, 3},
        {"pressure, calligraphy", Line::Calligraphy, Pressure, 0.1, {}, {}, 3},
        {"pressure, fineliner", Line::Fineliner, Pressure, 0.1, {}, {}, 2},
        {"pressure without tolerance", Line::Pencil, Pressure, {}, 0.1, 0.1, 2},
        {"speed, speed tool", Line::Marker, Speed, {}, {}, 0.5, 3},
        {"speed, ballpoint", Line::Ballpoint, Speed, 0.1, 0.1, 0.5, 2},
        {"speed, second ballpoint", Line::Ballpointv2, Speed, {}, {}, 0.5, 3},
        {"speed below tolerance", Line::Marker, Speed, {}, {}, 1.0, 2},
    };
    // The three points are collinear, so the distance rule would drop the middle one; it survives
    // just when the changed attribute has a tolerance, exceeds it and is one the tool draws with.
    // A change equal to its tolerance does not count, as in the last row with 1.0 against 1.0.
    for (const Row &row : rows) {
        LinePoint middle = flatPoint(1, 1);
        if (row.changed == Width)
            middle.width += 4;
        if (row.changed == Pressure)
            middle.press += 128 - 1;
        if (row.changed == Speed)
            middle.speed += 4;
        const Line line = strokeOf(row.tool, {flatPoint(0, 0), middle, flatPoint(2, 2)});
        // The arguments are the tolerances for distance, pressure, width and speed, in that order.
        const Line simplified
            = line.simplify(0.1, row.pressureTolerance, row.widthTolerance, row.speedTolerance);
        EXPECT_EQ(simplified.pointCount(), row.kept) << row.name;
    }
}

TEST(LineSimplify, ADistanceEqualToTheToleranceDoesNotSplit)
{
    // The middle point is exactly 1 from the chord, so 1.0 drops it and 0.999 keeps it: the
    // comparison is strict.
    const Line line
        = strokeOf(Line::Fineliner, {flatPoint(0, 0), flatPoint(1, 1), flatPoint(2, 0)});
    EXPECT_EQ(line.simplify(1.0).pointCount(), 2);
    EXPECT_EQ(line.simplify(0.999).pointCount(), 3);
}

TEST(LineSimplify, AnAttributeSplitsAtThePointFarthestFromTheChord)
{
    // All points lie on the chord, so each split takes the first point between the ends;
    // the wide point 3 is then reached only through points 1 and 2, which are kept too.
    std::vector<LinePoint> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(flatPoint(float(i), 0));
    // Stored 40 is a width of 10.0 against 2.0 for the others, far beyond the tolerance of 1.0.
    points[3].width = 40;
    const Line simplified = strokeOf(Line::Fineliner, points).simplify(0.5, {}, 1.0);
    EXPECT_EQ(xsOf(simplified), (std::vector<float> {0, 1, 2, 3, 4}));
}

TEST(LineSimplify, APointAtInfinityStillSplits)
{
    // Its distance from the chord is NaN, which is never the farthest; the width still
    // splits the pair, and the split must move on rather than take the pair's first point.
    LinePoint far = flatPoint(std::numeric_limits<float>::infinity(), 0);
    far.width = 40;
    const Line line = strokeOf(Line::Fineliner, {flatPoint(0, 0), far, flatPoint(1, 0)});
    EXPECT_EQ(line.simplify(0.5, {}, 1.0).pointCount(), 3);
    EXPECT_EQ(line.simplifyToLimit(10).line.pointCount(), 3);
}

TEST(LineSimplify, ResultKeepsTheOtherFieldsAndTheSourceStays)
{
    Line line = strokeOf(Line::Pencilv2, {flatPoint(0, 0), flatPoint(1, 0), flatPoint(2, 0)});
    line.color = Line::ArgbCode;
    line.argbCode = 0xff102030;
    line.setThicknessScale(2.5);
    line.startingLength = 17;
    // Fills the cache before simplifying; the result is expected to carry this rectangle over.
    const QRectF bounds = line.boundingRect();

    const Line simplified = line.simplify(0.5);
    EXPECT_EQ(simplified.tool(), Line::Pencilv2);
    EXPECT_EQ(simplified.color, Line::ArgbCode);
    EXPECT_EQ(simplified.argbCode, 0xff102030u);
    EXPECT_EQ(simplified.thicknessScale(), 2.5);
    EXPECT_EQ(simplified.startingLength, 17.0f);
    EXPECT_EQ(simplified.cachedBoundingRect(), bounds);
    EXPECT_EQ(xsOf(simplified), (std::vector<float> {0, 2}));
    // Simplifying returns a new line, so the source keeps its middle point.
    EXPECT_EQ(line.pointCount(), 3);
}

TEST(LineSimplify, SimplifyToLimit)
{
    const Line line = zigzagWithTwoBumps();
    ASSERT_EQ(line.pointCount(), 12);
    struct Row
    {
        int limit;
        int points;
        bool truncated;
    };
    // A pass is accepted when it leaves fewer points than the limit. With limit 12 the first pass
    // leaves 12, which is not below it, so the second runs and its 10 are accepted. With limit 10
    // those 10 are not below it either, and the result counts as truncated.
    const std::vector<Row> rows = {
        {13, 12, false}, // the first pass
        {12, 10, false}, // the second
        {11, 10, false}, {10, 10, true}, // not below the limit: cut, though nothing is lost
        {4, 4, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.limit);
        const SimplifiedLine result = line.simplifyToLimit(row.limit);
        EXPECT_EQ(result.line.pointCount(), row.points);
        EXPECT_EQ(result.truncated, row.truncated);
    }
    // Cutting keeps the start of the stroke. The bump near x = 4.6 is absent, so the cut is made
    // on the second pass's corners.
    EXPECT_EQ(xsOf(line.simplifyToLimit(4).line), (std::vector<float> {0, 10, 20, 30}));
}

TEST(LineSimplifyDeathTest, NegativeLimit)
{
    // The statement runs in a child process, which must end with this text on its error output.
    // googletest runs suites whose names end in DeathTest before the others.
    EXPECT_DEATH(zigzagWithTwoBumps().simplifyToLimit(-1), "point limit of -1");
}
