/*
 * Checks the layer operations of SceneController and the layout and width of the root text
 * document. Most tests call the controller, let the posted work settle and then compare the state
 * it mirrors with the scene's items and the undo count. The difference between two undo counts
 * tells how many steps a call made, or that it made none. Spies and log captures are set up after
 * the preparing calls have settled, so that they hold only what the tested call causes. Two tests
 * go below the controller and use the layout action directly, one on a scene and one through its
 * static width lookup.
 */
#include "controller-fixture.h"
#include "controller/roottextlayout.h"
#include "controller/scenelayers.h"

#include "testsupport/category-log.h"

#include "controller/textlayoutactions.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/scenetreenode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using controllertest::ControllerFixture;
using controllertest::strokeAt;
using Layout = SceneTextItem::PreferredLayout;

// The kinds of the items of a layer, in sequence order.
std::vector<int> itemKinds(ControllerFixture &fixture, int layer)
{
    std::vector<int> kinds;
    fixture.onScene(
        fixture.pageId(),
        [&](Scene &scene) {
            const auto node = scene.tree().findNode(scene.layerIdAt(layer));
            // An absent layer gives the same empty list as a layer without items, so a test that
            // expects an empty list has to check the layer count by itself.
            if (!node)
                return;
            for (const SceneItemPtr &item : node->items())
                kinds.push_back(item->type());
        },
        false);
    return kinds;
}

TEST(SceneControllerLayers, AddingStopsAtFiveLayersWithoutAnUndoEntry)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // A new page has one layer. Of the six calls four succeed, giving five layers with the last,
    // index 4, as the current one; the two refused calls leave no undo step.
    for (int i = 0; i < 6; ++i)
        controller->addLayer();
    fixture.settle();
    EXPECT_EQ(controller->layers()->layerCount(), 5);
    EXPECT_EQ(controller->layers()->currentLayer(), 4);
    EXPECT_EQ(fixture.undoCount(), 4);
}

TEST(SceneControllerLayers, DeletingTheOnlyLayerLeavesAFreshOneAndUndoesInOneStep)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // The stroke and the name give the undo below something to bring back.
    controller->addDrawingLine(strokeAt(0, 0));
    controller->setLayerName(0, QStringLiteral("Sketch"));
    fixture.settle();
    const int before = fixture.undoCount();
    // Index 0 names a layer both before and after the deletion; only the id tells the fresh layer
    // from the old one.
    const crdt::Id oldId = controller->layerIdAt(0);
    controller->deleteLayer(0);
    fixture.settle();
    ASSERT_EQ(controller->layers()->layerCount(), 1);
    EXPECT_NE(controller->layerIdAt(0), oldId);
    EXPECT_TRUE(itemKinds(fixture, 0).empty());
    EXPECT_EQ(fixture.undoCount(), before + 1);
    // Deleting the last layer and adding its replacement form one step, so a single undo has to
    // restore the old name and the stroke together and leave no second layer behind.
    controller->undo();
    fixture.settle();
    ASSERT_EQ(controller->layers()->layerCount(), 1);
    EXPECT_EQ(controller->layerName(0), QStringLiteral("Sketch"));
    EXPECT_EQ(itemKinds(fixture, 0), std::vector<int>({SceneItem::Line}));
}

TEST(SceneControllerLayers, IndexesOutsideTheListPostNothing)
{
    struct Row
    {
        const char *name;
        std::function<void(SceneController &)> call;
        const char *warning;
    };
    // The page has one layer, so index 1 is the first one past the end. Index 0 does name a layer,
    // but there is none below it to merge into, which is why mergeLayerDown has a warning of its
    // own.
    const std::vector<Row> rows = {
        {"deleteLayer(-1)", [](SceneController &c) { c.deleteLayer(-1); }, "Lookup of layer idx"},
        {"deleteLayer(count)", [](SceneController &c) { c.deleteLayer(1); }, "Lookup of layer idx"},
        {"setLayerName(5)", [](SceneController &c) { c.setLayerName(5, "x"); },
         "Lookup of layer idx"},
        {"setLayerVisible(-3)", [](SceneController &c) { c.setLayerVisible(-3, false); },
         "Lookup of layer idx"},
        {"clearLinesInLayer(2)", [](SceneController &c) { c.clearLinesInLayer(2); },
         "Lookup of layer idx"},
        {"mergeLayerDown(0)", [](SceneController &c) { c.mergeLayerDown(0); },
         "mergeLayerDown: invalid index: 0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        controller->addDrawingLine(strokeAt(0, 0));
        fixture.settle();
        // Taken after the stroke has settled, so the stroke's own undo step is already counted.
        const int before = fixture.undoCount();
        qztest::CategoryLogCapture log("qz.ui.scenecontroller");
        QSignalSpy layers(controller->layers(), &SceneLayers::layerStatesChanged);
        row.call(*controller);
        fixture.settle();
        EXPECT_EQ(fixture.undoCount(), before);
        EXPECT_EQ(layers.count(), 0);
        // The filter keeps messages that contain the text, so the row needs only the fixed part of
        // the warning and not the index printed with it.
        EXPECT_FALSE(log.messages(QtWarningMsg).filter(row.warning).isEmpty());
    }
}

TEST(SceneControllerLayers, ReadsOfAbsentLayersAnswerTheirDefaults)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // An absent layer counts as visible and has an empty name. The real layer 0, hidden below,
    // shows that the answer is not simply true for every index.
    EXPECT_TRUE(controller->isLayerVisible(-1));
    EXPECT_TRUE(controller->layerName(99).isEmpty());
    controller->setLayerVisible(0, false);
    fixture.settle();
    EXPECT_FALSE(controller->isLayerVisible(0));
}

TEST(SceneControllerLayers, ClearingLinesKeepsImagesAndMakesOneStepPerLayerThatHadAny)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->addDrawingLine(strokeAt(0, 0));
    controller->addDrawingLine(strokeAt(0, 50));
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    controller->pasteClipboardContentAsFloatingSceneImage(controllertest::clipboardOf({}, image),
                                                          QPointF(300, 300));
    // The second layer stays without strokes, so that clearLines meets a layer that exists but
    // gives it nothing to do and must earn no undo step.
    controller->addLayer();
    fixture.settle();
    // Two strokes and one image; asserted, so that the clearing is known to start from all three.
    ASSERT_EQ(itemKinds(fixture, 0).size(), 3u);
    const int before = fixture.undoCount();
    qztest::CategoryLogCapture log("qz.ui.scenecontroller");
    controller->clearLines();
    fixture.settle();
    EXPECT_EQ(itemKinds(fixture, 0), std::vector<int>({SceneItem::Image}));
    // Only the first layer had strokes; indexes 2 to 4 name no layer.
    EXPECT_EQ(fixture.undoCount(), before + 1);
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Lookup of layer idx").size(), 3);
}

TEST(SceneControllerLayers, MovingAndMergingKeepTheCurrentLayerAndTheItems)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->addLayer();
    // The new layer has to be in place and current before the stroke is drawn, because strokes go
    // to the current layer.
    fixture.settle();
    controller->addDrawingLine(strokeAt(0, 0));
    controller->setLayerName(1, QStringLiteral("Top"));
    fixture.settle();
    // The current layer follows the moved layer and not the index: "Top" goes from 1 to 0, and so
    // does the current layer.
    controller->moveLayer(1, 0);
    fixture.settle();
    EXPECT_EQ(controller->layerName(0), QStringLiteral("Top"));
    EXPECT_EQ(controller->layers()->currentLayer(), 0);
    // Index 1 is now the first layer, which is empty. Merging it into "Top" below it must leave
    // the stroke there as the only item.
    controller->mergeLayerDown(1);
    fixture.settle();
    EXPECT_EQ(controller->layers()->layerCount(), 1);
    EXPECT_EQ(itemKinds(fixture, 0), std::vector<int>({SceneItem::Line}));
}

TEST(SceneControllerLayers, PreferredLayoutWritesResolveToALayoutAndAWidth)
{
    // Holds the layout that is written, and the layout and text width that must be read back once
    // the scene has taken it.
    struct Row
    {
        const char *name;
        Layout written;
        Layout layout;
        double width;
    };
    // Narrow and Wide are kept as written. Reflow and None are not stored as such: both end as
    // Medium with its width of 936.
    const std::vector<Row> rows = {
        {"narrow", Layout::Narrow, Layout::Narrow, 740},
        {"wide", Layout::Wide, Layout::Wide, 1152},
        {"reflow becomes medium", Layout::Reflow, Layout::Medium, 936},
        {"none becomes medium", Layout::None, Layout::Medium, 936},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        controller->createRootDocument();
        fixture.settle();
        const int before = fixture.undoCount();
        QSignalSpy running(controller->rootTextLayout(), &RootTextLayout::runningChanged);
        controller->rootTextLayout()->setPreferredLayout(row.written);
        // The running state is set within the call itself, before the scene has done anything, and
        // ends once the work has settled.
        EXPECT_TRUE(controller->rootTextLayout()->running());
        fixture.settle();
        EXPECT_FALSE(controller->rootTextLayout()->running());
        EXPECT_EQ(controller->rootTextLayout()->preferredLayout(), row.layout);
        EXPECT_EQ(controller->rootTextLayout()->textWidth(), row.width);
        // The layout and the width are two undo steps.
        EXPECT_EQ(fixture.undoCount(), before + 2);
    }
}

TEST(SceneControllerLayers, WritingTheCurrentLayoutPostsNothingButTheSameWidthStillRuns)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->createRootDocument();
    fixture.settle();
    const int before = fixture.undoCount();
    // Writing the layout that is already set starts no job, so the running state can be checked at
    // once, without a settle.
    controller->rootTextLayout()->setPreferredLayout(
        controller->rootTextLayout()->preferredLayout());
    EXPECT_FALSE(controller->rootTextLayout()->running());
    QSignalSpy width(controller->rootTextLayout(), &RootTextLayout::textWidthChanged);
    // The width setter, unlike the layout setter, does not drop an equal value: a job starts, but
    // the change signal stays silent because the shown width is the same.
    controller->rootTextLayout()->setTextWidth(controller->rootTextLayout()->textWidth());
    EXPECT_TRUE(controller->rootTextLayout()->running());
    EXPECT_EQ(width.count(), 0);
    controller->rootTextLayout()->setTextWidth(800);
    // Shown before the scene confirms it.
    EXPECT_EQ(controller->rootTextLayout()->textWidth(), 800);
    EXPECT_EQ(width.count(), 1);
    fixture.settle();
    // One step for each of the two width writes, the one with the same value included; the layout
    // write added none.
    EXPECT_EQ(fixture.undoCount(), before + 2);
}

TEST(SceneControllerLayers, LayoutActionsSwapWithTheSceneAndTwoRedosRestoreIt)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->createRootDocument();
    fixture.settle();
    fixture.onScene(fixture.pageId(), [](Scene &scene) {
        // Read before the action runs, because these are the values that the second redo must put
        // back.
        const Layout layout = scene.rootDocumentPreferredTextLayout();
        const double width = scene.rootDocumentTextWidth();
        // The action is run directly on the scene, so the undo stack plays no part in this test.
        SceneSetRootDocumentTextPreferredLayoutAction action(Layout::Wide, 1152);
        action.redo(scene);
        EXPECT_EQ(scene.rootDocumentPreferredTextLayout(), Layout::Wide);
        EXPECT_EQ(scene.rootDocumentTextWidth(), 1152);
        // Each redo swaps the action's values with the scene's. The first put in Wide and 1152 and
        // kept the old pair; the second puts the old pair in again.
        action.redo(scene);
        EXPECT_EQ(scene.rootDocumentPreferredTextLayout(), layout);
        EXPECT_EQ(scene.rootDocumentTextWidth(), width);
    });
}

TEST(SceneControllerLayers, AWidthNamesItsLayoutWithinOnePartInATrillion)
{
    struct Row
    {
        double width;
        Layout layout;
    };
    // A width of 936 * (1 + 1e-13) is off by a tenth of the allowed part and still means Medium.
    // At 937 the difference is about one in a thousand, so no named layout fits and the answer is
    // Auto, as it is for 0.
    const std::vector<Row> rows = {
        {740, Layout::Narrow}, {936 * (1 + 1e-13), Layout::Medium},
        {936, Layout::Medium}, {937, Layout::Auto},
        {1152, Layout::Wide},  {0, Layout::Auto},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(SceneSetRootDocumentTextPreferredLayoutAction::layoutForWidth(row.width),
                  row.layout);
    }
}

TEST(SceneControllerLayers, AutomaticReflowSavesTheWidthAndGivesItBack)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    controller->createRootDocument();
    fixture.settle();
    controller->rootTextLayout()->setTextWidth(740);
    // The width of 740 has to reach the scene before automatic reflow starts, since it is the
    // width to be saved and given back at the end.
    fixture.settle();
    // The view's layout differs from the page's narrow one, so the check below can tell which of
    // the two the reflow rule used.
    controller->setViewPreferredTextLayout(Layout::Wide);
    controller->enableAutoReflow();
    fixture.settle();
    // The rule's own write is posted when the Auto layout arrives.
    fixture.settle();
    // The page's layout is now Auto; with the setting off, the reflow rule then gives it
    // the view's layout.
    EXPECT_EQ(controller->rootTextLayout()->preferredLayout(), Layout::Wide);
    controller->disableAutoReflow();
    fixture.settle();
    // The former width returns, and not the one of the view's Wide layout that was in use
    // meanwhile.
    EXPECT_EQ(controller->rootTextLayout()->textWidth(), 740);
}

} // namespace
