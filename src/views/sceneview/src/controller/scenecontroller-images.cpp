// Images, snippets and copied items onto the page, forwarded to their collaborator; an
// image pasted into the text reaches imagePasted only while the controller lives.

#include "sceneview/scenecontroller.h"

#include "sceneimages.h"

std::shared_ptr<SceneImageItem> SceneController::createPersistedSceneImageItem(Scene *scene,
                                                                               const QImage &image)
{
    // A static helper does the work, so neither m_images nor any other state of this controller
    // takes part; the scene is the caller's.
    return SceneImages::createPersistedItem(scene, image);
}

void SceneController::insertImageAsSceneItem(const QImage &image)
{
    // The completion callback can run after the page has been released. It locks the weak
    // reference first, and the shared pointer then keeps the controller alive while the signal is
    // emitted.
    const std::weak_ptr<SceneController> controller = weak_from_this();
    m_images->insertIntoText(image, [controller] {
        if (const std::shared_ptr<SceneController> alive = controller.lock())
            Q_EMIT alive->imagePasted();
    });
}

void SceneController::insertImageFileAsSceneItem(const QUrl &fileUrl, const QPointF &scenePosition)
{
    // No completion callback is handed over here, unlike in insertImageAsSceneItem, so this path
    // does not emit imagePasted itself.
    m_images->insertFile(fileUrl, scenePosition);
}

void SceneController::pasteClipboardContentAsFloatingSceneImage(const SceneClipboardText &content,
                                                                const QPointF &scenePosition)
{
    // The position is passed on unchanged.
    m_images->insertFloating(content, scenePosition);
}

void SceneController::insertItemsAtCursorPosition(const QList<SceneItemPtr> &items)
{
    m_images->insertItemsAtCursor(items);
}

void SceneController::createImageSnippetFromStroke(const Line &stroke, double scaleFactor)
{
    m_images->createSnippet(stroke, scaleFactor);
}
