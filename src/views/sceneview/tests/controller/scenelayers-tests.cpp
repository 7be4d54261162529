/*
 * Checks the GUI side's list of layers against the scene of a real page. An operation on the list
 * is posted as a job, the scene changes, and its signals come back through mirrorStates and
 * mirrorCurrentLayer, so a test has to settle before it reads the result. Some cases call the
 * mirror functions themselves, either to count notifications or to put the mirror out of step with
 * the scene on purpose.
 */
#include "page-fixture.h"

#include "testsupport/qstring-print.h"

#include "controller/scenelayers.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/scene.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The layers of a notebook's first page, following the scene as the controller's mirror
// does.
struct LayersFixture : controllertest::PageFixture
{
    LayersFixture() : layers(poster, this)
    {
        onScene(pageId(), [this](Scene &scene) {
            // When the scene emits on another thread than the one layers lives in, the automatic
            // connection queues the call, so the mirror is written on its own thread.
            QObject::connect(&scene, &Scene::layerStatesChanged, &layers,
                             &SceneLayers::mirrorStates);
            QObject::connect(&scene, &Scene::currentLayerChanged, &layers,
                             &SceneLayers::mirrorCurrentLayer);
            // The page had its layer before the connections were made. Without this announcement
            // the mirror would start out empty, and the tests that read idAt(0) straight after
            // construction would get a default id.
            scene.notifyLayerStatesChanged();
        });
    }

    // Reads the scene's undo count with flush off, so that looking does not make the scene
    // announce anything. The result stays 0 if the work does not run.
    int undoCount()
    {
        int count = 0;
        onScene(
            pageId(), [&](Scene &scene) { count = scene.actionStack()->undoCount(); }, false);
        return count;
    }

    // Built from the base's poster, which as part of the base exists before this member and is
    // destroyed after it.
    SceneLayers layers;
};

// Builds a state whose identity rests on the counter alone: equal counters give equal ids,
// whatever the name and visibility. Fields not set here keep their defaults.
Scene::LayerState layerState(const char *name, bool visible, quint64 counter)
{
    Scene::LayerState state;
    state.name = QString::fromLatin1(name);
    state.visible = visible;
    state.id = crdt::Id(1, counter);
    return state;
}

TEST(SceneLayers, MirrorRulesStoreAndNotifyOnlyAChangedValue)
{
    LayersFixture fixture;
    SceneLayers &layers = fixture.layers;
    const QList<Scene::LayerState> two = {layerState("A", true, 100), layerState("B", false, 101)};
    // The spies come after the fixture, so the first announcement made in its constructor is not
    // counted.
    QSignalSpy states(&layers, &SceneLayers::layerStatesChanged);
    QSignalSpy current(&layers, &SceneLayers::currentLayerChanged);
    QSignalSpy background(&layers, &SceneLayers::backgroundVisibleChanged);
    struct Row
    {
        const char *name;
        std::function<void()> apply;
        int states, current, background;
    };
    // The rows share one object and build on each other, so their order matters: "the same list
    // again" is a repeat only because the row before stored that list. The renamed list keeps its
    // ids and visibility, which shows that a name alone counts as a change.
    const std::vector<Row> rows = {
        {"a new list", [&] { layers.mirrorStates(two); }, 1, 0, 0},
        {"the same list again", [&] { layers.mirrorStates(two); }, 0, 0, 0},
        {"a renamed layer",
         [&] {
             QList<Scene::LayerState> renamed = two;
             renamed[1].name = QStringLiteral("C");
             layers.mirrorStates(renamed);
         },
         1, 0, 0},
        {"another current layer", [&] { layers.mirrorCurrentLayer(1); }, 0, 1, 0},
        {"the same current layer", [&] { layers.mirrorCurrentLayer(1); }, 0, 0, 0},
        {"the background hidden", [&] { layers.mirrorBackgroundVisible(false); }, 0, 0, 1},
        {"the background hidden again", [&] { layers.mirrorBackgroundVisible(false); }, 0, 0, 0},
    };
    for (const Row &row : rows) {
        // Cleared for each row, so the expected numbers are those of one step and not running
        // totals.
        states.clear();
        current.clear();
        background.clear();
        row.apply();
        EXPECT_EQ(states.count(), row.states) << row.name;
        EXPECT_EQ(current.count(), row.current) << row.name;
        EXPECT_EQ(background.count(), row.background) << row.name;
    }
    EXPECT_EQ(layers.name(1), QStringLiteral("C"));
    EXPECT_EQ(layers.currentLayer(), 1);
    EXPECT_FALSE(layers.backgroundVisible());
}

TEST(SceneLayers, LookupsAnswerTheMirroredLayerAndDefaultsOutsideTheList)
{
    LayersFixture fixture;
    SceneLayers &layers = fixture.layers;
    layers.mirrorStates({layerState("A", true, 100), layerState("B", false, 101)});
    struct Row
    {
        int index;
        crdt::Id id;
        QString name;
        bool visible;
    };
    // The list holds indexes 0 and 1, and -1 and 2 lie just outside it. There the id and the name
    // are empty, but the visibility is true. For the expected ids only the counter matters; the
    // name and visibility passed to layerState are dropped.
    const std::vector<Row> rows = {
        {-1, {}, {}, true},
        {0, layerState("", true, 100).id, QStringLiteral("A"), true},
        {1, layerState("", true, 101).id, QStringLiteral("B"), false},
        {2, {}, {}, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(layers.idAt(row.index), row.id) << row.index;
        EXPECT_EQ(layers.name(row.index), row.name) << row.index;
        EXPECT_EQ(layers.isVisible(row.index), row.visible) << row.index;
    }
}

TEST(SceneLayers, AnIndexNamesTheLayerTheMirrorShowedWhenItWasPosted)
{
    LayersFixture fixture;
    SceneLayers &layers = fixture.layers;
    layers.add();
    // The new layer reaches the mirror only after its job has run and the scene has reported back.
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(layers.states().size(), 2);
    const crdt::Id bottom = layers.idAt(0);
    // A mirror behind the scene, with the order turned: index 0 is the top layer then.
    QList<Scene::LayerState> turned = layers.states();
    std::swap(turned[0], turned[1]);
    layers.mirrorStates(turned);
    // The index is turned into a layer id from the mirror at the time of the call. Index 0 shows
    // the layer that the scene holds at 1, so the scene's upper layer is renamed; a bare index
    // carried to the scene would rename the bottom one. The scene's report then puts the order
    // right again, hence name(1) below.
    layers.setName(0, QStringLiteral("Top"));
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(layers.name(1), QStringLiteral("Top"));
    EXPECT_EQ(layers.idAt(0), bottom);
}

TEST(SceneLayers, OperationsOnIndexesOutsideTheListPostNothing)
{
    LayersFixture fixture;
    SceneLayers &layers = fixture.layers;
    const int before = fixture.undoCount();
    struct Row
    {
        const char *name;
        std::function<void()> call;
    };
    // The page has a single layer, so index 1 is already one past the end. Index 0 does exist, but
    // there is no layer beneath it to merge into.
    const std::vector<Row> rows = {
        {"rename", [&] { layers.setName(3, QStringLiteral("x")); }},
        {"hide", [&] { layers.setVisible(-1, false); }},
        {"delete", [&] { layers.remove(1); }},
        {"merge the bottom layer", [&] { layers.mergeDown(0); }},
        {"clear", [&] { layers.clearLinesIn(-2); }},
    };
    for (const Row &row : rows) {
        row.call();
        // An action posted by mistake would show in the undo count only once it has run, so the
        // check has to come after the wait.
        ASSERT_TRUE(fixture.settle());
        EXPECT_EQ(fixture.undoCount(), before) << row.name;
        EXPECT_EQ(layers.states().size(), 1) << row.name;
    }
}

TEST(SceneLayers, DeletingTheOnlyLayerLeavesAFreshOneInOneUndoStep)
{
    LayersFixture fixture;
    SceneLayers &layers = fixture.layers;
    const crdt::Id old = layers.idAt(0);
    const int before = fixture.undoCount();
    layers.remove(0);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(layers.states().size(), 1);
    // The size is 1 before and after, so only the new id proves that the layer was replaced.
    // Removal and replacement together count as one step, and a single undo covers both.
    EXPECT_NE(layers.idAt(0), old);
    EXPECT_EQ(fixture.undoCount(), before + 1);
}

} // namespace
