// A page of 2,000 horizontal strokes of 100 points each, 5 units apart, and one long wavy
// eraser stroke from the top of the page to its bottom that cuts every one of them, as the
// eraser tool draws it (thinned first, as the controller does). Per operation: one erase,
// the search of the layer and the edit pushed on the stack; the undo that restores the page
// for the next operation is not timed.
//
// Checked once: the search hits all 2,000 strokes, and the erase leaves two parts of each.

#include "scene/actions/sceneactionstack.h"
#include "scene/eraser/eraser.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr int kLines = 2000;
constexpr int kPoints = 100;
constexpr float kSpacing = 5;

Line pageStroke(int row)
{
    Line line;
    line.setTool(Line::Ballpointv2);
    for (int i = 0; i < kPoints; ++i) {
        LinePoint point;
        point.x = -600.0f + 12.0f * static_cast<float>(i);
        point.y
            = kSpacing * static_cast<float>(row) + 2.0f * std::sin(0.3f * static_cast<float>(i));
        point.setWidth(2);
        point.setPressure(0.5f);
        line.points.append(point);
    }
    return line;
}

Line eraserStroke()
{
    Line line;
    line.setTool(Line::Eraser);
    const float bottom = kSpacing * kLines + 20;
    for (float y = -20; y <= bottom; y += 2) {
        LinePoint point;
        point.x = 3.0f + 25.0f * std::sin(y / 40.0f);
        point.y = y;
        point.setWidth(10);
        line.points.append(point);
    }
    return line;
}

struct Page
{
    std::unique_ptr<Scene> scene;
    Line eraser;
};

Page &page()
{
    static Page built = [] {
        Page p;
        p.scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        p.scene->setAuthor(QUuid("{00000000-0000-4000-8000-0000000000b2}"), false, false);
        SceneTreeNode &layer = *p.scene->tree().findNode(p.scene->layerIdAt(0));
        for (int row = 0; row < kLines; ++row)
            layer.appendItem(std::make_shared<SceneLineItem>(pageStroke(row)));
        p.eraser = *scene::eraser::prepareEraserLine(eraserStroke());
        return p;
    }();
    return built;
}

void BM_EraseLongStrokeAcrossPage(benchmark::State &state)
{
    Page &p = page();
    Scene &scene = *p.scene;
    const crdt::Id layer = scene.layerIdAt(0);
    const auto groups = scene::eraser::search(&scene, layer, p.eraser);
    if (groups.size() != 1 || groups.front().hits.size() != std::size_t(kLines)) {
        state.SkipWithError("the eraser does not cut every stroke of the page");
        return;
    }
    bool checked = false;
    for (auto _ : state) {
        const bool erased = scene::eraser::eraseLine(&scene, layer, p.eraser);
        state.PauseTiming();
        if (!checked) {
            checked = true;
            const auto items = scene.tree().findNode(layer)->items().size();
            if (!erased || items != 2 * kLines) {
                state.SkipWithError("the erase does not leave two parts of every stroke");
                break;
            }
        }
        scene.actionStack()->undo();
        state.ResumeTiming();
    }
    state.counters["eraser points"] = p.eraser.pointCount();
}
BENCHMARK(BM_EraseLongStrokeAcrossPage)->Unit(benchmark::kMillisecond);

} // namespace
