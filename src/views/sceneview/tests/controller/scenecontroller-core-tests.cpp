/*
 * Checks a scene controller as a whole: its first job, the order of its edits, its working state,
 * its lifetime and what it does once its worker or page is gone. The controller lives on the
 * test's thread and posts its edits to the worker, whose results come back into mirrors such as
 * the layers and the scene state. Tests settle the fixture between an edit and reading these
 * mirrors. Some tests send the worker's signals themselves or drop references on its thread, to
 * fix the order of events.
 */
#include "controller-fixture.h"
#include "controller/itemselectionedit.h"
#include "controller/scenelayers.h"

#include "testsupport/category-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using controllertest::ControllerFixture;

TEST(SceneControllerCore, UpdatingUntilTheFirstJobRanThenUpdatedOnceWithTheMirrorFilled)
{
    ControllerFixture fixture;
    // Created directly, as the fixture's controller() returns only after the first job and would
    // hide the updating state.
    auto controller = SceneController::create(fixture.worker.get(), fixture.pageId());
    EXPECT_TRUE(controller->updating());
    QSignalSpy updated(controller.get(), &SceneController::updated);
    QSignalSpy updatingChanged(controller.get(), &SceneController::updatingChanged);
    ASSERT_TRUE(updated.wait(10000));
    fixture.settle();
    EXPECT_FALSE(controller->updating());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(updatingChanged.count(), 1);
    // The pushed state arrived before updated().
    EXPECT_GE(controller->layers()->layerCount(), 1);
    // Both rectangles are centred on x = 0 and start at y = 0: 1872 / 2 = 936 for the landscape
    // one and 1404 / 2 = 702 for the portrait one.
    EXPECT_EQ(controller->defaultNoteBounds(), QRectF(-936, 0, 1872, 1404));
    EXPECT_EQ(controller->defaultPortraitBounds(), QRectF(-702, 0, 1404, 1872));
    // The page has no text yet, so there is no document to name.
    EXPECT_FALSE(controller->textCursor()->textDocumentId().isValid());
}

TEST(SceneControllerCore, EditsRunInPostingOrder)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // Each added layer becomes current; the last action chooses the first again. Out of
    // order, the current layer would be one of the added ones.
    controller->addLayer();
    // The page starts with one layer, so the two additions make three, with indices 0 to 2.
    controller->addLayer();
    controller->setCurrentLayer(0);
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(controller->layers()->layerCount(), 3);
    EXPECT_EQ(controller->layers()->currentLayer(), 0);
    controller->setCurrentLayer(2);
    controller->deleteLayer(2);
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(controller->layers()->layerCount(), 2);
}

TEST(SceneControllerCore, QueueSizesDriveTheWorkingState)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    QSignalSpy working(controller.get(), &SceneController::workingChanged);
    DocumentWorker *worker = fixture.worker.get();

    // Sizes other than 0 and 1 change nothing; 0 stops a running timer.
    for (const int size : {2, 3, 7})
        Q_EMIT worker->jobQueueSizeChanged(size);
    // Starts the delay, and the 0 after it stops it again. The wait then runs past the whole delay
    // to show that the stopped timer does not fire.
    Q_EMIT worker->jobQueueSizeChanged(1);
    Q_EMIT worker->jobQueueSizeChanged(0);
    QTest::qWait(SceneController::workingDelayMs + 300);
    EXPECT_EQ(working.count(), 0);
    EXPECT_FALSE(controller->working());

    // A queue that stays busy for the whole delay shows the state; a restart of the timer
    // by a new 1 delays it; the first empty queue ends it.
    Q_EMIT worker->jobQueueSizeChanged(1);
    QTest::qWait(SceneController::workingDelayMs / 2);
    Q_EMIT worker->jobQueueSizeChanged(1);
    // By now the full delay and 500 ms more have passed since the first 1, but only half the delay
    // and 500 ms since the second. A timer that had not been restarted would already have fired.
    QTest::qWait(SceneController::workingDelayMs / 2 + 500);
    EXPECT_FALSE(controller->working());
    ASSERT_TRUE(working.wait(SceneController::workingDelayMs));
    EXPECT_TRUE(controller->working());
    Q_EMIT worker->jobQueueSizeChanged(0);
    // The state ends within the signal, without waiting for any timer.
    EXPECT_FALSE(controller->working());
    // One change when the state came on and one when it ended.
    EXPECT_EQ(working.count(), 2);
}

TEST(SceneControllerCore, TheLastReferenceDroppedOnTheWorkerDestroysItOnItsOwnThread)
{
    ControllerFixture fixture;
    auto controller = SceneController::create(fixture.worker.get(), fixture.pageId());
    QThread *destroyedOn = nullptr;
    bool destroyed = false;
    // Connected without a receiver object, so the function runs directly on whichever thread
    // destroys the controller, and that is the thread recorded.
    QObject::connect(controller.get(), &QObject::destroyed, [&] {
        destroyed = true;
        destroyedOn = QThread::currentThread();
    });
    // The outer pointer lets the test and the job share one single reference to the controller.
    // Moving it in leaves the test's own variable empty, so that it does not keep the controller
    // alive.
    auto held = std::make_shared<std::shared_ptr<SceneController>>(std::move(controller));
    // Atomic because the worker's thread writes it and the test's thread reads it.
    std::atomic<QThread *> releasedOn = nullptr;
    // The create job holds its own reference too; this one is the last to go.
    fixture.worker->requestThreadCallback([held, &releasedOn] {
        releasedOn = QThread::currentThread();
        // Clears the shared inner reference on the worker's thread, whoever still holds the outer
        // pointer.
        held->reset();
    });
    // Gives up only the outer pointer. The job has its own copy, so the controller lives until the
    // job clears the reference.
    held.reset();
    // Handles events while it waits, which the controller needs in order to be destroyed on this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed; }, 10000));
    EXPECT_NE(releasedOn.load(), QThread::currentThread());
    EXPECT_EQ(destroyedOn, QThread::currentThread());
}

TEST(SceneControllerCore, WithoutAWorkerNothingIsPostedAndUndoRedoStayQuiet)
{
    auto fixture = std::make_unique<ControllerFixture>();
    auto controller = fixture->controller();
    // Drops the fixture's reference, so the controller that outlives the worker is held by the
    // test's variable.
    fixture->controllers.clear();
    fixture->worker.reset();
    EXPECT_EQ(controller->worker(), nullptr);
    QSignalSpy aboutToUndo(controller.get(), &SceneController::aboutToUndo);
    controller->undo();
    controller->redo();
    controller->addLayer();
    controller->dumpScene();
    // The undo is still announced when there is no worker to run it, and the other calls add no
    // further announcement.
    EXPECT_EQ(aboutToUndo.count(), 1);
}

TEST(SceneControllerCore, TheKeyHandlerPropertyNotifiesOnlyChangesAndForgetsAGoneHandler)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    QSignalSpy changed(controller.get(), &SceneController::sceneKeyHandlerChanged);
    auto handler = std::make_unique<SceneKeyHandler>();
    // Written as QML writes it.
    ASSERT_TRUE(controller->setProperty("sceneKeyHandler", QVariant::fromValue(handler.get())));
    EXPECT_EQ(controller->sceneKeyHandler(), handler.get());
    // Setting the handler already held does not notify, so the count stays at the one change made
    // through the property.
    controller->setSceneKeyHandler(handler.get());
    EXPECT_EQ(changed.count(), 1);

    SceneKeyHandler other;
    controller->setSceneKeyHandler(&other);
    EXPECT_EQ(changed.count(), 2);
    controller->setSceneKeyHandler(handler.get());
    EXPECT_EQ(changed.count(), 3);

    // The controller does not own the handler. Once it is destroyed, both the getter and the
    // property must give null, not a dangling pointer.
    handler.reset();
    EXPECT_EQ(controller->sceneKeyHandler(), nullptr);
    EXPECT_EQ(qvariant_cast<QObject *>(controller->property("sceneKeyHandler")), nullptr);
    // Null after the handler went is no change.
    controller->setSceneKeyHandler(nullptr);
    // Neither the handler's destruction nor the null written after it has notified, so the count
    // is still 3.
    EXPECT_EQ(changed.count(), 3);
}

TEST(SceneControllerCore, UndoRedoGoThroughTheWorkerAndTheMirrorFollows)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // A newly made page has nothing to undo, so what becomes available next comes from the added
    // layer.
    EXPECT_FALSE(controller->sceneState()->undoAvailable());
    controller->addLayer();
    fixture.settle();
    EXPECT_TRUE(controller->sceneState()->undoAvailable());
    EXPECT_EQ(controller->layers()->layerCount(), 2);
    QSignalSpy commit(controller.get(), &SceneController::commitInputMethod);
    controller->undo();
    fixture.settle();
    // Read before the redo, so the single request to commit comes from the undo.
    EXPECT_EQ(commit.count(), 1);
    EXPECT_EQ(controller->layers()->layerCount(), 1);
    EXPECT_TRUE(controller->sceneState()->redoAvailable());
    controller->redo();
    fixture.settle();
    EXPECT_EQ(controller->layers()->layerCount(), 2);
    EXPECT_FALSE(controller->sceneState()->redoAvailable());
}

TEST(SceneControllerCore, APageThatLeavesTheDocumentResetsTheSelectionOnce)
{
    // Two pages, so that the notebook still has one after the controller's page at index 1 is
    // deleted.
    ControllerFixture fixture(2);
    auto controller = fixture.controller(1);
    qztest::CategoryLogCapture log("qz.ui.scenecontroller", true);
    fixture.worker->requestDeletePages({1});
    fixture.settle();
    (void)QTest::qWaitFor([&] { return !log.messages(QtDebugMsg).isEmpty(); }, 2000);
    int gone = 0;
    // Each record of the page's going counts once, so handling the departure twice would give 2.
    for (const QString &message : log.messages(QtDebugMsg))
        gone += message.contains(QLatin1String("page has gone away")) ? 1 : 0;
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(controller->itemSelection()->hasItemsToEdit());
    EXPECT_EQ(controller->itemSelection()->itemCount(), 0);
}

} // namespace
