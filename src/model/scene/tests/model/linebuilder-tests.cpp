/*
 * Feeds pen samples to a LineBuilder and checks the points it stores, the stroke settings it
 * starts with and the area it asks to repaint. Most tests are tables of BuilderCase rows run by
 * checkCases, which builds one stroke per row and compares its last point. Stored values are
 * integers: speed and width in quarter units, direction in 256 steps per turn, pressure as 0 to
 * 255. The order of samples matters, because speed, direction and some smoothed values depend on
 * the point before.
 */
#include "scene/model/linebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linebuildertests {

// Plain int copies of the four derived fields, in the order used by the expected values: {20, 8,
// 19, 255} is speed 5, width 2, about 27 degrees and full pressure.
struct StoredPoint
{
    int speed;
    int width;
    int dir;
    int press;
};

StoredPoint stored(const LinePoint &p)
{
    return {p.speed, p.width, p.dir, p.press};
}

// Comparing text instead of numbers makes a failed row show all four fields at once.
std::string describe(const StoredPoint &p)
{
    return "speed " + std::to_string(p.speed) + ", width " + std::to_string(p.width) + ", dir "
        + std::to_string(p.dir) + ", press " + std::to_string(p.press);
}

// The last two members have defaults, so a row names them only when it needs a scale other than 1
// or the tuning.
struct BuilderCase
{
    const char *name;
    Line::Tool tool;
    double thickness;
    bool legacy;
    std::vector<PenSample> samples;
    // The last point's stored fields.
    StoredPoint expected;
    float scale = 1;
    bool tuned = false;
};

void checkCases(const std::vector<BuilderCase> &cases)
{
    for (const BuilderCase &c : cases) {
        SCOPED_TRACE(c.name);
        LineBuilder builder(c.tool, Line::Black, c.thickness, 0);
        // Tuning has to be in place before the first point, since widths are worked out as points
        // are added.
        if (c.tuned)
            builder.applyV2Tuning(c.tool);
        for (const PenSample &sample : c.samples)
            builder.addPoint(sample, c.scale, c.legacy, true, 0);
        // Each sample must yield exactly one point. As an ASSERT it leaves checkCases at once, so
        // the rows after a failing one are not run, and constLast() is not reached on an empty
        // list.
        ASSERT_EQ(builder.line().pointCount(), static_cast<int>(c.samples.size()));
        const LinePoint &last = builder.line().points.constLast();
        // Positions are stored unscaled: a row's scale affects its speed, not x and y.
        EXPECT_EQ(float(last.x), c.samples.back().x);
        EXPECT_EQ(float(last.y), c.samples.back().y);
        EXPECT_EQ(describe(stored(last)), describe(c.expected));
    }
}

} // namespace linebuildertests

using namespace linebuildertests;

TEST(LineBuilder, StartsWithTheStrokeSettings)
{
    LineBuilder argb(Line::Ballpointv2, Line::ArgbCode, 1.5, 0xff112233);
    EXPECT_EQ(argb.line().tool(), Line::Ballpointv2);
    EXPECT_EQ(argb.line().color, Line::ArgbCode);
    EXPECT_EQ(argb.line().argbCode, 0xff112233u);
    EXPECT_EQ(argb.line().thicknessScale(), 1.5);
    EXPECT_EQ(argb.line().pointCount(), 0);
    EXPECT_FALSE(argb.v2Tuning());

    LineBuilder palette(Line::Fineliner, Line::Red, 1, 0xff112233);
    // The ARGB value passed in counts only with Line::ArgbCode; a palette colour gets opaque black
    // instead.
    EXPECT_EQ(palette.line().argbCode, 0xff000000u);

    // The tool passed in decides, not the line's own tool: a Fineliner line becomes tuned through
    // Pencilv2. Once on, the tuning stays on when a later call names a tool without it.
    palette.applyV2Tuning(Line::Ballpoint);
    EXPECT_FALSE(palette.v2Tuning());
    palette.applyV2Tuning(Line::Pencilv2);
    EXPECT_TRUE(palette.v2Tuning());
    palette.applyV2Tuning(Line::Fineliner);
    EXPECT_TRUE(palette.v2Tuning());
}

TEST(LineBuilder, FirstGenerationWidthsAndPressures)
{
    // Pressure 0.5 is stored as 128, since 0.5 × 255 = 127.5 is rounded up. Widths are four times
    // the real ones: the live highlighter at thickness 3 is 90 units wide and stores 360, while
    // legacy conversion gives 30 units and 120. The leaning marker row also shows speed at work:
    // half of its 10 unit step is 5, stored as 20, and the pressure falls to 0.95 × 255 = 242.
    const PenSample at0 {10, 20, 0.5f, 0, 0};
    checkCases({
        {"fineliner", Line::Fineliner, 1, false, {at0}, {0, 8, 0, 128}},
        {"highlighter live", Line::Highlighter, 3, false, {at0}, {0, 360, 0, 128}},
        {"highlighter legacy", Line::Highlighter, 3, true, {at0}, {0, 120, 0, 128}},
        {"eraser live", Line::Eraser, 2, false, {at0}, {0, 80, 0, 128}},
        {"eraser legacy", Line::Eraser, 2, true, {at0}, {0, 160, 0, 128}},
        {"masked eraser legacy", Line::MaskedEraser, 1.5, true, {at0}, {0, 90, 0, 128}},
        {"erase section ignores thickness", Line::EraseSection, 5, false, {at0}, {0, 16, 0, 128}},
        {"zoom ignores thickness", Line::ZoomTool, 0.1, false, {at0}, {0, 16, 0, 128}},
        {"selection ignores thickness", Line::SelectionTool, 3, true, {at0}, {0, 16, 0, 128}},
        {"light paintbrush", Line::Paintbrush, 1, false, {{0, 0, 0.1f, 0, 0}}, {0, 8, 0, 64}},
        {"firm paintbrush", Line::Paintbrush, 1, false, {{0, 0, 1, 0, 0}}, {0, 40, 0, 255}},
        {"firm tuned paintbrush",
         Line::Paintbrushv2,
         1,
         false,
         {{0, 0, 1, 0, 0}},
         {0, 18, 0, 255},
         1,
         true},
        {"leaning paintbrush", Line::Paintbrush, 1, false, {{0, 0, 1, 1, 0}}, {0, 60, 0, 255}},
        {"ballpoint at thickness 1",
         Line::Ballpoint,
         1,
         false,
         {{0, 0, 0.2f, 0, 0}},
         {0, 8, 0, 179}},
        {"ballpoint thicker", Line::Ballpoint, 2, false, {{0, 0, 0.9f, 0, 0}}, {0, 12, 0, 230}},
        {"ballpoint thicker and firm",
         Line::Ballpoint,
         2.7,
         false,
         {{0, 0, 1, 0, 0}},
         {0, 24, 0, 255}},
        {"sharp pencil thicker", Line::SharpPencil, 2.7, false, {at0}, {0, 24, 0, 128}},
        {"marker", Line::Marker, 1, false, {{0, 0, 1, 0, 0}}, {0, 24, 0, 255}},
        {"leaning marker across",
         Line::Marker,
         1,
         false,
         {{0, 0, 1, 0, 0}, {10, 0, 1, 0, 1}},
         {20, 64, 0, 242}},
        {"pencil upright", Line::Pencil, 1, false, {at0}, {0, 8, 0, 128}},
        {"pencil leaning across",
         Line::Pencil,
         3,
         false,
         {{0, 0, 1, 0, 0}, {0, 1, 1, 1.2f, 0}},
         {2, 256, 32, 254}},
    });
}

TEST(LineBuilder, SpeedThinsSomeToolsOutsideLegacyConversion)
{
    // 200 units in one step: speed 100, so the factor 1 − 100/100 is held at 0.5.
    const std::vector<PenSample> samples = {{0, 0, 0.8f, 0, 0}, {200, 0, 0.8f, 0, 0}};
    // The held factor gives 0.8 × 0.5 × 255 = 102, against 204 where speed is left out. The slow
    // pencil moves 20 units, so speed 10 and factor 0.9 give 184. With scale 4 the stored speed is
    // 1600 instead of 400, while width and pressure stay the same.
    checkCases({
        {"pencil live", Line::Pencil, 1, false, samples, {400, 8, 0, 102}},
        {"pencil legacy", Line::Pencil, 1, true, samples, {400, 8, 0, 204}},
        {"fineliner keeps its pressure", Line::Fineliner, 1, false, samples, {400, 8, 0, 204}},
        {"scale counts in the speed only", Line::Pencil, 1, false, samples, {1600, 8, 0, 102}, 4},
        {"slow pencil",
         Line::Pencil,
         1,
         false,
         {{0, 0, 0.8f, 0, 0}, {20, 0, 0.8f, 0, 0}},
         {40, 8, 0, 184}},
    });
}

TEST(LineBuilder, DirectionAndSpeed)
{
    // A step of (3, 4) is 5 units long at about 53 degrees, which is 38 of 256 steps. At scale 2
    // the second generation stores 5 × 2 × 4 = 40; the first halves the speed to 20 and averages
    // the angle with the initial 0, giving 19.
    const std::vector<PenSample> right = {{0, 0, 1, 0, 0}, {3, 4, 1, 0, 0}};
    // Two samples at one place have no direction of their own; speed and direction must both come
    // out as 0.
    const std::vector<PenSample> still = {{5, 5, 1, 0, 0}, {5, 5, 1, 0, 0}};
    // The segments point at 90 and 180 degrees. Their mean, 135, is stored as 96, and the last one
    // alone as 128.
    const std::vector<PenSample> downThenLeft
        = {{0, 0, 1, 0, 0}, {0, 10, 1, 0, 0}, {-10, 10, 1, 0, 0}};
    checkCases({
        // First generation: half of both segments, the mean of both angles.
        {"first generation", Line::Fineliner, 1, false, right, {20, 8, 19, 255}, 2},
        {"first generation standing still", Line::Fineliner, 1, false, still, {0, 8, 0, 255}},
        {"first generation turning", Line::Fineliner, 1, false, downThenLeft, {40, 8, 96, 255}},
        // Second generation: the last segment only.
        {"second generation", Line::Ballpointv2, 1, false, right, {40, 12, 38, 255}, 2},
        {"second generation standing still", Line::Ballpointv2, 1, false, still, {0, 12, 0, 255}},
        {"second generation turning",
         Line::Ballpointv2,
         1,
         false,
         downThenLeft,
         {40, 12, 128, 255}},
    });
}

TEST(LineBuilder, SecondGenerationWidths)
{
    const PenSample half {0, 0, 0.5f, 0, 0};
    // A lean of 0.8 rad from upright, between the pencil's 30° and 55°.
    const PenSample leaning {0, 0, 0.5f, 0.8f, 0};
    // Pencil pressure after 1 and then 0 is 204, or 0.8 × 255: four fifths of the old value
    // remain. The shading marker has widths of 4, 8 and 12 units for the three pressures tried,
    // and its 10 unit step stores speed 4 where the unsmoothed value would be 40.
    checkCases({
        {"sharp pencil", Line::SharpPencilv2, 2, false, {half}, {0, 24, 0, 217}},
        {"sharp pencil pressure clamps",
         Line::SharpPencilv2,
         1,
         false,
         {{0, 0, 1.5f, 0, 0}},
         {0, 16, 0, 255}},
        {"pencil upright", Line::Pencilv2, 1, false, {half}, {0, 10, 0, 128}},
        {"pencil leaning", Line::Pencilv2, 1, false, {leaning}, {0, 34, 0, 128}},
        {"tuned pencil leaning", Line::Pencilv2, 1, false, {leaning}, {0, 20, 0, 128}, 1, true},
        {"pencil smooths pressure",
         Line::Pencilv2,
         1,
         false,
         {{0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}},
         {0, 11, 0, 204}},
        {"ballpoint", Line::Ballpointv2, 2.7, false, {{0, 0, 1, 0, 0}}, {0, 24, 0, 255}},
        {"marker upright", Line::Markerv2, 2, false, {half}, {0, 20, 0, 128}},
        {"marker leaning", Line::Markerv2, 1, false, {{0, 0, 1, 1, 0}}, {0, 50, 0, 255}},
        {"solid pen", Line::SolidPen, 3, false, {half}, {0, 24, 0, 128}},
        {"reserved pen", Line::ReservedPen, 0.5, false, {half}, {0, 4, 0, 128}},
        {"shading marker light",
         Line::ShadingMarker,
         1,
         false,
         {{0, 0, 0.05f, 0, 0}},
         {0, 16, 0, 13}},
        {"shading marker middle",
         Line::ShadingMarker,
         1,
         false,
         {{0, 0, 0.2f, 0, 0}},
         {0, 32, 0, 51}},
        {"shading marker firm",
         Line::ShadingMarker,
         1,
         false,
         {{0, 0, 0.9f, 0, 0}},
         {0, 48, 0, 230}},
        {"shading marker smooths speed",
         Line::ShadingMarker,
         1,
         false,
         {{0, 0, 0.9f, 0, 0}, {10, 0, 0.9f, 0, 0}},
         {4, 48, 0, 230}},
    });
}

TEST(LineBuilder, CalligraphyFollowsTheNib)
{
    struct Row
    {
        const char *name;
        bool rightHanded;
        float rotation;
        int width;
    };
    // A stroke starting straight to the right, pen upright: the nib angle alone decides.
    const std::vector<Row> rows = {
        {"right hand, 40°", true, 0, 7},
        {"left hand, 170°", false, 0, 6},
        {"right hand rotated, 130°", true, 90, 10},
        {"left hand rotated, 260°", false, 90, 6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LineBuilder builder(Line::Calligraphy, Line::Black, 1, 0);
        // The rotation is added to the angle of the hand: 40 + 90 = 130 for the right, 170 + 90 =
        // 260 for the left.
        builder.addPoint({0, 0, 1, 0, 0}, 1, false, row.rightHanded, row.rotation);
        EXPECT_EQ(int(builder.line().points[0].width), row.width);
    }

    // Later points blend three quarters of the previous width into the new one.
    LineBuilder builder(Line::Calligraphy, Line::Black, 1, 0);
    builder.addPoint({0, 0, 1, 0, 0}, 1, false, true, 90); // width 2.5
    builder.addPoint({0, -10, 1, 0, 0}, 1, false, true, 90); // 1.75 on its own
    // Four times 2.3125 is 9.25, stored as 9. Without the blend the point would store 7.
    EXPECT_EQ(int(builder.line().points[1].width), 9); // 0.75 × 2.5 + 0.25 × 1.75 = 2.3125
}

TEST(LineBuilder, ToolsWithoutPointsAddNone)
{
    for (auto tool : {Line::ClearPage, Line::Undefined, static_cast<Line::Tool>(30)}) {
        SCOPED_TRACE(static_cast<int>(tool));
        LineBuilder builder(tool, Line::Black, 1, 0);
        EXPECT_TRUE(builder.addPoint({1, 1, 1, 0, 0}, 1, false, true, 0).isNull());
        // The second call is the telling one, because a first point returns a null rect for
        // drawing tools too.
        EXPECT_TRUE(builder.addPoint({5, 5, 1, 0, 0}, 1, false, true, 0).isNull());
        EXPECT_EQ(builder.line().pointCount(), 0);
    }
}

TEST(LineBuilder, RepaintAreaCoversTheLastTwoDabs)
{
    LineBuilder builder(Line::Fineliner, Line::Black, 1, 0);
    EXPECT_TRUE(builder.addPoint({0, 0, 1, 0, 0}, 1, false, true, 0).isNull());
    EXPECT_TRUE(builder.lastSegmentRect().isNull());
    // Width 2: each dab reaches 1 unit around its point.
    EXPECT_EQ(builder.addPoint({3, 4, 1, 0, 0}, 1, false, true, 0), QRectF(-1, -1, 5, 6));
    // The area spans x 2 to 11 and y 3 to 5, the dabs at (3, 4) and (10, 4) only; the start of the
    // stroke is not repainted again.
    EXPECT_EQ(builder.addPoint({10, 4, 1, 0, 0}, 1, false, true, 0), QRectF(2, 3, 9, 2));
    EXPECT_EQ(builder.lastSegmentRect(), QRectF(2, 3, 9, 2));
}

TEST(LineBuilder, SetPointsReplacesThePoints)
{
    LineBuilder builder(Line::Fineliner, Line::Black, 1, 0);
    builder.addPoint({0, 0, 1, 0, 0}, 1, false, true, 0);
    // Asking for the bounds here gives the line a chance to cache them, so that the replacement
    // has something to discard.
    const QRectF before = builder.line().boundingRect();
    builder.setPoints({LinePoint {100, 100, 0, 8, 0, 255}, LinePoint {110, 100, 0, 8, 0, 255}});
    EXPECT_EQ(builder.line().pointCount(), 2);
    // Checked before the next boundingRect() call, which may fill the cache again.
    EXPECT_TRUE(builder.line().cachedBoundingRect().isNull());
    EXPECT_NE(builder.line().boundingRect(), before);
}

TEST(LineBuilderDeathTest, ScaleMustBePositive)
{
    LineBuilder builder(Line::Fineliner, Line::Black, 1, 0);
    // The statement runs in a child process, which must end with this text in its error output.
    EXPECT_DEATH(builder.addPoint({0, 0, 1, 0, 0}, 0, false, true, 0), "stroke scale of 0");
}
