#include "tile-test-support.h"

#include "sceneview/scenetilemanager.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace {

using tiletest::TileWorkerFixture;

// A manager showing a 600 x 500 view with its centre at (100, 150), tiles of 256 pixels.
std::unique_ptr<SceneTileManager> makeTileManager(TileWorkerFixture &fixture, int page = 0)
{
    auto manager = std::make_unique<SceneTileManager>(fixture.worker.get(), fixture.pageId(page),
                                                      QImage::Format_ARGB32_Premultiplied);
    manager->setTileSize(QSize(256, 256));
    manager->setViewportSize(QSize(600, 500));
    manager->setFocalPoint(QPointF(100, 150), 1.0);
    return manager;
}

QList<Line> someStrokes()
{
    return {tiletest::strokeBetween({-150, 0}, {300, 350}),
            tiletest::strokeBetween({-100, 300}, {320, -50}, 8.0f)};
}

TEST(SceneTileManagerDelivery, TilesCoverTheViewAndMatchADirectRender)
{
    TileWorkerFixture fixture;
    ASSERT_TRUE(fixture.addLines(fixture.pageId(0), someStrokes()));
    auto manager = makeTileManager(fixture);
    QSignalSpy pending(manager.get(), &SceneTileManager::pendingTilesChanged);
    EXPECT_TRUE(manager->pendingTiles());
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    for (const auto &tile : manager->tiles())
        EXPECT_EQ(tile->image.format(), QImage::Format_RGB32);

    const QImage shown = manager->renderTilesToImage(manager->viewportRect());
    const QImage expected = fixture.directRender(fixture.pageId(0), tiletest::viewportOf(*manager),
                                                 manager->tileSize());
    EXPECT_GT(tiletest::darkPixels(expected), 500);
    EXPECT_EQ(tiletest::differingPixels(shown, expected), 0);
    EXPECT_FALSE(manager->pendingTiles());
    EXPECT_GE(pending.count(), 1);
}

// Rows: a change that fits one tile on a fully covered view is painted as a segment; one
// wider than a tile drops and re-renders the tiles under it.
TEST(SceneTileManagerDelivery, SceneChangesArriveAsSegmentsOrFullUpdates)
{
    struct Row
    {
        const char *name;
        QPointF from;
        QPointF to;
        SceneTileManager::ChangeType expected;
    };
    const std::vector<Row> rows = {
        {"small stroke", {50, 100}, {120, 160}, SceneTileManager::SegmentUpdate},
        {"stroke wider than a tile", {-180, 140}, {360, 150}, SceneTileManager::FullUpdate},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TileWorkerFixture fixture;
        ASSERT_TRUE(fixture.addLines(fixture.pageId(0), someStrokes()));
        auto manager = makeTileManager(fixture);
        ASSERT_TRUE(tiletest::waitForTiles(*manager));

        QSignalSpy changes(manager.get(), &SceneTileManager::changed);
        ASSERT_TRUE(
            fixture.addLines(fixture.pageId(0), {tiletest::strokeBetween(row.from, row.to)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0 && !manager->pendingTiles(); },
                                    20000));
        const auto type = changes.last().at(1).value<SceneTileManager::ChangeType>();
        EXPECT_EQ(type, row.expected);

        const QImage shown = manager->renderTilesToImage(manager->viewportRect());
        const QImage expected = fixture.directRender(
            fixture.pageId(0), tiletest::viewportOf(*manager), manager->tileSize());
        EXPECT_EQ(tiletest::differingPixels(shown, expected), 0);
    }
}

// Only the last of two quick requests is shown; the first is interrupted, and whatever it
// still delivers is dropped.
TEST(SceneTileManagerDelivery, OnlyTheLastOfTwoRequestsIsAccepted)
{
    TileWorkerFixture fixture;
    ASSERT_TRUE(fixture.addLines(fixture.pageId(0), someStrokes()));
    qztest::CategoryLogCapture log("qz.ui.scenetilemanager", true);
    auto manager = makeTileManager(fixture);
    manager->updatePolish();
    manager->requestMissingTiles();
    ASSERT_TRUE(tiletest::waitForTiles(*manager));

    QStringList refs;
    QStringList accepted;
    static const QRegularExpression requestRef("request missing tiles, ref=(0x[0-9a-f]+)");
    static const QRegularExpression acceptRef("onTilesReady, \\d+ tiles, ref=(0x[0-9a-f]+)");
    for (const QString &message : log.messages(QtDebugMsg)) {
        if (auto m = requestRef.match(message); m.hasMatch())
            refs.append(m.captured(1));
        if (auto m = acceptRef.match(message); m.hasMatch())
            accepted.append(m.captured(1));
    }
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(accepted, QStringList({refs.at(1)}));
    EXPECT_TRUE(log.messages(QtDebugMsg).join('\n').contains("cancelled pending!"));
}

// A live stroke drawn while a request is pending is drawn again into what that request
// returns, which was rendered without it; with nothing pending it goes into the current
// tiles only. A zoom makes every tile anew, without the stroke, which is not in the scene.
TEST(SceneTileManagerDelivery, LiveStrokesSurviveThePendingRequest)
{
    struct Row
    {
        const char *name;
        bool pendingWhenDrawn;
    };
    for (const Row row : {Row {"request pending", true}, Row {"nothing pending", false}}) {
        SCOPED_TRACE(row.name);
        TileWorkerFixture fixture;
        auto manager = makeTileManager(fixture);
        ASSERT_TRUE(tiletest::waitForTiles(*manager));
        ASSERT_EQ(tiletest::darkPixels(manager->renderTilesToImage(manager->viewportRect())), 0);

        const Line live = tiletest::strokeBetween({0, 100}, {200, 200}, 6.0f);
        if (row.pendingWhenDrawn)
            manager->zoom(1.5);
        QSignalSpy changes(manager.get(), &SceneTileManager::changed);
        manager->renderLineToTiles(live);
        // The viewport repaints only when told: the stroke's pixels are announced at once.
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(1).value<SceneTileManager::ChangeType>(),
                  SceneTileManager::SegmentUpdate);
        EXPECT_TRUE(changes.at(0).at(0).toRect().contains(
            manager->sceneToView(live.boundingRect()).toAlignedRect()));
        EXPECT_GT(tiletest::darkPixels(manager->renderTilesToImage(manager->viewportRect())), 100);
        if (!row.pendingWhenDrawn)
            manager->zoom(1.5);
        ASSERT_TRUE(tiletest::waitForTiles(*manager));
        const int dark = tiletest::darkPixels(manager->renderTilesToImage(manager->viewportRect()));
        if (row.pendingWhenDrawn) {
            EXPECT_GT(dark, 100);
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

// A tile set the view dropped as outdated may still sit in the worker's renderer. A scene
// change after it must not be painted as a segment into the view's older tiles: the
// renderer would keep its own tiles without the change and show them at the next update.
TEST(SceneTileManagerDelivery, AChangeAfterADroppedTileSetIsNotLost)
{
    TileWorkerFixture fixture;
    ASSERT_TRUE(fixture.addLines(fixture.pageId(0), someStrokes()));
    auto manager = makeTileManager(fixture);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));

    // A scroll by half a view, rendered to the end on the worker but dropped by the view.
    manager->moveViewBy(QPointF(-300, 0));
    manager->updatePolish();
    auto rendered = std::make_shared<std::atomic<bool>>(false);
    fixture.worker->requestThreadCallback([rendered] { rendered->store(true); });
    // Waits without processing events, so that the tile set stays queued.
    for (int i = 0; i < 20000 && !rendered->load(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(rendered->load());
    manager->resetPendingJobs();

    ASSERT_TRUE(fixture.addLines(fixture.pageId(0),
                                 {tiletest::strokeBetween({560, 100}, {620, 160}, 6.0f)}));
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    manager->moveViewBy(QPointF(-1, 0));
    ASSERT_TRUE(tiletest::waitForTiles(*manager));

    const QImage shown = manager->renderTilesToImage(manager->viewportRect());
    const QImage expected = fixture.directRender(fixture.pageId(0), tiletest::viewportOf(*manager),
                                                 manager->tileSize());
    EXPECT_EQ(tiletest::differingPixels(shown, expected), 0);
}

TEST(SceneTileManagerDelivery, RemovingItsPageResetsTheManagerOthersDoNot)
{
    TileWorkerFixture fixture(3);
    auto manager = makeTileManager(fixture, 1);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    const QString ownPage = fixture.pageId(1);

    fixture.worker->requestDeletePages({2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.worker->pageCount() == 2; }, 20000));
    QTest::qWait(20);
    EXPECT_FALSE(manager->tiles().empty());

    QSignalSpy changes(manager.get(), &SceneTileManager::changed);
    fixture.worker->requestDeletePages({1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->tiles().empty(); }, 20000));
    EXPECT_EQ(manager->pageId(), ownPage);
    EXPECT_EQ(changes.last().at(1).value<SceneTileManager::ChangeType>(),
              SceneTileManager::FullUpdate);
}

// An invisible view asks for tiles only once the worker has nothing queued.
TEST(SceneTileManagerDelivery, APreloadingViewWaitsForAnEmptyJobQueue)
{
    TileWorkerFixture fixture;
    auto release = std::make_shared<std::atomic<bool>>(false);
    fixture.worker->requestThreadCallback([release] {
        while (!release->load())
            QThread::msleep(1);
    });
    fixture.worker->requestThreadCallback([] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.worker->jobQueueSize() > 0; }, 20000));

    SceneTileManager manager(fixture.worker.get(), fixture.pageId(0), QImage::Format_RGB32);
    manager.setPreloading(true);
    manager.setTileSize(QSize(256, 256));
    manager.setViewportSize(QSize(300, 300));
    manager.updatePolish();
    EXPECT_FALSE(manager.pendingTiles());

    release->store(true);
    ASSERT_TRUE(tiletest::waitForTiles(manager));
}

TEST(SceneTileManagerDelivery, AClosedTransactionRunsUntilItsChangesAreShown)
{
    TileWorkerFixture fixture;
    auto manager = makeTileManager(fixture);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    QSignalSpy running(manager.get(), &SceneTileManager::transactionRunningChanged);

    manager->setTransactionEnabled(true);
    // The worker is held after the stroke, so the request covering it waits until the
    // transaction is closed.
    const Line stroke = tiletest::strokeBetween({0, 0}, {50, 50});
    fixture.worker->requestThreadSceneCallback(fixture.pageId(0), [stroke](Scene *scene) {
        scene->ensureLayer();
        (void)scene->addLine(scene->layerIdAt(0), stroke);
        return true;
    });
    auto release = std::make_shared<std::atomic<bool>>(false);
    fixture.worker->requestThreadCallback([release] {
        while (!release->load())
            QThread::msleep(1);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->pendingTiles(); }, 20000));
    manager->setTransactionEnabled(false);
    EXPECT_TRUE(manager->transactionRunning());
    release->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->transactionRunning(); }, 20000));
    EXPECT_EQ(running.count(), 2);
    EXPECT_GT(tiletest::darkPixels(manager->renderTilesToImage(manager->viewportRect())), 20);
}

TEST(SceneTileManagerDelivery, AGoneWorkerLeavesAManagerThatOnlyMaps)
{
    auto fixture = std::make_unique<TileWorkerFixture>();
    auto manager = makeTileManager(*fixture);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));
    QSignalSpy workerChanged(manager.get(), &SceneTileManager::workerChanged);
    fixture.reset();
    EXPECT_EQ(workerChanged.count(), 1);
    EXPECT_EQ(manager->worker(), nullptr);
    EXPECT_TRUE(manager->pageId().isNull());
    EXPECT_TRUE(manager->tiles().empty());
    manager->moveViewBy(QPointF(10, 0));
    manager->updatePolish();
    EXPECT_FALSE(manager->pendingTiles());
    EXPECT_EQ(manager->sceneToView(manager->viewToScene(QPointF(5, 7))), QPointF(5, 7));
}

} // namespace

namespace {

// The tile lists the manager showed at each full update.
std::vector<SceneTileManager::Tiles> shownTileLists(SceneTileManager &manager,
                                                    const std::function<void()> &change)
{
    std::vector<SceneTileManager::Tiles> shown;
    const auto connection = QObject::connect(&manager, &SceneTileManager::changed,
                                             [&](QRect, SceneTileManager::ChangeType type) {
                                                 if (type == SceneTileManager::FullUpdate)
                                                     shown.push_back(manager.tiles());
                                             });
    change();
    EXPECT_TRUE(tiletest::waitForTiles(manager));
    QObject::disconnect(connection);
    return shown;
}

bool coversView(const SceneTileManager &manager, const SceneTileManager::Tiles &tiles,
                QSizeF sceneTileSize)
{
    QRegion covered;
    for (const auto &tile : tiles)
        if (tile->rect.size() == sceneTileSize)
            covered += manager.sceneToView(tile->rect).toRect();
    return (QRegion(manager.viewportRect()) - covered).isEmpty();
}

} // namespace

// With render margins, a zoom shows the view's new tiles before those of the margins, over
// the earlier scale's tiles, which fill what is not painted yet; the complete set then
// replaces them all. Without margins the complete set is the only one.
TEST(SceneTileManagerDelivery, AZoomShowsTheViewFirstOverTheEarlierScale)
{
    struct Row
    {
        const char *name;
        int margin;
        bool viewFirst;
    };
    const std::vector<Row> rows = {{"no margins", 0, false}, {"margins", 500, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TileWorkerFixture fixture;
        QList<Line> strokes = someStrokes();
        strokes.append(tiletest::strokeBetween({-200, -500}, {300, 900}, 6.0f));
        ASSERT_TRUE(fixture.addLines(fixture.pageId(0), strokes));
        auto manager = makeTileManager(fixture);
        manager->setTopRenderMargin(row.margin);
        manager->setBottomRenderMargin(row.margin);
        ASSERT_TRUE(tiletest::waitForTiles(*manager));
        const SceneTileManager::Tiles before = manager->tiles();

        const auto shown = shownTileLists(*manager, [&] { manager->zoom(0.5); });
        const QSizeF oldSize(256, 256);
        const QSizeF newSize(512, 512);
        // First the old tiles at their new places, last the complete set of the new scale.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), before);
        const auto &last = shown.back();
        EXPECT_TRUE(std::all_of(last.begin(), last.end(),
                                [&](const auto &tile) { return tile->rect.size() == newSize; }));
        EXPECT_TRUE(coversView(*manager, last, newSize));

        const auto mixed = std::find_if(shown.begin(), shown.end(), [&](const auto &tiles) {
            return std::any_of(tiles.begin(), tiles.end(),
                               [&](const auto &tile) { return tile->rect.size() == oldSize; })
                && std::any_of(tiles.begin(), tiles.end(),
                               [&](const auto &tile) { return tile->rect.size() == newSize; });
        });
        ASSERT_EQ(mixed != shown.end(), row.viewFirst);
        if (!row.viewFirst)
            continue;
        // The old tiles lie under the new ones, which cover the view but not yet the margins.
        const auto firstNew = std::find_if(mixed->begin(), mixed->end(), [&](const auto &tile) {
            return tile->rect.size() == newSize;
        });
        EXPECT_TRUE(std::all_of(firstNew, mixed->end(),
                                [&](const auto &tile) { return tile->rect.size() == newSize; }));
        EXPECT_TRUE(coversView(*manager, *mixed, newSize));
        EXPECT_LT(std::size_t(mixed->end() - firstNew), last.size());

        // The view is the page as a renderer of its own draws it.
        const QImage image = manager->renderTilesToImage(manager->viewportRect());
        const QImage expected = fixture.directRender(
            fixture.pageId(0), tiletest::viewportOf(*manager), manager->tileSize());
        EXPECT_EQ(tiletest::differingPixels(image, expected), 0);
    }
}

// The first zoom of a run asks for its tiles at once: they are painted while the view's
// thread is still busy with the zoom's first frame, before any of its timers has run.
TEST(SceneTileManagerDelivery, AZoomAsksForItsTilesAtOnce)
{
    TileWorkerFixture fixture;
    ASSERT_TRUE(fixture.addLines(fixture.pageId(0), someStrokes()));
    auto manager = makeTileManager(fixture);
    ASSERT_TRUE(tiletest::waitForTiles(*manager));

    manager->zoomOnPoint(QPointF(300, 250), 1.25);
    // The worker runs its jobs in turn: this one ends after a request sent before it. The
    // view's thread sleeps meanwhile, so that none of its timers runs.
    auto behind = std::make_shared<std::atomic<bool>>(false);
    fixture.worker->requestThreadSceneCallback(fixture.pageId(0), [behind](Scene *) {
        behind->store(true);
        return false;
    });
    QElapsedTimer waited;
    waited.start();
    while (!behind->load() && waited.elapsed() < 30000)
        QThread::msleep(2);
    ASSERT_TRUE(behind->load());
    // What the worker sent, without a timer.
    QCoreApplication::sendPostedEvents();
    const QSizeF newSize(256 / 1.25, 256 / 1.25);
    EXPECT_TRUE(coversView(*manager, manager->tiles(), newSize));
    EXPECT_FALSE(manager->pendingTiles());
}
