// The vector output of a page, painted back with QPainter, against the stroke renderer's own
// picture of the same page: for every pen tool the two differ in a small share of the inked
// pixels only.

#include "vectorizer/picture-sinks-test-support.h"
#include "vectorizer/recording-sink-test-support.h"
#include "vectorizer/vector-scene-test-support.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <iostream>

namespace vectorfidelitytests {

using namespace vectortest;

struct ToolPage
{
    const char *name;
    Line::Tool tool;
    Line::Color color;
    // The largest share of inked pixels allowed to differ by more than the tolerance.
    double allowed;
};

// The raster the vectorizer renders for the page: whole pixels around the items and a margin
// of 64, so that the stroke renderer draws the reference with the same pixel phase.
QRect rasterArea(const Scene &scene)
{
    const QRectF items = scene.calculateBoundingRect(Scene::Items | Scene::VisibleOnly);
    const int left = static_cast<int>(std::floor(items.left()));
    const int top = static_cast<int>(std::floor(items.top()));
    const int right = static_cast<int>(std::ceil(items.right()));
    const int bottom = static_cast<int>(std::ceil(items.bottom()));
    return QRect(left - 64, top - 64, right - left + 128, bottom - top + 128);
}

std::unique_ptr<Scene> toolPage(Line::Tool tool, Line::Color color)
{
    auto scene = std::make_unique<Scene>();
    SceneTreeNode &layer = layerNode(*scene, 0);
    for (int i = 0; i < 5; ++i) {
        const float width = 3.0f + 5.0f * static_cast<float>(i);
        layer.appendItem(lineItem(curvedLine(tool, -190.0f, 90.0f + 42.0f * static_cast<float>(i),
                                             380.0f, width, color)));
    }
    // A crossing stroke, so that strokes of one tool overlap.
    layer.appendItem(lineItem(makeLine(
        tool, {penPoint(-150, 80, 8), penPoint(-40, 200, 8), penPoint(60, 280, 8)}, color)));
    return scene;
}

class FidelityTest : public testing::TestWithParam<ToolPage>
{ };

TEST_P(FidelityTest, PaintedVectorOutputMatchesTheRenderedPage)
{
    const ToolPage &page = GetParam();
    auto scene = toolPage(page.tool, page.color);
    const QRect area = rasterArea(*scene);
    const QImage rendered = rasterizedPage(*scene, area);

    QImage painted(area.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::white);
    PainterSink sink(painted, QTransform::fromTranslate(-area.x(), -area.y()));
    sink.vectorizePage(scene.get());
    sink.finish();

    const PictureDifference d = compareWithTolerance(rendered, painted, 24);
    std::cout << fmt::format(
        "{}: {} of {} inked pixels differ ({:.2f} %), misplaced {} ({:.2f} %)\n", page.name,
        d.differing, d.inked, 100.0 * d.inkedFraction(), d.misplaced,
        100.0 * d.misplacedFraction());
    if (qEnvironmentVariableIsSet("QZ_DUMP_FIDELITY")) {
        rendered.save(QStringLiteral("/tmp/fidelity-%1-rendered.png").arg(page.name));
        painted.save(QStringLiteral("/tmp/fidelity-%1-vector.png").arg(page.name));
    }
    EXPECT_GT(d.inked, 1000) << page.name;
    EXPECT_LE(d.inkedFraction(), page.allowed) << page.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FidelityTest,
    testing::Values(ToolPage {"paintbrush", Line::Paintbrush, Line::Black, 0.05},
                    ToolPage {"pencil", Line::Pencil, Line::Black, 0.05},
                    ToolPage {"ballpoint", Line::Ballpoint, Line::Blue, 0.05},
                    ToolPage {"marker", Line::Marker, Line::Red, 0.05},
                    ToolPage {"fineliner", Line::Fineliner, Line::Black, 0.05},
                    ToolPage {"highlighter", Line::Highlighter, Line::HighlighterYellow, 0.05},
                    ToolPage {"sharppencil", Line::SharpPencil, Line::Black, 0.05},
                    ToolPage {"paintbrushv2", Line::Paintbrushv2, Line::Blue, 0.05},
                    ToolPage {"sharppencilv2", Line::SharpPencilv2, Line::Black, 0.05},
                    ToolPage {"pencilv2", Line::Pencilv2, Line::Black, 0.05},
                    ToolPage {"ballpointv2", Line::Ballpointv2, Line::Black, 0.05},
                    ToolPage {"markerv2", Line::Markerv2, Line::Red, 0.05},
                    ToolPage {"finelinerv2", Line::Finelinerv2, Line::Black, 0.05},
                    ToolPage {"highlighterv2", Line::Highlighterv2, Line::HighlighterGreen, 0.05},
                    ToolPage {"solidpen", Line::SolidPen, Line::Green, 0.05},
                    ToolPage {"calligraphy", Line::Calligraphy, Line::Magenta, 0.05},
                    ToolPage {"shadingmarker", Line::ShadingMarker, Line::Blue, 0.05}),
    [](const testing::TestParamInfo<ToolPage> &info) { return std::string(info.param.name); });

} // namespace vectorfidelitytests
