// The cut of a page's strokes into ranges of about one screen: ink is grouped up to the upper
// height, taller ranges are cut where the fewest strokes cross, and every stroke is sent with
// exactly one range.

#include "handwritingconversion/hwcanalyzer.h"

#include <gtest/gtest.h>

namespace {

// A vertical stroke from top to bottom.
Line stroke(double top, double bottom, double x = 0)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    line.points.append(LinePoint {float(x), float(top)});
    line.points.append(LinePoint {float(x + 1), float(bottom)});
    return line;
}

// Strokes that overlap each other down the whole of [top, bottom], each `length` tall.
std::vector<Line> drawing(double top, double bottom, double length, double step)
{
    std::vector<Line> lines;
    for (double y = top; y + length <= bottom; y += step)
        lines.push_back(stroke(y, y + length));
    lines.push_back(stroke(bottom - length, bottom));
    return lines;
}

std::vector<Line> join(std::vector<Line> a, const std::vector<Line> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string describe(const QList<Interval> &ranges)
{
    std::string text;
    for (const Interval &range : ranges)
        text += "(" + std::to_string(range.start) + ", " + std::to_string(range.end) + ") ";
    return text;
}

TEST(HwcAnalyzer, CutsTheExtentIntoRanges)
{
    // 1872 nominal: ranges up to 2433.6 of ink, pieces at least 1310.4 apart.
    const struct
    {
        const char *name;
        std::vector<Line> lines;
        Interval extent;
        QList<Interval> ranges;
    } rows[] = {
        {"two blocks whose ink stays under the upper height make one range",
         {stroke(0, 700), stroke(900, 1200)},
         {0, 1300},
         {{0, 1200}}},
        {"ink beyond the upper height starts a new range",
         {stroke(0, 1500), stroke(1600, 2800)},
         {0, 3000},
         {{0, 1500}, {1600, 2800}}},
        {"one stroke taller than the upper height offers no cut and stays whole",
         {stroke(0, 3000)},
         {0, 3000},
         {{0, 3000}}},
        {"a blank band with no key in the window is cut at the second block's top",
         {stroke(0, 1000), stroke(4000, 5000)},
         {0, 5000},
         {{0, 4000}, {4000, 5000}}},
        {"a flat stroke makes no range", {stroke(100, 100)}, {0, 200}, {}},
        {"no stroke makes no range", {}, {0, 200}, {}},
        {"strokes outside the extent are not counted",
         {stroke(0, 100), stroke(500, 700)},
         {0, 300},
         {{0, 100}}},
    };
    for (const auto &row : rows) {
        const HwcAnalyzer analyzer(row.lines, row.extent, 1872);
        EXPECT_EQ(analyzer.ranges(), row.ranges) << row.name << ": " << describe(analyzer.ranges());
    }
}

TEST(HwcAnalyzer, AnOverlappingDrawingIsCutWhereTheFewestStrokesCross)
{
    // Strokes 400 tall every 100 down 0 to 3000 but for those from 1300, 1600 and 1700: in
    // the window from 1310.4 to 2433.6 below the top, 1600 is the first key that only two
    // strokes cross. The rest, 1400 tall, is cut again, at its end.
    std::vector<Line> lines;
    for (double y = 0; y + 400 <= 3000; y += 100) {
        if (y != 1300 && y != 1600 && y != 1700)
            lines.push_back(stroke(y, y + 400));
    }
    const HwcAnalyzer analyzer(lines, {0, 3000}, 1872);
    EXPECT_EQ(analyzer.ranges(), (QList<Interval> {{0, 1600}, {1600, 3000}}))
        << describe(analyzer.ranges());
}

TEST(HwcAnalyzer, PositionsCloserThanTheToleranceShareAKey)
{
    // Top and bottom 0.000005 apart are one key: the stroke is flat and makes no range.
    EXPECT_TRUE(HwcAnalyzer({stroke(100, 100.000005)}, {0, 300}, 1872).ranges().isEmpty());
    EXPECT_EQ(HwcAnalyzer({stroke(100, 100.01)}, {0, 300}, 1872).ranges().size(), 1);
}

TEST(HwcAnalyzer, EveryStrokeGoesWithExactlyOneRange)
{
    // A drawing cut in two, and strokes across the cut: each is sent once.
    const std::vector<Line> lines
        = join(drawing(0, 3000, 400, 100), {stroke(1200, 1500, 50), stroke(1800, 2100, 60)});
    const HwcAnalyzer analyzer(lines, {0, 3000}, 1872);
    const QList<Interval> ranges = analyzer.ranges();
    ASSERT_GE(ranges.size(), 2) << describe(ranges);
    for (const Line &line : lines) {
        const int range = analyzer.rangeOf(line);
        ASSERT_GE(range, 0);
        const QRectF bounds = line.toPolygon(1.0).boundingRect();
        // Held whole, or at least its middle.
        const double middle = bounds.center().y();
        EXPECT_TRUE(middle >= ranges[range].start && middle <= ranges[range].end)
            << bounds.top() << "-" << bounds.bottom() << " in " << describe(ranges);
    }
    // Outside every range: none.
    EXPECT_EQ(analyzer.rangeOf(stroke(5000, 5100)), -1);
}

} // namespace
