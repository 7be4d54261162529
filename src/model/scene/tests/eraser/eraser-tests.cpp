/*
 * Checks erasing with a closed eraser line: which items it hits, what remains of cut lines, and
 * how the result is recorded for undo. The search only reports hits, grouped by tree node, while
 * eraseLine applies them to the scene as one step. Test items are put straight into the nodes
 * without the undo stack, so the counted steps come from the erasing alone. Several tests compare
 * a textual description of the scene before the edit and after its undo.
 */
#include "actions/sceneaction-test-support.h"
#include "eraser/eraser-test-support.h"

#include "scene/actions/sceneaction.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/eraser/eraser.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/text/sceneglyphrange.h"

#include <gtest/gtest.h>

namespace erasertests {

using actiontest::describe;
using erasertest::sectionEraser;
using erasertest::straightLine;
namespace eraser = scene::eraser;

// A straight line of 5 points from (0, y) to (40, y).
Line lineAt(double y, Line::Tool tool = Line::Ballpointv2)
{
    // The helper line runs along y = 0 with points at x 0, 10, 20, 30 and 40. Only the point at 20
    // lies between 15 and 25, so the shared eraser leaves one part on either side.
    Line line = straightLine(5, tool);
    for (LinePoint &point : line.points)
        point.y = static_cast<float>(y);
    return line;
}

// Works on its own copy, so the line passed in stays where it was.
Line moved(Line line, float dx, float dy)
{
    line.translate(dx, dy);
    return line;
}

// Cuts every line of the tests between x 15 and 25 (from y -100 to 100).
const Line kEraser = sectionEraser(15, -100, 25, 100);

class EraserTest : public actiontest::ActionSceneTest
{
public:
    SceneItemPtr add(SceneTreeNode &node, const Line &line) const
    {
        auto item = std::make_shared<SceneLineItem>(line);
        node.appendItem(item);
        return item;
    }
    // The returned reference points at a node the tree owns, and an empty group can be filled
    // through it afterwards.
    SceneTreeNode &group(crdt::Id parent) const
    {
        return *scene->tree().findNode(scene->tree().addNode(parent, QStringLiteral("g"), -1));
    }
    // Reduces the hits of a group to their flags, in search order, so that runs can be compared as
    // one list.
    std::vector<bool> batched(const eraser::Group &group) const
    {
        std::vector<bool> flags;
        for (const eraser::Hit &hit : group.hits)
            flags.push_back(hit.batched);
        return flags;
    }
};

TEST_F(EraserTest, AdjacentHitsBatchAndTheirPartsTakeTheirPlace)
{
    SceneTreeNode &node = layer(0);
    add(node, lineAt(0));
    add(node, lineAt(10));
    add(node, lineAt(20));
    // Not under the eraser: it breaks the run.
    add(node, moved(lineAt(30), 100, 0));
    add(node, lineAt(40));

    const auto groups = eraser::search(scene.get(), layerId(0), kEraser);
    ASSERT_EQ(groups.size(), 1u);
    // The flag means that the next hit follows directly. The first two lines have a hit behind
    // them, the third is followed by the line the eraser misses, and the last has nothing after
    // it, so a run ends at its first unset flag.
    EXPECT_EQ(batched(groups[0]), (std::vector<bool> {true, true, false, false}));

    const QString before = describe(*scene);
    ASSERT_TRUE(eraser::eraseLine(scene.get(), layerId(0), kEraser));
    EXPECT_EQ(stack().undoCount(), 1);
    // Every cut line became two parts, in the place of the line, in the old order.
    const QList<SceneItemPtr> items = node.items();
    // Four cut lines give two parts each, and the untouched line at y = 30 makes nine. It must
    // keep its place between the parts of its neighbours.
    ASSERT_EQ(items.size(), 9);
    const std::vector<float> ys {0, 0, 10, 10, 20, 20, 30, 40, 40};
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(float(asLineItem(items[i].get())->line.points.front().y), ys[std::size_t(i)])
            << i;
    stack().undo();
    EXPECT_EQ(describe(*scene), before);
}

// The text participant hands the controller's eraser line on by layer index.
TEST_F(EraserTest, ParticipantErasesInTheLayerOfAnIndexAndRefusesOthers)
{
    SceneTreeNode &node = layer(0);
    add(node, lineAt(0));
    SceneParticipant participant(scene.get());
    EXPECT_FALSE(participant.eraseWithLine(7, kEraser));
    EXPECT_FALSE(participant.eraseWithLine(-1, kEraser));
    EXPECT_EQ(node.items().size(), 1);
    EXPECT_TRUE(participant.eraseWithLine(0, kEraser));
    EXPECT_EQ(node.items().size(), 2);
    EXPECT_EQ(stack().undoCount(), 1);
}

// A deleted item still holds its place between the two lines. Although no visible item separates
// them, neither hit may be batched with the other.
TEST_F(EraserTest, TombstoneBetweenHitsBreaksTheRun)
{
    SceneTreeNode &node = layer(0);
    add(node, lineAt(0));
    const SceneItemPtr gone = add(node, moved(lineAt(100), 100, 0));
    add(node, lineAt(20));
    node.deleteItems({gone});
    const auto groups = eraser::search(scene.get(), layerId(0), kEraser);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(batched(groups[0]), (std::vector<bool> {false, false}));
}

TEST_F(EraserTest, LineWhollyUnderTheEraserGoesWithoutParts)
{
    SceneTreeNode &node = layer(0);
    add(node, lineAt(0));
    Line small = lineAt(10);
    small.points.resize(1);
    // The single remaining point at (20, 10) lies inside the eraser, so nothing of this line is
    // left to put back.
    small.points[0].x = 20;
    add(node, small);
    ASSERT_TRUE(eraser::eraseLine(scene.get(), layerId(0), kEraser));
    // The first line's two parts stay, inserted after the erased second line.
    ASSERT_EQ(node.items().size(), 2);
}

// One row for the glyph test: how many of the four glyph rectangles have their centre inside the
// eraser, and whether the item should then go.
struct GlyphCase
{
    const char *name;
    int centresInside;
    bool erased;
};

class EraserGlyphs : public EraserTest, public testing::WithParamInterface<GlyphCase>
{ };

TEST_P(EraserGlyphs, GoWhenMoreThanHalfIsCovered)
{
    const GlyphCase &c = GetParam();
    QList<QRectF> rects;
    // A rectangle at x 16 and 8 wide has its centre at 20, inside the eraser, while one at 60 has
    // it at 64, outside. Two of four is exactly half and keeps the item; three of four removes it
    // as a whole.
    for (int i = 0; i < 4; ++i)
        rects.append(QRectF(i < c.centresInside ? 16 : 60, 10.0 * i, 8, 8));
    auto glyphs = std::make_shared<SceneGlyphRangeItem>(0, 4, QStringLiteral("abcd"), rects,
                                                        Line::HighlighterYellow, 0);
    layer(0).appendItem(glyphs);
    EXPECT_EQ(eraser::eraseLine(scene.get(), layerId(0), kEraser), c.erased) << c.name;
    EXPECT_EQ(layer(0).items().isEmpty(), c.erased) << c.name;
}

// The generated test names come from the rows, and GoogleTest accepts only letters, digits and
// underscores there, so a row's name may hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, EraserGlyphs,
                         testing::Values(GlyphCase {"TwoOfFour", 2, false},
                                         GlyphCase {"ThreeOfFour", 3, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both parts of a cut shading line must still belong together. A line without a group passes its
// own id on as the group of its parts, and a line that has a group passes that one on. The parts
// of the ballpoint line get no group.
TEST_F(EraserTest, ShadingMarkerPartsKeepTheirLineGroup)
{
    add(layer(0), lineAt(0, Line::ShadingMarker));
    auto grouped = std::make_shared<SceneLineItem>(lineAt(10, Line::ShadingMarker));
    grouped->lineGroupId = crdt::Id(1, 999);
    layer(0).appendItem(grouped);
    add(layer(0), lineAt(20));
    // Read before the erasing, which replaces this line with parts.
    const crdt::Id firstId = layer(0).items().front()->id;

    ASSERT_TRUE(eraser::eraseLine(scene.get(), layerId(0), kEraser));
    std::vector<crdt::Id> groupIds;
    for (const SceneItemPtr &item : layer(0).items())
        groupIds.push_back(asLineItem(item.get())->lineGroupId);
    EXPECT_EQ(groupIds,
              (std::vector<crdt::Id> {firstId, firstId, crdt::Id(1, 999), crdt::Id(1, 999),
                                      crdt::Id(), crdt::Id()}));
}

TEST_F(EraserTest, SearchesTheLayerThenNestedGroupsAndShiftsAnchoredOnes)
{
    SceneTreeNode &outer = group(layerId(0));
    SceneTreeNode &inner = group(outer.id);
    add(layer(0), lineAt(0));
    add(outer, lineAt(10));
    // Stored relative to an anchor origin of (100, 50): it lies under the eraser only once
    // moved there.
    inner.setAnchorId(crdt::Id(1, 500));
    inner.setOrigin(QPointF(100, 50));
    // Stored from x -100 to -60 at y -50, this line lands on 0 to 40 at y 0 once the origin is
    // added, and is cut. The next one is stored at 0 to 40 and lands on 100 to 140, outside the
    // eraser, so this group has a single hit.
    add(inner, moved(lineAt(0), -100, -50));
    add(inner, lineAt(0));

    const auto groups = eraser::search(scene.get(), layerId(0), kEraser);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].node->id, layerId(0));
    EXPECT_EQ(groups[1].node->id, outer.id);
    EXPECT_EQ(groups[2].node->id, inner.id);
    ASSERT_EQ(groups[2].hits.size(), 1u);
    // Parts stay in the node's own coordinates.
    EXPECT_EQ(float(groups[2].hits[0].sections.front().points.front().x), -100);
}

// An empty eraser line counts as success but pushes no step. A line that touches nothing and a
// layer id that does not exist both report false.
TEST_F(EraserTest, EmptyOrTooLongLinesEraseNothing)
{
    add(layer(0), lineAt(0));
    EXPECT_TRUE(eraser::eraseLine(scene.get(), layerId(0), Line()));
    EXPECT_EQ(stack().undoCount(), 0);
    EXPECT_FALSE(eraser::eraseLine(scene.get(), layerId(0), sectionEraser(100, 100, 120, 120)));
    EXPECT_FALSE(eraser::eraseLine(scene.get(), crdt::Id(9, 9), kEraser));

    Line longest = straightLine(30000);
    EXPECT_TRUE(eraser::prepareEraserLine(longest).has_value());
    // The straight line thins to its two ends.
    EXPECT_EQ(eraser::prepareEraserLine(longest)->pointCount(), 2);
    // One point more than 30000 is refused. The limit applies to the points given, not to the two
    // that remain after thinning.
    longest.points.append(longest.points.back());
    EXPECT_FALSE(eraser::prepareEraserLine(longest).has_value());
}

TEST_F(EraserTest, RefusedEditIsReportedAndChangesNothing)
{
    add(layer(0), lineAt(0));
    const QString before = describe(*scene);
    // The flag is static and applies to every stack, so it has to be reset before the test ends or
    // later tests could not edit. The checks in between are not fatal, so a failure there still
    // reaches the reset.
    SceneActionStack::setReadOnly(true);
    EXPECT_FALSE(eraser::eraseLine(scene.get(), layerId(0), kEraser));
    EXPECT_FALSE(eraser::eraseItemsWithLine(scene.get(), layerId(0), {}));
    SceneActionStack::setReadOnly(false);
    EXPECT_EQ(describe(*scene), before);
    EXPECT_EQ(stack().undoCount(), 0);
}

// The resource id is random and no picture is stored for it; these tests need only an item of the
// image type.
std::shared_ptr<SceneImageItem> image()
{
    return std::make_shared<SceneImageItem>(
        crdt::LwwRegister<QUuid> {QUuid::createUuid(), crdt::Id(1, 20)},
        ImageBounds {QRectF(0, 0, 10, 10), QTransform()}, crdt::Id(1, 21));
}

// The layer starts with four child groups. The group with only strokes and the empty one go. The
// one with an image stays, and so does the parent, which holds a child group when the erasing
// begins, although that child is itself removed. This leaves two.
TEST_F(EraserTest, ClearingStrokesKeepsGroupsWithImagesOrChildGroups)
{
    SceneTreeNode &strokesOnly = group(layerId(0));
    add(strokesOnly, lineAt(0));
    SceneTreeNode &withImage = group(layerId(0));
    add(withImage, lineAt(0));
    withImage.appendItem(image());
    SceneTreeNode &parent = group(layerId(0));
    SceneTreeNode &child = group(parent.id);
    add(child, lineAt(0));
    group(layerId(0)); // empty
    add(layer(0), lineAt(0));

    const auto strokes = [](const SceneItem &item) {
        return item.type() != SceneItem::Group && item.type() != SceneItem::Image;
    };
    ASSERT_TRUE(eraser::eraseItemsWithLine(scene.get(), layerId(0), strokes));
    EXPECT_FALSE(layer(0).hasItems(SceneItem::Line));
    EXPECT_EQ(layer(0).childNodes().size(), 2);
    EXPECT_TRUE(scene->tree().parentOf(withImage.id).counter() != 0);
    EXPECT_TRUE(scene->tree().parentOf(parent.id).counter() != 0);
    // A parent id with counter 0 means that the node no longer hangs in the tree.
    EXPECT_EQ(scene->tree().parentOf(strokesOnly.id).counter(), 0u);
    EXPECT_EQ(scene->tree().parentOf(child.id).counter(), 0u);
    EXPECT_EQ(stack().undoCount(), 1);

    // Nothing left that passes: nothing pushed.
    EXPECT_FALSE(eraser::eraseItemsWithLine(scene.get(), layerId(0), strokes));
    EXPECT_EQ(stack().undoCount(), 1);

    // Every item passes: the rest goes too.
    ASSERT_TRUE(eraser::eraseItemsWithLine(scene.get(), layerId(0), {}));
    EXPECT_TRUE(layer(0).items().isEmpty());
    // The two successful calls made one step each, so two undos bring back all four groups.
    stack().undo();
    stack().undo();
    EXPECT_EQ(layer(0).childNodes().size(), 4);
}

// The stroke is written over text while anchoring is active, so it may be stored in a group tied
// to that text. Erasing it must still undo in one step, back to exactly the same scene.
TEST_F(EraserTest, ErasingAnchoredHandwritingIsOneUndoStep)
{
    scene->createRootDocument();
    type(0, QStringLiteral("Some text to write over."));
    stack().clear();
    scene->anchorManager()->activate();
    const QPointF at = scene->rootText()->cursorPoint(6, 0);
    Line over = actiontest::stroke(at + QPointF(0, -10), 20, {1, 0});
    ASSERT_EQ(scene->addLine(layerId(0), over), 1);
    // Adding the stroke went through the stack, so it is emptied again to count the erasing alone.
    stack().clear();
    const QString before = describe(*scene);

    const Line wipe = erasertest::polyline(
        {at + QPointF(-5, -40), at + QPointF(40, -40), at + QPointF(40, 20), at + QPointF(-5, 20)},
        Line::EraseSection);
    ASSERT_TRUE(eraser::eraseLine(scene.get(), layerId(0), wipe));
    EXPECT_EQ(stack().undoCount(), 1);
    // Makes sure the erasing changed something; otherwise the comparison after the undo would pass
    // for no reason.
    EXPECT_NE(describe(*scene), before);
    stack().undo();
    EXPECT_EQ(describe(*scene), before);
}

} // namespace erasertests
