// A wheel zoom in a real window, with the page navigation of the program turning the wheel
// into the view change and the view painting a view height beyond its edges: until the new
// tiles arrive, the window shows the earlier tiles scaled to the new view, the bands that
// the render margins held included, not a blank view; then the page as a renderer of its
// own draws it.

#include "sceneview-test-support.h"

#include "sceneview/qmltypes.h"
#include "sceneview/sceneview.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSemaphore>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using viewtest::NotebookFixture;

const QColor kZoomWindowBackground(255, 0, 255);

// Slanted strokes from far above the view to far below it, so that the margins hold some.
QList<Line> tallStrokes()
{
    QList<Line> strokes;
    for (int i = 0; i < 30; ++i)
        strokes.append(tiletest::strokeBetween(QPointF(-280 + i * 19, 250 + (i % 5) * 40),
                                               QPointF(-200 + i * 17, 1550 - (i % 3) * 60),
                                               3.0f + static_cast<float>(i % 3)));
    return strokes;
}

int magentaPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == kZoomWindowBackground ? 1 : 0;
    return count;
}

class SceneViewZoomWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        sceneview::registerViewQmlTypes();
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport com.corvantine 1.0\n"
            "import \"file:" QZ_QML_DIR "\" as App\n"
            "Window { width: 600; height: 500; visible: true; color: 'magenta'\n"
            "  SceneView { id: view; objectName: 'view'; anchors.fill: parent\n"
            "    viewportType: SceneView.ClientViewport; tileSize: Qt.size(256, 256)\n"
            "    renderingTilesBeyondViewport: true }\n"
            "  App.PageNavigation { anchors.fill: parent; sceneView: view } }\n",
            QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view = window->findChild<SceneView *>("view");
        ASSERT_TRUE(view);
        ASSERT_TRUE(viewtest::showPage(*view, notebook, 0));
        ASSERT_TRUE(tiletest::addLinesTo(*view->worker(), notebook.pageId(0), tallStrokes()));
        // The view's own tiles end at its top and bottom edges (rows from 768 to 1280).
        view->setFocalPoint(QPointF(0, 1024), 1.0);
        ASSERT_TRUE(settled());
    }

    void TearDown() override
    {
        release();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool settled()
    {
        return NotebookFixture::settle(view->worker())
            && tiletest::waitForTiles(*view->tileManager());
    }

    // The worker runs nothing more until release: no new tile can arrive meanwhile.
    void holdWorker()
    {
        view->worker()->requestThreadCallback([gate = gate] { gate->acquire(); });
        held = true;
    }
    void release()
    {
        if (held)
            gate->release();
        held = false;
    }

    void wheel(int angle)
    {
        const QPointF at(300, 250);
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    NotebookFixture notebook;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    SceneView *view = nullptr;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    bool held = false;
};

TEST_F(SceneViewZoomWindow, AZoomShowsTheEarlierTilesScaledUntilTheNewOnesArrive)
{
    SceneTileManager &manager = *view->tileManager();
    ASSERT_GT(manager.topRenderMargin(), 0);
    ASSERT_GT(manager.bottomRenderMargin(), 0);

    holdWorker();
    // Three notches out, on the view's centre: the scale becomes 0.512.
    wheel(-360);
    ASSERT_NEAR(manager.scale(), 0.512, 1e-9);
    const QImage scaled = tiletest::shownAfterFrame(*window);
    ASSERT_EQ(scaled.size(), QSize(600, 500));

    // The earlier tiles span x from -512 to 512 and y from 256 to 1792 with the margins,
    // from 768 to 1280 without: on screen x from 38 to 562, and the margins give everything
    // above y 119 and below y 381. Only left and right of them, where nothing was painted
    // yet, is the window seen.
    const QRect margins[] = {QRect(40, 0, 520, 116), QRect(40, 384, 520, 116)};
    EXPECT_EQ(magentaPixels(scaled, QRect(40, 0, 520, 500)), 0);
    for (const QRect &band : margins)
        EXPECT_GT(tiletest::darkPixels(scaled.copy(band)), 100);
    EXPECT_EQ(magentaPixels(scaled, QRect(0, 0, 36, 500)), 36 * 500);
    EXPECT_EQ(magentaPixels(scaled, QRect(564, 0, 36, 500)), 36 * 500);

    EXPECT_TRUE(tiletest::matchesReference(
        scaled, QStringLiteral(QZ_SCENEVIEW_REFERENCE_DIR) + "/zoomed-out-before-new-tiles.png"));

    // Then the new tiles: the page as a renderer of its own draws it.
    release();
    ASSERT_TRUE(settled());
    const QImage sharp = tiletest::shownAfterFrame(*window);
    const QImage direct = tiletest::renderDirectly(
        *view->worker(), notebook.pageId(0), tiletest::viewportOf(manager), manager.tileSize());
    EXPECT_EQ(tiletest::differingPixels(sharp, direct), 0);
}

} // namespace
