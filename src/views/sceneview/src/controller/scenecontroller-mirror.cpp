// The state mirror: the scene, its undo stack and its text front end notify on the worker
// thread; every connection below has the controller or one of its collaborators (all on the
// GUI thread) as receiver or context, so the rules run queued on the GUI thread, in emission
// order, each with its own copy of the value.

#include "sceneview/scenecontroller.h"

#include "itemselectionedit.h"
#include "roottextlayout.h"
#include "scenecontroller-log.h"
#include "scenelayers.h"
#include "sceneview/scenestatemirror.h"
#include "sceneview/textcursormirror.h"
#include "selectionanalyzer.h"

#include "scene/actions/sceneactionstack.h"

#include "shared/log.h"

#include <QMetaObject>

void SceneController::connectToScene(Scene *scene)
{
    // Shared ownership keeps the analyzer alive: the connection to itemEditSetChanged below holds
    // a copy, so it lives as long as that connection does, which ends at the latest with the
    // scene.
    auto analyzer = std::make_shared<SelectionAnalyzer>();
    // The analyzer sees the scene only from the next job on.
    postCallback([analyzer](Scene *next) {
        analyzer->setScene(next);
        // Handing over the scene changes nothing on screen, so no repaint is asked for.
        return false;
    });
    // Queued explicitly, so the result is always handled in the receiver's event loop, whichever
    // thread emits it.
    connect(analyzer.get(), &SelectionAnalyzer::ready, m_selectionEdit.get(),
            &ItemSelectionEdit::analysisReady, Qt::QueuedConnection);
    // Direct, unlike the connections to the mirrors: the analysis has to read the scene on the
    // thread that emits, before a later job changes it. Queued to the GUI thread, it would read a
    // scene the worker may be editing.
    connect(
        scene, &Scene::itemEditSetChanged, scene,
        [analyzer](bool hasItems) { analyzer->analyze(hasItems); }, Qt::DirectConnection);
    // A queued connection copies its arguments by their meta type, so the type is registered
    // before the connection is made.
    qRegisterMetaType<SceneClipboardText>();
    connect(scene, &Scene::textCopied, this, &SceneController::textCopied, Qt::QueuedConnection);

    SceneParticipant *participant = scene->participant();
    // No connection type is given here or for the mirrors below. Qt then compares the emitting
    // thread with the receiver's at each emission, and queues the call when they differ.
    connect(participant, &SceneParticipant::textCursorStateChanged, m_textCursor.get(),
            &TextCursorMirror::apply);
    connect(participant, &SceneParticipant::documentContentChanged, this,
            &SceneController::documentContentChanged);
    SceneActionStack *stack = scene->actionStack();
    // Raw pointers are enough as receivers, because Qt drops a connection when either end is
    // destroyed.
    SceneStateMirror *state = m_state.get();
    connect(stack, &SceneActionStack::undoAvailableChanged, state,
            &SceneStateMirror::mirrorUndoAvailable);
    connect(stack, &SceneActionStack::redoAvailableChanged, state,
            &SceneStateMirror::mirrorRedoAvailable);
    connect(scene, &Scene::boundingRectChanged, state, &SceneStateMirror::mirrorBoundingRect);
    connect(scene, &Scene::itemsBoundingRectChanged, state,
            &SceneStateMirror::mirrorItemsBoundingRect);
    // Signals joined to signals like this one are events, passed on without being stored.
    // pushSceneState therefore has nothing to repeat for them.
    connect(scene, &Scene::areaSelected, this, &SceneController::areaSelected);
    connect(scene, &Scene::selectionCleared, this, &SceneController::selectionCleared);
    connect(scene, &Scene::textSelected, this, &SceneController::textSelected);
    connect(scene, &Scene::penTapRepeated, this, &SceneController::penTapRepeated);
    connect(scene, &Scene::hasRootDocumentChanged, state, &SceneStateMirror::mirrorHasRootDocument);
    connect(scene, &Scene::rootDocumentBoundingRectChanged, state,
            &SceneStateMirror::mirrorRootDocumentBoundingRect);
    connect(scene, &Scene::rootDocumentLengthChanged, state,
            &SceneStateMirror::mirrorRootDocumentLength);
    connect(scene, &Scene::rootDocumentVisibleChanged, state,
            &SceneStateMirror::mirrorRootDocumentVisible);
    RootTextLayout *textLayout = m_textLayout.get();
    connect(scene, &Scene::rootDocumentTextWidthChanged, textLayout,
            &RootTextLayout::mirrorTextWidth);
    connect(scene, &Scene::rootDocumentPreferredTextLayoutChanged, textLayout,
            &RootTextLayout::mirrorPreferredLayout);
    connect(scene, &Scene::primaryContentRectChanged, state,
            &SceneStateMirror::mirrorPrimaryContentRect);
    SceneLayers *layers = m_layers.get();
    connect(scene, &Scene::layerStatesChanged, layers, &SceneLayers::mirrorStates);
    connect(scene, &Scene::currentLayerChanged, layers, &SceneLayers::mirrorCurrentLayer);
    connect(scene, &Scene::backgroundVisibleChanged, layers, &SceneLayers::mirrorBackgroundVisible);
    connect(scene, &Scene::explicitPaperSizeChanged, state,
            &SceneStateMirror::mirrorExplicitPaperSize);
    connect(scene, &Scene::paperPortraitBoundsChanged, state,
            &SceneStateMirror::mirrorPaperPortraitBounds);
    connect(scene, &Scene::paperNoteBoundsChanged, state, &SceneStateMirror::mirrorPaperNoteBounds);
    connect(scene, &Scene::extendedContentRectChanged, state,
            &SceneStateMirror::mirrorExtendedContentRect);
    connect(scene, &Scene::glyphsSelected, this, &SceneController::glyphsSelected);
    // Sender and context both live on the GUI thread, so the check runs directly within the
    // notification and reads the value just stored.
    connect(textLayout, &RootTextLayout::preferredLayoutChanged, this,
            [textLayout] { textLayout->autoReflowCheck(textLayout->preferredLayout()); });

    // The scene's own value, read here on the worker; the call is made on the GUI thread.
    const SceneTextItem::PreferredLayout layout = scene->rootDocumentPreferredTextLayout();
    // The first check cannot rely on the notification above, because mirrorPreferredLayout
    // notifies only a changed value. RootTextLayout starts at Medium, so a scene that is also at
    // Medium would never be checked. With textLayout as context, the call is dropped if that
    // object is gone by then.
    QMetaObject::invokeMethod(
        textLayout, [textLayout, layout] { textLayout->autoReflowCheck(layout); },
        Qt::QueuedConnection);
}

// Replays the scene's present values through its own signals, so the first state takes the same
// route as any later change and stays in order with it. Call it after connectToScene, since a
// signal emitted before its connection exists is lost.
void SceneController::pushSceneState(Scene *scene)
{
    LOG_DEBUG(lcSceneController, "update scene state");
    SceneActionStack *stack = scene->actionStack();
    Q_EMIT stack->undoAvailableChanged(stack->undoAvailable());
    Q_EMIT stack->redoAvailableChanged(stack->redoAvailable());
    SceneParticipant *participant = scene->participant();
    // The whole cursor state goes out as one value, so the mirror never mixes old and new parts of
    // it.
    Q_EMIT participant->textCursorStateChanged(participant->cursorState());
    Q_EMIT scene->backgroundVisibleChanged(scene->backgroundVisible());
    // The layers are sent before the current index, so that the mirror knows the layer by the time
    // the index pointing at it arrives.
    scene->notifyLayerStatesChanged();
    Q_EMIT scene->currentLayerChanged(scene->currentLayer());
    // Only the presence of page text is reported: a null root text gives false, and a text without
    // characters still gives true.
    Q_EMIT scene->hasRootDocumentChanged(scene->rootText() != nullptr);
    Q_EMIT scene->boundingRectChanged(scene->boundingRect());
    Q_EMIT scene->itemsBoundingRectChanged(scene->itemsBoundingRect());
    Q_EMIT scene->rootDocumentBoundingRectChanged(scene->rootDocumentBoundingRect());
    Q_EMIT scene->rootDocumentLengthChanged(scene->rootDocumentLength());
    Q_EMIT scene->rootDocumentVisibleChanged(scene->rootDocumentVisible());
    Q_EMIT scene->primaryContentRectChanged(scene->primaryContentRect());
    Q_EMIT scene->explicitPaperSizeChanged(scene->explicitPaperSize());
    Q_EMIT scene->paperPortraitBoundsChanged(scene->paperPortraitBounds());
    Q_EMIT scene->paperNoteBoundsChanged(scene->paperNoteBounds());
    Q_EMIT scene->rootDocumentTextWidthChanged(scene->rootDocumentTextWidth());
    // If this changes the mirrored layout, the notification also runs autoReflowCheck on the GUI
    // thread.
    Q_EMIT scene->rootDocumentPreferredTextLayoutChanged(scene->rootDocumentPreferredTextLayout());
    Q_EMIT scene->extendedContentRectChanged(scene->extendedContentRect());
    // Besides reporting whether items are selected, this runs the analyzer at once on the calling
    // thread, through the direct connection. The analyzer has its scene only after the job posted
    // in connectToScene has run.
    Q_EMIT scene->itemEditSetChanged(!participant->selectedItems().isEmpty());
}
