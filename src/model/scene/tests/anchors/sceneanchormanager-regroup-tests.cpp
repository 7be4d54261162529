/*
 * Strokes are put on a page of text, loose in the layer or in anchored groups, and the anchor
 * manager is then asked to group, re-anchor, remove, dump or paint them. The checks come back to
 * one rule: changing an anchor moves a group's origin and shifts its items the other way, so the
 * ink stays where it was on the page. Undo is compared through a textual description of the whole
 * scene, and step counts show what was pushed. Records are looked up again after each change,
 * since regrouping and undo replace them.
 */
#include "anchors/sceneanchormanager-test-support.h"

#include "items/scene-debugtext.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"

namespace {

using actiontest::lineItem;
using actiontest::stroke;
using anchortest::AnchorTest;
using anchortest::paintOverlay;

// Where items of a node stand on the page.
QRectF pageBounds(const SceneTreeNode &node)
{
    // Item boxes are relative to their node, hence the added origin. A union with the null
    // starting rectangle yields the other box, so a node without items gives a null rectangle.
    QRectF bounds;
    for (const SceneItemPtr &item : node.items())
        bounds |= item->boundingRect().translated(node.origin());
    return bounds;
}

class AnchorRegroupTest : public AnchorTest
{
public:
    // A stroke straight into the layer, as a page read from an older file holds it.
    SceneItemPtr addLoose(const Line &line)
    {
        // Pushed as a bare action because addLine would put the stroke into an anchored group at
        // once.
        SceneItemPtr item = lineItem(line);
        stack().push(std::make_shared<SceneAddItemActionCrdt>(layerId(0), item));
        return item;
    }
    // A point left of the text, level with the line that holds the position.
    QPointF beside(int position) const { return {-800, text().cursorPoint(position, 0).y() - 10}; }
    const AnchorRecord *recordOfNode(crdt::Id id) const
    {
        for (const AnchorRecord &r : anchors().anchors())
            if (r.node && r.node->id == id)
                return &r;
        return nullptr;
    }
};

TEST_F(AnchorRegroupTest, InitialAnchorsGroupLooseStrokesOnceAndLeaveTheSelection)
{
    // The first two strokes lie 10 apart and become one group; the third, 400 further down, gets
    // its own.
    const SceneItemPtr a = addLoose(stroke(beside(0), 4, {3, 0}));
    const SceneItemPtr b = addLoose(stroke(beside(0) + QPointF(0, 10), 4, {3, 0}));
    const SceneItemPtr c = addLoose(stroke(beside(0) + QPointF(0, 400), 4, {3, 0}));
    const SceneItemPtr selected = addLoose(stroke(beside(0) + QPointF(0, 800), 4, {3, 0}));
    layer(0).select({selected->id});
    // Taken before the build, while the strokes lie directly in the layer, to be compared with the
    // page bounds of the groups afterwards.
    const QRectF nearPair = a->boundingRect() | b->boundingRect();
    const QRectF far = c->boundingRect();
    anchors().buildInitialAnchors();
    ASSERT_EQ(anchors().anchors().size(), 2u);
    // Counted after the first build, so that only what the second one pushes would show.
    const int steps = stack().undoCount();
    std::vector<QRectF> groups;
    for (const AnchorRecord &r : anchors().anchors())
        groups.push_back(pageBounds(*r.node));
    // Either order of the two groups is accepted.
    EXPECT_TRUE((groups == std::vector<QRectF> {nearPair, far})
                || (groups == std::vector<QRectF> {far, nearPair}));
    // The selected stroke stays loose in the layer.
    EXPECT_EQ(layer(0).items(SceneItem::Line), QList<SceneItemPtr> {selected});

    const QString once = actiontest::describe(*scene);
    anchors().buildInitialAnchors();
    EXPECT_EQ(stack().undoCount(), steps);
    EXPECT_EQ(actiontest::describe(*scene), once);
}

TEST_F(AnchorRegroupTest, InitialAnchorsOfAnEmptyPageAreNotTriedAgain)
{
    // The attempt on the empty page counts as the initial build: the stroke added next stays loose
    // although the call is repeated.
    anchors().buildInitialAnchors();
    addLoose(stroke(beside(0), 4, {3, 0}));
    anchors().buildInitialAnchors();
    EXPECT_TRUE(anchors().anchors().empty());
    EXPECT_EQ(layer(0).items(SceneItem::Line).size(), 1);
}

TEST_F(AnchorRegroupTest, ReanchoringAGroupFollowsItsCentreOfGravity)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 1);
    // The reference stays good through the test, as re-anchoring, undo and redo all work on this
    // same node.
    SceneTreeNode &group = *record().node;
    const crdt::Id first = group.anchorId.value;

    // An unchanged anchor pushes nothing.
    int steps = stack().undoCount();
    anchors().reanchorGroup(group);
    EXPECT_EQ(stack().undoCount(), steps);
    EXPECT_EQ(group.anchorId.value, first);

    struct Row
    {
        const char *name;
        QPointF offset;
        bool endOfText;
    };
    // The first line with its newline takes positions 0 to 44, so 10 lies on line one and 60 on
    // line two.
    const QPointF toLineTwo = text().cursorPoint(60, 0) - text().cursorPoint(10, 0);
    const std::vector<Row> rows {
        {"over another character", toLineTwo, false},
        {"below the text block", QPointF(0, text().boundingRect().bottom() + 300), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The strokes were moved inside the group, as a transform leaves them.
        for (const SceneItemPtr &item : group.items())
            item->translate(row.offset);
        // The items were moved directly, so the group has to be told that its box is out of date.
        group.invalidateBoundingRect();
        const QRectF moved = pageBounds(group);
        // Described after the move, which is not on the undo stack: undo takes back the new anchor
        // but leaves the strokes where they were moved.
        const QString before = actiontest::describe(*scene);
        steps = stack().undoCount();
        anchors().reanchorGroup(group);
        // Re-anchoring may push several actions; merging exactly those pushed since `steps` lets
        // one undo take them all back.
        stack().merge(stack().undoCount() - steps);
        EXPECT_EQ(stack().undoCount(), steps + 1);
        if (row.endOfText) {
            EXPECT_EQ(group.anchorId.value, SceneAnchorManager::EndOfDocumentAnchorId);
        } else {
            EXPECT_NE(group.anchorId.value, first);
            EXPECT_EQ(anchors().indexOfId(group.anchorId.value), record().index);
            // The anchor is chosen from the centre of the moved ink, not from the group's origin.
            EXPECT_EQ(record().index, anchors().indexAtPoint(moved.center()));
        }
        EXPECT_EQ(group.origin(), anchors().anchorPoint(record().index));
        // Re-anchoring moves no ink on the page.
        EXPECT_EQ(pageBounds(group), moved);
        stack().undo();
        EXPECT_EQ(actiontest::describe(*scene), before);
        // The next row starts from this re-anchored state, so its offset adds to the one before.
        stack().redo();
    }
}

TEST_F(AnchorRegroupTest, TransformedSelectionsAreAnchoredAgainWhereTheyLand)
{
    // A group of two crossing scribbles, and a stroke lying loose in the layer.
    addCrossingPairAt(10);
    ASSERT_EQ(anchors().anchors().size(), 1u);
    const std::shared_ptr<SceneTreeNode> group = record().node;
    ASSERT_EQ(group->items().size(), 2);
    const SceneItemPtr loose = addLoose(stroke(beside(60), 4, {3, 0}));

    struct Row
    {
        const char *name;
        std::shared_ptr<SceneTreeNode> node;
        crdt::Id item;
        // -1 leaves the count unchecked, for the layer, whose contents are tested separately.
        int itemsLeft;
    };
    const QPointF move = text().cursorPoint(60, 0) - text().cursorPoint(10, 0);
    // The layer first: anchoring a moved stroke also groups the loose strokes far from it.
    const std::vector<Row> rows {
        {"directly in the layer", scene->tree().findNode(layerId(0)), loose->id, -1},
        {"inside an anchored group", group, group->items().back()->id, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Counted anew for each row: the first takes the groups from 1 to 2, the second from 2 to
        // 3.
        const std::size_t groupsBefore = anchors().anchors().size();
        row.node->select({row.item});
        ASSERT_EQ(row.node->selection().size(), 1);
        // The expected place is worked out before the transform, since re-anchoring clears the
        // selection and moves the stroke to another node.
        const QRectF landed
            = row.node->selection().front()->boundingRect().translated(row.node->origin() + move);
        row.node->transformSelection(QTransform::fromTranslate(move.x(), move.y()));
        anchors().reanchor(row.node);

        EXPECT_TRUE(row.node->selection().isEmpty());
        if (row.itemsLeft >= 0) {
            EXPECT_EQ(row.node->items().size(), row.itemsLeft);
        }
        EXPECT_TRUE(layer(0).items(SceneItem::Line).isEmpty()) << "nothing left loose";
        ASSERT_EQ(anchors().anchors().size(), groupsBefore + 1);
        bool found = false;
        for (const AnchorRecord &r : anchors().anchors()) {
            // The old group is left out because it too holds a single stroke after the second row;
            // the box must match exactly.
            if (r.node != group && r.node->items().size() == 1 && pageBounds(*r.node) == landed) {
                found = true;
                // The new group hangs on the layer even when its stroke came out of another group.
                EXPECT_EQ(scene->tree().parentOf(r.node->id), layerId(0));
            }
        }
        EXPECT_TRUE(found) << "a group holding the moved stroke where it landed";
    }
}

TEST_F(AnchorRegroupTest, GroupsBeyondTheTextEndTakeTheCommittedNewlines)
{
    // Nothing anchored at the text end: nothing happens.
    int steps = stack().undoCount();
    anchors().reanchorAfterEdit();
    EXPECT_EQ(stack().undoCount(), steps);

    // Well below the last line, so the group gets the reserved end anchor instead of a
    // character's.
    const QPointF below(-300, text().boundingRect().bottom() + 60);
    ASSERT_EQ(scene->addLine(layerId(0), stroke(below, 6, {4, 1})), 1);
    ASSERT_EQ(record().node->anchorId.value, SceneAnchorManager::EndOfDocumentAnchorId);
    const QRectF ink = groupBounds();
    const QString before = actiontest::describe(*scene);

    // The editor commits newlines typed below the text as the cursor went there.
    steps = stack().undoCount();
    // While inactive, the manager does not follow the typed newlines; reanchorAfterEdit then
    // handles them, joining the step that typed them.
    anchors().deactivate();
    type(text().length(), QStringLiteral("\n\n\n\n"));
    anchors().reanchorAfterEdit();
    anchors().activate();
    EXPECT_EQ(stack().undoCount(), steps + 1) << "one step with the newlines";
    ASSERT_EQ(anchors().anchors().size(), 1u);
    // The new newlines reach down to the group, so it can take a real character: its index now
    // lies below the text length.
    EXPECT_NE(record().node->anchorId.value, SceneAnchorManager::EndOfDocumentAnchorId);
    EXPECT_LT(record().index, text().length());
    EXPECT_EQ(groupBounds(), ink);

    stack().undo();
    // One undo removes the newlines and gives the group its end anchor back.
    EXPECT_EQ(actiontest::describe(*scene), before);
    EXPECT_EQ(groupBounds(), ink);
}

TEST_F(AnchorRegroupTest, RemovingTheAnchorsOfALayer)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 1);
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(60)), 1);
    ASSERT_EQ(anchors().anchors().size(), 2u);
    const QString before = actiontest::describe(*scene);

    auto empty = std::make_shared<SceneMacroAction>();
    anchors().createRemoveAnchorAction(scene->tree().rootNode()->id, empty.get());
    EXPECT_TRUE(empty->actions().isEmpty()) << "the root holds layers, not anchored groups";

    auto macro = std::make_shared<SceneMacroAction>();
    anchors().createRemoveAnchorAction(layerId(0), macro.get());
    // One action for each group of the layer. Nothing is removed until the macro is pushed.
    EXPECT_EQ(macro->actions().size(), 2);
    ASSERT_TRUE(stack().push(macro));
    EXPECT_TRUE(anchors().anchors().empty());
    stack().undo();
    EXPECT_EQ(anchors().anchors().size(), 2u);
    EXPECT_EQ(actiontest::describe(*scene), before);
}

TEST_F(AnchorRegroupTest, DumpListsLiveAndDeadGroups)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 1);
    // A copy, which keeps the node alive for the comparisons after its group is deleted.
    const AnchorRecord live = record();
    const QString liveLine
        = QStringLiteral(" - group: nodeId=%1, anchorId=%2, index=%3, origin=%4, bounds=%5, "
                         "mode=Bidirectional, #items=1")
              .arg(QString::fromLatin1(live.node->id.toString()),
                   QString::fromLatin1(live.node->anchorId.value.toString()))
              .arg(live.index)
              .arg(sceneDebugText(live.node->origin()), sceneDebugText(live.node->boundingRect()));
    // A record whose group the tree no longer has.
    AnchorRecord dead {std::make_shared<SceneTreeNode>(scene->authors(), crdt::Id(1, 999), nullptr),
                       3};
    // Inserted last but dumped first, as its index 3 comes before that of the scribble over
    // character 10.
    anchors().insertAnchorRecord(dead);

    {
        qztest::CategoryLogCapture log("default", true);
        anchors().dumpAnchors();
        const QStringList lines = log.messages(QtDebugMsg);
        // The heading, the dead group, the live group and its one item. Stops here on a mismatch,
        // since the lines are indexed next.
        ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Anchors in scene: 2 groups total..."));
        EXPECT_EQ(lines[1], QStringLiteral(" - dead group for anchorId=0:0, index=3"));
        EXPECT_EQ(lines[2], liveLine);
        EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" - item id=")));
    }

    // The group deleted from its layer while its record stays: the tree still knows it.
    stack().push(std::make_shared<SceneDeleteGroupActionCrdt>(live.node->id, layerId(0)));
    qztest::CategoryLogCapture log("default", true);
    anchors().dumpAnchors();
    const QStringList lines = log.messages(QtDebugMsg);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[2],
              QStringLiteral(" - dead tree node (via tree) for anchorId=%1, index=%2")
                  .arg(QString::fromLatin1(live.node->anchorId.value.toString()))
                  .arg(live.index));
}

TEST_F(AnchorRegroupTest, DebugPaintingShowsEachAnchorInTheColourOfItsMode)
{
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(10)), 1);
    ASSERT_EQ(scene->addLine(layerId(0), stroke(beside(60), 5, {3, 2})), 1);
    ASSERT_EQ(anchors().anchors().size(), 2u);
    // Wide enough for both the text and the stroke at x = -800. Subtracting the corner turns page
    // points into pixels: page (0, 100) is pixel (1000, 100).
    const QRect area(-1000, 0, 2000, 700);
    const QImage image
        = paintOverlay([this](SceneRenderContext &c) { anchors().paintDebug(c); }, area);
    for (const AnchorRecord &r : anchors().anchors()) {
        const bool over = r.node->anchorMode.value == SceneAnchorManager::Bidirectional;
        SCOPED_TRACE(over ? "over the text: magenta" : "beside the text: blue");
        const QColor colour = over ? QColor(Qt::magenta) : QColor(Qt::blue);
        // The circle of radius 8 around the anchor point.
        const QPoint ring
            = (anchors().anchorPoint(r.index) + QPointF(0, -8)).toPoint() - area.topLeft();
        EXPECT_EQ(image.pixelColor(ring), colour);
        // The group's box, a quarter of the colour over white.
        const QRectF box = r.node->boundingRect();
        // One pixel inside the corner, clear of the box's edge.
        const QPoint corner = (box.topLeft() + QPointF(1, 1)).toPoint() - area.topLeft();
        const QColor tint = image.pixelColor(corner);
        // A channel that the colour lacks falls to three quarters of 255, about 191; one that it
        // has in full stays at 255. Magenta thus lowers only green, blue lowers red and green.
        EXPECT_NEAR(tint.red(), over ? 255 : 192, 2);
        EXPECT_NEAR(tint.green(), 192, 2);
        EXPECT_NEAR(tint.blue(), 255, 2);
    }
}

} // namespace
