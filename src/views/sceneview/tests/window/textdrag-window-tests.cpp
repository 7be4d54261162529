// Dragging selected page text with the mouse in a real window: the page's tiles in a client
// viewport, the drag handler's three mouse areas and its caret wired as the page's QML wires
// them. The caret must show where the text would land, and after the drop the page must
// show the moved text.

#include "standin-sceneview.h"
#include "tile-test-support.h"

#include "sceneview/clientsceneviewport.h"
#include "sceneview/qmltypes.h"
#include "sceneview/textdraghandler.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/text/scenetextitem.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs one text drag from press to drop against a worker-backed page and checks it at both ends,
// the text in the scene and the pixels in the window. The QML gives the window a viewport for the
// tiles and an overlay whose hotspots turn mouse events into penDown, penDrag and penUp calls on a
// TextDragHandler. The test builds the page first, then the window, the tiles and the handler,
// because each step uses the one before. Worker results arrive later, so the test settles the
// worker or waits for tiles before it reads a result that depends on them.
const char *const kDragWindow = R"(
import QtQuick
import com.corvantine 1.0
Window {
    width: 700; height: 400; visible: true; color: 'magenta'
    ClientSceneViewport { objectName: 'viewport'; anchors.fill: parent }
    Item {
        id: overlay
        objectName: 'overlay'
        anchors.fill: parent
        property QtObject handler: null
        component Hotspot: MouseArea {
            onPressed: (mouse) => overlay.handler.penDown(mapToItem(overlay, mouse.x, mouse.y))
            onPositionChanged: (mouse) => overlay.handler.penDrag(mapToItem(overlay, mouse.x, mouse.y))
            onReleased: (mouse) => overlay.handler.penUp(mapToItem(overlay, mouse.x, mouse.y))
        }
        Hotspot { objectName: 'top' }
        Hotspot { objectName: 'middle' }
        Hotspot { objectName: 'bottom' }
        TextInsertCaret { objectName: 'caret'; visible: false }
    }
}
)";

// The lambda writes into a local by reference and the local is returned straight after, so this
// relies on onScene having run the lambda by the time it returns.
QString pageText(tiletest::TileWorkerFixture &fixture)
{
    QString text;
    fixture.onScene(
        fixture.pageId(0),
        [&text](Scene &scene) { text = scene.rootText()->textAt(0, scene.rootText()->length()); },
        false);
    return text;
}

TEST(TextDragWindow, TheCaretShowsTheDropAndThePageShowsTheMovedText)
{
    // The QML imports com.corvantine, so its types must be registered before the component is
    // created.
    sceneview::registerViewQmlTypes();
    tiletest::TileWorkerFixture fixture(1);
    auto controller = SceneController::create(fixture.worker.get(), fixture.pageId(0));
    // The root document has to exist first: the lambda below dereferences rootText() to focus it
    // and insert into it.
    controller->createRootDocument();
    ASSERT_TRUE(fixture.onScene(fixture.pageId(0), [](Scene &scene) {
        scene.participant()->focus(scene.rootText()->id, 0);
        scene.participant()->insertText(*scene.rootText(), QStringLiteral("one two three"));
    }));
    // Positions 4 to 8 of "one two three" cover "two " with its trailing space, four characters.
    controller->selectTextRange(4, 8);
    ASSERT_TRUE(fixture.settle());
    QPointF end;
    // 13 is the length of the text, so this is the point after its last letter. It is taken while
    // the text is still unmoved, which is also how the page stands when the caret is checked
    // during the drag.
    ASSERT_TRUE(fixture.onScene(
        fixture.pageId(0), [&end](Scene &scene) { end = scene.rootText()->cursorPoint(13, 0); },
        false));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kDragWindow, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *viewport = window->findChild<ClientSceneViewport *>("viewport");
    QObject *overlay = window->findChild<QObject *>("overlay");
    auto *caret = window->findChild<TextInsertCaret *>("caret");
    ASSERT_TRUE(viewport && overlay && caret);

    SceneTileManager tiles(fixture.worker.get(), fixture.pageId(0), QImage::Format_RGB32);
    tiles.setTileSize(QSize(256, 256));
    tiles.setViewportSize(viewport->size().toSize());
    // The middle of the selection goes to the middle of the view. At scale 2 the 700 by 400 window
    // covers 350 by 200 scene units.
    tiles.setFocalPoint(controller->textCursor()->textSelectionBounds().center(), 2.0);
    viewport->setTileManager(&tiles);
    ASSERT_TRUE(tiletest::waitForTiles(tiles));

    auto view = sceneviewtest::standInSceneView(controller.get(), &tiles, fixture.worker.get());
    TextDragHandler handler;
    handler.setSceneView(view.get());
    handler.setTopHotspot(window->findChild<QQuickItem *>("top"));
    handler.setMiddleHotspot(window->findChild<QQuickItem *>("middle"));
    handler.setBottomHotspot(window->findChild<QQuickItem *>("bottom"));
    handler.setVisibleCaret(caret);
    handler.setActive(true);
    // The test never calls updateCaret itself; this connection runs it each time insertMoved is
    // emitted.
    QObject::connect(&handler, &TextDragHandler::insertMoved, &handler,
                     &TextDragHandler::updateCaret);
    // The overlay's handler starts as null and the hotspots call through it, so it must be set
    // before the first mouse event.
    overlay->setProperty("handler", QVariant::fromValue(static_cast<QObject *>(&handler)));
    // Both ends of the selection are handed over before the mouse areas are placed around them.
    handler.setAnchorPosition(controller->textCursor()->textCursorAnchorPosition());
    handler.setCursorPosition(controller->textCursor()->textCursorPosition());
    handler.updateMouseAreas();

    // Press on the selected word and move to the end of the text in a few steps.
    const QPoint from = tiles.sceneToView(handler.topHotspotRect().center()).toPoint();
    // The hotspot rectangle and the text end are in scene units, while mouse events need window
    // positions, hence the mapping. Lifting the target by 4 units moves it up 8 pixels at scale 2.
    const QPoint to = tiles.sceneToView(end - QPointF(0, 4)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(handler.dragging());
    // Multiplying before dividing makes step 8 land exactly on the target. For a distance of 100
    // pixels, step 4 is at 50 and step 8 at 100. The short wait runs the event loop between moves.
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(window.get(), from + (to - from) * step / 8);
        QTest::qWait(20);
    }
    ASSERT_TRUE(fixture.settle());
    // The caret is created hidden, so its visibility shows that the drag has reached it; it is
    // polled because that may come after the mouse move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return caret->isVisible(); }, 10000));

    QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(5000);
    const QImage dragging = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // The caret is a black bar standing where the text ends.
    const QRect bar = QRectF(caret->position(), caret->size()).toRect();
    EXPECT_NEAR(bar.center().x(), tiles.sceneToView(end).x(), 2);
    // Every pixel of the bar must be dark, so a caret that is partly covered or misplaced fails.
    EXPECT_EQ(tiletest::darkPixels(dragging.copy(bar)), bar.width() * bar.height());

    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
    EXPECT_FALSE(handler.dragging());
    ASSERT_TRUE(fixture.settle());
    // Taking out "two " leaves "one three", nine characters. The old end, 13, becomes 9 once the
    // four moved characters are gone, and the word lands there with its space behind it.
    EXPECT_EQ(pageText(fixture), QStringLiteral("one threetwo "));
    ASSERT_TRUE(tiletest::waitForTiles(tiles));
    // A second round covers work that was queued while the first tiles were awaited.
    ASSERT_TRUE(fixture.settle());
    ASSERT_TRUE(tiletest::waitForTiles(tiles));

    swapped.clear();
    window->update();
    swapped.wait(5000);
    const QImage dropped = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const QImage expected
        = fixture.directRender(fixture.pageId(0), tiletest::viewportOf(tiles), tiles.tileSize());
    // The direct render holds the page alone, so a caret still on screen would also break the
    // exact match below.
    EXPECT_FALSE(caret->isVisible());
    EXPECT_EQ(tiletest::differingPixels(dropped, expected), 0);
    EXPECT_GT(tiletest::differingPixels(dropped, dragging), 0);
    dragging.save("/tmp/viewctl-dragging.png");
    // The handler and the tile manager are locals declared after the window and are destroyed
    // before it, so the links are cut while both sides still exist.
    handler.setSceneView(nullptr);
    viewport->setTileManager(nullptr);
}

} // namespace
