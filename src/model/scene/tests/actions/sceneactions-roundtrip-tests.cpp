/*
 * Runs the page's actions through the undo stack and checks that undo and redo restore exactly
 * what was there. The broadest test compares the page as written and read back, before and after
 * each kind of action. The others look at what that text can't show: object identity, node ids,
 * which layer stays current, and whether deleted content returns after a load. All start from the
 * same page, built in SetUp, and address layers, groups and items through the ids and pointers of
 * that live scene.
 */
#include "actions/sceneaction-test-support.h"

#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"

#include <functional>

namespace {

using actiontest::ActionSceneTest;
using actiontest::lineItem;
using actiontest::storedContent;
using actiontest::stroke;

class SceneActionRoundTripTest : public ActionSceneTest
{
public:
    // Builds layer 0 with three strokes and layer 1 with one stroke and a group that holds
    // another. The strokes are appended to the nodes directly, and clearing the stack at the end
    // removes the step left by typing, so each test begins with an empty undo list.
    void SetUp() override
    {
        ActionSceneTest::SetUp();
        scene->createRootDocument();
        type(0, QStringLiteral("Some text"));
        scene->addLayer();
        for (int i = 0; i < 3; ++i)
            layer(0).appendItem(lineItem(stroke({10.0 * i, 400}, 4, {3, 1})));
        layer(1).appendItem(lineItem(stroke({0, 600}, 3, {2, 2})));
        groupId = scene->tree().addNode(layerId(1), QStringLiteral("group"), -1);
        scene->tree().findNode(groupId)->appendItem(lineItem(stroke({5, 700}, 3, {1, 0})));
        // The undo of an added layer makes the one below the top current.
        scene->setCurrentLayer(1);
        stack().clear();
    }

    crdt::Id groupId;
};

// Every kind of action: undo gives back the page as it was stored before, redo the page as
// it was stored after the first run, however often they alternate.
TEST_F(SceneActionRoundTripTest, UndoAndRedoRestoreTheStoredPage)
{
    using Make = std::function<SceneActionPtr(SceneActionRoundTripTest &)>;
    // The rows hold factories, not actions, because ids and items belong to one scene and SetUp
    // replaces the scene for each row. A factory must therefore read them from the fixture it is
    // given, at the moment it runs.
    const std::vector<std::pair<const char *, Make>> rows = {
        {"add item",
         [](auto &t) {
             return std::make_shared<SceneAddItemActionCrdt>(t.layerId(0),
                                                             lineItem(stroke({50, 50}, 5, {1, 1})));
         }},
        {"add items",
         [](auto &t) {
             return std::make_shared<SceneAddItemsActionCrdt>(
                 t.layerId(1),
                 QList<SceneItemPtr> {lineItem(stroke({1, 1}, 2, {1, 0})),
                                      lineItem(stroke({9, 9}, 2, {0, 1}))});
         }},
        {"delete items",
         [](auto &t) {
             // Taking the first and third of three strokes leaves one between them, so undo has to
             // restore each at its own place; appending them at the end would change the stored
             // order.
             const QList<SceneItemPtr> items = t.layer(0).items();
             return std::make_shared<SceneDeleteItemsActionCrdt>(
                 t.layerId(0), QList<SceneItemPtr> {items[0], items[2]});
         }},
        {"insert after",
         [](auto &t) {
             return std::make_shared<SceneInsertItemsAfterActionCrdt>(
                 t.layerId(0),
                 QList<SceneTreeNode::InsertGroup> {
                     {t.layer(0).items()[0]->id, {lineItem(stroke({7, 7}, 3, {1, 2}))}}});
         }},
        {"add layer", [](auto &) { return std::make_shared<SceneAddLayerActionCrdt>(); }},
        {"delete layer",
         [](auto &t) { return std::make_shared<SceneDeleteLayerActionCrdt>(t.layerId(0)); }},
        {"merge layer down",
         [](auto &t) {
             return std::make_shared<SceneMergeLayerDownActionCrdt>(t.layerId(1), t.layerId(0));
         }},
        {"move layer",
         [](auto &t) { return std::make_shared<SceneMoveLayerActionCrdt>(t.layerId(0), 1); }},
        {"layer name",
         [](auto &t) {
             return std::make_shared<SceneSetLayerNameActionCrdt>(t.layerId(1),
                                                                  QStringLiteral("Notes"));
         }},
        {"layer visible",
         [](auto &t) {
             return std::make_shared<SceneSetLayerVisibleActionCrdt>(t.layerId(0), false);
         }},
        {"current layer", [](auto &) { return std::make_shared<SceneSetCurrentLayerAction>(0); }},
        {"background",
         [](auto &) { return std::make_shared<SceneSetBackgroundVisibleAction>(false); }},
        {"text visible",
         [](auto &) { return std::make_shared<SceneSetRootDocumentVisibleAction>(false); }},
        {"create group",
         [](auto &t) { return std::make_shared<SceneCreateGroupActionCrdt>(t.layerId(0)); }},
        // As the anchor manager deletes a group: its items first, so that a load does not
        // bring back a deleted group that still holds strokes.
        {"delete group",
         [](auto &t) {
             auto macro = std::make_shared<SceneMacroAction>();
             macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(
                 t.groupId, t.scene->tree().findNode(t.groupId)->items()));
             macro->addAction(
                 std::make_shared<SceneDeleteGroupActionCrdt>(t.groupId, t.layerId(1)));
             return macro;
         }},
        {"macro",
         [](auto &t) {
             // Three unlike actions on both layers as a single step, so one undo has to take back
             // all of them.
             auto macro = std::make_shared<SceneMacroAction>();
             macro->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(
                 t.layerId(1), QList<SceneItemPtr> {t.layer(1).items().first()}));
             macro->addAction(std::make_shared<SceneSetLayerNameActionCrdt>(
                 t.layerId(0), QStringLiteral("Renamed")));
             macro->addAction(std::make_shared<SceneAddLayerActionCrdt>());
             return macro;
         }},
    };
    for (const auto &[name, make] : rows) {
        SCOPED_TRACE(name);
        // Called again by hand for a new page; it must come before the factory runs, since the
        // factory reads layer and group ids.
        SetUp();
        const QString before = storedContent(*scene);
        ASSERT_TRUE(stack().push(make(*this)));
        const QString after = storedContent(*scene);
        // Guards the row itself: an action that changed nothing in the stored page would pass
        // every comparison below.
        EXPECT_NE(after, before);
        // The second round starts from a state that redo produced, not the first run, and so
        // catches anything an undo or redo leaves behind that disturbs the next one.
        for (int cycle = 0; cycle < 2; ++cycle) {
            stack().undo();
            EXPECT_EQ(storedContent(*scene), before);
            stack().redo();
            EXPECT_EQ(storedContent(*scene), after);
        }
    }
}

TEST_F(SceneActionRoundTripTest, ItemsComeBackAsTheSameObjectsAtTheirDepth)
{
    const QList<SceneItemPtr> items = layer(0).items();
    stack().push(std::make_shared<SceneDeleteItemsActionCrdt>(
        layerId(0), QList<SceneItemPtr> {items[0], items[1]}));
    stack().undo();
    // The lists hold shared pointers, so equality means the same objects in the same order, not
    // strokes that merely look alike.
    EXPECT_EQ(layer(0).items(), items);
    auto item = lineItem(stroke({1, 1}, 2, {1, 1}));
    stack().push(std::make_shared<SceneAddItemActionCrdt>(layerId(0), item));
    // The new stroke lies near y 1 while the layers' own strokes begin at y 400, so it enlarges
    // the bounding rectangle. Redo has to bring that back as well as the item.
    const QRectF grown = scene->itemsBoundingRect();
    stack().undo();
    stack().redo();
    EXPECT_EQ(layer(0).items().last(), item);
    EXPECT_EQ(scene->itemsBoundingRect(), grown);
}

TEST_F(SceneActionRoundTripTest, ActionsOnMissingNodesAreRefusedOrSkipped)
{
    const crdt::Id nowhere(7, 7777);
    qztest::CategoryLogCapture log("qz.scene.action");
    // The unknown parent is noticed on push, which returns false and logs the id.
    EXPECT_FALSE(stack().push(
        std::make_shared<SceneAddItemActionCrdt>(nowhere, lineItem(stroke({0, 0}, 2, {1, 1})))));
    EXPECT_EQ(log.messages().front(),
              QStringLiteral("scene-delete-append-items-crdt: invalid parent: 7:7777"));
    // A swap whose node went away in the meantime (the tree was dropped under the stack)
    // is skipped, not followed.
    stack().push(
        std::make_shared<SceneAddItemActionCrdt>(layerId(0), lineItem(stroke({0, 0}, 2, {1, 1}))));
    scene->tree().clear();
    stack().undo();
    EXPECT_TRUE(log.messages().back().contains(QStringLiteral("is gone, skipped")));
    // Nothing is compared here: redo has to get through without the node, as undo did.
    stack().redo();
}

TEST_F(SceneActionRoundTripTest, LayerLimitAndCurrentLayer)
{
    // The page starts with two layers. Two pushes make four, the next one the fifth, and a sixth
    // is refused, so five is the limit. Each added layer becomes the current one.
    while (scene->layerCount() < 4)
        stack().push(std::make_shared<SceneAddLayerActionCrdt>());
    EXPECT_EQ(scene->currentLayer(), 3);
    ASSERT_TRUE(stack().push(std::make_shared<SceneAddLayerActionCrdt>()));
    EXPECT_EQ(scene->layerCount(), 5);
    EXPECT_EQ(scene->currentLayer(), 4);
    const crdt::Id fifth = layerId(4);
    const QString name = layer(4).name.value;
    EXPECT_FALSE(stack().push(std::make_shared<SceneAddLayerActionCrdt>()));
    stack().undo();
    EXPECT_EQ(scene->currentLayer(), 3);
    stack().redo();
    // Redo must revive the layer under its old id instead of making another, because actions name
    // their layers by id and later steps would lose their target.
    EXPECT_EQ(layerId(4), fifth);
    EXPECT_EQ(layer(4).name.value, name);

    struct Row
    {
        const char *name;
        int current;
        int deleted;
        int currentAfter;
    };
    // The current layer is an index, so deleting a layer below it shifts it: with 3 current,
    // deleting 1 leaves the same layer at 2. Deleting the current top layer 4 moves to 3, and
    // deleting 3 above current 1 changes nothing. The undo in each round puts all five layers back
    // for the next row.
    for (const Row &row : {Row {"below current", 3, 1, 2}, Row {"current top", 4, 4, 3},
                           Row {"above current", 1, 3, 1}}) {
        SCOPED_TRACE(row.name);
        scene->setCurrentLayer(row.current);
        stack().push(std::make_shared<SceneDeleteLayerActionCrdt>(layerId(row.deleted)));
        EXPECT_EQ(scene->currentLayer(), row.currentAfter);
        stack().undo();
        EXPECT_EQ(scene->currentLayer(), row.current);
    }
}

TEST_F(SceneActionRoundTripTest, MovedLayerKeepsTheCurrentLayer)
{
    stack().push(std::make_shared<SceneAddLayerActionCrdt>());
    const crdt::Id middle = layerId(1);
    scene->setCurrentLayer(1);
    const crdt::Id bottom = layerId(0);
    // With layers bottom, middle, top and index 1 current, moving bottom to 2 gives middle, top,
    // bottom. The middle layer is now index 0, so the current index has to change for the same
    // layer to stay current. That is why ids are compared, not indexes.
    stack().push(std::make_shared<SceneMoveLayerActionCrdt>(bottom, 2));
    EXPECT_EQ(layerId(2), bottom);
    EXPECT_EQ(scene->layerIdAt(scene->currentLayer()), middle);
    stack().undo();
    EXPECT_EQ(layerId(0), bottom);
    EXPECT_EQ(scene->layerIdAt(scene->currentLayer()), middle);
}

TEST_F(SceneActionRoundTripTest, MergedLayerHandsItsContentDown)
{
    const QList<SceneItemPtr> bottom = layer(0).items();
    const QList<SceneItemPtr> top = layer(1).items();
    const crdt::Id source = layerId(1);
    stack().push(std::make_shared<SceneMergeLayerDownActionCrdt>(source, layerId(0)));
    EXPECT_EQ(scene->layerCount(), 1);
    const QList<SceneItemPtr> merged = layer(0).items();
    // Its own items, the copy of the line above, the group item of the group moved down.
    ASSERT_EQ(merged.size(), bottom.size() + 2);
    EXPECT_EQ(merged.mid(0, bottom.size()), bottom);
    EXPECT_EQ(merged.last()->type(), SceneItem::Group);
    EXPECT_EQ(scene->tree().parentOf(groupId), layerId(0));
    stack().undo();
    EXPECT_EQ(scene->layerCount(), 2);
    // The source layer gets its original objects back, the group item included, though the layer
    // below had received a copy of the line.
    EXPECT_EQ(layer(1).items(), top);
    // The group item left behind by the moved group stays, unlinked.
    EXPECT_EQ(layer(0).items(SceneItem::Line), bottom);
    EXPECT_EQ(scene->tree().parentOf(groupId), source);
}

// A deleted layer whose strokes stayed live would come back at the next load.
TEST_F(SceneActionRoundTripTest, DeletedLayerStaysDeletedAfterStoreAndLoad)
{
    stack().push(std::make_shared<SceneDeleteLayerActionCrdt>(layerId(0)));
    ASSERT_EQ(scene->layerCount(), 1);
    Scene copy {scene::makeSceneHelpers};
    // The layer count in memory is already 1, so a stroke left live would show up only after
    // writing and reading the page.
    ASSERT_EQ(scenefiletest::readBody(scenefiletest::writeBody(*scene), copy).value(), 1);
    EXPECT_EQ(copy.layerCount(), 1);
    stack().undo();
    EXPECT_EQ(layer(0).items().size(), 3);
}

// So would a group deleted on its own while it holds a stroke.
TEST_F(SceneActionRoundTripTest, DeletedGroupStaysDeletedAfterStoreAndLoad)
{
    stack().push(std::make_shared<SceneDeleteGroupActionCrdt>(groupId, layerId(1)));
    // The node can still be found by its id after the delete; what must be gone is its strokes.
    EXPECT_FALSE(scene->tree().findNode(groupId)->hasItems(SceneItem::Line));
    Scene copy {scene::makeSceneHelpers};
    ASSERT_EQ(scenefiletest::readBody(scenefiletest::writeBody(*scene), copy).value(), 1);
    // Ids survive the file, so the group can be looked up in the copy by the id it has here.
    EXPECT_NE(copy.tree().parentOf(groupId), layerId(1));
    stack().undo();
    EXPECT_EQ(scene->tree().parentOf(groupId), layerId(1));
    EXPECT_EQ(scene->tree().findNode(groupId)->items().size(), 1);
}

} // namespace
