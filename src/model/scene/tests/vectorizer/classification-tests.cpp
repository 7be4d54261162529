// Which items of a page go to the sink directly, which through the rasters and which play
// no part of their own: by tool, by the erasers drawn later in the same run, and by groups.

#include "vectorizer/vector-scene-test-support.h"

#include "vectorizer/classification.h"

#include "scene/model/sceneitem-image.h"
#include "scene/text/sceneglyphrange.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

namespace vectorclassificationtests {

using namespace vectortest;
using scene::vectorizer::ClassifyOptions;
using scene::vectorizer::SceneVectorizer;
using scene::vectorizer::VectorizerStatistics;
using Items = SceneVectorizer::SceneItems;

// A short stroke from (x, y) to (x + 20, y + 5). The default one spans (10, 10) to (30, 15), so a
// stroke at (15, 12) overlaps it and one at (300, 300) is far away.
SceneItemPtr stroke(Line::Tool tool, float x = 10, float y = 10)
{
    return lineItem(makeLine(tool, {penPoint(x, y), penPoint(x + 20, y + 5)}));
}

// Names every set that holds the item, so an item wrongly in two sets reads "direct raster" and
// fails the comparison. The last substr() cuts the trailing space. The item is looked up by
// address and not read.
std::string setOf(const Items &items, const SceneItem *item)
{
    std::string sets;
    if (items.directSet.contains(item))
        sets += "direct ";
    if (items.rasterSet.contains(item))
        sets += "raster ";
    if (items.otherSet.contains(item))
        sets += "other ";
    return sets.empty() ? "none" : sets.substr(0, sets.size() - 1);
}

// Classifies into an empty result. The result refers to the items by plain pointer, so a caller
// that wants to read them through it must keep them alive.
Items classify(const QList<SceneItemPtr> &items, int mode = 3, bool highlightsAsContent = true)
{
    Items result;
    // The two null pointers stand where the timing test passes its statistics and clock; without
    // them nothing is timed.
    scene::vectorizer::classifyLayer(items, result, {mode, highlightsAsContent, nullptr, nullptr});
    return result;
}

TEST(Classification, StrokesByToolAndMode)
{
    struct Row
    {
        const char *name;
        Line::Tool tool;
        // With 3, finelines and highlighter strokes go to the sink directly; with 1 the same tools
        // go through the rasters.
        int mode;
        const char *expected;
    };
    const std::vector<Row> rows = {
        {"fineliner", Line::Fineliner, 3, "direct"},
        {"finelinerv2", Line::Finelinerv2, 3, "direct"},
        {"highlighter", Line::Highlighter, 3, "direct"},
        {"highlighterv2", Line::Highlighterv2, 3, "direct"},
        {"ballpointv2", Line::Ballpointv2, 3, "raster"},
        {"shading marker", Line::ShadingMarker, 3, "raster"},
        {"pencil", Line::Pencil, 3, "raster"},
        {"fineliner, direct lines off", Line::Fineliner, 1, "raster"},
        {"highlighterv2, direct lines off", Line::Highlighterv2, 1, "raster"},
        {"eraser", Line::Eraser, 3, "none"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SceneItemPtr item = stroke(row.tool);
        const Items items = classify({item}, row.mode);
        EXPECT_EQ(setOf(items, item.get()), row.expected);
        // The set answers membership, the sequence keeps the drawing order. A stroke has to be in
        // both or in neither, or it would be counted as direct without being drawn, or the
        // reverse.
        const bool inSequence = !items.directSequence.isEmpty();
        EXPECT_EQ(inSequence, std::string(row.expected) == "direct");
    }
}

TEST(Classification, OnlyLaterErasersOfTheSameRunMakeADirectLineRaster)
{
    struct Row
    {
        const char *name;
        // Built from a fineliner stroke f at (10, 10) and erasers.
        std::function<QList<SceneItemPtr>(const SceneItemPtr &f, Scene &scene)> items;
        const char *expected;
    };
    const std::vector<Row> rows = {
        {"overlapping eraser after it",
         [](const SceneItemPtr &f, Scene &) {
             // The eraser spans (15, 12) to (35, 17) and meets the stroke's (10, 10) to (30, 15).
             // Drawn later, it takes part of the stroke away, which a plain polyline cannot show.
             return QList<SceneItemPtr> {f, stroke(Line::Eraser, 15, 12)};
         },
         "raster"},
        {"overlapping eraser before it",
         [](const SceneItemPtr &f, Scene &) {
             // An eraser acts on what is already on the page, so one drawn first leaves the stroke
             // whole.
             return QList<SceneItemPtr> {stroke(Line::Eraser, 15, 12), f};
         },
         "direct"},
        {"eraser after it elsewhere",
         [](const SceneItemPtr &f, Scene &) {
             return QList<SceneItemPtr> {f, stroke(Line::Eraser, 300, 300)};
         },
         "direct"},
        {"two erasers after it, the earlier one over it",
         [](const SceneItemPtr &f, Scene &) {
             // The overlapping eraser is not the last one, so looking at just the nearest or the
             // last eraser would not be enough in general.
             return QList<SceneItemPtr> {f, stroke(Line::Eraser, 15, 12),
                                         stroke(Line::Eraser, 300, 300)};
         },
         "raster"},
        {"stroke in a group, eraser after the group",
         [](const SceneItemPtr &f, Scene &scene) {
             // The group ends the run before it, and the eraser belongs to the run after it. The
             // same overlap as in the first row therefore leaves the stroke direct.
             auto group = addGroup(scene, 0, crdt::Id(1, 900));
             group->appendItem(f);
             layerNode(scene, 0).appendItem(stroke(Line::Eraser, 15, 12));
             return layerNode(scene, 0).items();
         },
         "direct"},
        {"stroke and a later eraser in one group",
         [](const SceneItemPtr &f, Scene &scene) {
             // Inside one group both share a run, and the overlap counts again.
             auto group = addGroup(scene, 0, crdt::Id(1, 900));
             group->appendItems({f, stroke(Line::Eraser, 15, 12)});
             return layerNode(scene, 0).items();
         },
         "raster"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row, because the group rows use the same id, 900.
        Scene scene {scene::makeSceneHelpers};
        const SceneItemPtr f = stroke(Line::Fineliner);
        // The list returned by the row ends with this statement, but f is held here, so its
        // address is still good for the lookup.
        const Items items = classify(row.items(f, scene));
        EXPECT_EQ(setOf(items, f.get()), row.expected);
    }
}

TEST(Classification, GroupsSplitTheLayerIntoRunsWithTheGroupsOrigin)
{
    Scene scene {scene::makeSceneHelpers};
    const SceneItemPtr before = stroke(Line::Finelinerv2);
    layerNode(scene, 0).appendItem(before);
    auto group = addGroup(scene, 0, crdt::Id(1, 900), QPointF(100, 50));
    const SceneItemPtr inner = stroke(Line::Finelinerv2);
    group->appendItem(inner);
    // The nested group is built by hand because it belongs below another group, not directly in a
    // layer. Its node goes into the tree under the outer group, and an item with the same id, 901,
    // stands for it among that group's items.
    auto nested = std::make_shared<SceneTreeNode>(scene.authors(), crdt::Id(1, 901), &scene.tree());
    const SceneItemPtr nestedStroke = stroke(Line::Ballpointv2);
    nested->appendItem(nestedStroke);
    group->addChildNode(nested, false);
    auto nestedGroup = std::make_shared<SceneGroupItem>(crdt::Id(1, 901), nested);
    group->appendItem(nestedGroup);
    auto empty = addGroup(scene, 0, crdt::Id(1, 902));
    const SceneItemPtr after = stroke(Line::Finelinerv2);
    layerNode(scene, 0).appendItem(after);

    const Items items = classify(layerNode(scene, 0).items());
    // Three entries: the strokes before, inside and after the first group. The nested group and
    // the empty one add none.
    ASSERT_EQ(items.directSequence.size(), 3);
    EXPECT_EQ(items.directSequence[0].item, before.get());
    EXPECT_EQ(items.directSequence[1].item, inner.get());
    // The origin is that of the group, not of the stroke: the stroke itself starts at (10, 10),
    // and whoever draws it has to add (100, 50).
    EXPECT_EQ(items.directSequence[1].x, 100.0f);
    EXPECT_EQ(items.directSequence[1].y, 50.0f);
    EXPECT_EQ(items.directSequence[2].item, after.get());
    // The offset must not leak into the run that follows the group.
    EXPECT_EQ(items.directSequence[2].x, 0.0f);
    // A group inside a group is an other item; its strokes are not classified at all.
    EXPECT_EQ(setOf(items, nestedGroup.get()), "other");
    EXPECT_EQ(setOf(items, nestedStroke.get()), "none");
    // A group without items stays in its run as an other item.
    const SceneItem *emptyGroupItem = layerNode(scene, 0).items()[2].get();
    // Index 2 is the empty group: the layer holds the first stroke, the shifted group, the empty
    // group and the last stroke, in that order.
    EXPECT_EQ(setOf(items, emptyGroupItem), "other");
}

TEST(Classification, GlyphRangesAndImages)
{
    struct Row
    {
        const char *name;
        int mode;
        // When false, the range moves to the other set but its rectangles are still collected.
        // Mode 2 does not collect them at all, even with true here.
        bool highlightsAsContent;
        const char *expectedSet;
        qsizetype highlightRanges;
    };
    const std::vector<Row> rows = {
        {"as content", 3, true, "direct", 1},
        {"not as content", 3, false, "other", 1},
        {"direct lines off", 1, true, "direct", 1},
        {"highlights not collected", 2, true, "other", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto range = std::make_shared<SceneGlyphRangeItem>(0, 3, QStringLiteral("abc"),
                                                           QList<QRectF> {QRectF(0, 0, 30, 10)},
                                                           Line::HighlighterYellow, 0);
        auto image = std::make_shared<SceneImageItem>();
        const Items items = classify({range, image}, row.mode, row.highlightsAsContent);
        EXPECT_EQ(setOf(items, range.get()), row.expectedSet);
        EXPECT_EQ(items.highlightRanges.size(), row.highlightRanges);
        // An image is in none of the sets; its place in the sequence alone gets it drawn, in all
        // the modes tried here.
        EXPECT_EQ(setOf(items, image.get()), "none");
        // A range in the direct set is not in the sequence either: it is found through
        // highlightRanges, so the image is the single entry.
        ASSERT_EQ(items.directSequence.size(), 1);
        EXPECT_EQ(items.directSequence[0].item, image.get());
    }
}

TEST(Classification, BoundsAreTimedForEveryStrokeButErasers)
{
    QElapsedTimer clock;
    // An elapsed timer has no valid reading until it is started.
    clock.start();
    VectorizerStatistics statistics;
    QList<SceneItemPtr> list;
    // Many strokes, so that the summed time comes out above zero; the expectation sets no upper
    // limit, as the duration depends on the machine.
    for (int i = 0; i < 200; ++i)
        list.append(stroke(i % 2 == 0 ? Line::Ballpointv2 : Line::Fineliner, float(i), 10));
    Items items;
    scene::vectorizer::classifyLayer(list, items, {1, true, &statistics, &clock});
    EXPECT_GT(statistics.boundsTime, 0u);
    // Mode 1 sends the 100 finelines through the rasters together with the 100 ballpoint strokes.
    EXPECT_EQ(items.rasterSet.size(), 200);
}

} // namespace vectorclassificationtests
