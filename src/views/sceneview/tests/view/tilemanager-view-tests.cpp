/*
 * Tests how a SceneTileManager with no worker or page handles its view, its properties and its
 * signals. Most tests take a manager from unboundManager(), which is already polished and so has
 * no tiles pending, then attach spies, make one kind of change and compare signal counts and
 * state. The order matters: a spy attached earlier would also count the setup, and a skipped
 * polish would leave pendingTiles() true before the change under test. Updates are deferred, so a
 * test either calls updatePolish() itself or lets the event loop run.
 */
#include "sceneview/scenetilemanager.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Bundles the spies for one manager. They count from construction onwards, so create this after
// the setup and before the change under test.
struct ViewSignals
{
    explicit ViewSignals(SceneTileManager &manager)
        : transform(&manager, &SceneTileManager::transformChanged),
          changed(&manager, &SceneTileManager::changed),
          pending(&manager, &SceneTileManager::pendingTilesChanged)
    { }
    QSignalSpy transform;
    // Each entry holds the changed rectangle in view pixels, then the ChangeType.
    QSignalSpy changed;
    QSignalSpy pending;
};

// Returns a manager showing 1600 x 1200 scene units (800 / 0.5 by 600 / 0.5) centred on (100,
// 200), so x runs from -700 to 900 and y from -400 to 800. The expected values in the tests below
// derive from these numbers.
std::unique_ptr<SceneTileManager> unboundManager()
{
    auto manager = std::make_unique<SceneTileManager>();
    manager->setViewportSize(QSize(800, 600));
    manager->setFocalPoint(QPointF(100, 200), 0.5);
    // Setting the size and focal point asks for tiles. Polishing here settles that request, so a
    // later pendingTiles() reflects only what the test did.
    manager->updatePolish();
    return manager;
}

// Rows: a view change, and whether it moves the view (then transformChanged and a full
// update follow, with the values already new).
TEST(SceneTileManagerView, ViewChangesEmitOnlyWhenTheViewMoves)
{
    // Static, so the captureless lambdas in the table can use it.
    static const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char *name;
        std::function<void(SceneTileManager &)> change;
        // Drives the signal counts and the pendingTiles() check alike: a view that moves must also
        // ask for tiles.
        bool moves;
        QPointF center;
        double scale;
    };
    const std::vector<Row> rows = {
        {"same focal point and scale",
         [](auto &m) {
             m.setFocalPoint({100, 200}, 0.5);
         },
         false,
         {100, 200},
         0.5},
        {"focal point within the fuzzy tolerance",
         [](auto &m) {
             // The offset is 1e-13 of the coordinate, which Qt's fuzzy comparison treats as equal
             // although the two doubles differ.
             m.setFocalPoint({100 + 1e-11, 200}, 0.5);
         },
         false,
         {100, 200},
         0.5},
        {"scale differing in the last bit",
         [](auto &m) {
             // Scale, unlike the focal point, has no tolerance: even the next double after 0.5
             // counts as a change and must be stored exactly.
             m.setFocalPoint({100, 200}, std::nextafter(0.5, 1.0));
         },
         true,
         {100, 200},
         std::nextafter(0.5, 1.0)},
        {"zoom(2) at scale 0.5", [](auto &m) { m.zoom(2); }, true, {100, 200}, 1.0},
        {"move by half a view",
         [](auto &m) {
             // The delta is in view pixels and drags the content, so the centre goes the other
             // way: 400 / 0.5 = 800 scene units, and 100 - 800 = -700.
             m.moveViewBy({400, 0});
         },
         true,
         {-700, 200},
         0.5},
        {"move by nothing",
         [](auto &m) {
             m.moveViewBy({0, 0});
         },
         false,
         {100, 200},
         0.5},
        {"non-finite scale",
         [](auto &m) {
             m.setFocalPoint({100, 200}, nan);
         },
         false,
         {100, 200},
         0.5},
        {"zoom on the view centre",
         [](auto &m) {
             // (400, 300) is the middle of the 800 x 600 view, the one point whose zoom leaves the
             // centre in place.
             m.zoomOnPoint({400, 300}, 2);
         },
         true,
         {100, 200},
         1.0},
        {"scroll a visible point",
         [](auto &m) {
             // The scene origin lies inside the visible range of -700 to 900 by -400 to 800, so no
             // scroll is needed.
             m.scrollToMakeScenePositionVisible({0, 0});
         },
         false,
         {100, 200},
         0.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = unboundManager();
        ViewSignals spies(*manager);
        std::vector<std::pair<QPointF, double>> seen;
        // Reads the manager from inside the signal, which catches an emission made before the new
        // centre and scale are stored. Reading them after the call could not show that.
        QObject::connect(manager.get(), &SceneTileManager::transformChanged,
                         [&] { seen.emplace_back(manager->center(), manager->scale()); });
        row.change(*manager);
        EXPECT_EQ(spies.transform.count(), row.moves ? 1 : 0);
        EXPECT_EQ(spies.changed.count(), row.moves ? 1 : 0);
        EXPECT_EQ(manager->pendingTiles(), row.moves);
        EXPECT_EQ(manager->center(), row.center);
        EXPECT_EQ(manager->scale(), row.scale);
        if (row.moves) {
            // Must be an ASSERT, because seen[0] is read next.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].first, row.center);
            EXPECT_EQ(spies.changed.at(0).at(0).toRect(), QRect(0, 0, 800, 600));
            EXPECT_EQ(spies.changed.at(0).at(1).value<SceneTileManager::ChangeType>(),
                      SceneTileManager::FullUpdate);
        }
    }
}

// A scene point maps to (point - centre) * scale + middle of the viewport. Here the middle is
// (200, 150), so view (0, 0) is scene (50 - 200 / 2, 60 - 150 / 2) = (-50, -15). No polish runs
// first: the mappings must be right as soon as the setters return.
TEST(SceneTileManagerView, MappingsFollowTheViewAtAnyTime)
{
    SceneTileManager manager;
    EXPECT_EQ(manager.scale(), 1.0);
    EXPECT_EQ(manager.center(), QPointF(0, 0));
    manager.setViewportSize(QSize(400, 300));
    manager.setFocalPoint(QPointF(50, 60), 2.0);
    EXPECT_EQ(manager.sceneToView(QPointF(50, 60)), QPointF(200, 150));
    EXPECT_EQ(manager.viewToScene(QPointF(0, 0)), QPointF(-50, -15));
    EXPECT_EQ(manager.sceneToView(QRectF(50, 60, 10, 10)), QRectF(200, 150, 20, 20));
    EXPECT_EQ(manager.sceneToViewTransform().map(QPointF(50, 60)), QPointF(200, 150));
    EXPECT_EQ(manager.viewToSceneTransform().map(QPointF(200, 150)), QPointF(50, 60));
}

TEST(SceneTileManagerView, ANewBoundaryAppliesAtTheNextViewChange)
{
    auto manager = unboundManager();
    ViewSignals spies(*manager);
    QSignalSpy boundary(manager.get(), &SceneTileManager::sceneBoundingRectChanged);
    manager->setSceneBoundingRect(QRectF(500, 500, 2000, 2000));
    // Repeats the same rectangle, which must not signal again.
    manager->setSceneBoundingRect(QRectF(500, 500, 2000, 2000));
    EXPECT_EQ(boundary.count(), 1);
    EXPECT_EQ(manager->center(), QPointF(100, 200));
    EXPECT_EQ(spies.transform.count(), 0);
    manager->moveViewBy(QPointF(1, 0));
    // The move alone would put the left edge at -702, so reaching 500 shows that the boundary was
    // applied. At 2000 units wide it has room for the 1600 visible ones.
    EXPECT_GE(manager->viewToScene(QPointF(0, 0)).x(), 500);
}

// Rows: each property write, written twice; the second write changes nothing.
TEST(SceneTileManagerView, PropertyWritesSignalOnceAndAskForTiles)
{
    struct Row
    {
        const char *name;
        // Held as a SIGNAL() string, so signals of different properties fit one column and go
        // straight to QSignalSpy.
        const char *signal;
        // Must write a value other than the default, or the first write would not signal either.
        std::function<void(SceneTileManager &)> write;
        bool asksForTiles;
    };
    const std::vector<Row> rows = {
        {"tile size", SIGNAL(tileSizeChanged()),
         [](auto &m) {
             m.setTileSize({128, 128});
         },
         true},
        {"left margin", SIGNAL(leftRenderMarginChanged()),
         [](auto &m) { m.setLeftRenderMargin(5); }, true},
        {"bottom margin", SIGNAL(bottomRenderMarginChanged()),
         [](auto &m) { m.setBottomRenderMargin(5); }, true},
        {"antialiasing", SIGNAL(tileAntialiasingChanged()),
         [](auto &m) { m.setTileAntialiasing(true); }, true},
        {"colour theme", SIGNAL(colorThemeChanged()),
         [](auto &m) { m.setColorTheme(SceneRenderContext::LightTheme); }, true},
        {"background filter", SIGNAL(backgroundFilterChanged()),
         [](auto &m) { m.setBackgroundFilter("invert"); }, true},
        {"unselected items", SIGNAL(unselectedIncludedChanged()),
         [](auto &m) { m.setUnselectedIncluded(false); }, true},
        {"preloading", SIGNAL(preloadingChanged()), [](auto &m) { m.setPreloading(true); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = unboundManager();
        QSignalSpy spy(manager.get(), row.signal);
        row.write(*manager);
        EXPECT_EQ(manager->pendingTiles(), row.asksForTiles);
        // Clears the request of the first write. Without it the last check could not tell whether
        // the second write asked for tiles.
        manager->updatePolish();
        row.write(*manager);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(manager->pendingTiles());
    }
}

TEST(SceneTileManagerView, AnUnchangedPreservingTilesWriteIsLoggedButSilent)
{
    auto manager = unboundManager();
    // Starts after the setup, so the single message expected below comes from the setter alone.
    qztest::CategoryLogCapture log("qz.ui.scenetilemanager", true);
    QSignalSpy spy(manager.get(), &SceneTileManager::preservingTilesChanged);
    manager->setPreservingTiles(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(manager->pendingTiles());
    ASSERT_EQ(log.messages(QtDebugMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtDebugMsg).at(0).endsWith("setPreservingTiles: false -> false"));
}

TEST(SceneTileManagerView, ANewViewportSizeChangesTheTransformWithoutARepaint)
{
    auto manager = unboundManager();
    ViewSignals spies(*manager);
    QSignalSpy size(manager.get(), &SceneTileManager::viewportSizeChanged);
    manager->setViewportSize(QSize(400, 400));
    EXPECT_EQ(size.count(), 1);
    // The scene centre is drawn at the middle of the viewport, so a new size shifts the mapping
    // even at the same scale.
    EXPECT_EQ(spies.transform.count(), 1);
    EXPECT_EQ(spies.changed.count(), 0);
    EXPECT_TRUE(manager->pendingTiles());
}

TEST(SceneTileManagerView, PolishesCoalesceIntoOneTimer)
{
    auto manager = unboundManager();
    ViewSignals spies(*manager);
    manager->moveViewBy(QPointF(1, 0));
    manager->moveViewBy(QPointF(1, 0));
    manager->setTileSize(QSize(64, 64));
    // The first move raises the pending state; the next two requests find it already set and add
    // no signal.
    EXPECT_EQ(spies.pending.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->pendingTiles(); }, 1000));
    // An unbound manager requests nothing, and a polish that ends without a request is
    // silent.
    EXPECT_EQ(spies.pending.count(), 1);
}

TEST(SceneTileManagerView, ResetClosesATransactionWithoutTransactionEnabledChanged)
{
    auto manager = unboundManager();
    manager->setTransactionEnabled(true);
    EXPECT_TRUE(manager->transactionRunning());
    // These spies start once the transaction is open, so they count only what reset() emits.
    QSignalSpy enabled(manager.get(), &SceneTileManager::transactionEnabledChanged);
    QSignalSpy running(manager.get(), &SceneTileManager::transactionRunningChanged);
    ViewSignals spies(*manager);
    manager->reset();
    EXPECT_FALSE(manager->transactionRunning());
    EXPECT_FALSE(manager->transactionEnabled());
    EXPECT_EQ(enabled.count(), 0);
    EXPECT_EQ(running.count(), 1);
    EXPECT_EQ(spies.changed.count(), 1);
}

TEST(SceneTileManagerView, WithoutTilesTheImageIsWhite)
{
    auto manager = unboundManager();
    // The rectangle's offset selects the area but does not pad the image, which is 30 x 40.
    const QImage image = manager->renderTilesToImage(QRect(10, 20, 30, 40));
    ASSERT_EQ(image.size(), QSize(30, 40));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

// The setup has already settled its own request, so there is no pending state to drop and nothing
// to announce.
TEST(SceneTileManagerView, ResetPendingJobsWithoutARequestEmitsNothing)
{
    auto manager = unboundManager();
    QSignalSpy pending(manager.get(), &SceneTileManager::pendingTilesChanged);
    manager->resetPendingJobs();
    EXPECT_EQ(pending.count(), 0);
}

} // namespace
