/*
 * Checks that reading a stored page into a scene keeps anchored strokes, checkboxes and the text
 * cursor at their characters. Most scenes come from replica(), which reads the bytes of
 * startingPage() under a chosen author; edits then go through the action stack, the checkbox
 * manager or addLine(), and some tests read another replica's bytes on top. Replicas exchange
 * nothing but the bytes made by writeBody(). After a read that replaced the starting tree,
 * setAuthor() has to run again before new edits.
 */
#include "actions/sceneaction-test-support.h"

#include "pagefile/sceneintegrator.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/editing/sceneparticipant.h"

#include <random>

namespace {

using actiontest::describe;
using actiontest::stroke;
using scenefiletest::readBody;
using scenefiletest::writeBody;

const QUuid kOtherAuthor("{00000000-0000-4000-8000-0000000000b2}");

class IntegratorAnchorTest : public testing::Test
{
public:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    // A page with text, two checkbox paragraphs and an anchored stroke, as stored.
    static QByteArray startingPage()
    {
        Scene page {scene::makeSceneHelpers};
        page.setAuthor(actiontest::kLocalAuthor, false, false);
        page.createRootDocument();
        page.actionStack()->push(makeInsertAction(
            *page.rootText(), 0,
            QStringLiteral("Shopping list\nMilk\nBread\nSome more text below the list.")));
        // The positions are the first characters of "Milk" and "Bread": "Shopping list" and its
        // line break fill 0 to 13, "Milk" and its break 14 to 18. A change to the text above means
        // recounting them.
        for (const int position : {14, 19})
            setParagraphType(*page.rootText(), position,
                             scene::ParagraphStyle::checkboxUnchecked());
        // Activation comes before addLine(), so anchoring is running when the stroke arrives; the
        // loading test counts on exactly one anchor in the stored page. Cursor index 3 lies inside
        // "Shopping", and the stroke is placed 10 units above it.
        page.anchorManager()->activate();
        const QPointF at = page.rootText()->cursorPoint(3, 0);
        EXPECT_EQ(page.addLine(page.layerIdAt(0), stroke(at + QPointF(0, -10), 5, {3, 1})), 1);
        return writeBody(page);
    }

    static std::unique_ptr<Scene> replica(const QByteArray &page, const QUuid &author)
    {
        auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        scene->setAuthor(author, false, false);
        EXPECT_EQ(readBody(page, *scene).value(), 1);
        // The read replaced the empty tree the scene started with: ids are the author's
        // again from here on.
        scene->setAuthor(author, false, false);
        return scene;
    }
};

TEST_F(IntegratorAnchorTest, LoadedAnchoredGroupsAreAttachedAndFollowTheText)
{
    const std::unique_ptr<Scene> scene = replica(startingPage(), actiontest::kLocalAuthor);
    SceneAnchorManager &anchors = *scene->anchorManager();
    EXPECT_TRUE(anchors.isActive());
    ASSERT_EQ(anchors.anchors().size(), 1u);
    const AnchorRecord &record = anchors.anchors().front();
    EXPECT_EQ(record.node->origin(), anchors.anchorPoint(record.index));
    // Copied by value, since the push below moves the anchor and the old index is needed for the
    // comparison.
    const int index = record.index;
    scene->actionStack()->push(makeInsertAction(*scene->rootText(), 0, QStringLiteral("My ")));
    // Three characters go in at position 0, ahead of the anchor, so its index grows by exactly 3.
    EXPECT_EQ(anchors.anchors().front().index, index + 3);
    EXPECT_EQ(scene->checkboxManager()->checkboxes().size(), 2u);
}

// A read that fails half-way must leave a page that takes strokes.
TEST_F(IntegratorAnchorTest, FailedReadKeepsALayerAndAnchoring)
{
    Scene scene {scene::makeSceneHelpers};
    scene.setAuthor(actiontest::kLocalAuthor, false, false);
    scene.createRootDocument();
    {
        // The recovery checked after this block happens when the integrator is destroyed, so its
        // scope has to end before the layer count and anchoring are looked at again.
        SceneIntegrator integrator(&scene);
        // A copy without a migration record is merged whole; the untouched scene gives up
        // its own first layer for the file's tree.
        ASSERT_TRUE(integrator.integrateMigrationInfo(MigrationInfo(&scene.authors())));
        ASSERT_NE(scene.anchorManager(), nullptr);
        EXPECT_FALSE(scene.anchorManager()->isActive());
        EXPECT_EQ(scene.layerCount(), 0);
        integrator.markFailed();
    }
    EXPECT_EQ(scene.layerCount(), 1);
    EXPECT_TRUE(scene.anchorManager()->isActive());
    scene.setAuthor(actiontest::kLocalAuthor, false, false);
    // Asking for the current layer instead of a fixed 0 also checks that the current layer index
    // names a usable layer after the recovery.
    EXPECT_EQ(scene.addLine(scene.layerIdAt(scene.currentLayer()), stroke({-800, 300}, 4, {2, 2})),
              1);
}

TEST_F(IntegratorAnchorTest, CursorStaysOnItsCharacterThroughAMerge)
{
    const QByteArray page = startingPage();
    const std::unique_ptr<Scene> mine = replica(page, actiontest::kLocalAuthor);
    const std::unique_ptr<Scene> theirs = replica(page, kOtherAuthor);
    theirs->actionStack()->push(makeInsertAction(*theirs->rootText(), 0, QStringLiteral("abc")));
    // This reference is used again after the read, so the merge has to keep the same text item and
    // update it in place.
    SceneTextItem &text = *mine->rootText();
    mine->participant()->focus(text.id, 5, false, true);
    ASSERT_EQ(readBody(writeBody(*theirs), *mine).value(), 1);
    // The cursor stood at 5 and three characters were merged in at 0, before it: 5 + 3 = 8.
    EXPECT_EQ(text.cursorIndex(), 8);
}

// Two copies of a page edited apart and then each given the other's file end alike: text,
// strokes, anchored groups at their characters and checkbox states.
TEST_F(IntegratorAnchorTest, ReplicasConverge)
{
    const QByteArray page = startingPage();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // One generator feeds both replicas in turn, so they receive different edits, and the seed
        // in the trace is enough to find a failing run again.
        std::mt19937 random(seed);
        const std::unique_ptr<Scene> a = replica(page, actiontest::kLocalAuthor);
        const std::unique_ptr<Scene> b = replica(page, kOtherAuthor);
        for (Scene *scene : {a.get(), b.get()}) {
            for (int step = 0; step < 6; ++step) {
                SceneTextItem &text = *scene->rootText();
                const int length = text.length();
                // Gives 0 to length - 1, which needs a length above zero. The text starts with 55
                // characters and six removals of two take away at most 12.
                const int position = static_cast<int>(random() % static_cast<unsigned>(length));
                switch (random() % 5) {
                case 0:
                    // Inserts "x", "xy", "xy\n" or "xy\nz"; the two longer ones also split a
                    // paragraph.
                    scene->actionStack()->push(makeInsertAction(
                        text, position, QStringLiteral("xy\nz").left(1 + random() % 4)));
                    break;
                case 1: {
                    // The stroke goes either just above the character or 700 units to the left of
                    // that point, so merges see strokes close to the text and far from it.
                    const QPointF at
                        = text.cursorPoint(position, 0) + QPointF(random() % 2 ? 0 : -700, -8);
                    scene->addLine(scene->layerIdAt(0),
                                   stroke(at, 4 + random() % 4, {2.0 + random() % 3, 1}));
                    break;
                }
                case 2:
                    // Without this check an empty list would make the modulo below divide by zero.
                    if (scene->checkboxManager()->hasCheckboxes()) {
                        const auto &rows = scene->checkboxManager()->checkboxes();
                        scene->checkboxManager()->toggleCheckbox(
                            rows[random() % rows.size()].position);
                    }
                    break;
                case 3:
                    if (scene->actionStack()->canUndo())
                        scene->actionStack()->undo();
                    break;
                default:
                    // Keeps the removed pair inside the text. With length 55, position 52 still
                    // removes two characters, while 53 makes the step do nothing.
                    if (position + 2 < length)
                        scene->actionStack()->push(makeRemoveAction(text, position, 2, 0));
                    break;
                }
            }
        }
        // Both files are written before either is read. Written after the first read, fromA would
        // already hold b's edits and the second merge would no longer join two separate histories.
        const QByteArray fromA = writeBody(*a);
        const QByteArray fromB = writeBody(*b);
        ASSERT_EQ(readBody(fromB, *a).value(), 1);
        ASSERT_EQ(readBody(fromA, *b).value(), 1);
        EXPECT_EQ(describe(*a), describe(*b));
        // Anchors sit where their characters are on both.
        for (Scene *scene : {a.get(), b.get()}) {
            for (const AnchorRecord &record : scene->anchorManager()->anchors()) {
                if (record.node->anchorMode.value == SceneAnchorManager::Bidirectional) {
                    EXPECT_EQ(record.node->origin(),
                              scene->anchorManager()->anchorPoint(record.index));
                }
            }
        }
    }
}

} // namespace
