/*
 * Checks that steps made on a selection gather into one pending transform, and that the scene
 * changes only when this is applied. The fixture draws and selects a stroke through the worker,
 * then the tests call the edit from their own thread and read the stroke's bounds and the undo
 * count back from the scene. The last test needs no scene: it feeds results of an analysis
 * straight to the edit and counts the signals they cause.
 */
#include "controller-fixture.h"
#include "page-fixture.h"

#include "controller/itemselectionedit.h"
#include "controller/penhelpers.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/scenetreenode.h"
#include "scene/selection/itemselection.h"

#include <QRegion>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One stroke on the first layer of a notebook's first page, selected for editing.
struct SelectionEditFixture : controllertest::PageFixture
{
    // The poster belongs to the base class, so it already exists when the edit takes it.
    SelectionEditFixture() : edit(poster, [] { return 0; })
    {
        onScene(pageId(), [](Scene &scene) {
            scenepen::addDrawingLineToScene(&scene, scene.layerIdAt(0),
                                            controllertest::strokeAt(0, 0));
            scene::itemselection::SelectionCriteria criteria;
            // The stroke's points run from x 0 to 44 and y 0 to 6, so this region, which reaches 5
            // units beyond them to the left and above, takes in the whole stroke.
            criteria.region = QRegion(QRect(-5, -5, 60, 30));
            criteria.mode = 1;
            scene::itemselection::selectArea(&scene, 0, criteria);
        });
    }

    // The stroke's bounds and the page's undo steps.
    std::pair<QRectF, int> page()
    {
        std::pair<QRectF, int> seen;
        onScene(
            pageId(),
            [&](Scene &scene) {
                const auto node = scene.tree().findNode(scene.layerIdAt(0));
                const auto lines = node ? node->items(SceneItem::Line) : QList<SceneItemPtr>();
                // A layer without lines gives a null rectangle, which a test can tell from a
                // stroke's bounds.
                seen = {lines.isEmpty() ? QRectF() : lines.first()->boundingRect(),
                        scene.actionStack()->undoCount()};
            },
            false);
        return seen;
    }

    // Declared in the derived fixture, so it is destroyed before the base's poster and worker.
    ItemSelectionEdit edit;
};

TEST(ItemSelectionEdit, EachStepAppliesAfterTheEarlierOnes)
{
    struct Row
    {
        const char *name;
        std::function<void(ItemSelectionEdit &)> steps;
        QPointF from, to;
    };
    // The points are chosen so that steps applied in the wrong order would give another result.
    const std::vector<Row> rows = {
        {"a move",
         [](ItemSelectionEdit &e) {
             e.move({10, 0});
         },
         {1, 1},
         {11, 1}},
        {"a move, then a scale about the origin",
         [](ItemSelectionEdit &e) {
             // The move takes (1,1) to (11,1) and the scale takes that to (22,3). Scaling first
             // would end at (12,3).
             e.move({10, 0});
             e.scale({0, 0}, 2, 3);
         },
         {1, 1},
         {22, 3}},
        {"a scale about a point, then a move",
         [](ItemSelectionEdit &e) {
             // The scale doubles the distance from (5,5), so (6,5) becomes (7,5), and the move
             // makes it (7,6). Moving first would give (7,7).
             e.scale({5, 5}, 2, 2);
             e.move({0, 1});
         },
         {6, 5},
         {7, 6}},
        {"a half turn about a point",
         [](ItemSelectionEdit &e) {
             e.rotate({10, 10}, 180);
         },
         {12, 10},
         {8, 10}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new edit for each row, as pending steps would otherwise add up across rows.
        SelectionEditFixture fixture;
        QSignalSpy changed(&fixture.edit, &ItemSelectionEdit::pendingEditChanged);
        row.steps(fixture.edit);
        const QPointF mapped = fixture.edit.pendingEdit().map(row.from);
        EXPECT_NEAR(mapped.x(), row.to.x(), 1e-9);
        EXPECT_NEAR(mapped.y(), row.to.y(), 1e-9);
        // A row of two steps may signal more than once, so only a lower bound is checked.
        EXPECT_GE(changed.count(), 1);
    }
}

TEST(ItemSelectionEdit, PreviewsChangeNothingAndTheApplyIsOneUndoStep)
{
    SelectionEditFixture fixture;
    const auto [before, steps] = fixture.page();
    ASSERT_FALSE(before.isNull());
    fixture.edit.move({10, 0});
    // The two moves add up to (15,5), the offset the bounds must show after the apply.
    fixture.edit.move({5, 5});
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(fixture.page(), std::make_pair(before, steps));
    // Attached after the moves, so it counts only what the applies signal: one reset for the first
    // and nothing for the second.
    QSignalSpy changed(&fixture.edit, &ItemSelectionEdit::pendingEditChanged);
    fixture.edit.apply(0);
    EXPECT_TRUE(fixture.edit.pendingEdit().isIdentity());
    // Nothing pending: nothing to apply.
    fixture.edit.apply(0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fixture.page(), std::make_pair(before.translated(15, 5), steps + 1));
}

TEST(ItemSelectionEdit, ACancelledEditLeavesTheSceneNothingToTransform)
{
    SelectionEditFixture fixture;
    const auto before = fixture.page();
    fixture.edit.move({10, 0});
    fixture.edit.cancel();
    EXPECT_TRUE(fixture.edit.pendingEdit().isIdentity());
    // A move made after the cancel must not bring the selection back: the apply leaves both the
    // bounds and the undo count as they were.
    fixture.edit.move({30, 0});
    fixture.edit.apply(0);
    EXPECT_EQ(fixture.page(), before);
}

TEST(ItemSelectionEdit, TheAnalysisCountsOnlyWhileThereAreItemsToEdit)
{
    struct Row
    {
        const char *name;
        bool hasItems, stroke, image;
        int count;
        bool wantStroke, wantImage;
        int wantCount;
        // The sum over the three signals. The first row changes both flags and the count from
        // their initial values, giving 3, and the last one changes only the stroke flag and the
        // count, giving 2.
        int signals;
    };
    // Each row follows the one before it.
    const std::vector<Row> rows = {
        {"a stroke and an image", true, true, true, 2, true, true, 2, 3},
        {"the same again", true, true, true, 2, true, true, 2, 0},
        {"one more image", true, true, true, 3, true, true, 3, 1},
        {"no items to edit", false, true, true, 3, false, false, 0, 3},
        {"only a stroke", true, true, false, 1, true, false, 1, 2},
    };
    // Shared by all rows, since the expected signals depend on the values the row before left.
    SelectionEditFixture fixture;
    ItemSelectionEdit &edit = fixture.edit;
    QSignalSpy stroke(&edit, &ItemSelectionEdit::containsStrokeChanged);
    QSignalSpy image(&edit, &ItemSelectionEdit::containsImageChanged);
    QSignalSpy count(&edit, &ItemSelectionEdit::itemCountChanged);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        stroke.clear();
        image.clear();
        count.clear();
        // Called directly, so the signals are counted as soon as it returns. Without items to
        // edit, the other three arguments are overridden: the fourth row passes a count of 3 and
        // reads back 0.
        edit.analysisReady(row.hasItems, row.stroke, row.image, row.count);
        EXPECT_EQ(edit.hasItemsToEdit(), row.hasItems);
        EXPECT_EQ(edit.containsStroke(), row.wantStroke);
        EXPECT_EQ(edit.containsImage(), row.wantImage);
        EXPECT_EQ(edit.itemCount(), row.wantCount);
        EXPECT_EQ(stroke.count() + image.count() + count.count(), row.signals);
    }
}

} // namespace
