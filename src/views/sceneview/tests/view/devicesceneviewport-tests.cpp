/*
 * Drives a device viewport over a framebuffer held in memory and checks which of two routes a tile
 * change takes: a repaint requested from Qt Quick, or a direct write into the back buffer followed
 * by a push of the changed region. The tile manager emits the change, the viewport picks the
 * route, and the recorded pushes, the pixels and the pending request show the choice. Setting a
 * manager leaves a repaint request pending, so a test that wants the direct route has to paint the
 * viewport once first. The remaining tests cover blocked updates, white filling and the loss of
 * the manager.
 */
#include "sceneview/devicesceneviewport.h"

#include "testsupport/category-log.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A framebuffer in memory that records its pushes.
class TestFramebuffer : public EPFramebuffer
{
public:
    explicit TestFramebuffer(Backend backend, QSize size = QSize(400, 300)) : m_backend(backend)
    {
        QImage image(size, QImage::Format_RGB32);
        // Black marks what has not been touched: the viewport fills uncovered areas with white, so
        // any white pixel found later was painted by it.
        image.fill(Qt::black);
        setBuffers({image, QImage(), nullptr});
        setScreenModeMap(EPScreenModeMap(size));
    }
    Backend backend() const override { return m_backend; }
    Capabilities capabilities() const override { return Capability::None; }
    void sync() override { }
    const QImage &image() { return *backbuffer(); }

    QList<QRect> pushes;
    // Whether each push was made in the pen mode.
    QList<bool> penModes;

protected:
    void swapBuffers_impl(const QRegion &region, const EPScreenModeMap &map, UpdateFlags) override
    {
        // Several rectangles are recorded as the one around them all. An empty region is recorded
        // too, as an empty rectangle, so a push of nothing still adds an entry.
        pushes.append(region.boundingRect());
        // True only if the whole region lies inside the map's pen region, as the intersection must
        // give the region back unchanged. An empty region passes as well.
        penModes.append((map.region(EPScreenMode::Pen) & region) == region);
    }

private:
    Backend m_backend;
};

// A manager whose only tile is a red 100 x 100 square at the scene origin, shown at scale 1
// with the origin at the view's top-left.
struct OneTileManager
{
    OneTileManager()
    {
        // The focal point is the middle of the view (400 / 2 = 200, 300 / 2 = 150), so at scale 1
        // scene and view coordinates are the same and the tests can use one set of numbers for
        // both. No tile is added here; the test that needs one adds it.
        manager.setViewportSize(QSize(400, 300));
        manager.setFocalPoint(QPointF(200, 150), 1.0);
    }
    SceneTileManager manager;
};

// What Qt Quick does for a requested repaint, which clears the request.
void paintOnce(DeviceSceneViewport &viewport)
{
    // One pixel is enough, since only the effect on the viewport's request matters and the picture
    // is thrown away.
    QImage sink(1, 1, QImage::Format_RGB32);
    QPainter painter(&sink);
    viewport.paint(&painter);
}

// The window is never shown, so a repaint request stays pending until a test calls paintOnce and
// can be checked without a race against a real frame.
struct ViewportInWindow
{
    ViewportInWindow()
    {
        viewport.setParentItem(window.contentItem());
        viewport.setSize(QSizeF(400, 300));
    }
    // Declared before the viewport and so destroyed after it: the content item that is the
    // viewport's parent item outlives it.
    QQuickWindow window;
    DeviceSceneViewport viewport;
};

TEST(DeviceSceneViewport, RepaintRequestsOutsideTheItemAreIgnored)
{
    ViewportInWindow fixture;
    qztest::CategoryLogCapture log("qz.ui.devicesceneviewport", true);
    // The item covers 400 x 300 from its origin, so a rectangle at (500, 500) misses it completely
    // and must leave neither a request nor a debug message. The second rectangle, at (10, 10),
    // shows that a request inside the item does register.
    fixture.viewport.requestRepaint(QRect(500, 500, 10, 10));
    EXPECT_TRUE(log.messages(QtDebugMsg).isEmpty());
    EXPECT_FALSE(fixture.viewport.repaintRequested());
    fixture.viewport.requestRepaint(QRect(10, 10, 10, 10));
    EXPECT_TRUE(fixture.viewport.repaintRequested());
}

TEST(DeviceSceneViewport, BlockedRequestsBecomeOneDirtyRepaint)
{
    ViewportInWindow fixture;
    DeviceSceneViewport &viewport = fixture.viewport;
    QSignalSpy blocking(&viewport, &DeviceSceneViewport::blockingUpdatesChanged);
    viewport.setBlockingUpdates(true);
    viewport.requestRepaint(QRect(10, 10, 10, 10));
    viewport.markDirty(QRectF(100.5, 100, 10, 10));
    EXPECT_FALSE(viewport.repaintRequested());
    // The dirty area is the rectangle around both requests, in whole pixels. The fractional one
    // spans x from 100.5 to 110.5 and is widened to the pixels 100 to 110, while y covers the
    // pixels 100 to 109. The corners given to QRect are inclusive, hence (110, 109).
    EXPECT_EQ(viewport.dirtyArea(), QRect(QPoint(10, 10), QPoint(110, 109)));
    viewport.setBlockingUpdates(false);
    // One signal for blocking and one for unblocking. Unblocking also turns the collected area
    // into a request and empties it, so that it is not repainted a second time.
    EXPECT_EQ(blocking.count(), 2);
    EXPECT_TRUE(viewport.repaintRequested());
    EXPECT_TRUE(viewport.dirtyArea().isNull());
}

TEST(DeviceSceneViewport, PaintFillsWhatNoTileCoversWithWhite)
{
    OneTileManager tiles;
    ViewportInWindow fixture;
    auto tile = std::make_shared<scene::renderer::Tile>(QRectF(0, 0, 100, 100), QSize(100, 100));
    tile->image.fill(Qt::red);
    // Stands in for a delivered tile set: the list belongs to the manager, not its const
    // accessor's callers.
    const_cast<SceneTileManager::Tiles &>(tiles.manager.tiles()).push_back(tile);
    fixture.viewport.setTileManager(&tiles.manager);

    QImage target(400, 300, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    // The clip divides the target into three zones. (50, 50) lies on the tile and is red, (150,
    // 50) and (50, 150) lie inside the clip but off the tile and become white, and (250, 250) lies
    // beyond the clip and keeps its black although the viewport covers it.
    painter.setClipRect(QRect(0, 0, 200, 200));
    fixture.viewport.paint(&painter);
    painter.end();
    EXPECT_EQ(target.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(150, 50), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(50, 150), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(250, 250), QColor(Qt::black));
}

// The direct path is taken only by a device framebuffer in fast mono mode with nothing
// else pending; every other case repaints through Qt Quick.
TEST(DeviceSceneViewport, SegmentsTakeTheDirectPathOnlyWhenNothingElseIsPending)
{
    struct Row
    {
        const char *name;
        EPFramebuffer::Backend backend;
        bool fastMono;
        bool repaintPending;
        bool blocked;
        bool direct;
    };
    // The first row meets every condition of the direct path and each later row breaks exactly one
    // of them, so a failing row names the condition at fault.
    const std::vector<Row> rows = {
        {"device framebuffer", EPFramebuffer::Backend::Test, true, false, false, true},
        {"desktop framebuffer", EPFramebuffer::Backend::Desktop, true, false, false, false},
        {"fast mono off", EPFramebuffer::Backend::Test, false, false, false, false},
        {"unpainted full update", EPFramebuffer::Backend::Test, true, true, false, false},
        {"blocked", EPFramebuffer::Backend::Test, true, false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        OneTileManager tiles;
        ViewportInWindow fixture;
        TestFramebuffer framebuffer(row.backend);
        DeviceSceneViewport &viewport = fixture.viewport;
        viewport.setFramebuffer(&framebuffer);
        viewport.setMinimalChangesInFastMono(row.fastMono);
        // Covers the whole view, so the push is not cut down by the mono text area and must equal
        // the changed rectangle.
        viewport.setMonoTextArea(QRectF(0, 0, 400, 300));
        viewport.setTileManager(&tiles.manager);
        // Clears the request left by setting the manager. Without this, each row would start with
        // a repaint pending and the first could not go direct. The row's own pending request or
        // block has to come after it.
        paintOnce(viewport);
        if (row.repaintPending)
            viewport.requestRepaint(QRect(0, 0, 5, 5));
        if (row.blocked)
            viewport.setBlockingUpdates(true);
        Q_EMIT tiles.manager.changed(QRect(20, 30, 40, 50), SceneTileManager::SegmentUpdate);
        EXPECT_EQ(framebuffer.pushes.size(), row.direct ? 1 : 0);
        if (row.direct) {
            // The change covers x from 20 to 59 and y from 30 to 79, so (30, 40) below lies inside
            // it and (10, 10) outside, where the back buffer must stay black.
            EXPECT_EQ(framebuffer.pushes.at(0), QRect(20, 30, 40, 50));
            EXPECT_TRUE(framebuffer.penModes.at(0));
            // No tile covers the area: it was painted white into the back buffer.
            EXPECT_EQ(framebuffer.image().pixelColor(30, 40), QColor(Qt::white));
            EXPECT_EQ(framebuffer.image().pixelColor(10, 10), QColor(Qt::black));
            EXPECT_FALSE(viewport.repaintRequested());
        } else {
            EXPECT_EQ(framebuffer.image().pixelColor(30, 40), QColor(Qt::black));
            // A blocked viewport only collects its dirty area and requests nothing until it is
            // unblocked, so that row is exempt.
            EXPECT_TRUE(viewport.repaintRequested() || row.blocked);
        }
    }
}

TEST(DeviceSceneViewport, TheDirectPathIsLimitedToThePenRegionAndPushedInsideMonoText)
{
    OneTileManager tiles;
    ViewportInWindow fixture;
    TestFramebuffer framebuffer(EPFramebuffer::Backend::Swtcon);
    PenInputLineHandler pen;
    pen.setPendingRegion(QRegion(QRect(30, 30, 10, 10)));
    DeviceSceneViewport &viewport = fixture.viewport;
    viewport.setFramebuffer(&framebuffer);
    viewport.setPenInputHandler(&pen);
    viewport.setMinimalChangesInFastMono(true);
    viewport.setMonoTextArea(QRectF(0, 0, 35, 300));
    viewport.setTileManager(&tiles.manager);
    paintOnce(viewport);

    EXPECT_TRUE(viewport.repaintToFramebuffer(QRect(20, 20, 100, 100)));
    ASSERT_EQ(framebuffer.pushes.size(), 1);
    // The push is the overlap of three areas: the request (20, 20, 100, 100), the pen region (30,
    // 30, 10, 10) and the mono text area, which ends at x = 35. That leaves x from 30 to 34, a
    // width of 5, and the full height of 10.
    EXPECT_EQ(framebuffer.pushes.at(0), QRect(30, 30, 5, 10));
    // Painting is limited by the pen region alone: x = 35 is past the mono text area but is still
    // painted. (45, 45) is within the request but outside the pen region, so it stays black.
    EXPECT_EQ(framebuffer.image().pixelColor(35, 35), QColor(Qt::white));
    EXPECT_EQ(framebuffer.image().pixelColor(45, 45), QColor(Qt::black));

    // Outside the mono text area the push is empty, though the back buffer was painted.
    viewport.setMonoTextArea(QRectF());
    EXPECT_TRUE(viewport.repaintToFramebuffer(QRect(20, 20, 100, 100)));
    EXPECT_TRUE(framebuffer.pushes.at(1).isEmpty());
}

TEST(DeviceSceneViewport, SettingTheSameManagerAgainRequestsNothing)
{
    OneTileManager tiles;
    ViewportInWindow fixture;
    QSignalSpy changed(&fixture.viewport, &DeviceSceneViewport::tileManagerChanged);
    fixture.viewport.setTileManager(&tiles.manager);
    EXPECT_TRUE(fixture.viewport.repaintRequested());
    // Clears the first request, so that one made by the second call would be seen.
    paintOnce(fixture.viewport);
    fixture.viewport.setTileManager(&tiles.manager);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(fixture.viewport.repaintRequested());
}

// The viewport does not own its manager; whichever goes first, nothing dangles.
TEST(DeviceSceneViewport, AManagerDeletedFirstLeavesNothingToPaint)
{
    ViewportInWindow fixture;
    auto manager = std::make_unique<SceneTileManager>();
    fixture.viewport.setTileManager(manager.get());
    manager.reset();
    EXPECT_EQ(fixture.viewport.tileManager(), nullptr);
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    fixture.viewport.paint(&painter);
    painter.end();
    // With no manager, paint does not even fill with white, so the target keeps its black.
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::black));
    fixture.viewport.setTileManager(nullptr);
}

} // namespace
