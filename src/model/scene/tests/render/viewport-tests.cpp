/*
 * Checks the arithmetic of Viewport, which shows part of a scene around a focal point at a scale,
 * mostly through tables of cases. Each row gets a viewport of its own, so no state passes from one
 * case to the next. The focal point is first snapped to whole view pixels, then clamped to the
 * bounds if there are any, and the scene rectangle and both mapping directions follow from it.
 * Moving, zooming and scrolling are judged by the focal point and scale they leave, or by where a
 * scene point lands. Expected log text is compared in full.
 */
#include "scene/render/viewport.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using scene::renderer::Viewport;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Exact comparison: the snapping and the clamping produce exact values.
void expectState(const Viewport &viewport, QPointF focalPoint, double scale)
{
    // The coordinates are compared one by one because QPointF's own equality tolerates small
    // differences, which would hide a value that is nearly but not exactly on the grid.
    EXPECT_EQ(viewport.focalPoint().x(), focalPoint.x());
    EXPECT_EQ(viewport.focalPoint().y(), focalPoint.y());
    EXPECT_EQ(viewport.scale(), scale);
}

// One call of setFocalPoint with the state and the log messages it must leave. An empty warnings
// list means that the call must log nothing.
struct SetFocalPointRow
{
    std::string name;
    QPointF focalPoint;
    double scale;
    QPointF expectedFocalPoint;
    double expectedScale;
    std::vector<QString> warnings;
};

// Starts at (7, 7) @ 3x, so that a refused call shows as no change.
TEST(ViewportTest, SetFocalPointRefusesNonFiniteInputAndSnapsToViewPixels)
{
    // 7 * 3 = 21 is a whole view pixel, so the constructor's own snapping leaves this point as it
    // is.
    const QPointF start(7, 7);
    // Snapping rounds in view pixels and divides back: 10.3 at scale 2 is 20.6, rounds to 21 and
    // gives 10.5. A scale that is replaced by 1 still lets the point through, snapped at the new
    // scale, so (10.4, 3.6) becomes (10, 4). Minus infinity is replaced like other negative
    // scales, while plus infinity and NaN refuse the whole call, point included.
    const std::vector<SetFocalPointRow> rows = {
        {"snapped at scale 2", {10.3, 0}, 2, {10.5, 0}, 2, {}},
        {"halves away from zero", {-2.5, 2.5}, 1, {-3, 3}, 1, {}},
        {"saturated to 32 bits", {1e12, -1e12}, 1, {2147483647.0, -2147483648.0}, 1, {}},
        {"smallest valid scale", {0, 0}, 0.000001, {0, 0}, 0.000001, {}},
        {"scale 0 becomes 1",
         {10.4, 3.6},
         0,
         {10, 4},
         1,
         {QStringLiteral("Invalid scale factor: 0.000000")}},
        {"negative scale becomes 1",
         {1, 1},
         -2,
         {1, 1},
         1,
         {QStringLiteral("Invalid scale factor: -2.000000")}},
        {"minus infinity becomes 1",
         {1, 1},
         -kInf,
         {1, 1},
         1,
         {QStringLiteral("Invalid scale factor: -inf")}},
        {"plus infinity is refused",
         {1, 1},
         kInf,
         start,
         3,
         {QStringLiteral("'scale' is not a valid number, ignoring: inf")}},
        {"NaN scale is refused",
         {1, 1},
         kNaN,
         start,
         3,
         {QStringLiteral("'scale' is not a valid number, ignoring: nan")}},
        {"infinite x is refused",
         {kInf, 0},
         1,
         start,
         3,
         {QStringLiteral("'focalPoint' is not a valid point, ignoring: [inf, 0.000000]")}},
        {"NaN y is refused",
         {2, kNaN},
         1,
         start,
         3,
         {QStringLiteral("'focalPoint' is not a valid point, ignoring: [2.000000, nan]")}},
    };
    for (const SetFocalPointRow &row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport(QSize(400, 300), start, 3);
        // Opened after the viewport is built, so that only messages from setFocalPoint are
        // counted.
        qztest::CategoryLogCapture capture("qz.scene.renderer");
        viewport.setFocalPoint(row.focalPoint, row.scale);
        expectState(viewport, row.expectedFocalPoint, row.expectedScale);
        EXPECT_EQ(capture.messages(), row.warnings);
        for (const qztest::CategoryLogRecord &record : capture.records())
            EXPECT_EQ(record.type, QtWarningMsg);
    }
}

TEST(ViewportTest, TheConstructorGoesThroughTheValidatingSetter)
{
    qztest::CategoryLogCapture capture("qz.scene.renderer");
    // Scale 0 is replaced by 1 before the snapping, so 10.3 ends at 10. The warning shows that the
    // constructor does not store its arguments unchecked.
    const Viewport viewport(QSize(10, 10), QPointF(10.3, 0), 0);
    expectState(viewport, {10, 0}, 1);
    EXPECT_EQ(capture.messages(),
              std::vector<QString> {QStringLiteral("Invalid scale factor: 0.000000")});

    // A default viewport has the invalid size of a default QSize, yet a usable scale of 1.
    const Viewport empty;
    EXPECT_EQ(empty.size(), QSize(-1, -1));
    expectState(empty, {0, 0}, 1);
    EXPECT_TRUE(empty.sceneBoundingRect().isNull());
}

// One focal point asked for under given bounds. The scale has no expected value of its own,
// because clamping must leave it alone.
struct ClampRow
{
    std::string name;
    QRectF bounds;
    QSize size;
    QPointF focalPoint;
    double scale;
    QPointF expected;
};

TEST(ViewportTest, SetFocalPointKeepsTheViewInsideTheBounds)
{
    const QRectF page(0, 0, 1000, 1000);
    // The focal point must stay half a view away from each edge. With a 200 x 100 view on the
    // page, x is held to 100..900 and y to 50..950, so (10, 990) becomes (100, 950). An axis on
    // which the view is larger than the bounds takes their centre instead. In the last row the
    // lower limit is 0.25 + 25 = 25.25, which snapping would have turned into 25.
    const std::vector<ClampRow> rows = {
        {"no bounds: anywhere", QRectF(), {200, 100}, {-5000, 7000}, 1, {-5000, 7000}},
        {"inside stays", page, {200, 100}, {500, 500}, 1, {500, 500}},
        {"left and bottom edges pulled in", page, {200, 100}, {10, 990}, 1, {100, 950}},
        {"right and top edges pulled in", page, {200, 100}, {950, 20}, 1, {900, 50}},
        {"view larger than the bounds: centred",
         {0, 0, 100, 100},
         {400, 400},
         {300, -20},
         1,
         {50, 50}},
        {"wider only: centred across", {0, 0, 100, 1000}, {400, 100}, {0, 500}, 1, {50, 500}},
        // At scale 2 the view covers 100 x 50 scene units.
        {"scaled view", page, {200, 100}, {10, 10}, 2, {50, 25}},
        // The bounds win over the snapping.
        {"clamped point is not snapped again",
         {0.25, 0, 100, 100},
         {50, 50},
         {0, 50},
         1,
         {25.25, 50}},
    };
    for (const ClampRow &row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport(row.size, QPointF(0, 0), 1);
        // The bounds must be set before the focal point, since it is setFocalPoint that applies
        // them.
        viewport.setSceneBoundingRect(row.bounds);
        viewport.setFocalPoint(row.focalPoint, row.scale);
        expectState(viewport, row.expected, row.scale);
        // Whatever the focal point, the scene rectangle starts on the pixel grid.
        const QRectF sceneRect = viewport.sceneRect();
        EXPECT_EQ(sceneRect.x() * row.scale, std::round(sceneRect.x() * row.scale));
        EXPECT_EQ(sceneRect.y() * row.scale, std::round(sceneRect.y() * row.scale));
    }
}

// The debug line marks a change; a repeated call is no change. Without bounds the setter
// returns before it.
TEST(ViewportTest, LogsTheFocalPointOnlyWhenItChangesWithinBounds)
{
    qztest::CategoryLogCapture capture("qz.scene.renderer", true);
    Viewport viewport(QSize(100, 100), QPointF(0, 0), 1);
    viewport.setFocalPoint({10, 10}, 1);
    EXPECT_TRUE(capture.messages().empty());

    viewport.setSceneBoundingRect(QRectF(-1000, -1000, 2000, 2000));
    // At 1.5x, 20.25 is 30.375 view pixels, which rounds to 30 and gives 20. The repeated call
    // arrives at the same snapped point, so one line is expected and not two.
    viewport.setFocalPoint({20.25, 10}, 1.5);
    viewport.setFocalPoint({20.25, 10}, 1.5);
    EXPECT_EQ(capture.messages(),
              std::vector<QString> {QStringLiteral("focal point [20.00, 10.00] @ 1.500x")});
}

// A viewport and the geometry that follows from it. originInView is the scene rectangle's top-left
// times the scale, with the sign turned.
struct GeometryRow
{
    std::string name;
    QSize size;
    QPointF focalPoint;
    double scale;
    QRectF sceneRect;
    // Where scene point (0, 0) lands.
    QPointF originInView;
};

TEST(ViewportTest, SceneRectStartsOnAWholePixelAndTheTransformsMapThroughIt)
{
    // Half of 101 x 51 is 50.5 x 25.5, so the top-left falls on -50.5, -25.5 and is rounded to
    // -51, -26 while the size stays whole. At scale 2 the same pixels are divided by 2: -25.5,
    // -13. In the last row the focal point snaps to (10, 21) first, then half the view is taken
    // off: -90, -29.
    const std::vector<GeometryRow> rows = {
        {"even size", {1000, 800}, {0, 0}, 1, {-500, -400, 1000, 800}, {500, 400}},
        {"odd size rounds the origin away from zero",
         {101, 51},
         {0, 0},
         1,
         {-51, -26, 101, 51},
         {51, 26}},
        {"scaled", {101, 51}, {0, 0}, 2, {-25.5, -13, 50.5, 25.5}, {51, 26}},
        {"snapped focal point", {200, 100}, {10.3, 20.8}, 1, {-90, -29, 200, 100}, {90, 29}},
    };
    for (const GeometryRow &row : rows) {
        SCOPED_TRACE(row.name);
        const Viewport viewport(row.size, row.focalPoint, row.scale);
        EXPECT_EQ(viewport.sceneRect(), row.sceneRect);
        EXPECT_EQ(viewport.mapToView({0, 0}), row.originInView);
        const QTransform transform = viewport.transform();
        // The matrix scales evenly without rotation or shear; its last two arguments are the
        // translation, which must agree with mapToView of the origin.
        EXPECT_EQ(
            transform,
            QTransform(row.scale, 0, 0, row.scale, row.originInView.x(), row.originInView.y()));
        // The view's top-left shows the scene rectangle's top-left, and back.
        EXPECT_EQ(viewport.mapFromView({0, 0}), row.sceneRect.topLeft());
        EXPECT_EQ(viewport.mapToView(row.sceneRect.topLeft()), QPointF(0, 0));
        EXPECT_EQ(viewport.mapRectToView(row.sceneRect), QRectF(QPointF(0, 0), QSizeF(row.size)));
        EXPECT_EQ(viewport.mapRectFromView(QRectF(QPointF(0, 0), QSizeF(row.size))), row.sceneRect);
    }
}

TEST(ViewportTest, ANewSizeMovesTheSceneRectAtOnce)
{
    Viewport viewport(QSize(100, 100), QPointF(0, 0), 1);
    // No setFocalPoint call follows: the rectangle has to be right from the size alone.
    viewport.setSize(QSize(300, 200));
    EXPECT_EQ(viewport.sceneRect(), QRectF(-150, -100, 300, 200));
    expectState(viewport, {0, 0}, 1);
}

TEST(ViewportTest, MoveByShiftsTheContentByTheOffsetInViewPixels)
{
    Viewport viewport(QSize(400, 300), QPointF(100, 100), 2);
    const QPointF scenePoint(120, 90);
    const QPointF before = viewport.mapToView(scenePoint);
    // Content moves with the offset, so the focal point moves against it, divided by the scale:
    // 100 - 10 / 2 = 95 and 100 + 20 / 2 = 110.
    viewport.moveBy({10, -20});
    expectState(viewport, {95, 110}, 2);
    EXPECT_EQ(viewport.mapToView(scenePoint), before + QPointF(10, -20));

    viewport.setSceneBoundingRect(QRectF(0, 0, 1000, 1000));
    viewport.moveBy({0, 0});
    // A zero offset does not even re-apply the new bounds.
    expectState(viewport, {95, 110}, 2);
    // The bounds now count: 95 - 1000 / 2 = -405 is pulled in to 100, half of the 200 scene units
    // the view covers at 2x. The y of 110 is already within 75..925.
    viewport.moveBy({1000, 0});
    expectState(viewport, {100, 110}, 2);
}

struct ZoomRow
{
    std::string name;
    QPointF viewPoint;
    double factor;
    double expectedScale;
};

TEST(ViewportTest, ZoomOnPointKeepsTheScenePointUnderTheViewPoint)
{
    // The expected scale is 1.5 times the factor, except that a factor a rounding error away from
    // 1 must leave exactly 1.5.
    const std::vector<ZoomRow> rows = {
        {"factor 1", {100, 50}, 1, 1.5},
        {"factor within fuzz of 1", {100, 50}, 1 + 1e-13, 1.5},
        {"in about a point", {100, 50}, 2, 3},
        {"out about a point", {333, 17}, 0.5, 0.75},
        {"in about the centre", {200, 150}, 4, 6},
    };
    for (const ZoomRow &row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport(QSize(400, 300), QPointF(50, 40), 1.5);
        const QPointF focalPoint = viewport.focalPoint();
        // Taken before the zoom, as the same view point maps to another scene point afterwards.
        const QPointF scenePoint = viewport.mapFromView(row.viewPoint);
        viewport.zoomOnPoint(row.viewPoint, row.factor);
        EXPECT_EQ(viewport.scale(), row.expectedScale);
        // These are the rows with a factor of practically 1. For them even a snapping error is too
        // much, so the state must be identical.
        if (row.expectedScale == 1.5) {
            expectState(viewport, focalPoint, 1.5);
            continue;
        }
        // Snapping the focal point and the scene rectangle each move it by at most half a
        // view pixel.
        const QPointF moved = viewport.mapToView(scenePoint) - row.viewPoint;
        EXPECT_LE(std::abs(moved.x()), 1.0);
        EXPECT_LE(std::abs(moved.y()), 1.0);
    }
}

// A rectangle in scene units to bring into view, and the focal point after the scroll.
struct ScrollRow
{
    std::string name;
    QRectF rect;
    // The view: 400 x 300 pixels at this scale, showing the scene from (0, 0).
    double scale;
    QPointF expectedFocalPoint;
};

// Margins 10 left, 20 top, 30 right, 40 bottom: the rectangle must come inside view pixels
// x 10 to 370 and y 20 to 260.
TEST(ViewportTest, ScrollToMakeRectangleVisibleScrollsTheLeast)
{
    // A rectangle ending at x = 400 must end at 370, so the view moves 30 to the right: 200 + 30 =
    // 230. At scale 2, x = -20 is view pixel -40 and must reach 10; those 50 pixels are 25 scene
    // units, so 100 - 25 = 75. A rectangle wider than the 360 free pixels scrolls only if one of
    // its edges can be brought to its margin.
    const std::vector<ScrollRow> rows = {
        {"inside: no scroll", {50, 50, 100, 100}, 1, {200, 150}},
        {"sticks out left", {-40, 50, 100, 100}, 1, {150, 150}},
        {"sticks out right", {300, 50, 100, 100}, 1, {230, 150}},
        {"sticks out below", {50, 250, 10, 100}, 1, {200, 240}},
        {"wider, out on both sides: no horizontal scroll", {-100, 50, 600, 100}, 1, {200, 150}},
        {"wider, left edge inside: left edge to the margin", {50, 50, 500, 100}, 1, {240, 150}},
        {"wider, right edge inside: right edge to the margin", {-300, 50, 500, 100}, 1, {30, 150}},
        {"margins count in view pixels", {-20, 10, 10, 10}, 2, {75, 75}},
        {"NaN rectangle: no scroll", {kNaN, 0, 10, 10}, 1, {200, 150}},
    };
    for (const ScrollRow &row : rows) {
        SCOPED_TRACE(row.name);
        Viewport viewport(QSize(400, 300), QPointF(200, 150) / row.scale, row.scale);
        // The expected values count on the scene and the view sharing their origin apart from the
        // scale, so a row that breaks this stops the test.
        ASSERT_EQ(viewport.sceneRect().topLeft(), QPointF(0, 0));
        viewport.scrollToMakeRectangleVisible(row.rect, 10, 20, 30, 40);
        expectState(viewport, row.expectedFocalPoint, row.scale);
    }
}

TEST(ViewportTest, ScrollToMakePositionVisibleTreatsThePointAsAnEmptyRectangle)
{
    Viewport viewport(QSize(400, 300), QPointF(200, 150), 1);
    // x = 500 has to come back to 370 and y = 10 down to 20, so the view then starts at (130,
    // -10).
    viewport.scrollToMakePositionVisible({500, 10}, 10, 20, 30, 40);
    EXPECT_EQ(viewport.mapToView({500, 10}), QPointF(370, 20));
    // Already inside the margins.
    viewport.scrollToMakePositionVisible({450, 100}, 10, 20, 30, 40);
    // 450 - 130 = 320 and 100 + 10 = 110: the second call has not scrolled.
    EXPECT_EQ(viewport.mapToView({450, 100}), QPointF(320, 110));
}

} // namespace
