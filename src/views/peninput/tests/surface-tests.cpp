/*
 * Checks how the manager shares the screen among pen surfaces, and how a surface behaves with and
 * without one. Surfaces and blockers register through setManager; updateRegions then walks the
 * item tree under the root, gives each active handler its pending region and signals what changed.
 * A surface without a manager is in desktop mode: it turns mouse events into pen strokes and draws
 * into its own image. With a manager it ignores the mouse and maps through the scene instead.
 */
#include "epframebuffer/epscreenmodeitem.h"
#include "peninput/peninputblocker.h"
#include "peninput/peninputsurface.h"
#include "recording-handler.h"
#include "testsupport/category-log.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using pentest::RecordingHandler;

namespace {

// An item that draws something, and so covers what lies below it.
QQuickItem *makeOpaque(QQuickItem *parent, const QRectF &rect)
{
    auto *item = new QQuickItem(parent);
    item->setFlag(QQuickItem::ItemHasContents, true);
    item->setPosition(rect.topLeft());
    item->setSize(rect.size());
    return item;
}

// A root item with a manager for it. Surfaces belong to the root, which deletes them; handlers are
// declared after the scene in the tests and so are destroyed before the surfaces that use them.
struct RegionScene
{
    RegionScene()
    {
        root.setSize(QSizeF(400, 300));
        manager.setRootItem(&root);
    }
    // Siblings stack in the order they are added, so a surface added later lies above the earlier
    // ones.
    PenInputSurface *addSurface(const QRectF &rect, RecordingHandler &handler,
                                QQuickItem *parent = nullptr)
    {
        auto *surface = new PenInputSurface(parent ? parent : &root);
        surface->setPosition(rect.topLeft());
        surface->setSize(rect.size());
        surface->setHandler(&handler);
        // Setting the manager also registers the surface, so the tests need no registerInput of
        // their own.
        surface->setManager(&manager);
        return surface;
    }
    QQuickItem root;
    PenInputSurfaceManager manager;
};

TEST(PenInputSurfaceManager, UpperSurfaceTakesTheOverlap)
{
    RegionScene scene;
    RecordingHandler lower;
    RecordingHandler upper;
    scene.addSurface(QRectF(0, 0, 200, 200), lower);
    scene.addSurface(QRectF(100, 100, 200, 100), upper);
    QSignalSpy inputs(&scene.manager, &PenInputSurfaceManager::activeInputsChanged);
    scene.manager.updateRegions();
    EXPECT_EQ(upper.pendingRegion(), QRegion(100, 100, 200, 100));
    // The surfaces share a square of 100 x 100 pixels at (100, 100). The lower one loses it, so no
    // point of the screen has two handlers.
    EXPECT_EQ(lower.pendingRegion(), QRegion(0, 0, 200, 200) - QRegion(100, 100, 200, 100));
    // Topmost first, the reverse of the order in which they were added.
    EXPECT_EQ(scene.manager.activeInputs(), (QList<PenInputHandler *> {&upper, &lower}));
    EXPECT_EQ(scene.manager.region(), QRegion(0, 0, 200, 200) + QRegion(100, 100, 200, 100));
    EXPECT_EQ(inputs.count(), 1);
}

TEST(PenInputSurfaceManager, ItemsInFrontCoverOrExcludeInput)
{
    struct Row
    {
        const char *name;
        bool excluded;
        bool above;
        QRegion own;
        QRegion total;
    };
    const QRegion whole(0, 0, 200, 200);
    const QRegion covered(150, 0, 100, 100);
    // The item at x = 150 covers the last 50 columns of the surface's upper half. An opaque item
    // takes that piece from the handler and from the total; a blocker takes it from the total
    // alone and leaves the handler's region whole.
    const std::vector<Row> rows = {
        {"opaque item above", false, true, whole - covered, whole - covered},
        {"opaque item below", false, false, whole, whole},
        {"blocker above", true, true, whole, whole - covered},
    };
    for (const Row &row : rows) {
        RegionScene scene;
        RecordingHandler handler;
        // Added before the surface, so it ends up below it and must take nothing away.
        if (!row.above)
            makeOpaque(&scene.root, QRectF(150, 0, 100, 100));
        scene.addSurface(QRectF(0, 0, 200, 200), handler);
        if (row.above) {
            if (row.excluded) {
                auto *blocker = new pefm::libs::peninput::PenInputBlocker(&scene.root);
                blocker->setPosition(QPointF(150, 0));
                blocker->setSize(QSizeF(100, 100));
                blocker->setManager(&scene.manager);
            } else {
                makeOpaque(&scene.root, QRectF(150, 0, 100, 100));
            }
        }
        scene.manager.updateRegions();
        EXPECT_EQ(handler.pendingRegion(), row.own) << row.name;
        EXPECT_EQ(scene.manager.region(), row.total) << row.name;
    }
}

TEST(PenInputSurfaceManager, ScreenModeItemsCoverNothing)
{
    RegionScene scene;
    RecordingHandler handler;
    scene.addSurface(QRectF(0, 0, 200, 200), handler);
    auto *mode = new EPScreenModeItem(&scene.root);
    // Covers the whole root and lies above the surface, yet the surface keeps its full region.
    mode->setSize(QSizeF(400, 300));
    scene.manager.updateRegions();
    EXPECT_EQ(handler.pendingRegion(), QRegion(0, 0, 200, 200));
}

TEST(PenInputSurfaceManager, DisabledOrInvisibleSurfacesGetNoInput)
{
    RegionScene scene;
    RecordingHandler shown;
    RecordingHandler disabled;
    RecordingHandler hidden;
    scene.addSurface(QRectF(0, 0, 50, 50), shown);
    auto *parent = new QQuickItem(&scene.root);
    // The surface itself is not disabled; it inherits the state from its parent, and that is
    // enough to keep it out.
    parent->setEnabled(false);
    scene.addSurface(QRectF(100, 0, 50, 50), disabled, parent);
    scene.addSurface(QRectF(200, 0, 50, 50), hidden)->setVisible(false);
    scene.manager.updateRegions();
    EXPECT_EQ(scene.manager.activeInputs(), (QList<PenInputHandler *> {&shown}));
    EXPECT_EQ(scene.manager.region(), QRegion(0, 0, 50, 50));
}

TEST(PenInputSurfaceManager, UnchangedRegionsSignalNothing)
{
    RegionScene scene;
    RecordingHandler handler;
    PenInputSurface *surface = scene.addSurface(QRectF(10, 10, 50, 50), handler);
    scene.manager.updateRegions();
    // The spies start after the first update, so the changes from nothing to one surface are not
    // counted.
    QSignalSpy inputs(&scene.manager, &PenInputSurfaceManager::activeInputsChanged);
    QSignalSpy region(&scene.manager, &PenInputSurfaceManager::regionChanged);
    // The handler's transform differs from the surface's until the surface gives it.
    scene.manager.updateRegions();
    // Nothing moved, but a handler whose transform differs from its surface's counts as a change
    // of the inputs, though not of the region.
    EXPECT_EQ(inputs.count(), 1);
    // Does by hand what the surface would do, so that the next update finds nothing to report.
    handler.setTransform(surface->sceneTransform(), surface->sceneTransform().inverted());
    scene.manager.updateRegions();
    EXPECT_EQ(inputs.count(), 1);
    EXPECT_EQ(region.count(), 0);
    // Without surfaces both go empty, once.
    delete surface;
    scene.manager.updateRegions();
    scene.manager.updateRegions();
    // One more than before although two updates ran: the second finds the lists already empty and
    // stays silent.
    EXPECT_EQ(inputs.count(), 2);
    EXPECT_EQ(region.count(), 1);
    EXPECT_TRUE(scene.manager.region().isEmpty());
}

TEST(PenInputSurfaceManager, RegistersASurfaceOnce)
{
    RegionScene scene;
    RecordingHandler handler;
    qztest::CategoryLogCapture log("qz.peninput", true);
    PenInputSurface *surface = scene.addSurface(QRectF(0, 0, 10, 10), handler);
    // A second registration, since addSurface made the first. It is ignored: one message and one
    // active input remain.
    scene.manager.registerInput(surface);
    EXPECT_EQ(log.messages(QtDebugMsg).filter("registering input surface:").size(), 1);
    scene.manager.updateRegions();
    EXPECT_EQ(scene.manager.activeInputs().size(), 1);
}

TEST(PenInputBlocker, RegistersWithEachNewManagerOnce)
{
    PenInputSurfaceManager manager;
    pefm::libs::peninput::PenInputBlocker blocker;
    QSignalSpy changed(&blocker, &pefm::libs::peninput::PenInputBlocker::managerChanged);
    qztest::CategoryLogCapture log("qz.peninput", true);
    blocker.setManager(&manager);
    blocker.setManager(&manager);
    blocker.setManager(nullptr);
    // The repeated manager changes nothing, while going back to none is a change. Only the real
    // manager adds the blocker, hence the single message.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(log.messages(QtDebugMsg).filter("adding extended item:").size(), 1);
}

// Delivers the event straight to the item and returns once it is handled, so the tests need
// neither a window nor an event loop. On release no button is held any more.
void sendMouse(QQuickItem *item, QEvent::Type type, QPointF position, Qt::KeyboardModifiers keys)
{
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, position, Qt::LeftButton, buttons, keys);
    QCoreApplication::sendEvent(item, &event);
}

TEST(PenInputSurface, MouseSimulatesAPen)
{
    RecordingHandler handler;
    // A new handler starts locked and no other thread would unlock this one, so a wait in
    // lockMainThread would not end.
    handler.mainThreadLocked = false;
    PenInputSurface surface;
    surface.setSize(QSizeF(40, 30));
    surface.setHandler(&handler);
    EXPECT_EQ(surface.acceptedMouseButtons(), Qt::LeftButton);
    sendMouse(&surface, QEvent::MouseButtonPress, {5, 5}, Qt::AltModifier);
    EXPECT_TRUE(handler.eraserTip);
    EXPECT_EQ(handler.targetImage, &surface.image());
    EXPECT_EQ(surface.image().size(), QSize(40, 30));
    EXPECT_EQ(handler.pendingRegion(), QRegion(0, 0, 40, 30));
    sendMouse(&surface, QEvent::MouseMove, {6, 7}, Qt::AltModifier);
    sendMouse(&surface, QEvent::MouseButtonRelease, {8, 9}, Qt::AltModifier);
    // Alt is still held at the release, so the eraser tip is cleared by the end of the stroke and
    // not by the key.
    EXPECT_FALSE(handler.eraserTip);
    // The press both begins the stroke and adds its first point, and the release adds a last one
    // before the end. A mouse has no pressure or tilt, so 0.7 and 0 stand in throughout.
    EXPECT_EQ(handler.calls(),
              QStringList({"begin 5,5 p0.7", "point 5,5 p0.7 t0,0", "point 6,7 p0.7 t0,0",
                           "point 8,9 p0.7 t0,0", "end", "finalize"}));
    // The handler marks 4 x 4 pixels at each point: (5, 5), (6, 7) and (8, 9) together reach from
    // 5 to 12 across and from 5 to 13 down, which is 7 x 8.
    EXPECT_EQ(surface.dirtyRegion().boundingRect(), QRect(5, 5, 7, 8));

    surface.clearFramebuffer();
    EXPECT_TRUE(surface.image().isNull());
    EXPECT_TRUE(surface.dirtyRegion().isEmpty());
}

TEST(PenInputSurface, DeviceModeTakesNoMouse)
{
    RecordingHandler handler;
    PenInputSurfaceManager manager;
    PenInputSurface surface;
    surface.setHandler(&handler);
    surface.setManager(&manager);
    EXPECT_EQ(surface.acceptedMouseButtons(), Qt::NoButton);
    EXPECT_FALSE(surface.flags().testFlag(QQuickItem::ItemHasContents));
    // Sent directly, past the accepted buttons checked above, and still ignored: the surface's own
    // handling looks at the mode too.
    sendMouse(&surface, QEvent::MouseButtonPress, {5, 5}, {});
    EXPECT_TRUE(handler.calls().isEmpty());
    surface.setManager(nullptr);
    // Without its manager the surface must draw its ink itself again, so it has contents once
    // more.
    EXPECT_TRUE(surface.flags().testFlag(QQuickItem::ItemHasContents));
}

TEST(PenInputSurface, TransformGoesToALineHandlerThroughTheScene)
{
    QQuickItem root;
    PenInputSurfaceManager manager;
    PenInputLineHandler handler;
    auto *surface = new PenInputSurface(&root);
    surface->setPosition(QPointF(30, 40));
    surface->setHandler(&handler);
    surface->setTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(handler.transform(), QTransform::fromScale(2, 2)) << "desktop mode: as given";
    EXPECT_EQ(surface->mapPenPositionToLocal({50, 60}), QPointF(50, 60));
    surface->setManager(&manager);
    // Given again so that the handler takes the scene into account: the scale comes first, then
    // the surface's position, and a point p lands at 2p + (30, 40).
    surface->setTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(handler.transform(), QTransform(2, 0, 0, 2, 30, 40));
    // Only the position is taken off, (50, 60) - (30, 40); the scale given to setTransform plays
    // no part here.
    EXPECT_EQ(surface->mapPenPositionToLocal({50, 60}), QPointF(20, 20));
}

} // namespace
