// A page edited as a person edits it: a window whose QML scene holds a scene view over a page
// of a notebook folder and a pen surface over it, driven by the mouse and the keyboard. Three
// strokes are drawn, one is undone, a line of text is typed; once the page is stored and
// everything is closed, the page file holds two strokes and the text, and the window showed
// them (the committed reference picture, checked by eye).

#include "sceneview-test-support.h"

#include "sceneview/qmltypes.h"
#include "sceneview/sceneview.h"

#include "peninput/peninputhandler.h"
#include "peninput/peninputsurface.h"

#include "worker/page/pageio.h"

#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using viewtest::NotebookFixture;

const char *const kEditorQml = R"(
import QtQuick
import com.corvantine 1.0
import qztest.pen 1.0
Window {
    width: 1000; height: 900; visible: true; color: 'magenta'
    SceneView {
        id: view
        objectName: 'view'
        anchors.fill: parent
        focus: true
        viewportType: SceneView.ClientViewport
        tileSize: Qt.size(256, 256)
        onSceneKeyActionReceived: (action) => { if (controller) controller.keyAction(action) }
        onTileManagerChanged: if (tileManager) surface.setTransform(tileManager.sceneToViewTransform)
        Connections {
            target: view.tileManager
            function onTransformChanged() { surface.setTransform(view.tileManager.sceneToViewTransform) }
        }
    }
    PenInputSurface {
        id: surface
        anchors.fill: view
        handler: PenInputLineHandler {
            id: pen
            objectName: 'pen'
            // The tiles take the finished stroke; the surface's live ink can go.
            onStroke: (line) => {
                view.tileManager.renderLineToTiles(line)
                view.controller.addDrawingLine(line)
                pen.unlockMainThread()
                surface.clearFramebuffer()
            }
        }
    }
}
)";

struct PageOnDisk
{
    int strokes = 0;
    QString text;
};

PageOnDisk readPageFile(const QString &path)
{
    PageOnDisk page;
    Scene scene {scene::makeSceneHelpers};
    if (!PageIO::readSceneFile(path, scene, 0).success)
        return page;
    for (const auto &node : scene.tree().sortedNodes())
        page.strokes += static_cast<int>(node->items(SceneItem::Line).size());
    if (scene.rootText())
        page.text = scene.rootText()->textAt(0, scene.rootText()->length());
    return page;
}

// A stroke dragged with the mouse from one point to another in small steps.
void drag(QWindow *window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 30;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        QTest::mouseMove(window, at, 5);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, to, 5);
}

TEST(SceneViewEditingWindow, DrawUndoTypeStoreAndReadBack)
{
    qmlRegisterType<PenInputSurface>("qztest.pen", 1, 0, "PenInputSurface");
    qmlRegisterType<PenInputLineHandler>("qztest.pen", 1, 0, "PenInputLineHandler");
    qmlRegisterAnonymousType<PenInputHandler>("qztest.pen", 1);
    sceneview::registerViewQmlTypes();

    NotebookFixture notebook(1);
    ASSERT_TRUE(notebook.document->createDirectories(Document::AllDirectories));
    const QString pageId = notebook.pageId(0);
    const QString pagePath = notebook.document->pageLinesPath(pageId);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kEditorQml, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->requestActivate();
    (void)QTest::qWaitForWindowActive(window.get());
    auto *view = window->findChild<SceneView *>("view");
    auto *pen = window->findChild<PenInputLineHandler *>("pen");
    ASSERT_TRUE(view && pen);
    pen->setLineTool(Line::Ballpointv2);
    pen->setLineThickness(2.0);
    view->setProperty("document", QVariant::fromValue(notebook.wrapper.get()));
    view->setProperty("pageId", pageId);
    ASSERT_TRUE(viewtest::waitUntilShown(*view));
    SceneController *controller = view->controller();
    ASSERT_TRUE(controller);
    DocumentWorker *worker = view->worker();

    // Three strokes below where the page text begins; the last is undone.
    drag(window.get(), {100, 420}, {700, 460});
    drag(window.get(), {120, 500}, {680, 480});
    drag(window.get(), {150, 560}, {650, 580});
    ASSERT_TRUE(NotebookFixture::settle(worker));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->sceneState()->undoAvailable(); }, 10000));
    view->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(NotebookFixture::settle(worker));
    ASSERT_TRUE(tiletest::waitForTiles(*view->tileManager()));

    // The page has no text yet: the first key starts it.
    const QString typed = QStringLiteral("Two strokes and a line");
    for (const QChar character : typed)
        QTest::keyClick(window.get(), character.toLatin1());
    ASSERT_TRUE(NotebookFixture::settle(worker));
    ASSERT_TRUE(tiletest::waitForTiles(*view->tileManager()));

    const QImage shown = tiletest::shownAfterFrame(*window);

    // The store waits for its deferral; the editor asks for it at once, as on leaving.
    QSignalSpy stored(worker, &IDocumentWorker::linesStored);
    controller->requestDeferredCompleted();
    ASSERT_TRUE(stored.wait(viewtest::kViewTimeoutMs));

    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    (void)notebook.document->finishDocumentWorker();

    const PageOnDisk page = readPageFile(pagePath);
    EXPECT_EQ(page.strokes, 2);
    // The typed line begins below the handwriting: the editor puts line breaks before it.
    EXPECT_EQ(page.text.trimmed(), typed);

    // What the window showed: two strokes, the text under them.
    EXPECT_TRUE(tiletest::matchesReference(
        shown, QStringLiteral(QZ_SCENEVIEW_REFERENCE_DIR) + "/edited-page.png"));
}

} // namespace
