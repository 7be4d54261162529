// The client viewport in a real window: what it shows must be the page as a renderer of its
// own draws it, before and after a scroll and a zoom, with one texture node per tile that
// lives as long as the tile's pixels do.

#include "tile-test-support.h"

#include "sceneview/clientsceneviewport.h"
#include "sceneview/qmltypes.h"

#include "testsupport/category-log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using tiletest::TileWorkerFixture;

// Counts the scene-graph synchronisations of the viewport.
class CountingViewport : public ClientSceneViewport
{
public:
    int paints = 0;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        ++paints;
        return ClientSceneViewport::updatePaintNode(oldNode, data);
    }
};

// A window of 600 x 500 whose QML scene holds a ClientSceneViewport over the whole
// window, showing a page with strokes across it.
class ClientViewportWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        sceneview::registerViewQmlTypes();
        QList<Line> strokes;
        for (int i = 0; i < 40; ++i)
            strokes.append(tiletest::strokeBetween(QPointF(-250 + i * 17, -100 + (i % 7) * 60),
                                                   QPointF(-180 + i * 19, 500 - (i % 5) * 70),
                                                   2.0f + static_cast<float>(i % 4)));
        ASSERT_TRUE(fixture.addLines(fixture.pageId(0), strokes));

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport com.corvantine 1.0\n"
                          "Window { width: 600; height: 500; visible: true; color: 'magenta'\n"
                          "  ClientSceneViewport { objectName: 'viewport'; anchors.fill: parent }"
                          " }\n",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewport = window->findChild<ClientSceneViewport *>("viewport");
        ASSERT_TRUE(viewport);

        manager = std::make_unique<SceneTileManager>(fixture.worker.get(), fixture.pageId(0),
                                                     QImage::Format_RGB32);
        manager->setTileSize(QSize(256, 256));
        manager->setViewportSize(viewport->size().toSize());
        manager->setFocalPoint(QPointF(0, 200), 1.0);
        viewport->setTileManager(manager.get());
        ASSERT_TRUE(tiletest::waitForTiles(*manager));
    }

    QImage shownAfterFrame() { return tiletest::shownAfterFrame(*window); }

    QImage expected()
    {
        return fixture.directRender(fixture.pageId(0), tiletest::viewportOf(*manager),
                                    manager->tileSize());
    }

    TileWorkerFixture fixture;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    ClientSceneViewport *viewport = nullptr;
    std::unique_ptr<SceneTileManager> manager;
};

// Tiles are drawn at whole pixels and scale 1, so linear filtering changes nothing.
TEST_F(ClientViewportWindow, ShowsThePageAsRenderedDirectlyBeforeAndAfterScrollAndZoom)
{
    const QImage first = shownAfterFrame();
    ASSERT_EQ(first.size(), QSize(600, 500));
    EXPECT_GT(tiletest::darkPixels(first), 2000);
    EXPECT_EQ(tiletest::differingPixels(first, expected()), 0);

    manager->moveViewBy(QPointF(0, -250));
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    EXPECT_EQ(tiletest::differingPixels(shownAfterFrame(), expected()), 0);

    manager->zoom(2.0);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    const QImage zoomed = shownAfterFrame();
    EXPECT_EQ(tiletest::differingPixels(zoomed, expected()), 0);
    EXPECT_NE(tiletest::differingPixels(zoomed, first), 0);
}

// While tiles are preserved (a gesture), a zoom only stretches the existing texture nodes:
// none is created or deleted, and the picture is the old one twice as large.
TEST_F(ClientViewportWindow, AZoomWithoutNewTilesKeepsEveryTextureNode)
{
    (void)shownAfterFrame();
    manager->setPreservingTiles(true);
    qztest::CategoryLogCapture log("qz.ui.clientsceneviewport", true);
    manager->zoomOnPoint(QPointF(0, 0), 2.0);
    const QImage stretched = shownAfterFrame();
    for (const QString &message : log.messages(QtDebugMsg)) {
        EXPECT_FALSE(message.startsWith("creating")) << message.toStdString();
        EXPECT_FALSE(message.startsWith("deleting")) << message.toStdString();
    }
    // The top-left quarter of the old picture, doubled.
    const QImage before = manager->renderTilesToImage(manager->viewportRect());
    EXPECT_LT(tiletest::differingPixels(stretched, before, 80),
              stretched.width() * stretched.height() / 50);
}

// The tiles of the render margins are kept, but a texture is made for a tile only once it
// comes into view: after a scroll into the margin the view is whole again, with a texture
// made for each tile that came into view and for no other.
TEST_F(ClientViewportWindow, ATileOfTheMarginsGetsItsTextureOnceItIsInView)
{
    const QRectF view(QPointF(0, 0), viewport->size());
    const auto inView = [&] {
        QSet<QString> keys;
        for (const auto &tile : manager->tiles()) {
            if (manager->sceneToView(tile->rect).intersects(view))
                keys.insert(QString::number(tile->image.cacheKey()));
        }
        return keys;
    };
    const auto created = [](const qztest::CategoryLogCapture &log) {
        QSet<QString> keys;
        for (const QString &message : log.messages(QtDebugMsg)) {
            if (message.startsWith("creating a new tile for key "))
                keys.insert(message.section(' ', -1));
        }
        return keys;
    };
    QSet<QString> shownBefore;
    {
        qztest::CategoryLogCapture log("qz.ui.clientsceneviewport", true);
        manager->setTopRenderMargin(300);
        manager->setBottomRenderMargin(300);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !manager->pendingTiles()
                    && manager->tiles().size() > std::size_t(inView().size());
            },
            20000));
        EXPECT_EQ(tiletest::differingPixels(shownAfterFrame(), expected()), 0);
        shownBefore = inView();
        EXPECT_TRUE(created(log).subtract(shownBefore).isEmpty());
    }
    qztest::CategoryLogCapture log("qz.ui.clientsceneviewport", true);
    manager->setPreservingTiles(true);
    manager->moveViewBy(QPointF(0, -250));
    EXPECT_EQ(tiletest::differingPixels(shownAfterFrame(), expected()), 0);
    const QSet<QString> cameIntoView = QSet<QString>(inView()).subtract(shownBefore);
    EXPECT_FALSE(cameIntoView.isEmpty());
    EXPECT_EQ(created(log), cameIntoView);
}

// A segment painted into one tile gives that tile new pixels, so exactly one texture is
// replaced.
TEST_F(ClientViewportWindow, ASegmentReplacesOneTexture)
{
    (void)shownAfterFrame();
    qztest::CategoryLogCapture log("qz.ui.clientsceneviewport", true);
    QSignalSpy changes(manager.get(), &SceneTileManager::changed);
    ASSERT_TRUE(
        fixture.addLines(fixture.pageId(0), {tiletest::strokeBetween({10, 10}, {60, 40}, 5.0f)}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return changes.count() > 0 && !manager->pendingTiles(); }, 20000));
    ASSERT_EQ(changes.last().at(1).value<SceneTileManager::ChangeType>(),
              SceneTileManager::SegmentUpdate);
    const QImage shown = shownAfterFrame();
    QStringList created;
    QStringList deleted;
    for (const QString &message : log.messages(QtDebugMsg)) {
        if (message.startsWith("creating a new tile for key "))
            created.append(message.section(' ', -1));
        if (message.startsWith("deleting unused tile "))
            deleted.append(message.section(' ', -1));
    }
    ASSERT_EQ(created.size(), 1);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_NE(created.at(0), deleted.at(0));
    EXPECT_EQ(tiletest::differingPixels(shown, expected()), 0);
}

TEST_F(ClientViewportWindow, WithoutTilesOrManagerTheViewportShowsNothing)
{
    QSignalSpy changed(viewport, &ClientSceneViewport::tileManagerChanged);
    viewport->setTileManager(manager.get());
    EXPECT_EQ(changed.count(), 0);
    manager->reset();
    const QImage empty = shownAfterFrame();
    EXPECT_EQ(empty.pixelColor(300, 250), QColor(Qt::magenta));

    manager->reload();
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    EXPECT_NE(shownAfterFrame().pixelColor(300, 250), QColor(Qt::magenta));
    manager.reset();
    EXPECT_EQ(viewport->tileManager(), nullptr);
    EXPECT_EQ(shownAfterFrame().pixelColor(300, 250), QColor(Qt::magenta));
}

TEST(ClientViewportBlocking, ChangesWhileBlockedCostOneRepaintAfterwards)
{
    QQuickWindow window;
    CountingViewport viewport;
    ASSERT_TRUE(tiletest::showFillingWindow(window, viewport, QSize(100, 100)));
    SceneTileManager manager;
    manager.setViewportSize(QSize(100, 100));
    viewport.setTileManager(&manager);
    QTest::qWait(100);

    struct Row
    {
        const char *name;
        int changesWhileBlocked;
        int repaintsAfter;
    };
    for (const Row row : {Row {"no change", 0, 0}, Row {"two changes", 2, 1}}) {
        SCOPED_TRACE(row.name);
        viewport.setBlockingUpdates(true);
        for (int i = 0; i < row.changesWhileBlocked; ++i)
            Q_EMIT manager.changed(QRect(0, 0, 10, 10), SceneTileManager::FullUpdate);
        QTest::qWait(100);
        const int before = viewport.paints;
        viewport.setBlockingUpdates(false);
        QTest::qWait(150);
        EXPECT_EQ(viewport.paints - before, row.repaintsAfter);
    }
}

} // namespace

#include "sceneview/textinsertcaret.h"

namespace {

TEST(TextInsertCaret, RequestsWithinOneFrameAskForThePositionOnce)
{
    QQuickWindow window;
    window.resize(50, 50);
    TextInsertCaret caret;
    caret.setParentItem(window.contentItem());
    caret.setSize(QSizeF(4, 20));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy needed(&caret, &TextInsertCaret::positionNeeded);
    caret.scheduleUpdate();
    caret.scheduleUpdate();
    caret.scheduleUpdate();
    ASSERT_TRUE(needed.wait(2000));
    QTest::qWait(50);
    EXPECT_EQ(needed.count(), 1);
    const QImage shown = window.grabWindow();
    EXPECT_EQ(shown.pixelColor(2, 10), QColor(Qt::black));
}

} // namespace
