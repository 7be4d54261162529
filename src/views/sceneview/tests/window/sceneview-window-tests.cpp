// A scene view in a real window: a QML scene binds it to a page of a notebook whose strokes
// the test makes through the document's worker. What the window shows must be the page as a
// renderer of its own draws it, at the view's focal point, before and after a scroll and a
// zoom, and the scroll and the zoom must show the part of the page they ask for.

#include "sceneview-test-support.h"

#include "sceneview/qmltypes.h"
#include "sceneview/sceneview.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using viewtest::NotebookFixture;

// Strokes across the first screen, and a thick bar far below it.
QList<Line> pageStrokes()
{
    QList<Line> strokes;
    for (int i = 0; i < 40; ++i)
        strokes.append(tiletest::strokeBetween(QPointF(-250 + i * 17, 20 + (i % 7) * 60),
                                               QPointF(-180 + i * 19, 480 - (i % 5) * 70),
                                               2.0f + static_cast<float>(i % 4)));
    strokes.append(tiletest::strokeBetween(QPointF(-100, 1200), QPointF(100, 1200), 30.0f));
    return strokes;
}

class SceneViewWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        sceneview::registerViewQmlTypes();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport com.corvantine 1.0\n"
                          "Window { width: 600; height: 500; visible: true; color: 'magenta'\n"
                          "  SceneView { objectName: 'view'; anchors.fill: parent\n"
                          "    viewportType: SceneView.ClientViewport; tileSize: Qt.size(256, 256)"
                          " } }\n",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view = window->findChild<SceneView *>("view");
        ASSERT_TRUE(view);
        view->setProperty("document", QVariant::fromValue(notebook.wrapper.get()));
        view->setProperty("pageId", notebook.pageId(0));
        ASSERT_TRUE(viewtest::waitUntilShown(*view));
        ASSERT_TRUE(tiletest::addLinesTo(*view->worker(), notebook.pageId(0), pageStrokes()));
        ASSERT_TRUE(settled());
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The strokes' repaint has reached the tiles.
    bool settled()
    {
        return NotebookFixture::settle(view->worker())
            && tiletest::waitForTiles(*view->tileManager());
    }

    QImage shownAfterFrame() { return tiletest::shownAfterFrame(*window); }

    QImage expected()
    {
        SceneTileManager &manager = *view->tileManager();
        return tiletest::renderDirectly(*view->worker(), notebook.pageId(0),
                                        tiletest::viewportOf(manager), manager.tileSize());
    }

    // The page's own rectangle on screen, one pixel in from its edges.
    QRect pageOnScreen() const
    {
        const QRectF page = view->tileManager()->sceneToView(QRectF(-702, 0, 1404, 1872));
        return page.toAlignedRect().adjusted(1, 1, -1, -1).intersected(QRect(0, 0, 600, 500));
    }

    NotebookFixture notebook;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    SceneView *view = nullptr;
};

// Tiles are painted at the view's scale and drawn at whole pixels, so texture filtering
// changes nothing: the match is exact.
TEST_F(SceneViewWindow, ShowsThePageAsRenderedDirectlyAndScrollsAndZoomsToTheAskedPart)
{
    const QImage first = shownAfterFrame();
    ASSERT_EQ(first.size(), QSize(600, 500));
    EXPECT_EQ(view->tileManager()->center(), QPointF(0, 250));
    EXPECT_GT(tiletest::darkPixels(first), 2000);
    EXPECT_EQ(tiletest::differingPixels(first, expected()), 0);

    // Scrolled so that the bar's line, at y 1200, sits in the middle of the view.
    view->setFocalPoint(QPointF(0, 1200), 1.0);
    ASSERT_TRUE(settled());
    const QImage scrolled = shownAfterFrame();
    EXPECT_EQ(tiletest::differingPixels(scrolled, expected()), 0);
    EXPECT_LT(qGray(scrolled.pixel(300, 250)), 80);
    EXPECT_GT(qGray(scrolled.pixel(300, 150)), 200);
    EXPECT_GT(qGray(scrolled.pixel(500, 250)), 200);

    // Zoomed out to a quarter: the whole page fits, and inside it the picture is the page.
    view->setFocalPoint(QPointF(0, 936), 0.25);
    ASSERT_TRUE(settled());
    const QImage zoomed = shownAfterFrame();
    const QRect page = pageOnScreen();
    EXPECT_EQ(page, QRect(125, 17, 350, 466));
    EXPECT_EQ(tiletest::differingPixels(zoomed.copy(page), expected().copy(page)), 0);
    // The bar, a quarter of its size, a quarter of its distance below the centre.
    EXPECT_LT(qGray(zoomed.pixel(300, 250 + (1200 - 936) / 4)), 80);
    EXPECT_NE(tiletest::differingPixels(zoomed, first), 0);
}

} // namespace
