/*
 * Drives a SceneController on a page and checks what its selection queries return. The first two
 * tests share a setup with two selected strokes and read them back as clones or bounding
 * rectangles, before and after a move that is still pending. The paste test needs no selection: it
 * passes in its own item and looks only at the computed position. Calls that change the page are
 * followed by a settle before the strokes are read.
 */
#include "controller-fixture.h"

#include "testsupport/category-log.h"

#include "scene/model/sceneitem-line.h"

#include <gtest/gtest.h>

namespace {

using controllertest::ControllerFixture;
using controllertest::strokeAt;

// Two strokes on the first layer, both selected.
std::shared_ptr<SceneController> selectedStrokes(ControllerFixture &fixture)
{
    // The rectangle spans y from -10 to 389, so it reaches both the stroke at 0 and the one at
    // 300. The first settle has to come before it, since only strokes already on the page can be
    // selected.
    auto controller = fixture.controller();
    controller->addDrawingLine(strokeAt(0, 0));
    controller->addDrawingLine(strokeAt(0, 300));
    fixture.settle();
    controller->addSelectionRect(QRect(-10, -10, 100, 400), SceneController::InitalSelection);
    fixture.settle();
    return controller;
}

TEST(SceneControllerSelection, ClonesCarryThePendingEditAndNoIds)
{
    ControllerFixture fixture;
    auto controller = selectedStrokes(fixture);
    qztest::CategoryLogCapture log("qz.ui.scenecontroller");
    // Layer -1 gives an empty list and a warning, not a failure.
    EXPECT_TRUE(controller->cloneSelectedItems(-1, 1.0).isEmpty());
    EXPECT_FALSE(log.messages(QtWarningMsg).filter("invalid layer index..").isEmpty());

    QList<SceneItemPtr> plain = controller->cloneSelectedItems(0, 1.0);
    ASSERT_EQ(plain.size(), 2);
    EXPECT_TRUE(plain[0]->id.isNull());
    EXPECT_TRUE(plain[0]->parentId.isNull());
    const QRectF first = plain[0]->boundingRect();

    controller->moveSelectedItems(0, QPointF(10, 0));
    const QList<SceneItemPtr> moved = controller->cloneSelectedItems(0, 1.0);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_NEAR(moved[0]->boundingRect().left(), first.left() + 10, 0.01);
    // Drops the pending shift of 10, so the doubled clones are made from the strokes as they lie
    // on the page.
    controller->cancelPendingEdit();
    const QList<SceneItemPtr> doubled = controller->cloneSelectedItems(0, 2.0);
    // The pen width around the points is not scaled.
    EXPECT_NEAR(doubled[0]->boundingRect().width(), first.width() * 2, 4);
}

TEST(SceneControllerSelection, BoundingRectsToBeSelectedAreTheSelectedOnesInTheArea)
{
    ControllerFixture fixture;
    auto controller = selectedStrokes(fixture);
    EXPECT_EQ(controller->getLineBoundingRectsToBeSelected().size(), 2);
    // This area ends at y 39, above the second stroke, which starts near 300.
    const QList<QRect> upper
        = controller->getLineBoundingRectsToBeSelected(QRect(-10, -10, 100, 50));
    ASSERT_EQ(upper.size(), 1);
    EXPECT_LT(upper[0].top(), 50);
    EXPECT_TRUE(controller->getLineBoundingRectsToBeSelected(QRect(500, 500, 20, 20)).isEmpty());
    controller->moveSelectedItems(0, QPointF(0, 7));
    // A null rectangle means no area limit, so both strokes come back, each with the pending shift
    // of 7 in its top.
    const QList<QRect> moved = controller->getLineBoundingRectsToBeSelected(QRect());
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].top(), upper[0].top() + 7);
}

TEST(SceneControllerSelection, PastePositionsStayOnThePageExceptBelow)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    Line block;
    for (const QPointF &p : {QPointF(0, 0), QPointF(100, 40)}) {
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        block.points.append(point);
    }
    const QList<SceneItemPtr> items = {std::make_shared<SceneLineItem>(block)};
    const QRectF bounds = controller->getItemBoundingRect(items);
    // Half extents come from the controller's own bounds, so the expectations hold whatever margin
    // it adds. The position is the item's centre, kept between w and 1000 - w across: x 20 becomes
    // w, x 990 becomes 1000 - w.
    const double w = bounds.width() / 2;
    const double h = bounds.height() / 2;
    struct Row
    {
        const char *name;
        QPointF pos;
        QPointF expected;
    };
    const std::vector<Row> rows = {
        {"inside", {500, 500}, {500, 500}},
        // The mirrored cursor is at (0, 0) on a page without text.
        {"at the text cursor", {0, 0}, {w, h}},
        {"out on the left", {20, 500}, {w, 500}},
        {"out on the right", {990, 500}, {1000 - w, 500}},
        {"out at the top", {500, 5}, {500, h}},
        {"out at the bottom stays", {500, 995}, {500, 995}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPointF got
            = controller->getSelectionPastePos(items, QRectF(0, 0, 1000, 1000), row.pos);
        EXPECT_NEAR(got.x(), row.expected.x(), 1e-9);
        EXPECT_NEAR(got.y(), row.expected.y(), 1e-9);
    }
}

} // namespace
