/*
 * An active anchor manager is driven through ordinary edits: strokes are added with addLine, the
 * text is typed, removed or wrapped, and each anchored group is expected to follow its character.
 * A stroke over the text follows both ways, one beside it only vertically. The tests also carry
 * groups along with copied text, split a group after erasing, and cover the positions outside the
 * text. Undo must bring back both the text and the place of the ink.
 */
#include "anchors/sceneanchormanager-test-support.h"

#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"

namespace {

using actiontest::stroke;
using anchortest::AnchorTest;

TEST_F(AnchorTest, StrokeOverTextFollowsTypingRemovalAndRelayout)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(36)), 1);
    // Adding the stroke, making its group and anchoring it count as one step.
    ASSERT_EQ(stack().undoCount(), 1);
    EXPECT_EQ(record().node->anchorMode.value, SceneAnchorManager::Bidirectional);
    const int anchored = record().index;
    const QRectF before = groupBounds();
    const QPointF point = text().cursorPoint(anchored, 0);

    type(0, QStringLiteral("abc"));
    // The three characters go in before the anchor, so its index grows by 3 and the group moves as
    // far as the character did.
    EXPECT_EQ(record().index, anchored + 3);
    const QPointF moved = text().cursorPoint(anchored + 3, 0) - point;
    // Without a real shift the next comparison would prove nothing.
    EXPECT_NE(moved, QPointF());
    EXPECT_EQ(groupBounds(), before.translated(moved));

    stack().push(makeRemoveAction(text(), 0, 3, 0));
    EXPECT_EQ(record().index, anchored);
    EXPECT_EQ(groupBounds(), before);

    // Removing the anchor character keeps the group on the place where it stood.
    stack().push(makeRemoveAction(text(), anchored, 1, 0));
    // The index stays and now names the character that moved up into the gap.
    EXPECT_EQ(record().index, anchored);
    stack().undo();
    EXPECT_EQ(groupBounds(), before);

    // A narrower text wraps the line: the group goes down with its character.
    scene->setRootDocumentTextWidth(300);
    EXPECT_EQ(record().node->origin(), anchors().anchorPoint(record().index));
    EXPECT_GT(groupBounds().top(), before.top());
}

TEST_F(AnchorTest, StrokeBesideTextFollowsOnlyDownwards)
{
    // Position 50 is on the second line, which starts at 45.
    const QPointF line = text().cursorPoint(50, 0);
    ASSERT_EQ(scene->addLine(layerId(0), stroke({-700, line.y() - 10}, 5, {3, 2})), 1);
    EXPECT_EQ(record().node->anchorMode.value, SceneAnchorManager::Vertical);
    const QRectF before = groupBounds();
    type(0, QStringLiteral("\n\n"));
    const QRectF after = groupBounds();
    // The left edge stays, as the vertical mode takes over only the change in height.
    EXPECT_EQ(after.left(), before.left());
    EXPECT_GT(after.top(), before.top());
    stack().undo();
    EXPECT_EQ(groupBounds(), before);
}

// Activating an active manager again must not follow each edit twice.
TEST_F(AnchorTest, SecondActivationFollowsEditsOnce)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(20)), 1);
    anchors().activate();
    anchors().activate();
    type(0, QStringLiteral("x"));
    EXPECT_EQ(record().node->origin(), anchors().anchorPoint(record().index));
    const QRectF once = groupBounds();
    anchors().deactivate();
    EXPECT_FALSE(anchors().isActive());
    type(0, QStringLiteral("y"));
    // While inactive, the manager leaves the group where it was, although the text has shifted.
    EXPECT_EQ(groupBounds(), once);
    anchors().activate();
    // Activating again puts the group back on its anchor point, making up for the edit it did not
    // follow.
    EXPECT_EQ(record().node->origin(), anchors().anchorPoint(record().index));
}

TEST_F(AnchorTest, NearStrokesJoinOneGroupAndUndoTogether)
{
    addCrossingPairAt(10);
    EXPECT_EQ(anchors().anchors().size(), 1u);
    EXPECT_EQ(record().node->items().size(), 2);
    // Far from the first group: a second group.
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(60)), 1);
    EXPECT_EQ(anchors().anchors().size(), 2u);
    const QString three = actiontest::describe(*scene);
    // The second group and its stroke go in one step; redo must bring back the very same scene.
    stack().undo();
    EXPECT_EQ(anchors().anchors().size(), 1u);
    stack().redo();
    EXPECT_EQ(actiontest::describe(*scene), three);
}

TEST_F(AnchorTest, AnchoredGroupsTravelWithTheirText)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(12)), 1);
    const QList<SceneAnchorManager::AnchoredGroup> carried = anchors().anchoredItems(10, 20);
    ASSERT_EQ(carried.size(), 1);
    // The index is carried relative to the start of the range: an anchor at 12 in text taken from
    // 10 becomes 2.
    EXPECT_EQ(carried.front().index, record().index - 10);
    // The carried items have the default id, not that of the stroke on the page.
    EXPECT_EQ(carried.front().items.front()->id, crdt::Id());
    EXPECT_TRUE(anchors().anchoredItems(30, 40).isEmpty());

    const int steps = stack().undoCount();
    anchors().insertAnchoredItems(40, carried, SceneAnchorManager::InsertMode::CurrentLayer);
    EXPECT_EQ(stack().undoCount(), steps + 1);
    ASSERT_EQ(anchors().anchors().size(), 2u);
    // The insert position is added back: a relative index of 2 gives 42. This is the last record,
    // as the first one lies nearer the start.
    EXPECT_EQ(anchors().anchors().back().index, 40 + carried.front().index);

    // Removing the text removes its groups, as one step with the removal.
    const QList<SceneActionPtr> removal = anchors().createRemoveAnchorActions(10, 10);
    ASSERT_EQ(removal.size(), 3);
    // The actions are only created above; the group goes when the macro is pushed, and one undo
    // restores it.
    auto macro = std::make_shared<SceneMacroAction>(removal);
    stack().push(macro);
    EXPECT_EQ(anchors().anchors().size(), 1u);
    stack().undo();
    EXPECT_EQ(anchors().anchors().size(), 2u);
}

TEST_F(AnchorTest, PositionsAndReservedAnchors)
{
    const int length = text().length();
    // An index before the text or at its end has no character, so a reserved id stands in for it.
    EXPECT_EQ(anchors().idOfIndex(-5), SceneAnchorManager::BeforeStartAnchorId);
    EXPECT_EQ(anchors().idOfIndex(length), SceneAnchorManager::EndOfDocumentAnchorId);
    EXPECT_EQ(anchors().indexOfId(SceneAnchorManager::EndOfDocumentAnchorId), length);
    EXPECT_EQ(anchors().indexOfId(anchors().idOfIndex(7)), 7);
    // Indexes outside the text borrow the point of the nearest character, the first or the last.
    EXPECT_EQ(anchors().anchorPoint(-1), anchors().anchorPoint(0));
    EXPECT_EQ(anchors().anchorPoint(length), anchors().anchorPoint(length - 1));
    const QRectF body = text().boundingRect();
    // Above the text gives -1 and below it the length, here even far to the left of the text.
    EXPECT_EQ(anchors().indexAtPoint({0, body.top() - 5}), -1);
    EXPECT_EQ(anchors().indexAtPoint({-900, body.bottom() + 5}), length);
}

// A refused push makes no group, and nothing is looked up in its place.
TEST_F(AnchorTest, RefusedAnchoringLeavesThePageAlone)
{
    const QString before = actiontest::describe(*scene);
    // The switch is static and outlasts this scene, so it has to be turned off again. The check in
    // between is an EXPECT, which lets the test go on to that line even when it fails.
    SceneActionStack::setReadOnly(true);
    EXPECT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 3);
    SceneActionStack::setReadOnly(false);
    EXPECT_EQ(actiontest::describe(*scene), before);
    EXPECT_TRUE(anchors().anchors().empty());
}

TEST_F(AnchorTest, TransientToolsMakeNoGroups)
{
    for (const Line::Tool tool : {Line::ZoomTool, Line::MaskedEraser}) {
        SCOPED_TRACE(static_cast<int>(tool));
        Line line = scribbleAt(10);
        line.setTool(tool);
        // A result of 0 comes with no group and no item in the layer.
        EXPECT_EQ(scene->addLine(layerId(0), line), 0);
        EXPECT_TRUE(anchors().anchors().empty());
        EXPECT_TRUE(layer(0).items().isEmpty());
    }
}

TEST_F(AnchorTest, ErasedGroupFallsApartIntoGroupsOfItsOwn)
{
    const QPointF line = text().cursorPoint(50, 0);
    // Three strokes beside the text joined by a fourth; the joint goes.
    const QPointF left(-800, line.y() - 10);
    // Three short strokes, one below the other at distances of 12.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(scene->addLine(layerId(0), stroke(left + QPointF(0, 12.0 * i), 4, {3, 0})), 1);
    // The long stroke starts at x = -790 and leads to the last one at -670. Without it the three
    // on the left and the one on the right are two separate groups.
    ASSERT_EQ(scene->addLine(layerId(0), stroke(left + QPointF(10, 0), 40, {3, 0})), 1);
    ASSERT_EQ(scene->addLine(layerId(0), stroke(left + QPointF(130, 0), 4, {3, 0})), 1);
    ASSERT_EQ(anchors().anchors().size(), 1u);
    SceneTreeNode &group = *record().node;
    ASSERT_EQ(group.items().size(), 5);
    // Items stand in the order they were added, so index 3 is the fourth stroke.
    const SceneItemPtr joint = group.items()[3];
    const int start = stack().undoCount();
    stack().push(
        std::make_shared<SceneDeleteItemsActionCrdt>(group.id, QList<SceneItemPtr> {joint}));
    // Called after the joint is deleted, so that the split sees only the four strokes that remain.
    anchors().deleteAnchoredItems(layerId(0), group);
    // Deletion and split become one step, which the single undo below takes back as a whole.
    stack().merge(stack().undoCount() - start);
    EXPECT_EQ(anchors().anchors().size(), 2u);
    stack().undo();
    ASSERT_EQ(anchors().anchors().size(), 1u);
    EXPECT_EQ(record().node->items().size(), 5);
}

TEST_F(AnchorTest, AnchorActionsWithoutAManagerDoNothing)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 1);
    // The action is made while the manager still exists but is not pushed.
    const SceneActionPtr removal = anchors().findAnchor(record().node.get());
    ASSERT_NE(removal, nullptr);
    scene->clearRootDocument();
    qztest::CategoryLogCapture log("qz.scene.anchors");
    // Run directly on the scene, past the undo stack; with the root document gone both directions
    // must only log and return.
    removal->redo(*scene);
    removal->undo(*scene);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(log.messages().front().contains(QStringLiteral("no anchor manager")));
}

} // namespace
