/*
 * Checks the rectangles a Scene works out: content bounds, paper and content rects, the page shown
 * or exported, and the fit to a device page. Paper is centred on x = 0 and starts at y = 0, so a
 * width of 1404 spans -702 to 702. Bounds of items are stored and refreshed by updateBoundingRects
 * or extendBoundingRect, while dirty rects gather until flushChanges. Signals are recorded into
 * lists, which lets the tests check that repeated or empty changes announce nothing.
 */
#include "scene/model/scene.h"

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::record;
using qztest::SceneTest;
using scenetest::label;

// Used in two ways: content may pass the paper's edge by this much and still count as fitting, and
// content that passes the lower edge by more gets this much space below it.
constexpr double exportMargin = 44.68503937007874;

TEST_F(SceneTest, EmptySceneHasNoBoundsAndTheDefaultTextRect)
{
    EXPECT_TRUE(scene->calculateBoundingRect(Scene::Items | Scene::RootDocument).isNull());
    EXPECT_TRUE(scene->boundingRect().isNull());
    // Without a root text there is still a rect with the default text width, centred on x = 0 and
    // without height.
    EXPECT_EQ(scene->rootDocumentBoundingRect(), QRectF(-468, 0, 936, 0));
    EXPECT_EQ(scene->boundingRectWithPendingLines(), QRectF());
}

TEST_F(SceneTest, MarkDirtyCollectsOneRectUntilTheFlush)
{
    layer(0).setOrigin(QPointF(100, 50));
    const auto changes = record<QRectF>(*scene, &Scene::changed);

    // The rect is in the layer's coordinates; the return value is already moved by the layer's
    // origin.
    EXPECT_EQ(scene->markDirty(QRectF(0, 0, 10, 10), scene->layerIdAt(0)), QRectF(100, 50, 10, 10));
    scene->flushChanges();
    scene->markDirty(QRectF(0, 0, 10, 10), crdt::Id());
    scene->markDirty(QRectF(20, 20, 10, 10), crdt::Id());
    // An id without a node is taken as scene coordinates.
    scene->markDirty(QRectF(25, 25, 5, 5), crdt::Id(7, 7));
    scene->flushChanges();
    // The first flush emptied the collected rect, so this one emits nothing.
    scene->flushChanges();
    // A rect without area is no change.
    scene->markDirty(QRectF(5, 5, 0, 10), crdt::Id());
    scene->flushChanges();

    // Three rects between two flushes become one signal with their union, 0 to 30 both ways.
    EXPECT_EQ(*changes, QList<QRectF>({{100, 50, 10, 10}, {0, 0, 30, 30}}));
}

TEST_F(SceneTest, PaperBoundsFollowTheExplicitSize)
{
    struct Row
    {
        QSizeF size;
        QRectF portrait;
        QRectF note;
    };
    // An empty size means 1404 by 1872. The note bounds swap the sides and are centred anew: 1000
    // by 1500 gives a width of 1500 from -750. Until a primary content rect is set, it follows the
    // note bounds.
    const std::vector<Row> rows = {
        {QSizeF(), {-702, 0, 1404, 1872}, {-936, 0, 1872, 1404}},
        {QSizeF(1000, 1500), {-500, 0, 1000, 1500}, {-750, 0, 1500, 1000}},
        {QSizeF(1404, 1872), {-702, 0, 1404, 1872}, {-936, 0, 1872, 1404}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size.width());
        scene->setExplicitPaperSize(row.size);
        EXPECT_EQ(scene->paperPortraitBounds(), row.portrait);
        EXPECT_EQ(scene->paperNoteBounds(), row.note);
        EXPECT_EQ(scene->primaryContentRect(), row.note);
    }
}

TEST_F(SceneTest, PaperSizeChangesAnnounceTheNewRects)
{
    const auto sizes = record<QSizeF>(*scene, &Scene::explicitPaperSizeChanged);
    const auto primary = record<QRectF>(*scene, &Scene::primaryContentRectChanged);
    const auto extended = record<QRectF>(*scene, &Scene::extendedContentRectChanged);
    const auto portrait = record<QRectF>(*scene, &Scene::paperPortraitBoundsChanged);
    const auto note = record<QRectF>(*scene, &Scene::paperNoteBoundsChanged);

    scene->setExtendedContentRect(QRectF(-800, 0, 100, 2000));
    // Setting the same value twice must announce it once; the same is done below for the paper
    // size and the primary rect.
    scene->setExtendedContentRect(QRectF(-800, 0, 100, 2000));
    scene->setExplicitPaperSize(QSizeF(1000, 1500));
    scene->setExplicitPaperSize(QSizeF(1000, 1500));
    EXPECT_EQ(*sizes, QList<QSizeF>({{1000, 1500}}));
    EXPECT_EQ(*primary, QList<QRectF>({{-750, 0, 1500, 1000}}));
    // The new paper joins the extended rect: -800 to -700 united with -750 to 750 is 1550 wide.
    EXPECT_EQ(*extended, QList<QRectF>({{-800, 0, 100, 2000}, {-800, 0, 1550, 2000}}));
    EXPECT_EQ(*portrait, QList<QRectF>({{-500, 0, 1000, 1500}}));
    EXPECT_EQ(*note, QList<QRectF>({{-750, 0, 1500, 1000}}));

    // With a primary content rect (a document page) the paper no longer sets it.
    scene->setPrimaryContentRect(QRectF(-300, 0, 600, 800));
    scene->setPrimaryContentRect(QRectF(-300, 0, 600, 800));
    scene->setExplicitPaperSize(QSizeF(1200, 1600));
    EXPECT_EQ(*primary, QList<QRectF>({{-750, 0, 1500, 1000}, {-300, 0, 600, 800}}));
    EXPECT_EQ(extended->size(), 3);
    // The union is made again from the rect first asked for, not from the earlier result: -800 to
    // -700 with -300 to 300 is 1100 wide. Starting from the 1550 wide rect would have kept it from
    // shrinking.
    EXPECT_EQ(extended->last(), QRectF(-800, 0, 1100, 2000));
    EXPECT_EQ(scene->primaryContentRect(), QRectF(-300, 0, 600, 800));
    EXPECT_EQ(sizes->size(), 2);
}

TEST_F(SceneTest, PageRectCoversTheContentInThePaperItFits)
{
    struct Row
    {
        std::string name;
        QRectF content;
        bool noteWidth;
        QRectF expected;
    };
    // Content from -740 to 740 passes the paper by 38, less than the margin, so the portrait width
    // stays. Content reaching 800 passes it by 98, so the page takes the landscape width but keeps
    // the portrait height of 1872. Downwards, note content ending at 1440 is 36 over and changes
    // nothing, while content ending at 1500 makes the page 1500 plus the margin high.
    const std::vector<Row> rows = {
        {"fits the portrait paper, grows downwards",
         {-600, 100, 1200, 2000},
         false,
         {-702, 0, 1404, 2100 + exportMargin}},
        {"inside the margin still counts as fitting",
         {-740, 100, 1480, 500},
         false,
         {-702, 0, 1404, 1872}},
        {"wider than the portrait paper", {-100, 100, 900, 500}, false, {-936, 0, 1872, 1872}},
        {"note width asked for", {-600, 100, 1200, 500}, true, {-936, 0, 1872, 1404}},
        {"note width, grows past the margin only",
         {-600, 100, 1200, 1340},
         true,
         {-936, 0, 1872, 1404}},
        {"note width, past the margin",
         {-600, 100, 1200, 1400},
         true,
         {-936, 0, 1872, 1500 + exportMargin}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a scene without the content of the row before.
        scene->reset(0);
        layer(0).appendItem(label("content", row.content));
        // Appending an item does not refresh the stored bounds, so this has to come before
        // pageRect.
        scene->updateBoundingRects(Scene::Items);
        EXPECT_EQ(scene->pageRect(row.noteWidth), row.expected);
    }
}

// The editor, the exports, the thumbnails and a paste all take the page from this rule, so a
// row that is wrong here is wrong in all four at once.
TEST(ScenePageRectForTest, ThePageFollowsThePaperTheOrientationAndTheInk)
{
    struct Row
    {
        std::string name;
        QSizeF paper;
        QRectF content;
        bool landscape;
        QRectF expected;
    };
    const QSizeF portrait(1404, 1872);
    // The sides are judged apart from the bottom: ink reaching x = 850 widens the page, ink ending
    // at 2100 lengthens it, and both can happen together. The paper's own size sets the limits, so
    // the larger paper spans -810 to 810, or -1080 to 1080 in landscape.
    const std::vector<Row> rows = {
        {"portrait, no ink", portrait, {}, false, {-702, 0, 1404, 1872}},
        {"portrait, ink inside", portrait, {-500, 200, 900, 600}, false, {-702, 0, 1404, 1872}},
        {"portrait, ink just over the edge, within the margin",
         portrait,
         {-300, 200, 1040, 600},
         false,
         {-702, 0, 1404, 1872}},
        {"portrait, ink beyond the right edge widens to the landscape width",
         portrait,
         {-300, 200, 1150, 600},
         false,
         {-936, 0, 1872, 1872}},
        {"portrait, ink beyond the left edge",
         portrait,
         {-850, 200, 400, 600},
         false,
         {-936, 0, 1872, 1872}},
        {"portrait, ink beyond the bottom grows down",
         portrait,
         {-300, 200, 600, 1900},
         false,
         {-702, 0, 1404, 2100 + exportMargin}},
        {"portrait, ink beyond the right and the bottom",
         portrait,
         {-300, 200, 1150, 1900},
         false,
         {-936, 0, 1872, 2100 + exportMargin}},
        {"landscape, no ink", portrait, {}, true, {-936, 0, 1872, 1404}},
        {"landscape, ink inside", portrait, {-900, 100, 1800, 1200}, true, {-936, 0, 1872, 1404}},
        {"landscape, ink beyond the bottom grows down",
         portrait,
         {-900, 100, 1800, 1500},
         true,
         {-936, 0, 1872, 1600 + exportMargin}},
        {"an empty size is the default paper", {}, {}, false, {-702, 0, 1404, 1872}},
        {"the larger paper", {1620, 2160}, {-700, 100, 1400, 300}, false, {-810, 0, 1620, 2160}},
        {"the larger paper, landscape", {1620, 2160}, {}, true, {-1080, 0, 2160, 1620}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A static function, so the rule is tested without a scene: the ink is passed in as a
        // plain rect, empty for none.
        EXPECT_EQ(Scene::pageRectFor(row.paper, row.content, row.landscape), row.expected);
    }
}

TEST_F(SceneTest, HiddenLayersCountOnlyWithoutVisibleOnly)
{
    scene->addLayer();
    layer(0).appendItem(label("shown", QRectF(0, 0, 10, 10)));
    layer(1).appendItem(label("hidden", QRectF(100, 100, 10, 10)));
    layer(1).setVisible(false);
    scene->createRootDocument();
    const SceneTextItem &text = *rootText();
    // Hiding the text affects the result only where VisibleOnly is asked for, as with the hidden
    // layer.
    scene->setRootDocumentVisible(false);

    EXPECT_EQ(scene->calculateBoundingRect(Scene::Items), QRectF(0, 0, 110, 110));
    EXPECT_EQ(scene->calculateBoundingRect(Scene::Items | Scene::VisibleOnly),
              QRectF(0, 0, 10, 10));
    EXPECT_EQ(scene->calculateBoundingRect(Scene::RootDocument), text.boundingRect());
    EXPECT_TRUE(scene->calculateBoundingRect(Scene::RootDocument | Scene::VisibleOnly).isNull());
}

TEST_F(SceneTest, BoundsUpdatesAnnounceOnlyChanges)
{
    const auto items = record<QRectF>(*scene, &Scene::itemsBoundingRectChanged);
    const auto bounds = record<QRectF>(*scene, &Scene::boundingRectChanged);

    layer(0).appendItem(label("a", QRectF(0, 0, 10, 10)));
    scene->updateBoundingRects(Scene::Items);
    scene->updateBoundingRects(Scene::Items);
    // This lies inside the bounds already stored and must not be announced; the next rect widens
    // them from 10 to 30.
    scene->extendBoundingRect(QRectF(5, 5, 2, 2));
    scene->extendBoundingRect(QRectF(20, 0, 10, 10));
    EXPECT_EQ(*items, QList<QRectF>({{0, 0, 10, 10}, {0, 0, 30, 10}}));
    EXPECT_EQ(*bounds, QList<QRectF>({{0, 0, 10, 10}, {0, 0, 30, 10}}));

    // Other flags leave the items rect as it is.
    layer(0).appendItem(label("b", QRectF(0, 0, 50, 50)));
    // The stored items rect covers hidden layers too, so a result limited to visible ones must not
    // replace it, even though a larger item was just added.
    scene->updateBoundingRects(Scene::Items | Scene::VisibleOnly);
    EXPECT_EQ(scene->itemsBoundingRect(), QRectF(0, 0, 30, 10));
    EXPECT_EQ(items->size(), 2);

    // The root text counts in the scene bounds whether shown or not.
    scene->createRootDocument();
    scene->setRootDocumentVisible(false);
    const QRectF text = rootText()->boundingRect();
    EXPECT_EQ(scene->boundingRect(), QRectF(0, 0, 30, 10) | text);
    rootText()->setCursorIndex(0, 2);
    // Two pending lines add twice their height below the text; the other edges stay.
    const QRectF withPending = text.adjusted(0, 0, 0, 2 * rootText()->pendingLineHeight());
    EXPECT_EQ(scene->boundingRectWithPendingLines(), QRectF(0, 0, 30, 10) | withPending);
}

TEST_F(SceneTest, MapRectFromNodeUsesTheNodeOrigin)
{
    layer(0).setOrigin(QPointF(3, 4));
    const QRectF rect(1, 1, 2, 2);
    // The origin is added to the position and the size is kept: (1, 1) plus (3, 4) is (4, 5).
    EXPECT_EQ(scene->mapRectFromNode(rect, scene->layerIdAt(0)), QRectF(4, 5, 2, 2));
    EXPECT_EQ(scene->mapRectFromNode(rect, crdt::Id()), rect);
    // A counter of 0 is the null id, whatever the author.
    EXPECT_EQ(scene->mapRectFromNode(rect, crdt::Id(5, 0)), rect);
    // No node has this id, so the rect comes back unchanged, as for the null id.
    EXPECT_EQ(scene->mapRectFromNode(rect, crdt::Id(1, 999)), rect);
}

TEST(SceneDevicePageTest, FitToDevicePageScalesIntoThePageOfTheOrientation)
{
    struct Row
    {
        QSizeF size;
        QSizeF page;
        double scale;
    };
    // The scale is the smaller of the two ratios, so the whole content fits. For 468 by 1872 they
    // are 3 and 1, giving 1; for 3744 by 1404 they are 0.5 and 1, giving 0.5. Small content is
    // enlarged as well, and content wider than high gets the landscape page.
    const std::vector<Row> rows = {
        {{1404, 1872}, {1404, 1872}, 1},
        {{702, 936}, {1404, 1872}, 2},
        // Narrower than the page: the height decides.
        {{468, 1872}, {1404, 1872}, 1},
        // Wider: the width decides.
        {{1404, 936}, {1872, 1404}, 1872.0 / 1404},
        {{3744, 1404}, {1872, 1404}, 0.5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size.width());
        const Scene::DevicePageFit fit = Scene::fitToDevicePage(row.size);
        EXPECT_EQ(fit.page, row.page);
        EXPECT_DOUBLE_EQ(fit.scale, row.scale);
        EXPECT_EQ(fit.scaled, row.size * row.scale);
    }
}

} // namespace
