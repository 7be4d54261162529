// A page's worth of handwriting in the scene model: 2,000 strokes of 100 points spread over
// five layers. Adding them to the layers, walking them flattened through the item iterator
// and computing the page bounds from scratch are timed apart; each is checked once against
// the strokes it was given.

#include "scene/model/scene.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/sceneiteration.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kLayers = 5;
constexpr int kLines = 2000;
constexpr int kLinePoints = 100;

// Random walks across the page, the same every run.
std::vector<Line> handwriting()
{
    std::mt19937 rng(20240612);
    std::uniform_real_distribution<float> start(-650.0f, 650.0f);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    std::vector<Line> lines(kLines);
    for (Line &line : lines) {
        line.setTool(Line::Ballpointv2);
        // Starting points lie in -650 to 650 for x and 250 to 1550 for y. With 100 steps of at
        // most 3 units each way, a stroke drifts no more than 300 units from its start on either
        // axis.
        float x = start(rng);
        float y = start(rng) + 900.0f;
        for (int i = 0; i < kLinePoints; ++i) {
            LinePoint point;
            // The step is added before the value is stored, so the first point is already one step
            // away from the start. Swapping the x and y draws would change every stroke after
            // them, since both take from the same generator.
            point.x = x += step(rng);
            point.y = y += step(rng);
            point.setWidth(2);
            line.points.append(point);
        }
    }
    return lines;
}

const std::vector<Line> &pageLines()
{
    // Built on the first call and shared afterwards, so the scenes and the expected bounds come
    // from the same strokes.
    static const std::vector<Line> lines = handwriting();
    return lines;
}

QRectF expectedBounds()
{
    // A null rectangle is neutral in a Qt union, so the first stroke's bounds replace it and the
    // origin is not pulled in.
    QRectF bounds;
    for (const Line &line : pageLines())
        bounds |= line.boundingRect();
    return bounds;
}

void check(bool ok, const char *what)
{
    // Unlike assert, this also stops the run in builds with NDEBUG.
    if (!ok) {
        std::fprintf(stderr, "scene model benchmark: %s\n", what);
        std::abort();
    }
}

std::unique_ptr<Scene> pageScene()
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    // Tops up whatever layers a new scene already has, so that the lookups by index below find all
    // five.
    while (scene->layerCount() < kLayers)
        scene->addLayer();
    const std::vector<Line> &lines = pageLines();
    for (int i = 0; i < kLines; ++i) {
        // Strokes are dealt out in turn: 0, 5, 10 and so on go to layer 0, which gives each layer
        // 400.
        SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(i % kLayers));
        layer.appendItem(std::make_shared<SceneLineItem>(lines[static_cast<std::size_t>(i)]));
    }
    return scene;
}

void BM_AddLines(benchmark::State &state)
{
    bool checked = false;
    for (auto _ : state) {
        std::unique_ptr<Scene> scene = pageScene();
        benchmark::DoNotOptimize(scene.get());
        if (!checked) {
            int items = 0;
            for (int i = 0; i < kLayers; ++i)
                items += scene->tree().findNode(scene->layerIdAt(i))->items().size();
            check(items == kLines, "not every stroke was added");
            checked = true;
        }
        state.PauseTiming();
        // Destroyed while the clock is stopped; left to the end of the loop body, the teardown
        // would be timed too.
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_IterateLines(benchmark::State &state)
{
    const std::unique_ptr<Scene> scene = pageScene();
    // Wrapping the root node lets one iterator walk the strokes of all five layers.
    SceneGroupItem page(SceneTree::rootId, scene->tree().rootNode());
    bool checked = false;
    for (auto _ : state) {
        int items = 0;
        long points = 0;
        for (scene::ItemIterator it(&page); const auto current = it.current(); it.next()) {
            ++items;
            // The result is used without a null test, which holds because pageScene() adds nothing
            // but line items.
            points += asLineItem(current->first)->line.pointCount();
        }
        benchmark::DoNotOptimize(std::as_const(points));
        if (!checked) {
            // 2,000 strokes of 100 points make 200,000.
            check(items == kLines && points == long(kLines) * kLinePoints,
                  "the iterator missed strokes");
            checked = true;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Every cache dropped first, as after a page load.
void BM_ComputeBounds(benchmark::State &state)
{
    const std::unique_ptr<Scene> scene = pageScene();
    const QRectF expected = expectedBounds();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kLayers; ++i) {
            SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(i));
            // Both levels are dropped, each stroke's own rectangle and the layer's, so that
            // neither can answer from an earlier pass. The cast relies on the layers holding only
            // line items.
            for (const SceneItemPtr &item : layer.items())
                static_cast<SceneLineItem &>(*item).line.invalidateBoundingRect();
            layer.invalidateBoundingRect();
        }
        state.ResumeTiming();
        scene->updateBoundingRects(Scene::Items);
        benchmark::DoNotOptimize(scene->boundingRect());
        if (!checked) {
            check(scene->boundingRect() == expected, "the bounds differ from the strokes'");
            checked = true;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

} // namespace

BENCHMARK(BM_AddLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeBounds)->Unit(benchmark::kMillisecond);
