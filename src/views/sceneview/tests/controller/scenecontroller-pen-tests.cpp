/*
 * Checks drawing, erasing, selecting and moving strokes through SceneController, and what its
 * blocking lookups answer when their page or worker is missing. Most tests post a call, let the
 * fixture settle and compare snapshots of the page taken with probe before and after. Repaint
 * requests are counted by a hook on the scene that must be attached before the tested call.
 * Pending moves live in the controller and can be read at once, while strokes change only after an
 * apply has settled. The test of the point limit uses a scene of its own, without controller or
 * worker.
 */
#include "controller-fixture.h"
#include "controller/itemselectionedit.h"

#include "testsupport/category-log.h"

#include "controller/penhelpers.h"

#include "scene/model/foreignbackground.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace {

using controllertest::ControllerFixture;
using controllertest::strokeAt;

// Scattered points that simplification cannot thin; scattered, so that thinning splits the
// stroke evenly and stays fast.
Line scattered(int points)
{
    // The fixed seed makes every call with the same count give the same stroke, so a result does
    // not vary between runs.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> coordinate(0, 1000);
    Line line;
    line.setTool(Line::Ballpointv2);
    for (int i = 0; i < points; ++i) {
        LinePoint point;
        point.x = coordinate(rng);
        point.y = coordinate(rng);
        point.setWidth(2.0f);
        point.press = 200;
        line.points.append(point);
    }
    return line;
}

// A copy of what the tests compare, taken out of the scene so that it stays valid while later work
// changes the page. The rectangle stays null when there are no strokes.
struct PageProbe
{
    int strokes = 0;
    int undoSteps = 0;
    QRectF firstStroke;
};

PageProbe probe(ControllerFixture &fixture)
{
    PageProbe result;
    fixture.onScene(
        fixture.pageId(),
        [&](Scene &scene) {
            for (const auto &node : scene.tree().sortedNodes()) {
                for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
                    // The count is compared before it goes up, so only the first stroke found sets
                    // the rectangle while all of them are counted.
                    if (result.strokes++ == 0)
                        result.firstStroke = item->boundingRect();
                }
            }
            result.undoSteps = scene.actionStack()->undoCount();
        },
        false);
    return result;
}

// Counts the scene's repaint requests from now on.
std::shared_ptr<std::atomic<int>> countChanges(ControllerFixture &fixture)
{
    // The connection outlives this function, so the lambda and the caller share ownership of the
    // counter. It is atomic because the scene's thread raises it while the test reads it.
    auto count = std::make_shared<std::atomic<int>>(0);
    fixture.onScene(
        fixture.pageId(),
        [count](Scene &scene) {
            // The scene is also the context object, so the connection ends together with it. Being
            // direct, it counts within the emission and leaves no queued calls that a check could
            // miss.
            QObject::connect(
                &scene, &Scene::changed, &scene, [count] { ++*count; }, Qt::DirectConnection);
        },
        false);
    return count;
}

TEST(SceneControllerPen, DrawnLinesGoToTheCurrentLayerWithoutARepaint)
{
    struct Row
    {
        const char *name;
        Line line;
        int strokes;
        bool repaint;
        bool warns;
    };
    const std::vector<Row> rows = {
        {"marker stroke", strokeAt(0, 0, 12, Line::Marker), 1, false, false},
        {"eraser tool", strokeAt(0, 0, 12, Line::Eraser), 0, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        // Attached before the stroke is drawn, since earlier requests are not counted.
        auto changes = countChanges(fixture);
        qztest::CategoryLogCapture log("qz.ui.scenecontroller");
        controller->addDrawingLine(row.line);
        fixture.settle();
        EXPECT_EQ(probe(fixture).strokes, row.strokes);
        // Only whether a repaint was requested matters here, not how often.
        EXPECT_EQ(changes->load() > 0, row.repaint);
        EXPECT_EQ(!log.messages(QtWarningMsg).filter("unknown tool").isEmpty(), row.warns);
    }
}

// On a scene of its own: on a page of a worker, the thumbnail of so long a stroke takes
// far longer to draw than the step under test.
TEST(SceneControllerPen, DrawnLinesAreKeptUpToTheirPointLimit)
{
    struct Row
    {
        const char *name;
        int points;
        int strokes;
        bool repaint;
    };
    // The limit lies between the two rows. A stroke that is kept asks for no repaint, while one
    // that is refused returns true and leaves the scene without a stroke.
    const std::vector<Row> rows = {
        {"29,989 points", 29989, 1, false},
        {"30,500 points", 30500, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene {scene::makeSceneHelpers};
        scene.setAuthor(controllertest::kAuthor, false, true);
        // A scene made by hand gets its layer here; the stroke is added to the layer at index 0
        // just below.
        scene.ensureLayer();
        // Called directly and not posted, so the result can be checked without a settle.
        const bool repaint
            = scenepen::addDrawingLineToScene(&scene, scene.layerIdAt(0), scattered(row.points));
        int strokes = 0;
        for (const auto &node : scene.tree().sortedNodes())
            strokes += static_cast<int>(node->items(SceneItem::Line).size());
        EXPECT_EQ(strokes, row.strokes);
        EXPECT_EQ(repaint, row.repaint);
    }
}

TEST(SceneControllerPen, ErasingRemovesWhatLiesUnderTheStrokeAndRepaintsWhenNothingDoes)
{
    // A strokesLeft of 0 does not stand for a count: it means that the drawn stroke may no longer
    // be there in one piece. Any other value is the exact number of strokes.
    struct Row
    {
        const char *name;
        Line eraser;
        int strokesLeft;
    };
    Line across = strokeAt(-20, 2, 20, Line::Eraser);
    Line elsewhere = strokeAt(500, 900, 20, Line::Eraser);
    // One point more than 30,000. An eraser stroke of this length is dropped as a whole and leaves
    // the drawn stroke alone.
    Line tooLong = scattered(30001);
    tooLong.setTool(Line::Eraser);
    const std::vector<Row> rows = {
        {"over the stroke", across, 0},
        {"over empty paper", elsewhere, 1},
        {"30,001 points", tooLong, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        controller->addDrawingLine(strokeAt(0, 0, 12));
        fixture.settle();
        // Attached after the drawn stroke has settled, so the count belongs to the eraser alone.
        auto changes = countChanges(fixture);
        controller->eraseWithLine(row.eraser);
        fixture.settle();
        const PageProbe after = probe(fixture);
        // The whole stroke went or pieces of it stayed; either way it is no longer whole.
        if (row.strokesLeft == 0)
            EXPECT_NE(after.firstStroke, strokeAt(0, 0, 12).boundingRect());
        else
            EXPECT_EQ(after.strokes, row.strokesLeft);
        // Holds for all the rows: even an eraser stroke that removes nothing must lead to a
        // repaint.
        EXPECT_GT(changes->load(), 0);
    }
}

TEST(SceneControllerPen, LassoRectangleAndToggleChooseTheItems)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->addDrawingLine(strokeAt(0, 0));
    controller->addDrawingLine(strokeAt(0, 200));
    fixture.settle();

    // A lasso around both strokes selects both.
    Line lasso;
    lasso.setTool(Line::SelectionTool);
    // The first corner is repeated at the end to close the lasso. It spans y from -20 to 260 and
    // so takes in the strokes at 0 and at 200.
    for (const QPointF &p : {QPointF(-20, -20), QPointF(100, -20), QPointF(100, 260),
                             QPointF(-20, 260), QPointF(-20, -20)}) {
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        lasso.points.append(point);
    }
    QSignalSpy area(controller.get(), &SceneController::areaSelected);
    controller->selectWithLine(lasso, SceneController::AcceptTapGesture);
    fixture.settle();
    EXPECT_EQ(controller->itemSelection()->itemCount(), 2);
    EXPECT_GE(area.count(), 1);

    // A rectangle over the first stroke only.
    controller->clearSelectedItems();
    // The rectangle ends near y = 25, far above the second stroke at 200, so one item is expected.
    controller->addSelectionRect(QRect(-5, -5, 30, 30), SceneController::InitalSelection);
    fixture.settle();
    EXPECT_EQ(controller->itemSelection()->itemCount(), 1);

    // Toggling over both swaps: the first leaves, the second joins.
    controller->addSelectionRect(QRect(-5, -5, 30, 260), SceneController::ToggleSelection);
    fixture.settle();
    EXPECT_EQ(controller->itemSelection()->itemCount(), 1);

    // Over empty paper the selection stays.
    controller->addSelectionRect(QRect(900, 900, 10, 10), SceneController::InitalSelection);
    fixture.settle();
    EXPECT_EQ(controller->itemSelection()->itemCount(), 1);

    controller->clearSelectedItems();
    fixture.settle();
    EXPECT_FALSE(controller->itemSelection()->hasItemsToEdit());
}

// The page of a document behind the strokes, 400 x 300, with the words "alpha beta" on the
// baseline y = 100; the scene centres it on x = 0.
class DocumentPageWithWords final : public scene::IForeignLayer
{
public:
    QSizeF size() const override { return QSizeF(400, 300); }
    QList<SceneLink> links() const override { return {}; }
    QList<Glyph> glyphs() const override
    {
        QList<Glyph> glyphs;
        const QString words = QStringLiteral("alpha beta");
        // Ten characters of width 10, the space among them, fill x from 0 to 100 on the page.
        // Their boxes reach from y = 84 to 104, around the baseline.
        for (int column = 0; column < words.size(); ++column) {
            Glyph glyph;
            glyph.origin = QPointF(10 * column, 100);
            glyph.character = words.at(column);
            glyph.box = QRectF(10 * column, 84, 10, 20);
            glyphs.append(glyph);
        }
        return glyphs;
    }
    QImage render(const scene::ForeignLayerRenderRequest &request) const override
    {
        // The image has to be as large as the request asks for; its plain white shows none of the
        // words, which exist only as glyphs.
        QImage image(request.size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
};

TEST(SceneControllerPen, ASelectionStrokeOverDocumentTextWithoutItemsSelectsTheText)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // The page goes to the scene as a unique_ptr, so the scene owns it from here on.
    ASSERT_TRUE(fixture.onScene(fixture.pageId(), [](Scene &scene) {
        scene.setForeignLayer(std::make_unique<DocumentPageWithWords>());
    }));
    Line across;
    across.setTool(Line::SelectionTool);
    for (int i = 0; i < 20; ++i) {
        LinePoint point;
        // The page is 400 wide and centred, so its left edge lies at x = -200. The stroke runs
        // from -198 to -103, which is 2 to 97 on the page, from inside the first glyph's box to
        // inside the last one's. Its height of 94 lies within the boxes.
        point.x = static_cast<float>(-198 + 5 * i);
        point.y = 94;
        across.points.append(point);
    }
    QSignalSpy glyphs(controller.get(), &SceneController::glyphsSelected);
    QSignalSpy area(controller.get(), &SceneController::areaSelected);
    controller->selectWithLine(across, SceneController::AcceptTapGesture);
    fixture.settle();
    ASSERT_EQ(glyphs.count(), 1);
    // The second argument of the signal carries the text, with the space between the words kept.
    EXPECT_EQ(glyphs.front().at(1).toString(), QStringLiteral("alpha beta"));
    // The item selection announces its empty area first, then the text its own.
    ASSERT_GE(area.count(), 1);
    // An area with no items but a rectangle that is not null is how a text selection shows itself.
    EXPECT_EQ(area.last().at(0).toInt(), 0);
    EXPECT_FALSE(area.last().at(1).toRectF().isNull());
    EXPECT_FALSE(controller->itemSelection()->hasItemsToEdit());
}

TEST(SceneControllerPen, MovesAccumulateAndApplyAsOneUndoStep)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->addDrawingLine(strokeAt(0, 0));
    fixture.settle();
    const PageProbe before = probe(fixture);
    controller->addSelectionRect(QRect(-5, -5, 60, 30), SceneController::InitalSelection);
    fixture.settle();
    ASSERT_TRUE(controller->itemSelection()->hasItemsToEdit());

    QSignalSpy pending(controller->itemSelection(), &ItemSelectionEdit::pendingEditChanged);
    // Two moves by 10 add up to one pending shift by 20, which is readable at once because the
    // controller keeps it without asking the scene.
    controller->moveSelectedItems(7, QPointF(10, 0));
    controller->moveSelectedItems(7, QPointF(10, 0));
    EXPECT_EQ(controller->itemSelection()->pendingEdit(), QTransform::fromTranslate(20, 0));
    // Previews change nothing.
    fixture.settle();
    EXPECT_EQ(probe(fixture).firstStroke, before.firstStroke);

    controller->applyPendingEdit(0);
    EXPECT_TRUE(controller->itemSelection()->pendingEdit().isIdentity());
    // Two signals come from the moves and the third from the apply, which sets the pending edit
    // back to the identity.
    EXPECT_EQ(pending.count(), 3);
    // With nothing pending a second apply is silent, and it adds no undo step either, as the
    // single step counted below shows.
    controller->applyPendingEdit(0);
    EXPECT_EQ(pending.count(), 3);
    fixture.settle();
    const PageProbe moved = probe(fixture);
    EXPECT_EQ(moved.firstStroke, before.firstStroke.translated(20, 0));
    EXPECT_EQ(moved.undoSteps, before.undoSteps + 1);

    // Undo while items are selected for editing only cancels the pending edit.
    controller->moveSelectedItems(0, QPointF(5, 5));
    // The stroke must stay at its moved place: this undo takes back the shift by (5, 5) that was
    // only pending, not the applied one by 20.
    controller->undo();
    EXPECT_TRUE(controller->itemSelection()->pendingEdit().isIdentity());
    fixture.settle();
    EXPECT_EQ(probe(fixture).firstStroke, moved.firstStroke);
    controller->clearSelectedItems();
    // The selection has to be gone before the next undo, or that one too would only cancel a
    // pending edit and leave the stroke moved.
    fixture.settle();
    controller->undo();
    fixture.settle();
    EXPECT_EQ(probe(fixture).firstStroke, before.firstStroke);
}

TEST(SceneControllerPen, ACancelledEditLeavesNothingToApply)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->addDrawingLine(strokeAt(0, 0));
    fixture.settle();
    const PageProbe before = probe(fixture);
    controller->addSelectionRect(QRect(-5, -5, 60, 30), SceneController::InitalSelection);
    controller->moveSelectedItems(0, QPointF(10, 0));
    controller->cancelPendingEdit();
    // The cancel ends the whole edit, so this later move gives the apply nothing to work on.
    // Otherwise the stroke would end 30 further right with one more undo step.
    controller->moveSelectedItems(0, QPointF(30, 0));
    controller->applyPendingEdit(0);
    fixture.settle();
    const PageProbe after = probe(fixture);
    EXPECT_EQ(after.firstStroke, before.firstStroke);
    EXPECT_EQ(after.undoSteps, before.undoSteps);
}

TEST(SceneControllerPen, ADroppedBlockingJobWakesItsWaiterBeforeTheTimeout)
{
    ControllerFixture fixture;
    // The worker has no page of this name, so jobs posted for the controller are dropped and never
    // run.
    auto controller = SceneController::create(fixture.worker.get(), QStringLiteral("missing"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(controller->selectImageAtPoint(QPointF(0, 0), 0));
    // An answer within half the timeout shows that the drop itself woke the waiting call;
    // otherwise it would have sat out the full time.
    EXPECT_LT(timer.elapsed(), SceneController::imageTapTimeoutMs / 2);
    EXPECT_FALSE(controller->linkAt(QPointF(0, 0)).isValid());
    // Lets remaining work end before the controller and the fixture are destroyed.
    fixture.settle();
}

TEST(SceneControllerPen, WithoutAWorkerTheLookupsAnswerTheirDefaultsAtOnce)
{
    auto fixture = std::make_unique<ControllerFixture>();
    auto controller = fixture->controller();
    // The fixture gives up its controllers before the worker goes. The test's own shared pointer
    // keeps this one alive, now without a worker behind it.
    fixture->controllers.clear();
    fixture->worker.reset();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(controller->selectImageAtPoint(QPointF(0, 0), 0));
    EXPECT_TRUE(controller->linkAt(QPointF(0, 0)).rect.isNull());
    // The bound of 50 milliseconds covers both lookups together, so neither may wait for an answer
    // that cannot come.
    EXPECT_LT(timer.elapsed(), 50);
}

} // namespace
