// The client viewport under the software scene graph (the process runs with
// QT_QUICK_BACKEND=software, set where the suite is registered), which draws on the thread
// of the window: a change of the tiles is drawn without the window's repaint delay.

#include "tile-test-support.h"

#include "sceneview/clientsceneviewport.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only posted events are delivered between the change and the count, and no timer fires:
// the window's own delayed repaint cannot be the frame counted. The changes of one pass
// still make one frame, and a viewport that blocks its updates draws none.
TEST(ClientViewportSoftwareFrames, AChangeOfTheTilesIsDrawnOnceThePostedEventsAreHandled)
{
    tiletest::TileWorkerFixture fixture;
    QQuickWindow window;
    ClientSceneViewport viewport;
    SceneTileManager manager(fixture.worker.get(), fixture.pageId(0), QImage::Format_RGB32);
    ASSERT_TRUE(tiletest::showStrokeInViewport(fixture, window, viewport, manager));
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    struct Row
    {
        const char *name;
        SceneTileManager::ChangeType type;
        int changes;
        bool blocking;
        int frames;
    };
    for (const Row row : {Row {"the whole view", SceneTileManager::FullUpdate, 1, false, 1},
                          Row {"a segment", SceneTileManager::SegmentUpdate, 1, false, 1},
                          Row {"three in one pass", SceneTileManager::FullUpdate, 3, false, 1},
                          Row {"while blocked", SceneTileManager::FullUpdate, 2, true, 0}}) {
        SCOPED_TRACE(row.name);
        // What the window still had to draw is drawn first, so that only the row's frames
        // count.
        (void)tiletest::shownAfterFrame(window);
        QCoreApplication::sendPostedEvents();
        viewport.setBlockingUpdates(row.blocking);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        for (int i = 0; i < row.changes; ++i)
            Q_EMIT manager.changed(QRect(0, 0, 10, 10), row.type);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(swapped.count(), row.frames);
        viewport.setBlockingUpdates(false);
    }
}

} // namespace
