/*
 * Checks when the controller's mirrors of scene state pass a signal on and when they keep quiet.
 * The tests emit the scene's own signals by hand, inside a callback run with the scene, so the
 * input of a mirror is known exactly while the scene itself stays as it was. Spies and connected
 * lambdas on the controller's parts record what comes through and in which order. The first two
 * tests read their results straight after onScene, without a settle, and so rely on it to have
 * delivered the signals by then. The other two let the fixture settle, because jobs or an analysis
 * follow the signal.
 */
#include "controller-fixture.h"
#include "controller/itemselectionedit.h"
#include "controller/roottextlayout.h"
#include "controller/scenelayers.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using controllertest::ControllerFixture;

TEST(SceneControllerMirror, ComparingRulesEmitOnlyForNewValuesOthersAlways)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    SceneController *c = controller.get();
    QSignalSpy layers(c->layers(), &SceneLayers::layerStatesChanged);
    QSignalSpy undo(c->sceneState(), &SceneStateMirror::undoAvailableChanged);
    QSignalSpy current(c->layers(), &SceneLayers::currentLayerChanged);
    QSignalSpy paper(c->sceneState(), &SceneStateMirror::paperNoteBoundsChanged);
    QList<Scene::LayerState> states = c->layers()->states();
    // Asserted, because the first state is changed through its index further down.
    ASSERT_FALSE(states.isEmpty());

    fixture.onScene(fixture.pageId(), [&](Scene &scene) {
        // These are the states the mirror already holds, so neither the first nor the second
        // emission is news to it.
        Q_EMIT scene.layerStatesChanged(states);
        Q_EMIT scene.layerStatesChanged(states);
        Q_EMIT scene.actionStack()->undoAvailableChanged(false);
        Q_EMIT scene.currentLayerChanged(scene.currentLayer());
        Q_EMIT scene.paperNoteBoundsChanged(QRectF(0, 0, 10, 10));
        Q_EMIT scene.paperNoteBoundsChanged(QRectF(0, 0, 10, 10));
    });
    EXPECT_EQ(layers.count(), 0);
    // The undo flag is passed on without a comparison: one emission gives one signal, although
    // nothing on this page can be undone yet.
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(current.count(), 0);
    // The first rectangle is new to the mirror and the second equals it, so two emissions make one
    // signal.
    EXPECT_EQ(paper.count(), 1);

    // One flipped flag in one layer is enough to make the list differ from the mirrored one.
    states[0].visible = !states[0].visible;
    fixture.onScene(fixture.pageId(),
                    [&](Scene &scene) { Q_EMIT scene.layerStatesChanged(states); });
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(c->isLayerVisible(0), states[0].visible);
}

TEST(SceneControllerMirror, RootDocumentHeightIsAnnouncedOnlyWhenItChanges)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // Both connections write to the same list, which shows the order between the two signals as
    // well as their number.
    std::vector<QString> order;
    QObject::connect(controller->sceneState(), &SceneStateMirror::rootDocumentBoundingRectChanged,
                     [&] { order.push_back("rect"); });
    QObject::connect(controller->sceneState(), &SceneStateMirror::rootDocumentHeightChanged,
                     [&] { order.push_back("height"); });
    fixture.onScene(fixture.pageId(), [](Scene &scene) {
        // The first rectangle brings a new height of 40, so both signals follow, the rectangle's
        // first. The second one only shifts x by 5, and with the height still 40 just the
        // rectangle is announced.
        Q_EMIT scene.rootDocumentBoundingRectChanged(QRectF(0, 0, 100, 40));
        Q_EMIT scene.rootDocumentBoundingRectChanged(QRectF(5, 0, 100, 40));
    });
    EXPECT_EQ(order, (std::vector<QString> {"rect", "height", "rect"}));
    EXPECT_EQ(controller->sceneState()->rootDocumentHeight(), 40);
}

TEST(SceneControllerMirror, AnUnaskedTextWidthChangePulsesTheRunningState)
{
    struct Row
    {
        const char *name;
        bool jobPending;
        double width;
        std::vector<QString> expected;
    };
    // With no job pending, a new width turns the running state on and off again before the width
    // is announced. With a job pending the state is already on, so there is no pulse, and it ends
    // after the width. NaN equals nothing, not even itself, so it passes for a new value.
    const std::vector<Row> rows = {
        {"same width", false, 0, {}},
        {"new width, no job", false, 500, {"running true", "running false", "width"}},
        {"new width, job pending", true, 500, {"width", "running false"}},
        {"NaN counts as new", false, std::nan(""), {"running true", "running false", "width"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        SceneController *c = controller.get();
        std::vector<QString> seen;
        QObject::connect(c->rootTextLayout(), &RootTextLayout::runningChanged, [&] {
            seen.push_back(c->rootTextLayout()->running() ? "running true" : "running false");
        });
        QObject::connect(c->rootTextLayout(), &RootTextLayout::textWidthChanged,
                         [&] { seen.push_back("width"); });
        const double width = row.width;
        // Posts the emission to the worker and returns without waiting for it, so that the pending
        // row can start its own job before the announcement arrives. The width is captured by
        // value because the callback runs later.
        auto emitWidth = [&fixture, width] {
            fixture.worker->requestThreadSceneCallback(fixture.pageId(), [width](Scene *scene) {
                Q_EMIT scene->rootDocumentTextWidthChanged(width);
                return false;
            });
        };
        emitWidth();
        if (row.jobPending) {
            // A width job posted after the scene's announcement is still pending when the
            // announcement arrives; its own completion ends the running state later.
            c->rootTextLayout()->setTextWidth(width + 1);
            // Starting the job sends signals of its own; they are dropped so that the list holds
            // only what follows. The job asked for 501, so the announced 500 still counts as a
            // change.
            seen.clear();
        }
        fixture.settle();
        EXPECT_EQ(seen, row.expected);
    }
}

TEST(SceneControllerMirror, SelectionMirrorsFollowTheAnalysisAndZeroWithoutItems)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // The analysis counts whatever the participant holds; without items the mirror shows
    // none even so.
    controller->addDrawingLine(controllertest::strokeAt(0, 0));
    controller->addDrawingLine(controllertest::strokeAt(0, 100));
    // The strokes have to be in the scene before the rectangle can find them.
    fixture.settle();
    controller->addSelectionRect(QRect(-10, -10, 200, 200), SceneController::InitalSelection);
    fixture.settle();
    EXPECT_TRUE(controller->itemSelection()->hasItemsToEdit());
    EXPECT_EQ(controller->itemSelection()->itemCount(), 2);
    EXPECT_TRUE(controller->itemSelection()->containsStroke());
    EXPECT_FALSE(controller->itemSelection()->containsImage());
    // Nothing is deselected here; the scene merely announces that there are no items to edit.
    fixture.onScene(fixture.pageId(), [](Scene &scene) { Q_EMIT scene.itemEditSetChanged(false); });
    fixture.settle();
    EXPECT_FALSE(controller->itemSelection()->hasItemsToEdit());
    EXPECT_EQ(controller->itemSelection()->itemCount(), 0);
    EXPECT_FALSE(controller->itemSelection()->containsStroke());
}

} // namespace
