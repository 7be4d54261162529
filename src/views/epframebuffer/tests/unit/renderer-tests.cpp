/*
 * Builds small scene graphs by hand, runs them through the e-paper renderer and checks what comes
 * out: the region a frame returns as damage, the entries of the render list, the screen mode map
 * given to the framebuffer and the pixels of the back buffer. Tests hang nodes below scene.root of
 * a RendererFixture and call frame(). The first frame damages the whole 400 x 300 area, so tests
 * about partial damage run one frame as a baseline, change a node and judge the second frame.
 * swapBuffers() is called with the framebuffer's mutex held wherever a test swaps by hand.
 */
#include "common/scene-builder.h"
#include "testsupport/category-log.h"

#include <QSGFlatColorMaterial>

#include <gtest/gtest.h>

using namespace eptest;

namespace {

TEST(EPRenderer, FirstFrameRepaintsEverythingInContent)
{
    RendererFixture scene;
    scene.root->appendChildNode(makeRectangle(QRectF(10, 10, 50, 50), Qt::black));
    // The rectangle covers only 50 x 50, yet the whole area must be reported: the background
    // around it has to be painted too, which the white pixel at (5, 5) confirms.
    EXPECT_EQ(scene.frame(), QRegion(0, 0, 400, 300));
    const EPScreenModeMap &map = scene.framebuffer.swaps.back().map;
    EXPECT_TRUE(map.isOnly(Content));
    const QImage &pixels = *scene.framebuffer.backbuffer();
    EXPECT_EQ(pixels.pixel(30, 30), qRgb(0, 0, 0));
    EXPECT_EQ(pixels.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(scene.renderer->drawnCount(), 1);
}

TEST(EPRenderer, FrameWithoutChangeDrawsNothing)
{
    RendererFixture scene;
    scene.root->appendChildNode(makeRectangle(QRectF(10, 10, 50, 50), Qt::black));
    scene.frame();
    // Capturing starts after the first frame, so the single message expected below can only come
    // from the second one.
    qztest::CategoryLogCapture log("qz.renderer", true);
    EXPECT_TRUE(scene.frame().isEmpty());
    // Still the one swap of the first frame: a frame without damage must not reach the
    // framebuffer.
    EXPECT_EQ(scene.framebuffer.swaps.size(), 1u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].startsWith("Drawing resulted in no damage: "))
        << log.messages()[0].toStdString();
}

TEST(EPRenderer, MovedRectangleDamagesWhereItWasAndWhereItIs)
{
    RendererFixture scene;
    QSGTransformNode *move = makeTranslation(0, 0);
    scene.root->appendChildNode(makeRectangle(QRectF(0, 0, 300, 200), QColor(200, 200, 200)));
    scene.root->appendChildNode(move);
    move->appendChildNode(makeRectangle(QRectF(10, 10, 50, 50), Qt::black));
    scene.frame();
    QMatrix4x4 matrix;
    matrix.translate(10, 0);
    move->setMatrix(matrix);
    // The rectangle covered x 10 to 59 and now covers x 20 to 69, so the union starts at 10 and is
    // 60 wide.
    EXPECT_EQ(scene.frame(), QRegion(10, 10, 60, 50));
    const QImage &pixels = *scene.framebuffer.backbuffer();
    // The two pixels are chosen outside the overlap: x 15 lies only in the old place and x 65 only
    // in the new one.
    EXPECT_EQ(pixels.pixel(15, 30), qRgb(200, 200, 200)) << "the old place shows what lay below";
    EXPECT_EQ(pixels.pixel(65, 30), qRgb(0, 0, 0));
}

TEST(EPRenderer, PaintedItemThatRepaintsPartDamagesThatPart)
{
    struct Row
    {
        const char *name;
        QRect dirty;
        bool moveToo;
        QRegion expected;
    };
    // The dirty rectangle is in item coordinates and the expected region in scene coordinates. The
    // item sits at (50, 50), so a dirty (10, 10, 20, 20) becomes (60, 60, 20, 20). A null
    // rectangle stands for the whole item. When the item moves as well, a partial rectangle is not
    // enough: both its old and its new place must be repainted in full.
    const std::vector<Row> rows = {
        {"20 x 20 inside", QRect(10, 10, 20, 20), false, QRegion(60, 60, 20, 20)},
        {"whole item", QRect(0, 0, 200, 200), false, QRegion(50, 50, 200, 200)},
        {"no dirty rectangle", QRect(), false, QRegion(50, 50, 200, 200)},
        {"moved as well", QRect(10, 10, 20, 20), true,
         QRegion(50, 50, 200, 200) + QRegion(55, 50, 200, 200)},
    };
    for (const Row &row : rows) {
        RendererFixture scene;
        QSGTransformNode *place = makeTranslation(50, 50);
        auto *painter = new EPPainterNode(nullptr);
        painter->setSize(QSize(200, 200));
        painter->update();
        scene.root->appendChildNode(place);
        place->appendChildNode(painter);
        // This frame uses up the damage of the first paint, so that the next one reports only what
        // the row changes.
        scene.frame();
        if (row.moveToo) {
            QMatrix4x4 matrix;
            matrix.translate(55, 50);
            place->setMatrix(matrix);
        }
        painter->setDirty(row.dirty);
        painter->update();
        EXPECT_EQ(scene.frame(), row.expected) << row.name;
    }
}

TEST(EPRenderer, HiddenSubtreesProduceNoEntries)
{
    RendererFixture scene;
    auto *faint = new QSGOpacityNode;
    // The opacities 0.0005 here and 0.002 further down lie on either side of the limit under which
    // a subtree counts as invisible: the first gives no entry, the second gives one although it
    // can hardly be seen.
    faint->setOpacity(0.0005);
    faint->appendChildNode(makeRectangle(QRectF(0, 0, 50, 50), Qt::black));
    auto *emptyClip = new QSGClipNode;
    // A clip without area hides its children even though the rectangle below it has a size of its
    // own.
    emptyClip->setClipRect(QRectF(100, 100, 0, 0));
    emptyClip->appendChildNode(makeRectangle(QRectF(100, 100, 50, 50), Qt::black));
    auto *visible = new QSGOpacityNode;
    visible->setOpacity(0.002);
    visible->appendChildNode(makeRectangle(QRectF(200, 0, 50, 50), Qt::black));
    scene.root->appendChildNode(faint);
    scene.root->appendChildNode(emptyClip);
    scene.root->appendChildNode(visible);
    scene.frame();
    ASSERT_EQ(scene.renderer->renderList().size(), 1);
    EXPECT_EQ(scene.renderer->renderList()[0].sceneRect, QRectF(200, 0, 50, 50));
    EXPECT_EQ(scene.framebuffer.backbuffer()->pixel(25, 25), qRgb(255, 255, 255));
}

TEST(EPRenderer, ClipLimitsWhatAnEntryShows)
{
    RendererFixture scene;
    auto *clip = new QSGClipNode;
    // The clip rectangle is in the coordinates of the transform above it, so (0, 0, 30, 30) ends
    // up at (10, 10, 30, 30) in the scene. The pixel at (45, 45) is inside the black rectangle but
    // outside this clip.
    clip->setClipRect(QRectF(0, 0, 30, 30));
    QSGTransformNode *place = makeTranslation(10, 10);
    place->appendChildNode(clip);
    clip->appendChildNode(makeRectangle(QRectF(0, 0, 100, 100), Qt::black));
    scene.root->appendChildNode(place);
    scene.frame();
    ASSERT_EQ(scene.renderer->renderList().size(), 1);
    EXPECT_EQ(scene.renderer->renderList()[0].visibleRegion, QRegion(10, 10, 30, 30));
    EXPECT_EQ(scene.framebuffer.backbuffer()->pixel(45, 45), qRgb(255, 255, 255));
}

TEST(EPRenderer, OnlyOpaqueAlignedPrimitivesCoverWhatLiesBelow)
{
    struct Row
    {
        const char *name;
        double opacity;
        double rotation;
        double radius;
        bool covers;
    };
    // Each uncovering row breaks one condition alone: full opacity, edges parallel to the axes, or
    // square corners. A quarter turn keeps the edges parallel, so it still covers.
    const std::vector<Row> rows = {
        {"opaque", 1.0, 0, 0, true},
        {"half opacity", 0.5, 0, 0, false},
        {"rotated 45 degrees", 1.0, 45, 0, false},
        {"rotated 90 degrees", 1.0, 90, 0, true},
        {"rounded, so transparent", 1.0, 0, 4, false},
    };
    for (const Row &row : rows) {
        RendererFixture scene;
        scene.root->appendChildNode(makeRectangle(QRectF(110, 110, 20, 20), Qt::black));
        auto *opacity = new QSGOpacityNode;
        opacity->setOpacity(row.opacity);
        auto *transform = new QSGTransformNode;
        QMatrix4x4 matrix;
        // Turns the cover around its own centre, (120, 120). At 90 degrees it lands on itself. At
        // 45 degrees it still encloses the small rectangle geometrically, since that one's corners
        // are 10 + 10 = 20 from the centre along the axes and the turned square reaches about 28.
        // The entry below must stay visible only because the edges are no longer aligned.
        matrix.translate(120, 120);
        matrix.rotate(float(row.rotation), 0, 0, 1);
        matrix.translate(-120, -120);
        transform->setMatrix(matrix);
        EPRectangleNode *cover = makeRectangle(QRectF(100, 100, 40, 40), Qt::gray);
        cover->setRadius(row.radius);
        cover->update();
        // Added after the small rectangle, so the cover is drawn above it and is entry 1 of the
        // render list.
        scene.root->appendChildNode(opacity);
        opacity->appendChildNode(transform);
        transform->appendChildNode(cover);
        scene.frame();
        ASSERT_EQ(scene.renderer->renderList().size(), 2) << row.name;
        const bool covered = scene.renderer->renderList()[0].visibleRegion.isEmpty();
        EXPECT_EQ(covered, row.covers) << row.name;
        // A covered entry stays in the list, which is why its size is 2 in every row, but it is
        // counted as covered instead of drawn.
        EXPECT_EQ(scene.renderer->coveredCount(), row.covers ? 1 : 0) << row.name;
        EXPECT_EQ(scene.renderer->drawnCount(), row.covers ? 1 : 2) << row.name;
    }
}

TEST(EPRenderer, ScreenModeNodesGiveTheirModeToTheDamageTheyCover)
{
    RendererFixture scene;
    QSGTransformNode *move = makeTranslation(0, 0);
    // A screen-mode entry lies above what it holds.
    EPScreenModeNode *mono = makeScreenMode(QRectF(0, 0, 100, 100), Mono);
    scene.root->appendChildNode(mono);
    mono->appendChildNode(move);
    // Crosses the edge of the Mono area on purpose: x and y 80 to 119 lie partly inside the 100 x
    // 100 square, and only that part may become Mono.
    move->appendChildNode(makeRectangle(QRectF(80, 80, 40, 40), Qt::black));
    scene.frame();
    EPScreenModeMap map = scene.framebuffer.swaps.back().map;
    EXPECT_EQ(map.region(Mono), QRegion(0, 0, 100, 100));
    EXPECT_EQ(map.region(Content), QRegion(0, 0, 400, 300) - QRegion(0, 0, 100, 100));

    // A later frame gives modes to its own damage only: the rest keeps the stored map.
    {
        std::lock_guard lock(scene.framebuffer.mutex);
        scene.framebuffer.swapBuffers(QRect(300, 0, 50, 50), Animation, {});
    }
    QMatrix4x4 matrix;
    matrix.translate(10, 0);
    move->setMatrix(matrix);
    // The union of x 80 to 119 and x 90 to 129 is 50 wide.
    EXPECT_EQ(scene.frame(), QRegion(80, 80, 50, 40));
    map = scene.framebuffer.swaps.back().map;
    EXPECT_EQ(map.region(Mono), QRegion(0, 0, 100, 100));
    EXPECT_EQ(map.region(Animation), QRegion(300, 0, 50, 50));
    EXPECT_EQ(map.region(Content),
              QRegion(0, 0, 400, 300) - QRegion(0, 0, 100, 100) - QRegion(300, 0, 50, 50));
}

TEST(EPRenderer, ScreenModeAreasShrinkToTheUpdateAlignment)
{
    RendererFixture scene;
    scene.framebuffer.alignment = {8, 4};
    scene.root->appendChildNode(makeScreenMode(QRectF(3, 3, 20, 20), Mono));
    scene.frame();
    // The area is rounded inwards. It spans 3 to 23 on both axes; the multiples of 8 inside are 8
    // and 16, giving a width of 8, and the multiples of 4 run from 4 to 20, giving a height of 16.
    EXPECT_EQ(scene.framebuffer.swaps.back().map.region(Mono), QRegion(8, 4, 8, 16));
}

TEST(EPRenderer, ForeignGeometryNodesAreSkippedButTheirChildrenDrawn)
{
    RendererFixture scene;
    // Geometry and material live on the stack and the node only points at them, as it is not
    // flagged as their owner.
    QSGGeometry geometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    QSGFlatColorMaterial material;
    auto *foreign = new QSGGeometryNode;
    foreign->setGeometry(&geometry);
    foreign->setMaterial(&material);
    foreign->appendChildNode(makeRectangle(QRectF(0, 0, 10, 10), Qt::black));
    scene.root->appendChildNode(foreign);
    scene.frame();
    ASSERT_EQ(scene.renderer->renderList().size(), 1);
    EXPECT_EQ(scene.renderer->renderList()[0].sceneRect, QRectF(0, 0, 10, 10));
    // Deletes the nodes while geometry and material still exist. Locals are destroyed in reverse
    // order, so the fixture, declared first, would otherwise outlive both.
    scene.root.reset();
}

TEST(EPRenderer, RemovedAndAddedNodesDamageTheirAreas)
{
    RendererFixture scene;
    EPRectangleNode *gone = makeRectangle(QRectF(10, 10, 20, 20), Qt::black);
    scene.root->appendChildNode(gone);
    scene.frame();
    // A removed node no longer belongs to its parent, so the test deletes it. By the next frame
    // the node is gone, and its old area must come from what the renderer remembered.
    scene.root->removeChildNode(gone);
    delete gone;
    scene.root->appendChildNode(makeRectangle(QRectF(100, 100, 5, 5), Qt::black));
    EXPECT_EQ(scene.frame(), QRegion(10, 10, 20, 20) + QRegion(100, 100, 5, 5));
    EXPECT_EQ(scene.framebuffer.backbuffer()->pixel(20, 20), qRgb(255, 255, 255));
}

TEST(EPRenderer, DebugDumpMarksEntriesOutsideTheDamage)
{
    qztest::CategoryLogCapture log("default", true);
    // Set before the fixture exists, so that it holds while the renderer is built as well as
    // during both frames.
    qputenv("QSG_RENDERER_DEBUG", "render");
    RendererFixture scene;
    QSGTransformNode *move = makeTranslation(0, 0);
    scene.root->appendChildNode(makeRectangle(QRectF(200, 200, 10, 10), Qt::black));
    scene.root->appendChildNode(move);
    move->appendChildNode(makeRectangle(QRectF(10, 10, 10, 10), Qt::black));
    scene.frame();
    QMatrix4x4 matrix;
    matrix.translate(5, 0);
    move->setMatrix(matrix);
    // The first frame dumps its list too; its lines are counted here and cut off below.
    const qsizetype firstFrameLines = log.messages(QtDebugMsg).size();
    scene.frame();
    // Taken back before the first assertion that can leave the test, so that later tests in this
    // process do not dump as well.
    qunsetenv("QSG_RENDERER_DEBUG");
    const QStringList lines = log.messages(QtDebugMsg).mid(firstFrameLines);
    const QStringList entries = lines.filter(" sceneRect=");
    ASSERT_EQ(entries.size(), 2) << lines.join('\n').toStdString();
    // Entry 0 is the rectangle at (200, 200). Nothing lies on top of it, but the second frame
    // damages only x 10 to 24 near the top left, and an entry outside the damage gets the same
    // mark.
    EXPECT_TRUE(entries[0].contains("*obscured*")) << entries[0].toStdString();
    EXPECT_FALSE(entries[1].contains("*obscured*")) << entries[1].toStdString();
    EXPECT_TRUE(lines.contains("Render list has 2 elements"));
}

} // namespace
