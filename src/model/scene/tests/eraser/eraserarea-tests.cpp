/*
 * Checks how an eraser stroke becomes an outline with an inside, and what that outline leaves of a
 * line it passes over. One parameterised suite asks whether single points lie inside; the other
 * splits a line and compares the kept sections point by point, together with the length along the
 * stroke at which each section starts. The plain tests cover the outline's bounds, its horizontal
 * bands, the crossing of two segments, and splits that touch, shift or interpolate. Widths given
 * to the helpers are in quarter units, so 40 draws 10 wide.
 */
#include "eraser/eraser-test-support.h"
#include "eraser/eraserarea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eraserareatests {

using erasertest::polyline;
using erasertest::sectionEraser;
using erasertest::straightLine;
using scene::eraser::EraserArea;
using scene::eraser::segmentIntersection;
using scene::eraser::Vertex;

// One eraser, one point and the answer expected for it. The name becomes part of the test's name,
// so it has to be unique in the suite even after its punctuation is replaced.
struct ContainsCase
{
    std::string name;
    Line eraser;
    float x;
    float y;
    bool inside;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ContainsCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const ContainsCase &c, std::ostream *out)
{
    *out << c.name << " (" << c.x << ", " << c.y << ")";
}

class EraserAreaContains : public testing::TestWithParam<ContainsCase>
{ };

TEST_P(EraserAreaContains, AnswersForThePoint)
{
    const ContainsCase &c = GetParam();
    EXPECT_EQ(EraserArea(c.eraser).contains(c.x, c.y), c.inside);
}

// A capsule 110 wide and 10 high around (0, 0) - (100, 0), drawn 10 wide.
const Line kCapsule = polyline({{0, 0}, {100, 0}}, Line::Eraser, 40);
// Spans (0, 0) to (10, 10), so a point with a coordinate of 0 or 10 lies exactly on the border.
const Line kSquare = sectionEraser(0, 0, 10, 10);

// The capsule's edge is 5 from its centre line, half the drawn width: y = 4.9 is in and 5.1 is
// out. Past the end at x = 100 the cap reaches to 105, so 104 is in and 106 is out. Of the
// square's four borders just the top one counts as inside. An eraser of one point or of no height
// encloses nothing, so even a point lying on it is outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraserAreaContains,
    testing::Values(ContainsCase {"capsule just inside its side", kCapsule, 50, 4.9f, true},
                    ContainsCase {"capsule just outside its side", kCapsule, 50, 5.1f, false},
                    ContainsCase {"capsule inside its round cap", kCapsule, 104, 0, true},
                    ContainsCase {"capsule beyond its round cap", kCapsule, 106, 0, false},
                    ContainsCase {"square left border", kSquare, 0, 5, false},
                    ContainsCase {"square top border", kSquare, 5, 0, true},
                    ContainsCase {"square right border", kSquare, 10, 5, false},
                    ContainsCase {"square bottom border", kSquare, 5, 10, false},
                    ContainsCase {"square middle", kSquare, 5, 5, true},
                    ContainsCase {"one-point eraser", polyline({{5, 5}}, Line::Eraser, 40), 5, 5,
                                  false},
                    ContainsCase {"flat section eraser",
                                  polyline({{0, 0}, {100, 0}}, Line::EraseSection), 50, 0, false}),
    [](const testing::TestParamInfo<ContainsCase> &info) {
        // googletest takes letters, digits and underscores in a parameter name, so the spaces and
        // hyphens of the case names become underscores.
        std::string name = info.param.name;
        // The cast in the loop is needed because std::isalnum is undefined for negative char
        // values other than EOF.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(EraserArea, OnePointEraserHasNoOutline)
{
    // One point makes no outline although the stroke is 10 wide: the bounds stay null and there is
    // no band to search.
    const EraserArea area(polyline({{5, 5}}, Line::Eraser, 40));
    EXPECT_TRUE(area.bounds().isNull());
    EXPECT_TRUE(area.bands().empty());
}

TEST(EraserArea, FlatOutlineGetsTheSmallestHeightAndOneBand)
{
    // The points span no height, so the bounds get 1e-5 instead of 0 and one band still covers
    // them. The height is compared as a float because the constant is one.
    const EraserArea area(polyline({{0, 0}, {100, 0}}, Line::EraseSection));
    EXPECT_FLOAT_EQ(static_cast<float>(area.bounds().height()), 1e-5f);
    EXPECT_EQ(area.bands().size(), 1u);
}

TEST(EraserArea, BandsAreAsHighAsTheyAreMany)
{
    // A height of 99 gives 10 bands of about 10 each, near the square root of the height. The
    // ranges below are inclusive pairs of band indices, clamped to 0 and 9: rows 50 to 500 give
    // bands 5 to 9, while 100 to 500 starts below the outline and gives nothing.
    const EraserArea area(sectionEraser(0, 0, 50, 99));
    ASSERT_EQ(area.bands().size(), 10u);
    EXPECT_EQ(area.bandRange(95.5, 95.5), std::pair(9, 9));
    EXPECT_EQ(area.bandRange(-10, 5), std::pair(0, 0));
    EXPECT_EQ(area.bandRange(50, 500), std::pair(5, 9));
    EXPECT_EQ(area.bandRange(-10, 500), std::pair(0, 9));
    EXPECT_EQ(area.bandRange(100, 500), std::nullopt);
    // Rows that the outline spans but columns it does not.
    EXPECT_EQ(area.overlappingBands(60, 0, 80, 99), std::nullopt);
    // Columns 40 to 80 overlap the outline's 0 to 50, so the rows decide: 30 falls in band 3 and
    // 45 in band 4.
    EXPECT_EQ(area.overlappingBands(40, 30, 80, 45), std::pair(3, 4));
}

TEST(EraserArea, SegmentsCrossAtTheirEndsButNeverWhenCollinear)
{
    // The result is the fraction along the first segment, not a coordinate: a crossing at x = 5 of
    // a segment 10 long gives 0.5, and its two ends give exactly 0 and 1.
    EXPECT_EQ(segmentIntersection({0, 0}, {10, 0}, {0, -5}, {0, 5}), 0.0f);
    EXPECT_EQ(segmentIntersection({0, 0}, {10, 0}, {10, -5}, {10, 0}), 1.0f);
    EXPECT_EQ(segmentIntersection({0, 0}, {10, 0}, {5, -5}, {5, 5}), 0.5f);
    // These two overlap from x = 2 to 10, but parallel segments have no single crossing fraction,
    // so the answer is nothing.
    EXPECT_EQ(segmentIntersection({0, 0}, {10, 0}, {2, 0}, {20, 0}), std::nullopt);
    EXPECT_EQ(segmentIntersection({0, 0}, {10, 0}, {11, -5}, {11, 5}), std::nullopt);
}

std::vector<float> xs(const Line &line)
{
    // The cast copies each x out of the point before it goes into the vector.
    std::vector<float> result;
    for (const LinePoint &point : line.points)
        result.push_back(float(point.x));
    return result;
}

// One line, the eraser laid over it and the sections expected to remain. No value in sections
// means that the line was not touched; an empty list means that it was erased whole. The two must
// not be confused.
struct SplitCase
{
    std::string name;
    Line line;
    Line eraser;
    // Nothing: untouched; else the x of every section's points.
    std::optional<std::vector<std::vector<float>>> sections;
    // One entry for each expected section, in the same order; the test indexes both lists
    // together.
    std::vector<float> startingLengths;
};

void PrintTo(const SplitCase &c, std::ostream *out)
{
    *out << c.name;
}

class EraserAreaSplit : public testing::TestWithParam<SplitCase>
{ };

TEST_P(EraserAreaSplit, KeepsThePartsOutside)
{
    const SplitCase &c = GetParam();
    const auto sections = EraserArea(c.eraser).splitLine(c.line, 0, 0);
    // Both sides must agree on touched or untouched before either is dereferenced; the return
    // below ends the untouched cases.
    ASSERT_EQ(sections.has_value(), c.sections.has_value());
    if (!sections)
        return;
    ASSERT_EQ(sections->size(), c.sections->size());
    for (std::size_t i = 0; i < sections->size(); ++i) {
        const std::vector<float> got = xs((*sections)[i]);
        const std::vector<float> &want = (*c.sections)[i];
        // Fatal, since the loop below indexes both lists by the same k.
        ASSERT_EQ(got.size(), want.size()) << "section " << i;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], want[k], 1e-3) << "section " << i << " point " << k;
        EXPECT_NEAR((*sections)[i].startingLength, c.startingLengths[i], 1e-3) << "section " << i;
        EXPECT_EQ((*sections)[i].tool(), c.line.tool());
    }
}

// Works on its own copy, so it can wrap a temporary line inside the case list.
Line withStart(Line line, float startingLength)
{
    line.startingLength = startingLength;
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EraserAreaSplit,
    testing::Values(SplitCase {"bounds miss the area",
                               straightLine(5),
                               sectionEraser(0, 50, 40, 60),
                               std::nullopt,
                               {}},
                    SplitCase {"bands only beside the line",
                               straightLine(5),
                               sectionEraser(100, -50, 140, 50),
                               std::nullopt,
                               {}},
                    SplitCase {"wholly inside goes whole",
                               straightLine(5),
                               sectionEraser(-20, -20, 60, 20),
                               std::vector<std::vector<float>> {},
                               {}},
                    SplitCase {"one point goes whole",
                               straightLine(1),
                               sectionEraser(-20, -20, 60, 20),
                               std::vector<std::vector<float>> {},
                               {}},
                    // Crossed at 1.5 at a right angle, width 2: the kept part ends 0.7 before.
                    SplitCase {"crossed once, the end inside",
                               straightLine(5),
                               sectionEraser(15, -50, 100, 50),
                               std::vector<std::vector<float>> {{0, 10, 14.3f}},
                               {0}},
                    SplitCase {"wide line ends 2.8 before the cut",
                               straightLine(5, Line::Ballpointv2, 32),
                               sectionEraser(15, -50, 100, 50),
                               std::vector<std::vector<float>> {{0, 10, 12.2f}},
                               {0}},
                    SplitCase {"highlighter ends at the cut",
                               straightLine(5, Line::Highlighterv2, 32),
                               sectionEraser(15, -50, 100, 50),
                               std::vector<std::vector<float>> {{0, 10, 15}},
                               {0}},
                    // Cut exactly at point 1: the kept part starts 0.7 after it, 110.7 along.
                    SplitCase {"cut on a point, continued length",
                               withStart(straightLine(5), 100),
                               sectionEraser(-100, -50, 10, 50),
                               std::vector<std::vector<float>> {{10.7f, 20, 30, 40}},
                               {110.7f}},
                    SplitCase {"cut through the middle",
                               straightLine(5),
                               sectionEraser(15, -50, 25, 50),
                               std::vector<std::vector<float>> {{0, 10, 14.3f}, {25.7f, 30, 40}},
                               {0, 25.7f}},
                    // Two cuts 1 apart with trims of 2.8 each: the part between them cannot stay.
                    SplitCase {"kept part shorter than its trims",
                               straightLine(5, Line::Ballpointv2, 32),
                               polyline({{12, -50},
                                         {14, -50},
                                         {14, 50},
                                         {12, 50},
                                         {12, -50},
                                         {15, -50},
                                         {15, 50},
                                         {17, 50},
                                         {17, -50},
                                         {15, -50}},
                                        Line::EraseSection),
                               std::vector<std::vector<float>> {{0, 9.2f}, {19.8f, 20, 30, 40}},
                               {0, 19.8f}}),
    [](const testing::TestParamInfo<SplitCase> &info) {
        // Same replacement as for the contains cases; two names differing just in punctuation
        // would collide here.
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(EraserAreaSplit, TouchingTheOutlineCutsTheLineThere)
{
    // A line that runs up to the square's corner and back out.
    const Line line = polyline({{-10, -10}, {0, 0}, {-10, 10}}, Line::Ballpointv2);
    const auto sections = EraserArea(sectionEraser(0, 0, 10, 10)).splitLine(line, 0, 0);
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 2u);
    // No stretch of the line lies within the square, yet it is cut at (0, 0) and both parts are
    // trimmed back from there, so neither still reaches x = 0.
    EXPECT_LT(float((*sections)[0].points.back().x), 0);
    EXPECT_LT(float((*sections)[1].points.front().x), 0);
    EXPECT_GT(float((*sections)[1].points.front().y), 0);
}

TEST(EraserAreaSplit, OffsetMovesTheLineIntoTheAreaButNotTheSections)
{
    // Stored relative to an origin of (100, 50): the cut falls at 115 on the page.
    Line line = straightLine(5);
    // On the page the line runs from x = 100 to 140 at y = 50. The cut at 115 is 15 in the line's
    // own coordinates, and the trim of 0.7 leaves 14.3.
    const auto sections = EraserArea(sectionEraser(115, 0, 200, 100)).splitLine(line, 100, 50);
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 1u);
    EXPECT_NEAR(xs(sections->front()).back(), 14.3f, 1e-3);
    // Would be 50 if the section came back in page coordinates.
    EXPECT_EQ(float(sections->front().points.front().y), 0);
}

TEST(EraserAreaSplit, InterpolatesDirectionWithoutWrapping)
{
    Line line = straightLine(2);
    // Halfway between 250 and 5 as plain numbers is 127.5; going the short way round the circle
    // would give a value near 255 or 0 instead.
    line.points[0].dir = 250;
    line.points[1].dir = 5;
    line.points[0].width = 0;
    line.points[1].width = 0;
    // Cut at 0.5; no width, so no trim.
    const auto sections = EraserArea(sectionEraser(5, -50, 100, 50)).splitLine(line, 0, 0);
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 1u);
    ASSERT_EQ(sections->front().points.size(), 2);
    // A tolerance of 1 accepts 127.5 rounded either way.
    EXPECT_NEAR(int(sections->front().points[1].dir), 128, 1);
    EXPECT_EQ(int(sections->front().points[1].press), 128);
}

} // namespace eraserareatests
