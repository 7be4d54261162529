/*
 * Checks how the shape overlay turns a rough pen stroke into a clean line or outline, and how it
 * stores the result. Some tests call the geometry functions directly with a stroke, a pen position
 * and a scale. Others go through an overlay object, which takes a map holding "line" and "type"
 * and then yields an image, a last line or a file on disk. Rejected input is recognised by the
 * warning captured in the log, so the capture has to exist before the call under test.
 */
#include "sceneview/shapesoverlay.h"

#include "failing-file-system.h"
#include "scene/pagefile/linefile.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QPainterPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Widths grow by one per point (2, 3, 4, ...) while the pressure stays at 0.5, so a test can tell
// from its width which original point a result point came from.
Line shapeStroke(std::initializer_list<QPointF> points)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    int i = 0;
    for (const QPointF &p : points) {
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        point.setWidth(2.0f + static_cast<float>(i++));
        point.setPressure(0.5f);
        line.points.append(point);
    }
    return line;
}

// The line must hold at least one point, because last() has no valid result on an empty list.
QPointF endOf(const Line &line)
{
    return QPointF(line.points.last().x, line.points.last().y);
}

// Rows: a stroke from (0, 0) and the pen, at scale 1; where the straight line ends.
TEST(ShapesOverlay, StraightLinesSnapToTheAxesWithinTheirTolerance)
{
    struct Row
    {
        const char *name;
        QPointF pen;
        double scale;
        QPointF end;
    };
    // The tolerance is a third of the length from start to pen, divided by the scale. For pen (5,
    // 1) at scale 1 that is 5.10 / 3 = 1.70, so the y offset of 1 snaps to 0. At scale 4 it is
    // about 0.42 and the offset stays. Scale 0 must end where scale 1 does.
    const std::vector<Row> rows = {
        // Length 6.40, tolerance 2.13: nothing snaps.
        {"no snap", {5, 4}, 1.0, {5, 4}},
        // Length 5.10, tolerance 1.70: y snaps.
        {"horizontal", {5, 1}, 1.0, {5, 0}},
        {"vertical", {1, 9}, 1.0, {0, 9}},
        // At scale 4 the tolerance is a quarter, so a small offset stays.
        {"zoomed in", {5, 1}, 4.0, {5, 1}},
        {"degenerate view scale", {5, 1}, 0.0, {5, 0}},
    };
    const Line stroke = shapeStroke({{0, 0}, {1, 0.5}, {2, 0.2}, {3, 1}});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Line line = ShapesOverlay::straightLine(stroke, row.pen, row.scale);
        // The straight line keeps the stroke's point count. This has to be an ASSERT, since index
        // 2 is read below.
        ASSERT_EQ(line.points.size(), stroke.points.size());
        EXPECT_EQ(QPointF(line.points.first().x, line.points.first().y), QPointF(0, 0));
        EXPECT_EQ(endOf(line), row.end);
        // Since widths differ from point to point, equality at index 2 shows that points are moved
        // in place and keep their own attributes.
        EXPECT_EQ(line.points[2].width, stroke.points[2].width);
    }
}

// A stroke whose points all coincide has no length to lay its points along.
TEST(ShapesOverlay, AStrokeOfOnePlaceStillGivesAFiniteLine)
{
    const Line stroke = shapeStroke({{3, 3}, {3, 3}, {3, 3}});
    const Line line = ShapesOverlay::straightLine(stroke, {13, 3}, 1.0);
    for (const LinePoint point : line.points) {
        EXPECT_TRUE(std::isfinite(point.x));
        EXPECT_TRUE(std::isfinite(point.y));
    }
    EXPECT_EQ(endOf(line), QPointF(13, 3));
}

TEST(ShapesOverlay, TurnsSnapToMultiplesOf45DegreesWithinTwoDegrees)
{
    const double degree = std::numbers::pi / 180;
    struct Row
    {
        double in;
        double out;
    };
    // Snapping works on the turn reduced to one circle: 361 becomes 1 and snaps to 0, while -1
    // becomes 359 and snaps to 360, not 0. So 0 and 360 are both possible results. 42 is 3 degrees
    // from 45 and stays, and 400 becomes 40 with no snap.
    for (const Row row :
         {Row {44, 45}, Row {42, 42}, Row {-1, 360}, Row {361, 0}, Row {400, 40}, Row {136.5, 135}}) {
        SCOPED_TRACE(row.in);
        EXPECT_NEAR(ShapesOverlay::snappedTurn(row.in * degree) / degree, row.out, 1e-9);
    }
}

TEST(ShapesOverlay, AnOutlineFollowsThePenAndAnEmptyOneKeepsTheStroke)
{
    QPainterPath square;
    square.addRect(QRectF(0, 0, 40, 40));
    // Ends at (0, 1) rather than back at (0, 0), so the pen position used below matches the
    // stroke's real end.
    const Line stroke = shapeStroke({{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 1}});
    // The pen where the stroke ended: no stretch, no turn.
    const Line same = ShapesOverlay::outlinedShape(stroke, {0, 1}, square, QRectF(0, 0, 40, 40), 0);
    ASSERT_FALSE(same.points.isEmpty());
    EXPECT_EQ(same.boundingRect().center().toPoint(), QPoint(20, 20));
    // Twice as far from the centre: twice the size.
    const QPointF far = QPointF(20, 20) + (QPointF(0, 1) - QPointF(20, 20)) * 2;
    const Line larger = ShapesOverlay::outlinedShape(stroke, far, square, QRectF(0, 0, 40, 40), 0);
    // Subtracting the two widths cancels what the line's own thickness may add to both boxes. The
    // square goes from 40 to 80, hence a difference of 40, with 3 units of slack.
    EXPECT_NEAR(larger.boundingRect().width() - same.boundingRect().width(), 40, 3);

    const Line unchanged
        = ShapesOverlay::outlinedShape(stroke, {5, 5}, QPainterPath(), QRectF(0, 0, 40, 40), 0);
    EXPECT_EQ(unchanged.points.size(), stroke.points.size());
}

TEST(ShapesOverlay, UpdatesNeedThreePointsAndAKnownType)
{
    struct Row
    {
        const char *name;
        QVariantMap map;
        const char *warning;
    };
    const Line three = shapeStroke({{0, 0}, {5, 0}, {10, 0}});
    // The rows follow the order of the checks. The two-point row has a valid type and the unknown
    // type has enough points, so just one thing is wrong in each. A null warning marks input that
    // must be accepted.
    const std::vector<Row> rows = {
        {"empty map", {}, "Invalid input data"},
        {"two points",
         {{"line", QVariant::fromValue(shapeStroke({{0, 0}, {5, 0}}))}, {"type", 1}},
         "Insufficient points in line"},
        {"unknown type",
         {{"line", QVariant::fromValue(three)}, {"type", 0}},
         "Invalid shape type Type::Unknown"},
        {"three points", {{"line", QVariant::fromValue(three)}, {"type", 1}}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new overlay per row starts with an empty last line, so a result from an earlier row
        // cannot hide a failure.
        ShapesOverlay overlay;
        overlay.setSize(QSizeF(50, 50));
        qztest::CategoryLogCapture log("qz.shapesoverlay");
        overlay.updateImage(row.map, QPointF(20, 3), QTransform(), QTransform());
        if (row.warning) {
            EXPECT_EQ(log.messages(QtWarningMsg), QStringList({row.warning}));
            EXPECT_TRUE(overlay.lastLine().points.isEmpty());
        } else {
            EXPECT_TRUE(log.messages(QtWarningMsg).isEmpty());
            // The pen at (20, 3) is about 20.2 from the start, which gives a tolerance of about
            // 6.7 at scale 1, so y snaps from 3 to 0.
            EXPECT_EQ(endOf(overlay.lastLine()), QPointF(20, 0));
            EXPECT_EQ(overlay.image().size(), QSize(50, 50));
        }
    }
}

// The number is looked for inside the folder, so the name goes inside it too, whether or not
// the folder path ends in a separator.
TEST(ShapesOverlay, StrokesAreSavedUnderTheNextFreeNumberInsideTheFolder)
{
    struct Row
    {
        const char *name;
        QStringList existing;
        bool trailingSeparator;
        const char *expected;
    };
    // The next number is the highest one found plus one, so the gap between 0 and 7 is not filled.
    // "Ellipsex.line" has no number and must not disturb the search.
    const std::vector<Row> rows = {
        {"after the highest",
         {"Ellipse0.line", "Ellipse7.line", "Ellipsex.line"},
         true,
         "Ellipse8.line"},
        {"empty folder", {}, true, "Ellipse0.line"},
        {"no trailing separator", {"Ellipse2.line"}, false, "Ellipse3.line"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fstest::FailingFileSystem fileSystem;
        qztest::TempDir dir;
        const QString folder = dir.filePath("samples/shapes");
        for (const QString &name : row.existing)
            dir.writeFile("samples/shapes/" + name, "x");
        ShapesOverlay overlay;
        // Type 4 is what gives the file the "Ellipse" prefix that the rows expect.
        overlay.setGestureData(
            {{"line", QVariant::fromValue(shapeStroke({{0, 0}, {1, 1}, {2, 2}}))}, {"type", 4}});
        overlay.saveStroke(row.trailingSeparator ? folder + "/" : folder);
        EXPECT_TRUE(QFile::exists(folder + "/" + row.expected));
        // Exactly one more file than before: nothing was overwritten, and no temporary file stayed
        // behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), row.existing.size() + 1);
        Line read;
        EXPECT_TRUE(linefile::loadFromFile(read, folder + "/" + row.expected));
        EXPECT_EQ(read.points.size(), 3);
    }
}

TEST(ShapesOverlay, AnEqualGestureMapChangesNothing)
{
    ShapesOverlay overlay;
    QSignalSpy changed(&overlay, &ShapesOverlay::gestureDataChanged);
    const QVariantMap map {{"type", 2}};
    overlay.setGestureData(map);
    // A separately built map with equal content, so the setter must compare values to stay silent.
    overlay.setGestureData(QVariantMap {{"type", 2}});
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
