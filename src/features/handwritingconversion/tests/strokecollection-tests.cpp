// Which strokes are sent for recognition: writing tools only, more than one point, no white,
// no highlighter or shading marker; a page's visible layers and groups, each moved by its own
// offset.

#include "handwritingconversion/strokecollection.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The points run diagonally from (x, 0) in steps of one. The defaults describe a stroke that is
// kept, with two points as the smallest number that passes, so a row needs to name only what sets
// it apart.
Line stroke(Line::Tool tool, Line::Color color = Line::Black, int points = 2, double x = 0)
{
    Line line;
    line.setTool(tool);
    line.color = color;
    for (int i = 0; i < points; ++i)
        line.points.append(LinePoint {float(x + i), float(i)});
    return line;
}

TEST(StrokeCollection, KeepsWritingStrokesOnly)
{
    const struct
    {
        const char *name;
        Line line;
        bool kept;
    } rows[] = {
        {"a ballpoint stroke", stroke(Line::Ballpointv2), true},
        {"a pencil stroke in blue", stroke(Line::Pencil, Line::Blue), true},
        {"a calligraphy stroke", stroke(Line::Calligraphy), true},
        {"a single point", stroke(Line::Ballpointv2, Line::Black, 1), false},
        {"an eraser stroke", stroke(Line::Eraser), false},
        {"a section erased", stroke(Line::EraseSection), false},
        {"a selection lasso", stroke(Line::SelectionTool), false},
        {"a white stroke", stroke(Line::Finelinerv2, Line::White), false},
        {"a highlighter stroke", stroke(Line::Highlighterv2, Line::HighlighterYellow), false},
        {"a shading marker stroke", stroke(Line::ShadingMarker), false},
        {"a tool beyond the list", stroke(Line::Tool(31)), false},
    };
    for (const auto &row : rows) {
        // Each stroke is passed alone, so the size of the result, 1 or 0, tells whether that
        // stroke was kept.
        const std::vector<Line> kept
            = hwc::recognisableLines({std::make_shared<SceneLineItem>(row.line)});
        EXPECT_EQ(kept.size(), row.kept ? 1u : 0u) << row.name;
    }
    // Items that are no lines are passed over.
    EXPECT_TRUE(hwc::recognisableLines({nullptr}).empty());
}

TEST(StrokeCollection, APageGivesTheStrokesOfItsVisibleLayersMovedByTheirOffsets)
{
    Scene scene {scene::makeSceneHelpers};
    scene.setAuthor(QUuid::createUuid(), false, false);
    // The layer has to exist before layerIdAt(0) can name it for the stroke and the node lookup
    // below.
    scene.ensureLayer();
    ASSERT_EQ(scene.addLine(scene.layerIdAt(0), stroke(Line::Ballpointv2, Line::Black, 2, 100)), 0);
    const SceneTree::NodePtr layer = scene.tree().findNode(scene.layerIdAt(0));
    ASSERT_TRUE(layer);

    // The stroke's first point is (100, 0), so this offset takes it to (110, 20). The two parts
    // differ, so swapped axes would be noticed.
    layer->setOrigin(QPointF(10, 20));
    std::vector<Line> lines = hwc::getLines(&scene);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0].x, 110);
    EXPECT_EQ(lines[0].points[0].y, 20);

    // The stroke stays in the scene and only the layer's visibility changes, so the empty result
    // comes from hiding alone. The lines are gathered anew by each call.
    layer->setVisible(false);
    EXPECT_TRUE(hwc::getLines(&scene).empty());
}

} // namespace
