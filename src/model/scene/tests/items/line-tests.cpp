/*
 * Checks the line value type: how point fields are packed into small integers, what each tool
 * number implies for drawing, width and sensitivity, and how bounds, regions, transforms, equality
 * and streaming behave. Most tests walk a table of rows and name the row on failure. Two
 * behaviours run through several of them. The bounding rectangle is cached on first use and
 * dropped just by certain changes, so some tests fill the cache first; and widths are stored as
 * quarter units in 16 bits, so 4 means 1.0.
 */
#include "scene/items/line.h"
#include "scene/items/linetools.h"

#include "testsupport/category-log.h"

#include <QBuffer>
#include <QDataStream>
#include <QMetaEnum>
#include <QRegion>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace linevaluetests {

// Takes the width before the speed, while the point itself stores the speed first; the initializer
// below swaps them. The default width of 4 is 1.0 unit.
LinePoint point(float x, float y, quint16 width = 4, quint16 speed = 0, quint8 dir = 0,
                quint8 press = 0)
{
    return LinePoint {x, y, speed, width, dir, press};
}

// Copies of the fields: the packed ones cannot be bound to the references gtest takes.
std::tuple<float, float, int, int, int, int> fieldsOf(const LinePoint &p)
{
    return {float(p.x), float(p.y), int(p.speed), int(p.width), int(p.dir), int(p.press)};
}

// Without points this still gives a line with tool and thickness set, which is enough for the
// tests on tool properties.
Line lineOf(Line::Tool tool, std::vector<LinePoint> points, double thickness = 1.0)
{
    Line line;
    line.setTool(tool);
    line.setThicknessScale(thickness);
    for (const LinePoint &p : points)
        line.addPoint(p);
    return line;
}

void expectRect(const QRectF &actual, const QRectF &expected)
{
    // Compared side by side so that a failure names the side that differs. EXPECT_DOUBLE_EQ allows
    // 4 units in the last place.
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

} // namespace linevaluetests

using namespace linevaluetests;

TEST(LineValue, DefaultLineIsAnEmptyClearPageStroke)
{
    const Line line;
    EXPECT_EQ(line.tool(), Line::ClearPage);
    EXPECT_EQ(line.color, Line::Black);
    EXPECT_EQ(line.argbCode, 0xff000000u);
    EXPECT_EQ(line.thicknessScale(), 1.0);
    EXPECT_EQ(line.startingLength, 0.0f);
    EXPECT_EQ(line.pointCount(), 0);
    // With no points there is no margin either: the rectangle is null, not a stroke's width around
    // the origin.
    EXPECT_TRUE(line.boundingRect().isNull());
    EXPECT_TRUE(line.pointsBoundingRect().isNull());
    EXPECT_EQ(line.lineLength(), 0.0f);
    EXPECT_FALSE(line.isDrawingTool());

    // A default point lies at (-1, -1), not at the origin, and its other fields are 0.
    const LinePoint blank;
    EXPECT_EQ(fieldsOf(blank), std::make_tuple(-1.0f, -1.0f, 0, 0, 0, 0));
}

TEST(LineValue, PointFieldsRoundHalfAwayFromZeroAndWrap)
{
    const float pi = 3.1415927f;
    struct Row
    {
        const char *name;
        std::function<int()> encoded;
        int expected;
    };
    // Quarter units multiply by 4: 1.125 gives 4.5, rounded to 5; 16384 gives 65536, which wraps
    // to 0 in 16 bits; -0.25 gives -1, which wraps to 65535. Directions spread a full turn over
    // 255 steps, so pi gives 127.5 and rounds to 128, while -pi gives -128, which wraps to 128 in
    // 8 bits. A full turn is 255, not 0. Pressure 0.1 gives 25.5 and rounds to 26.
    const std::vector<Row> rows = {
        {"speed 1.125 rounds up", [] { return LinePoint::quarterUnits(1.125f); }, 5},
        {"width 1.0", [] { return LinePoint::quarterUnits(1.0f); }, 4},
        {"width 16384 wraps", [] { return LinePoint::quarterUnits(16384.0f); }, 0},
        {"width -0.25 wraps", [] { return LinePoint::quarterUnits(-0.25f); }, 65535},
        {"huge width", [] { return LinePoint::quarterUnits(1e30f); }, 0},
        {"NaN width", [] { return LinePoint::quarterUnits(std::nanf("")); }, 0},
        {"direction pi", [pi] { return LinePoint::directionUnits(pi); }, 128},
        {"direction -pi wraps", [pi] { return LinePoint::directionUnits(-pi); }, 128},
        {"direction 2pi", [pi] { return LinePoint::directionUnits(2 * pi); }, 255},
        {"pressure 0.1", [] { return LinePoint::unitFraction(0.1f); }, 26},
        {"pressure 1", [] { return LinePoint::unitFraction(1.0f); }, 255},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.encoded(), row.expected) << row.name;
}

TEST(LineValue, EveryStoredFieldValueSurvivesDecodingAndEncoding)
{
    // Files keep the decoded floats, so every stored value must come back as itself.
    for (int value = 0; value <= 0xffff; ++value) {
        // The speed stands for the width as well, since both are encoded by quarterUnits.
        LinePoint p;
        p.speed = static_cast<quint16>(value);
        ASSERT_EQ(LinePoint::quarterUnits(p.speedValue()), value);
    }
    for (int value = 0; value <= 0xff; ++value) {
        // Both fields have 8 bits, so one loop covers the full range of each.
        LinePoint p;
        p.dir = static_cast<quint8>(value);
        p.press = static_cast<quint8>(value);
        ASSERT_EQ(LinePoint::directionUnits(p.directionValue()), value);
        ASSERT_EQ(LinePoint::unitFraction(p.pressureValue()), value);
    }
}

TEST(LineValue, ToolTable)
{
    struct Row
    {
        int tool;
        bool drawing;
        float width1; // maxStrokeWidth(1) at thickness 1
        float width2; // maxStrokeWidth(1) at thickness 2
        bool pressure;
        bool speed;
        // Result of toV2Tool. Tools 0 to 5 and 7 have a counterpart; the others, unknown numbers
        // included, map to themselves.
        int v2;
    };
    // The widths show the formula: a tool's factor times the thickness, plus 2. Tool 3 has factor
    // 20, hence 22 and 42. Tools 6 and 22 grow with the square of the thickness instead: 10 + 2 =
    // 12 at thickness 1 and 10 × 4 + 2 = 42 at thickness 2. Numbers without a tool, such as 25,
    // fall back to factor 1 and do not draw.
    const std::vector<Row> rows = {
        {0, true, 52, 102, true, true, 12},    {1, true, 52, 102, true, true, 14},
        {2, true, 4, 6, true, false, 15},      {3, true, 22, 42, true, true, 16},
        {4, true, 5, 8, false, false, 17},     {5, true, 32, 62, false, false, 18},
        {6, false, 12, 42, false, false, 6},   {7, true, 5, 8, false, false, 13},
        {8, false, 5, 8, false, false, 8},     {9, false, 3, 4, false, false, 9},
        {10, false, 12, 22, false, false, 10}, {11, false, 5, 8, false, false, 11},
        {12, true, 17, 32, true, true, 12},    {13, true, 6, 10, true, false, 13},
        {14, true, 20, 38, true, false, 14},   {15, true, 4, 6, true, true, 15},
        {16, true, 22, 42, true, true, 16},    {17, true, 5, 8, false, false, 17},
        {18, true, 32, 62, false, false, 18},  {19, true, 4, 6, false, false, 19},
        {20, true, 4, 6, false, false, 20},    {21, true, 8, 14, true, false, 21},
        {22, false, 12, 42, false, false, 22}, {23, true, 12, 22, true, true, 23},
        {24, false, 3, 4, false, false, 24},   {25, false, 3, 4, false, false, 25},
        {-1, false, 3, 4, false, false, -1},
    };
    for (const Row &row : rows) {
        const auto tool = static_cast<Line::Tool>(row.tool);
        SCOPED_TRACE(row.tool);
        Line line;
        line.setTool(tool);
        EXPECT_EQ(Line::isDrawingTool(tool), row.drawing);
        EXPECT_EQ(line.maxStrokeWidth(1), row.width1);
        // The same line is measured again, so the width must follow the scale set last.
        line.setThicknessScale(2);
        EXPECT_EQ(line.maxStrokeWidth(1), row.width2);
        EXPECT_EQ(line.isPressureSensitive(), row.pressure);
        EXPECT_EQ(Line::isSpeedSensitiveTool(tool), row.speed);
        EXPECT_EQ(Line::toV2Tool(tool), static_cast<Line::Tool>(row.v2));
    }
}

TEST(LineValue, ToolGroups)
{
    // Runs over the numbers on both sides of the tools as well, so each group is checked for what
    // it leaves out: the masked eraser, for one, is neither an eraser nor an eraser tool here.
    for (int value = -1; value <= 25; ++value) {
        const auto tool = static_cast<Line::Tool>(value);
        SCOPED_TRACE(value);
        EXPECT_EQ(Line::isEraser(tool), tool == Line::Eraser);
        EXPECT_EQ(Line::isEraserTool(tool), tool == Line::Eraser || tool == Line::EraseSection);
        EXPECT_EQ(Line::isHighlighterTool(tool),
                  tool == Line::Highlighter || tool == Line::Highlighterv2);
        EXPECT_EQ(Line::isSelectionTool(tool), tool == Line::SelectionTool);
        EXPECT_EQ(Line::isPencilTool(tool),
                  tool == Line::Pencil || tool == Line::SharpPencil || tool == Line::SharpPencilv2
                      || tool == Line::Pencilv2);
    }
}

TEST(LineValue, MaxStrokeWidthTakesTheScale)
{
    Line line = lineOf(Line::Marker, {}, 1.5);
    // The argument scales the stroke but not the added 2: 1.5 × 20 × 2 + 2 = 62.
    EXPECT_FLOAT_EQ(line.maxStrokeWidth(2), 1.5f * 20 * 2 + 2);
    line.setTool(Line::MaskedEraser);
    // The 15 is 10 × 1.5, because this tool's width grows with the square of the thickness: 10 ×
    // 1.5 × 1.5 × 0.5 + 2 = 13.25.
    EXPECT_FLOAT_EQ(line.maxStrokeWidth(0.5f), 1.5f * 15 * 0.5f + 2);
}

TEST(LineValue, Monochrome)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        Line::Color color;
        quint32 argb;
        bool monochrome;
    };
    // The ARGB value matters just when the colour is ArgbCode: the blue row carries an ARGB black
    // and is still not monochrome. The comparison is exact, so 0xff000001 fails. An eraser is not
    // monochrome even in black.
    const std::vector<Row> rows = {
        {"black", Line::Fineliner, Line::Black, 0xff000000, true},
        {"white", Line::Fineliner, Line::White, 0xff000000, true},
        {"black eraser", Line::Eraser, Line::Black, 0xff000000, false},
        {"blue", Line::Fineliner, Line::Blue, 0xff000000, false},
        {"argb black", Line::Fineliner, Line::ArgbCode, 0xff000000, true},
        {"argb white", Line::Fineliner, Line::ArgbCode, 0xffffffff, true},
        {"argb almost black", Line::Fineliner, Line::ArgbCode, 0xff000001, false},
    };
    for (const Row &row : rows) {
        Line line = lineOf(row.tool, {});
        line.color = row.color;
        line.argbCode = row.argb;
        EXPECT_EQ(line.isMonochrome(), row.monochrome) << row.name;
    }
}

TEST(LineValue, UnknownToolIsNoDrawingToolAndWarns)
{
    Line line = lineOf(static_cast<Line::Tool>(25), {});
    // Installed before the first question to the line, whose warning it has to record.
    qztest::CategoryLogCapture log("qz.scene");
    EXPECT_FALSE(line.isDrawingTool());
    // Fatal, because the next lines read the first record.
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtWarningMsg);
    EXPECT_EQ(log.records()[0].message, QStringLiteral("Unknown tool Line::Tool(25)"));

    line.setTool(Line::Fineliner);
    EXPECT_TRUE(line.isDrawingTool());
    line.setTool(Line::MaskedEraser);
    EXPECT_FALSE(line.isDrawingTool());
    // Still the one warning from above: the masked eraser does not draw either, but it is a known
    // tool, so it gives the same answer silently.
    EXPECT_EQ(log.records().size(), 1u);
}

TEST(LineValue, GadgetPropertiesAndEnumerationNames)
{
    Line line = lineOf(Line::Highlighterv2, {point(1, 2), point(4, 6)});
    line.color = Line::Red;
    const QMetaObject &meta = Line::staticMetaObject;
    // Reads a property by its name, as code working through the meta-object does. A missing name
    // is reported, and the read then yields an invalid variant rather than stopping the test.
    const auto read = [&](const char *name) {
        const int index = meta.indexOfProperty(name);
        EXPECT_GE(index, 0) << name;
        return meta.property(index).readOnGadget(&line);
    };
    EXPECT_EQ(read("tool").value<Line::Tool>(), Line::Highlighterv2);
    EXPECT_EQ(read("pointCount").toInt(), 2);
    EXPECT_TRUE(read("isHighlighter").toBool());
    EXPECT_FALSE(read("isSelectionTool").toBool());
    EXPECT_FALSE(read("isEraserTool").toBool());
    EXPECT_TRUE(read("hasExportedColor").toBool());
    EXPECT_EQ(read("boundingRect").toRectF(), line.boundingRect());

    // Settings and logs store these names.
    EXPECT_STREQ(QMetaEnum::fromType<Line::Tool>().valueToKey(Line::ShadingMarker),
                 "ShadingMarker");
    EXPECT_STREQ(QMetaEnum::fromType<Line::Color>().valueToKey(Line::HighlighterOrange),
                 "HighlighterOrange");
    EXPECT_STREQ(QMetaEnum::fromType<Line::RenderType>().valueToKey(2), "Mono");
    // fromName finds a type just when it is registered under that exact name, so the qualified
    // spelling matters.
    EXPECT_TRUE(QMetaType::fromName("Line::Tool").isValid());
    EXPECT_TRUE(QMetaType::fromName("Line::Color").isValid());
    EXPECT_TRUE(QMetaType::fromName("Line::RenderType").isValid());

    const QVariant variant = QVariant::fromValue(line);
    // Line equality is tolerant and skips some fields, so this shows that tool, colour and points
    // survive the trip, not that the copy is identical in each field.
    EXPECT_TRUE(variant.value<Line>() == line);
}

// The compiler checks the rows' order; whether every enumerator has one only the enumeration's
// meta-object knows.
TEST(LineValue, EveryToolOfTheEnumerationHasItsRowInThePenToolTable)
{
    const QMetaEnum tools = QMetaEnum::fromType<Line::Tool>();
    // Equal sizes, together with a row found for each enumerator below, leave no room for extra
    // rows. keyCount counts names, so a second name for an existing value would break the match.
    EXPECT_EQ(static_cast<std::size_t>(tools.keyCount()), lineTools().size());
    for (int i = 0; i < tools.keyCount(); ++i) {
        const auto tool = static_cast<Line::Tool>(tools.value(i));
        const LineToolRow *row = lineTool(tool);
        // Fatal, since the row is dereferenced next.
        ASSERT_NE(row, nullptr) << tools.key(i);
        EXPECT_EQ(row->tool, tool) << tools.key(i);
    }
}

TEST(LineValue, BoundingRectHoldsHalfTheMaximumStrokeWidthAndTheInkOfTheWidestPoint)
{
    // Square caps of a 32 wide highlighter point may reach a whole width from it, along a
    // leaning edge; the unit more holds the antialiasing.
    const double capReach = 32 + 1;
    struct Row
    {
        const char *name;
        Line line;
        QRectF expected;
    };
    // The margin is the larger of two: half the maximum stroke width, and the reach of the widest
    // point plus 1. A fineliner gives 5 / 2 = 2.5 on each side. A stored width of 400 is 100
    // units, so it reaches 50 + 1 = 51 and the span of 10 becomes 112. The first highlighter's
    // caps reach a whole width: 40 is 10 units, giving 11, which stays under the tool's 16, while
    // 128 is 32 units and gives 33. The second highlighter reaches 16 + 1 = 17.
    const std::vector<Row> rows = {
        {"fineliner point", lineOf(Line::Fineliner, {point(10, 20)}), QRectF(7.5, 17.5, 5, 5)},
        {"eraser grows with the square of the thickness", lineOf(Line::Eraser, {point(10, 20)}, 2),
         QRectF(-11, -1, 42, 42)},
        {"a point wider than the tool's margin widens it to its ink",
         lineOf(Line::Fineliner, {point(0, 0, 400), point(10, -4)}), QRectF(-51, -55, 112, 106)},
        {"narrow points keep the tool's margin",
         lineOf(Line::Highlighter, {point(0, 0, 40), point(10, -4)}), QRectF(-16, -20, 42, 36)},
        {"square caps of the first highlighter", lineOf(Line::Highlighter, {point(0, 0, 128)}),
         QRectF(-capReach, -capReach, 2 * capReach, 2 * capReach)},
        {"the second highlighter draws no caps", lineOf(Line::Highlighterv2, {point(0, 0, 128)}),
         QRectF(-17, -17, 34, 34)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectRect(row.line.boundingRect(), row.expected);
        // Read after boundingRect, which fills the cache; before that there would be nothing to
        // compare.
        expectRect(row.line.cachedBoundingRect(), row.expected);
    }
    // The bare extent of the points, without a stroke margin.
    expectRect(rows[2].line.pointsBoundingRect(), QRectF(0, -4, 10, 4));
}

TEST(LineValue, BoundsAreRecomputedAfterChangesThatMoveThem)
{
    // Each change starts from a stale cache: the points are moved directly, which keeps the
    // cache, so only an operation that drops it shows the new points.
    struct Row
    {
        const char *name;
        std::function<void(Line &)> change;
        bool recomputed;
    };
    // Moving by zero, or setting the tool or thickness that is already set, drops the cache all
    // the same, while an identity transform leaves it. Colours do not affect the bounds and keep
    // it too.
    const std::vector<Row> rows = {
        {"translate", [](Line &l) { l.translate(0, 0); }, true},
        {"transform", [](Line &l) { l.transform(QTransform::fromTranslate(0, 0.5)); }, true},
        {"add point", [](Line &l) { l.addPoint(point(100, 100)); }, true},
        {"set tool", [](Line &l) { l.setTool(Line::Fineliner); }, true},
        {"set thickness", [](Line &l) { l.setThicknessScale(1); }, true},
        {"identity transform", [](Line &l) { l.transform(QTransform()); }, false},
        {"colour", [](Line &l) { l.color = Line::Blue; }, false},
        {"argb", [](Line &l) { l.argbCode = 0xff00ff00; }, false},
        {"start repair", [](Line &l) { l.fixStartPoints(); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Line line = lineOf(Line::Fineliner, {point(0, 0), point(10, 10)});
        // Fills the cache with the bounds of (0, 0) to (10, 10).
        const QRectF stale = line.boundingRect();
        // Writes past the line's own operations, so the cache does not notice; if it is recomputed
        // later, the width grows by 40.
        line.points[1].x = 50;
        row.change(line);
        EXPECT_EQ(line.boundingRect() != stale, row.recomputed);
    }
}

TEST(LineValue, SegmentRectAndPolygon)
{
    // The rectangle below comes from the two points passed in, not from the line's own. They span
    // x 0 to 4 and y 1 to 3 in whichever order they are given, and half of 6 is added on each
    // side: -3, -2, 10 wide, 8 high.
    const Line line = lineOf(Line::Ballpoint, {point(1, 2), point(-3, 5)});
    // maxStrokeWidth(2) = 1 × 2 × 2 + 2 = 6.
    expectRect(line.segmentRect(QPointF(4, 1), QPointF(0, 3), 2), QRectF(-3, -2, 10, 8));
    EXPECT_TRUE(lineOf(Line::ClearPage, {}).segmentRect(QPointF(0, 0), QPointF(5, 5), 1).isNull());
    // The argument scales each coordinate; no margin is involved.
    EXPECT_EQ(line.toPolygon(2), QPolygonF({QPointF(2, 4), QPointF(-6, 10)}));
}

TEST(LineValue, Regions)
{
    const QRegion region(QRect(10, 10, 10, 10)); // pixels 10 to 19
    struct Row
    {
        const char *name;
        std::vector<LinePoint> points;
        bool intersects;
        bool inside;
    };
    // Just the points are tested, not the segments between them: the line from (0, 0) to (40, 40)
    // runs through the region and still does not intersect it. One point within is enough to
    // intersect, while isInRegion needs each of them and is false for an empty line. Coordinates
    // round to whole pixels first, so 9.5 becomes 10 and is in, and 19.5 becomes 20 and is out.
    // Values beyond the integer range must not land inside by overflow.
    const std::vector<Row> rows = {
        {"no points", {}, false, false},
        {"all inside", {point(12, 12), point(18, 18)}, true, true},
        {"9.5 rounds into the region", {point(9.5f, 15), point(15, 15)}, true, true},
        {"9.49 stays outside", {point(9.49f, 15), point(15, 15)}, true, false},
        {"19.5 rounds out of it", {point(15, 15), point(19.5f, 15)}, true, false},
        {"all outside", {point(0, 0), point(40, 40)}, false, false},
        {"far outside", {point(1e30f, -1e30f)}, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Line line = lineOf(Line::Fineliner, row.points);
        EXPECT_EQ(line.intersectsRegion(region), row.intersects);
        EXPECT_EQ(line.isInRegion(region), row.inside);
    }
}

TEST(LineValue, TransformScalesThicknessAndWidths)
{
    struct Row
    {
        const char *name;
        QTransform transform;
        double thickness;
        quint16 width;
        QPointF first;
    };
    // Thickness and point widths grow by the square root of the transform's area factor. Scaling
    // by 2 and 8 gives an area factor of 16 and so a factor of 4: thickness 1.5 becomes 6 and
    // width 10 becomes 40. Rotation and translation have an area factor of 1 and leave both alone.
    const std::vector<Row> rows = {
        {"translation", QTransform::fromTranslate(3, -1), 1.5, 10, QPointF(4, 1)},
        {"uniform scale", QTransform::fromScale(2, 2), 3, 20, QPointF(2, 4)},
        {"rotation", QTransform().rotate(90), 1.5, 10, QPointF(-2, 1)},
        {"uneven scale", QTransform::fromScale(2, 8), 6, 40, QPointF(2, 16)},
        // Far past the field's range: saturates instead of wrapping to a thin line.
        {"huge scale", QTransform::fromScale(100000, 100000), 150000, 65535,
         QPointF(100000, 200000)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Line line = lineOf(Line::Fineliner, {point(1, 2, 10), point(3, 4, 10)}, 1.5);
        // Fills the cache, so that the null check at the end shows the transform dropping it.
        line.boundingRect();
        line.transform(row.transform);
        EXPECT_DOUBLE_EQ(line.thicknessScale(), row.thickness);
        EXPECT_EQ(int(line.points[0].width), row.width);
        EXPECT_NEAR(line.points[0].x, row.first.x(), 1e-4);
        EXPECT_NEAR(line.points[0].y, row.first.y(), 1e-4);
        EXPECT_TRUE(line.cachedBoundingRect().isNull());
    }
}

TEST(LineValue, AppendPointRepairsAZeroWidthStart)
{
    struct Row
    {
        const char *name;
        quint16 firstWidth;
        int pointsAdded;
        bool repaired;
    };
    // The repair happens when the third point arrives and the first has width 0. It looks at the
    // first point alone: in the last row the second point's width is 0 too, yet nothing changes
    // because the first has a width of 1.
    const std::vector<Row> rows = {
        {"zero width, third point", 0, 3, true},
        {"zero width, two points", 0, 2, false},
        {"width one quarter", 1, 3, false},
    };
    // Just the third point has usable attributes: width 12, speed 7, direction 9 and pressure 200.
    // These are the values a repair copies into the first two.
    const LinePoint source[]
        = {point(0, 0, 0, 0, 0, 0), point(1, 0, 0, 0, 0, 0), point(2, 0, 12, 7, 9, 200)};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Line line;
        for (int i = 0; i < row.pointsAdded; ++i) {
            LinePoint p = source[i];
            if (i == 0)
                p.width = row.firstWidth;
            line.appendPoint(p);
        }
        for (int i = 0; i < 2; ++i) {
            const LinePoint &p = line.points[i];
            // A repair copies the attributes but not the position, so x stays as it was added.
            EXPECT_EQ(float(p.x), float(i));
            EXPECT_EQ(p.width == 12 && p.speed == 7 && p.dir == 9 && p.press == 200, row.repaired);
        }
    }
    // addPoint stores points as they come; the same three points leave the zero width in place.
    Line plain;
    plain.addPoint(source[0]);
    plain.addPoint(source[1]);
    plain.addPoint(source[2]);
    EXPECT_EQ(int(plain.points[0].width), 0);
}

TEST(LineValue, LineLengthSumsTheSegments)
{
    EXPECT_EQ(lineOf(Line::Fineliner, {point(0, 0)}).lineLength(), 0.0f);
    // 5 for the 3-4-5 step, and 5 for the drop from y = 4 to -1.
    EXPECT_FLOAT_EQ(lineOf(Line::Fineliner, {point(0, 0), point(3, 4), point(3, -1)}).lineLength(),
                    10.0f);
}

TEST(LineValue, Equality)
{
    const Line base = lineOf(Line::Pencil, {point(1, 2, 4, 5, 6, 7), point(100, 0, 8)}, 1.5);
    struct Row
    {
        const char *name;
        std::function<void(Line &)> change;
        bool equal;
    };
    // Coordinates compare with a relative tolerance of about 1e-5: 100.0005 differs from 100 by
    // 5e-6 of its size and passes, 100.01 does not. Being relative, it leaves no room around 0, so
    // even 1e-20 differs from it. The small integer fields compare exactly. The ARGB value counts
    // even though the colour is not ArgbCode, whereas the starting length and the cached bounds
    // are ignored.
    const std::vector<Row> rows = {
        {"copy", [](Line &) {}, true},
        {"tool", [](Line &l) { l.setTool(Line::Pencilv2); }, false},
        {"colour", [](Line &l) { l.color = Line::Gray; }, false},
        {"argb", [](Line &l) { l.argbCode = 0xff00ff00; }, false},
        {"thickness within 1e-12", [](Line &l) { l.setThicknessScale(1.5 + 1e-13); }, true},
        {"thickness", [](Line &l) { l.setThicknessScale(1.5001); }, false},
        {"x within 1e-5", [](Line &l) { l.points[1].x = 100.0005f; }, true},
        {"x", [](Line &l) { l.points[1].x = 100.01f; }, false},
        {"y from zero", [](Line &l) { l.points[1].y = 1e-20f; }, false},
        {"speed", [](Line &l) { l.points[0].speed = 6; }, false},
        {"width", [](Line &l) { l.points[0].width = 5; }, false},
        {"direction", [](Line &l) { l.points[0].dir = 7; }, false},
        {"pressure", [](Line &l) { l.points[0].press = 8; }, false},
        {"point count", [](Line &l) { l.points.removeLast(); }, false},
        {"starting length", [](Line &l) { l.startingLength = 12; }, true},
        {"cached bounds", [](Line &l) { l.boundingRect(); }, true},
    };
    for (const Row &row : rows) {
        Line changed = base;
        row.change(changed);
        EXPECT_EQ(changed == base, row.equal) << row.name;
        // Asked both ways round, so that the tolerance must not depend on which side is the
        // operand.
        EXPECT_EQ(base == changed, row.equal) << row.name;
    }
}

TEST(LineValue, PointStreamTakesTheStreamsPrecision)
{
    const LinePoint original = point(1.25f, -7.5f, 9, 4001, 200, 17);
    for (auto precision : {QDataStream::SinglePrecision, QDataStream::DoublePrecision}) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setFloatingPointPrecision(precision);
            out << original;
        }
        // Six fields go out as floating-point values, the integers included: 6 × 4 = 24 bytes in
        // single precision and 6 × 8 = 48 in double.
        EXPECT_EQ(bytes.size(), precision == QDataStream::SinglePrecision ? 24 : 48);
        QDataStream in(bytes);
        // The bytes do not record the precision, so the reader has to be set to the writer's
        // before the first read.
        in.setFloatingPointPrecision(precision);
        LinePoint read;
        in >> read;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(fieldsOf(read), fieldsOf(original));
    }
}
