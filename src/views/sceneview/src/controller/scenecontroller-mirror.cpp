// The state mirror: the scene, its undo stack and its text front end notify on the worker
// thread; every connection below has the controller or one of its collaborators (all on the
// GUI thread) as receiver or context, so the rules run queued on the GUI thread, in emission
// order, each with its own copy of the value.

#include "sceneview/scenecontroller.h"

#include "itemselectionedit.h"
#include "roottextlayout.h"
#include "scenecontroller-log.h"
#include "scenelayers.h"
#include "selectionanalyzer.h"
#include "textcursormirror.h"

#include "scene/actions/sceneactionstack.h"

#include "shared/log.h"

#include <QMetaObject>

void SceneController::connectToScene(Scene *scene)
{
    auto analyzer = std::make_shared<SelectionAnalyzer>();
    // The analyzer sees the scene only from the next job on.
    postCallback([analyzer](Scene *next) {
        analyzer->setScene(next);
        return false;
    });
    connect(analyzer.get(), &SelectionAnalyzer::ready, m_selectionEdit.get(),
            &ItemSelectionEdit::analysisReady, Qt::QueuedConnection);
    connect(
        scene, &Scene::itemEditSetChanged, scene,
        [analyzer](bool hasItems) { analyzer->analyze(hasItems); }, Qt::DirectConnection);
    qRegisterMetaType<SceneClipboardText>();
    connect(scene, &Scene::textCopied, this, &SceneController::textCopied, Qt::QueuedConnection);

    SceneParticipant *participant = scene->participant();
    connect(participant, &SceneParticipant::textCursorStateChanged, m_textCursor.get(),
            &TextCursorMirror::apply);
    connect(participant, &SceneParticipant::documentContentChanged, this,
            &SceneController::documentContentChanged);
    SceneActionStack *stack = scene->actionStack();
    connect(stack, &SceneActionStack::undoAvailableChanged, this, [this](bool available) {
        m_undoAvailable = available;
        Q_EMIT undoAvailableChanged();
    });
    connect(stack, &SceneActionStack::redoAvailableChanged, this, [this](bool available) {
        m_redoAvailable = available;
        Q_EMIT redoAvailableChanged();
    });
    connect(scene, &Scene::boundingRectChanged, this, [this](const QRectF &rect) {
        m_boundingRect = rect;
        Q_EMIT boundingRectChanged();
    });
    connect(scene, &Scene::itemsBoundingRectChanged, this, [this](const QRectF &rect) {
        m_itemsBoundingRect = rect;
        Q_EMIT itemsBoundingRectChanged();
        onAnnotationChanged();
    });
    connect(scene, &Scene::areaSelected, this, &SceneController::areaSelected);
    connect(scene, &Scene::selectionCleared, this, &SceneController::selectionCleared);
    connect(scene, &Scene::textSelected, this, &SceneController::textSelected);
    connect(scene, &Scene::penTapRepeated, this, &SceneController::penTapRepeated);
    connect(scene, &Scene::hasRootDocumentChanged, this, [this](bool has) {
        m_hasRootDocument = has;
        Q_EMIT hasRootDocumentChanged();
    });
    connect(scene, &Scene::rootDocumentBoundingRectChanged, this,
            &SceneController::mirrorRootDocumentBoundingRect);
    connect(scene, &Scene::rootDocumentLengthChanged, this, [this](int length) {
        m_rootDocumentLength = length;
        Q_EMIT rootDocumentLengthChanged();
    });
    connect(scene, &Scene::rootDocumentVisibleChanged, this, [this](bool visible) {
        m_isRootDocumentVisible = visible;
        Q_EMIT rootDocumentVisibleChanged();
    });
    RootTextLayout *textLayout = m_textLayout.get();
    connect(scene, &Scene::rootDocumentTextWidthChanged, textLayout,
            &RootTextLayout::mirrorTextWidth);
    connect(scene, &Scene::rootDocumentPreferredTextLayoutChanged, textLayout,
            &RootTextLayout::mirrorPreferredLayout);
    connect(scene, &Scene::primaryContentRectChanged, this, [this](const QRectF &rect) {
        m_primaryContentRect = rect;
        Q_EMIT primaryContentRectChanged();
    });
    SceneLayers *layers = m_layers.get();
    connect(scene, &Scene::layerStatesChanged, layers, &SceneLayers::mirrorStates);
    connect(scene, &Scene::currentLayerChanged, layers, &SceneLayers::mirrorCurrentLayer);
    connect(scene, &Scene::backgroundVisibleChanged, layers, &SceneLayers::mirrorBackgroundVisible);
    connect(scene, &Scene::explicitPaperSizeChanged, this, [this](const QSizeF &size) {
        if (qFuzzyCompare(m_explicitPaperSize.width(), size.width())
            && qFuzzyCompare(m_explicitPaperSize.height(), size.height()))
            return;
        m_explicitPaperSize = size;
        Q_EMIT explicitPaperSizeChanged();
    });
    connect(scene, &Scene::paperPortraitBoundsChanged, this, [this](const QRectF &rect) {
        if (m_paperPortraitBounds == rect)
            return;
        m_paperPortraitBounds = rect;
        Q_EMIT paperPortraitBoundsChanged();
    });
    connect(scene, &Scene::paperNoteBoundsChanged, this, [this](const QRectF &rect) {
        if (m_paperNoteBounds == rect)
            return;
        m_paperNoteBounds = rect;
        Q_EMIT paperNoteBoundsChanged();
    });
    connect(scene, &Scene::extendedContentRectChanged, this, [this](const QRectF &rect) {
        if (m_extendedContentRect == rect)
            return;
        m_extendedContentRect = rect;
        Q_EMIT extendedContentRectChanged();
    });
    connect(scene, &Scene::glyphsSelected, this, &SceneController::glyphsSelected);
    connect(this, &SceneController::rootDocumentPreferredTextLayoutChanged, this,
            [textLayout] { textLayout->autoReflowCheck(textLayout->preferredLayout()); });

    // The scene's own value, read here on the worker; the call is made on the GUI thread.
    const SceneTextItem::PreferredLayout layout = scene->rootDocumentPreferredTextLayout();
    QMetaObject::invokeMethod(
        textLayout, [textLayout, layout] { textLayout->autoReflowCheck(layout); },
        Qt::QueuedConnection);
}

void SceneController::pushSceneState(Scene *scene)
{
    LOG_DEBUG(lcSceneController, "update scene state");
    SceneActionStack *stack = scene->actionStack();
    Q_EMIT stack->undoAvailableChanged(stack->undoAvailable());
    Q_EMIT stack->redoAvailableChanged(stack->redoAvailable());
    SceneParticipant *participant = scene->participant();
    Q_EMIT participant->textCursorStateChanged(participant->cursorState());
    Q_EMIT scene->backgroundVisibleChanged(scene->backgroundVisible());
    scene->notifyLayerStatesChanged();
    Q_EMIT scene->currentLayerChanged(scene->currentLayer());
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
    Q_EMIT scene->rootDocumentPreferredTextLayoutChanged(scene->rootDocumentPreferredTextLayout());
    Q_EMIT scene->extendedContentRectChanged(scene->extendedContentRect());
    Q_EMIT scene->itemEditSetChanged(!participant->selectedItems().isEmpty());
}

void SceneController::mirrorRootDocumentBoundingRect(const QRectF &rect)
{
    const bool heightChanged = rect.height() != m_rootDocumentBoundingRect.height();
    m_rootDocumentBoundingRect = rect;
    Q_EMIT rootDocumentBoundingRectChanged();
    if (heightChanged)
        Q_EMIT rootDocumentHeightChanged();
}

void SceneController::onAnnotationChanged()
{
    const bool has = !m_itemsBoundingRect.isEmpty();
    if (has == m_hasAnnotations)
        return;
    m_hasAnnotations = has;
    Q_EMIT hasAnnotationsChanged();
    if (has && m_textLayout->preferredLayout() == SceneTextItem::PreferredLayout::Auto)
        m_textLayout->setPreferredLayout(m_textLayout->viewPreferredLayout());
}
