// The client viewport under Qt Quick's threaded OpenGL render loop (the process runs with
// QSG_RENDER_LOOP=threaded under Xvfb, set where the suite is registered), which draws on a
// thread of its own: a change of the tiles is drawn without the window's repaint delay.

#include "tile-test-support.h"

#include "sceneview/clientsceneviewport.h"

#include <QDeadlineTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Only posted events are delivered on the window's thread after the change, and no timer
// fires there: the window's own delayed repaint cannot be the frame that comes.
TEST(ClientViewportThreadedFrames, AChangeOfTheTilesIsDrawnOnceThePostedEventsAreHandled)
{
    tiletest::TileWorkerFixture fixture;
    QQuickWindow window;
    ClientSceneViewport viewport;
    std::atomic<int> swapped {0};
    std::atomic<bool> onItsOwnThread {true};
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            onItsOwnThread = onItsOwnThread && QThread::currentThread() != window.thread();
            ++swapped;
        },
        Qt::DirectConnection);
    SceneTileManager manager(fixture.worker.get(), fixture.pageId(0), QImage::Format_RGB32);
    ASSERT_TRUE(tiletest::showStrokeInViewport(fixture, window, viewport, manager));
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    struct Row
    {
        const char *name;
        SceneTileManager::ChangeType type;
        int changes;
    };
    for (const Row row : {Row {"the whole view", SceneTileManager::FullUpdate, 1},
                          Row {"a segment", SceneTileManager::SegmentUpdate, 1},
                          Row {"three in one pass", SceneTileManager::FullUpdate, 3}}) {
        SCOPED_TRACE(row.name);
        // What the window still had to draw is drawn first, with its timers, so that only
        // the row's change is left.
        (void)tiletest::shownAfterFrame(window);
        QCoreApplication::sendPostedEvents();
        const int before = swapped;
        for (int i = 0; i < row.changes; ++i)
            Q_EMIT manager.changed(QRect(0, 0, 10, 10), row.type);
        const QDeadlineTimer bound(20000);
        while (swapped == before && !bound.hasExpired()) {
            QCoreApplication::sendPostedEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(swapped, before);
    }
    EXPECT_TRUE(onItsOwnThread);
}

} // namespace
