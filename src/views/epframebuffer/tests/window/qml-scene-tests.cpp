// QML scenes drawn through the e-paper render loop into the framebuffer: the picture against
// a committed reference, the node kinds the context gives each item, the damage of a move
// and the screen modes of screen-mode items.

#include "epframebuffer/epframebuffer.h"
#include "epframebuffer/epnode.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/eprenderer.h"
#include "epframebuffer/eprenderloop.h"
#include "epframebuffer/epscreenmodeitem.h"
#include "testsupport/category-log.h"
#include "testsupport/qml-window.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <private/qquickitem_p.h>
#include <private/qquickwindow_p.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Draws a checkerboard of 5 x 5 squares, black where column plus row is even: (0, 0) is black, (5,
// 0) is left unpainted, (5, 5) is black again. At 30 x 30 that makes 18 black squares.
class CheckerItem : public QQuickPaintedItem
{
public:
    void paint(QPainter *painter) override
    {
        for (int y = 0; y < int(height()); y += 5) {
            for (int x = 0; x < int(width()); x += 5) {
                if (((x + y) / 5) % 2 == 0)
                    painter->fillRect(x, y, 5, 5, Qt::black);
            }
        }
    }
};

void registerSceneTypes()
{
    // The static makes the registration run once per process, although every QmlScene asks for it.
    // It has to happen before the QML is compiled, or the EpTest import fails.
    static const bool registered = [] {
        qmlRegisterType<EPScreenModeItem>("EpTest", 1, 0, "EPScreenModeItem");
        qmlRegisterType<CheckerItem>("EpTest", 1, 0, "Checker");
        return true;
    }();
    Q_UNUSED(registered)
}

// The scene: rectangles plain, bordered and rounded, text of two render types, an image, a
// painted item, and a Mono area over a grey rectangle. A screen-mode item lies over what it
// gives its mode: an opaque item above it would keep its own area out of that mode.
const char *const kSceneQml = R"(
import QtQuick
import QtQuick.Window
import EpTest

Window {
    property url imageUrl
    width: 160; height: 120; color: "white"; flags: Qt.FramelessWindowHint
    Rectangle { objectName: "black"; x: 10; y: 10; width: 40; height: 30; color: "black" }
    Rectangle { x: 60; y: 10; width: 50; height: 30; radius: 6; color: "#c0c0c0"
                border.color: "black"; border.width: 2 }
    Text { x: 10; y: 45; text: "Ep"; font.pixelSize: 20; color: "black"
           renderType: Text.QtRendering }
    Text { x: 50; y: 45; text: "Ep"; font.pixelSize: 20; color: "#404040"
           renderType: Text.NativeRendering }
    Image { x: 120; y: 10; width: 30; height: 30; source: imageUrl }
    Checker { x: 90; y: 45; width: 30; height: 30 }
    Rectangle { x: 20; y: 85; width: 120; height: 30; color: "#808080" }
    EPScreenModeItem { objectName: "mono"; mode: EPScreenModeItem.Mono
                       y: 80; width: 160; height: 40 }
}
)";

// Owns everything the scene needs: the folder with the image file, the engine and the window.
// Tests check window first, then show(), and only then use renderer() or picture().
class QmlScene
{
public:
    QmlScene()
    {
        registerSceneTypes();
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, so the image is
        // finished when it is saved.
        QPainter(&image).fillRect(0, 0, 10, 10, Qt::black);
        const QString path = m_folder.filePath(QStringLiteral("image.png"));
        image.save(path);
        QQmlComponent component(&m_engine);
        component.setData(QByteArray(kSceneQml), QUrl());
        // The URL is handed over as an initial property, so it is set before the Image's binding
        // is evaluated. If creation fails, or the root object is no window, the pointer is null. A
        // constructor cannot use ASSERT, so the failure is recorded and the tests stop on the null
        // pointer themselves.
        window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("imageUrl"), QUrl::fromLocalFile(path)}})));
        if (!window)
            ADD_FAILURE() << component.errorString().toStdString();
    }

    // Shows the window and waits for the first frame.
    bool show()
    {
        // Listens before show() so that a swap during the wait for the exposure is not missed.
        QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
        window->show();
        return QTest::qWaitForWindowExposed(window.get())
            && (swapped.count() > 0 || swapped.wait(5000));
    }

    // The cast holds only while the e-paper render loop is in use, and the window has a renderer
    // only once it has been drawn, so show() has to come first.
    EPRenderer *renderer() const
    {
        return static_cast<EPRenderer *>(QQuickWindowPrivate::get(window.get())->renderer);
    }
    // Searches the direct children of the content item only; a nested item would not be found.
    // Returns null after recording a failure, so callers assert on the result.
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> items = window->contentItem()->childItems();
        for (QQuickItem *child : items) {
            if (child->objectName() == QLatin1String(name))
                return child;
        }
        ADD_FAILURE() << "no item " << name;
        return nullptr;
    }
    // The framebuffer's pixels of the window.
    QImage picture() const { return EPFramebuffer::instance()->backbuffer()->copy(0, 0, 160, 120); }

private:
    QTemporaryDir m_folder;
    QQmlEngine m_engine;

public:
    // Goes before the engine that made it.
    std::unique_ptr<QQuickWindow> window;
};

TEST(EPRenderLoopScene, DrawsTheSceneIntoTheFramebuffer)
{
    ASSERT_NE(EPRenderLoop::active(), nullptr);
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    EXPECT_TRUE(qztest::matchesReference(
        scene.picture(), QStringLiteral(QZ_EPFRAMEBUFFER_REFERENCE_DIR "/qml-scene.png"), 2.0));
    EXPECT_EQ(EPFramebuffer::instance()->screenModeMap().region(Mono), QRegion(0, 80, 160, 40));
    // The grab covers the whole back buffer, so the window's 160 x 120 are cut out. Both sides are
    // converted to one format because images of different formats do not compare as equal.
    EXPECT_EQ(scene.window->grabWindow().copy(0, 0, 160, 120).convertToFormat(QImage::Format_RGB32),
              scene.picture().convertToFormat(QImage::Format_RGB32));
}

TEST(EPRenderLoopScene, EveryItemGetsTheBackEndsNodes)
{
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    // A multiset, as the number of nodes of a kind matters and not just their presence.
    std::multiset<QString> kinds;
    int modeEntries = 0;
    for (const EPRenderer::RenderEntry &entry : scene.renderer()->renderList()) {
        // An entry of a screen-mode item carries its own node, so it is counted apart and its
        // geometry node is not asked for a name.
        if (entry.screenModeNode)
            ++modeEntries;
        else
            kinds.insert(EPNode::name(entry.geometryNode));
    }
    EXPECT_EQ(modeEntries, 1);
    // The black, the rounded and the grey Rectangle. For the glyphs only a lower bound is checked,
    // since one text may be split into several nodes.
    EXPECT_EQ(kinds.count(QStringLiteral("rectanglenode")), 3u);
    EXPECT_GE(kinds.count(QStringLiteral("glyphnode")), 2u) << "both render types";
    EXPECT_EQ(kinds.count(QStringLiteral("imagenode")), 1u);
    EXPECT_EQ(kinds.count(QStringLiteral("painternode")), 1u);
    EXPECT_EQ(kinds.count(QStringLiteral("base")), 0u);

    qztest::CategoryLogCapture log("default");
    // This back end offers neither node through the window: both calls return null and each leaves
    // one warning.
    EXPECT_EQ(scene.window->createRectangleNode(), nullptr);
    EXPECT_EQ(scene.window->createImageNode(), nullptr);
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 2);
    EXPECT_EQ(scene.window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
}

TEST(EPRenderLoopScene, MoveDamagesOldAndNewPlaceOnly)
{
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    // Created after the first frame, so entry 0 is the update caused by the move.
    QSignalSpy updated(EPFramebuffer::instance(), &EPFramebuffer::framebufferUpdated);
    QQuickItem *black = scene.item("black");
    ASSERT_NE(black, nullptr);
    black->setX(20);
    ASSERT_TRUE(updated.wait(5000));
    // The item is 40 wide and moves from x 10 to x 20, so old and new place together span x 10 to
    // 59.
    EXPECT_EQ(updated.at(0).at(0).toRect(), QRect(10, 10, 50, 30));
    EXPECT_EQ(scene.renderer()->lastDamage(), QRegion(10, 10, 50, 30));
    // x 15 was covered only before the move, x 55 only after it.
    EXPECT_EQ(scene.picture().pixel(15, 20), qRgb(255, 255, 255));
    EXPECT_EQ(scene.picture().pixel(55, 20), qRgb(0, 0, 0));
}

TEST(EPRenderLoopScene, ModeChangeRefreshesTheItemInItsNewMode)
{
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    QSignalSpy updated(EPFramebuffer::instance(), &EPFramebuffer::framebufferUpdated);
    auto *mono = qobject_cast<EPScreenModeItem *>(scene.item("mono"));
    ASSERT_NE(mono, nullptr);
    // No pixel changes here, only the mode. The item's area must be damaged all the same, or the
    // map would go on listing it as Mono.
    mono->setMode(EPScreenModeItem::Mode::Animation);
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(updated.at(0).at(0).toRect(), QRect(0, 80, 160, 40));
    EXPECT_EQ(EPFramebuffer::instance()->screenModeMap().region(Animation),
              QRegion(0, 80, 160, 40));
    EXPECT_TRUE(EPFramebuffer::instance()->screenModeMap().region(Mono).isEmpty());
    mono->setHeight(20);
    ASSERT_TRUE(updated.wait(5000));
    const auto *node
        = static_cast<const EPScreenModeNode *>(QQuickItemPrivate::get(mono)->paintNode);
    ASSERT_NE(node, nullptr);
    // The node's rectangle is in item coordinates: it starts at 0 although the item lies at y 80.
    // Only the height follows the change from 40 to 20.
    EXPECT_EQ(node->rect, QRectF(0, 0, 160, 20));
}

TEST(EPRenderLoopScene, UpdateRequestWithoutChangeRendersNothing)
{
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    QSignalSpy updated(EPFramebuffer::instance(), &EPFramebuffer::framebufferUpdated);
    QSignalSpy swapped(scene.window.get(), &QQuickWindow::frameSwapped);
    scene.window->requestUpdate();
    // The loop still announces a swapped frame when nothing was drawn. Waiting for it proves that
    // the request was handled, so the zero below is a result and not just a check made too early.
    ASSERT_TRUE(swapped.wait(5000));
    EXPECT_EQ(updated.count(), 0);
    // update() marks the whole window as damage.
    scene.window->update();
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(updated.at(0).at(0).toRect(), QRect(0, 0, 160, 120));
}

TEST(EPRenderLoopScene, ReleasingResourcesInvalidatesTheRenderContext)
{
    QmlScene scene;
    ASSERT_TRUE(scene.window);
    ASSERT_TRUE(scene.show());
    // Fetched before the release, so that the spy is already connected when the context is
    // invalidated.
    QSGRenderContext *context = QQuickWindowPrivate::get(scene.window.get())->context;
    QSignalSpy invalidated(context, &QSGRenderContext::invalidated);
    scene.window->releaseResources();
    EXPECT_EQ(invalidated.count(), 1);
}

} // namespace
