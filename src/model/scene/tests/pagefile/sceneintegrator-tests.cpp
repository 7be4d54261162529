/*
 * Drives SceneIntegrator directly with hand-made migration records and item runs, without a stored
 * file. The fixture prepares a touched scene with one ballpoint line on its first layer; a test
 * then calls integrateMigrationInfo(), which settles what may be taken over, and integrateItem(),
 * which applies that decision. The final clean-up runs when the integrator is destroyed, so tests
 * that check it put the integrator in an inner scope and look at the scene afterwards.
 */
#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "pagefile/sceneintegrator.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/model/migrationinfo.h"
#include "scene/model/scene.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <memory>

namespace integratortest {
namespace {

using Decision = MigrationInfo::Decision;

// kLocal orders below kTablet. The migration test depends on this: between two desktop conversions
// the one with the greater UUID loses.
const QUuid kLocal(QStringLiteral("{a1000000-0000-4000-8000-000000000001}"));
const QUuid kTablet(QStringLiteral("{b2000000-0000-4000-8000-000000000002}"));

class SceneIntegratorTest : public qztest::SceneTest
{
protected:
    // Works on whatever scene is current and creates none, so a test that swaps in a new Scene
    // calls it again by hand.
    void SetUp() override
    {
        scene->setAuthor(kLocal, false, false);
        layer(0).appendItem(scenetest::lineItem(Line::Ballpointv2));
        scene->setPristine(false);
    }

    // A first conversion by another author.
    MigrationInfo otherConversion(std::uint8_t device)
    {
        MigrationInfo info(&scene->authors());
        // Ids carry an index into the scene's author table, not the UUID, so the same table has to
        // serve both the record and this lookup.
        info.migrationId = crdt::Id(scene->authors().indexOf(kTablet), 1);
        info.device = device;
        return info;
    }

    // Fills in only the id and the value; a caller that cares about the position sets the
    // neighbours itself.
    SceneTreeNode::ItemRun runOf(std::shared_ptr<SceneItem> value, crdt::Id id)
    {
        SceneTreeNode::ItemRun run;
        run.id = id;
        run.value = std::move(value);
        return run;
    }
};

TEST_F(SceneIntegratorTest, MigrationDecidesWhatTheFileMayTouch)
{
    struct Row
    {
        const char *name;
        std::uint8_t device;
        bool treeKept;
    };
    // A tablet's conversion replaces this desktop conversion's tree; a desktop one by a
    // greater UUID is merged into nothing.
    const std::vector<Row> rows
        = {{"tablet conversion wins", 1, false}, {"own conversion wins", 0, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Needed for the second row, which starts on the bare scene made at the end of the loop.
        // In the first row it runs a second time and adds another line, which no check here
        // counts.
        SetUp();
        // Taken before the integration, since afterwards layer 0 may be gone and could not be
        // asked for its id.
        const crdt::Id layerId = scene->layerIdAt(0);
        {
            SceneIntegrator integrator(scene.get());
            EXPECT_TRUE(integrator.integrateMigrationInfo(otherConversion(row.device)));
            EXPECT_EQ(integrator.decision().integrateTree, !row.treeKept);
            EXPECT_EQ(scene->tree().hasNode(layerId), row.treeKept);
        }
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    }
}

TEST_F(SceneIntegratorTest, LaterLocalGenerationTakesNothing)
{
    // Generation 4 here is later than the incoming 1, and that outweighs the device: the tablet
    // record that wins in the test above is refused.
    scene->migration().migrationId = crdt::Id(scene->authorIndex(), 4);
    SceneIntegrator integrator(scene.get());
    EXPECT_FALSE(integrator.integrateMigrationInfo(otherConversion(1)));
    EXPECT_EQ(integrator.decision(), Decision::all(false));
    // Nothing is enabled: an item is taken and dropped.
    EXPECT_TRUE(integrator.integrateItem(runOf(scenetest::lineItem(Line::Pencilv2), {7, 7}),
                                         scene->layerIdAt(0)));
    EXPECT_EQ(layer(0).items().size(), 1);
}

TEST_F(SceneIntegratorTest, ItemsThatCannotBeIntegratedAreRefused)
{
    SceneIntegrator integrator(scene.get());
    qztest::CategoryLogCapture log("qz.scenefile");
    // A run with an id but no value is refused without a log line; the message expected further
    // down belongs to the glyph range alone.
    SceneTreeNode::ItemRun empty;
    empty.id = crdt::Id(1, 400);
    EXPECT_FALSE(integrator.integrateItem(empty, scene->layerIdAt(0)));

    auto bound = std::make_shared<SceneGlyphRangeItem>();
    bound->firstId = crdt::Id(1, 1000);
    bound->lastId = crdt::Id(1, 1004);
    EXPECT_FALSE(integrator.integrateItem(runOf(bound, {1, 401}), scene->layerIdAt(0)));
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {
                  "attempt to integrate a glyph range item into non-existing root document"}));

    // With the text there, the range follows the characters it names.
    scene->createRootDocument();
    qztest::typeText(*rootText(), QStringLiteral("Hello"));
    const crdt::Id first = rootText()->crdtDocument().idAt(1);
    bound->firstId = first;
    // The end is exclusive. Index 1 of "Hello" is "e", two ids later is index 3, and the range
    // covers indexes 1 and 2, "el".
    bound->lastId = first + 2;
    EXPECT_TRUE(integrator.integrateItem(runOf(bound, {1, 402}), scene->layerIdAt(0)));
    // The integrator writes the start and the text into the shared item itself, so they can be
    // read through the pointer kept here.
    EXPECT_EQ(bound->start, 1);
    EXPECT_EQ(bound->text, QStringLiteral("el"));
}

TEST_F(SceneIntegratorTest, FinishCleansUpUnlessAStepFailed)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        SetUp();
        scene->createRootDocument();
        const crdt::Id layerId = scene->layerIdAt(0);
        {
            SceneIntegrator integrator(scene.get());
            // A pristine scene would give up its own layer to the file's tree, and the eraser run
            // below needs that layer.
            scene->setPristine(false);
            ASSERT_TRUE(integrator.integrateMigrationInfo(MigrationInfo(&scene->authors())));
            EXPECT_FALSE(scene->anchorManager()->isActive());
            // An eraser stroke below everything erases nothing; the clean-up drops it.
            SceneTreeNode::ItemRun eraser
                = runOf(scenetest::lineItem(Line::Eraser), crdt::Id(scene->authorIndex(), 5000));
            // Naming the first item as the right neighbour puts the eraser in front of it, at the
            // bottom of the layer.
            eraser.right = layer(0).sequence.begin()->id;
            ASSERT_TRUE(integrator.integrateItem(eraser, layerId));
            if (failed)
                integrator.markFailed();
            // Set as a marker just before the integrator goes: a normal finish resets it to false,
            // a failed one leaves it true.
            scene->setPristine(true);
        }
        EXPECT_EQ(scene->pristine(), failed);
        // The line from SetUp() stays in both cases; after a failure the eraser is still there
        // too, which makes 2.
        EXPECT_EQ(layer(0).items().size(), failed ? 2 : 1);
        // Anchoring comes back either way.
        EXPECT_TRUE(scene->anchorManager()->isActive());
    }
}

} // namespace
} // namespace integratortest
