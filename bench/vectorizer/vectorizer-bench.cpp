// Vectorizing a 1404 x 1872 page of 2,000 handwriting strokes of 100 points, for every pen
// tool whose strokes are rendered and traced (fineliners and highlighters go to the sink as
// they are). Besides the time per page it reports what the page becomes: paths, and path
// segments (every moveTo and lineTo), since a smaller output for the same picture is better,
// and a checksum of the paths, which a faster vectorizer must leave as it was.
// Every benchmark checks once that the page produced paths.

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/vectorizer/scenevectorizer.h"

#include "benchsupport/random-walk.h"

#include "benchsupport/quick.h"

#include <QMetaEnum>

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

const int kLines = benchsupport::sized(2000, 200);
constexpr int kLinePoints = 100;

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "vectorizer benchmark: %s\n", what);
        std::abort();
    }
}

std::unique_ptr<Scene> pageScene(Line::Tool tool)
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(0));
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> startX(-650.0f, 650.0f);
    std::uniform_real_distribution<float> startY(50.0f, 1820.0f);
    for (int n = 0; n < kLines; ++n) {
        const float x = startX(rng);
        const float y = startY(rng);
        Line line = benchsupport::randomWalkLine(
            rng, kLinePoints, x, y, {.tool = tool, .width = 3, .pressure = 0.7f, .speed = 1.0f});
        line.color = static_cast<Line::Color>(n % 3 == 0 ? Line::Blue : Line::Black);
        layer.appendItem(std::make_shared<SceneLineItem>(line));
    }
    return scene;
}

// Counts what reaches the sink, and folds every path's colour and points into a checksum, so
// that a change of the vectorizer's speed shows whether its paths stayed the same.
class CountingSink : public scene::vectorizer::SceneVectorizer
{
public:
    std::int64_t paths = 0;
    std::int64_t segments = 0;
    std::uint64_t checksum = 14695981039346656037ull;

    void beginPath(const scene::vectorizer::PathStyle &style) override
    {
        ++paths;
        fold(style.color.rgba());
    }
    void endPath() override { }
    void moveTo(float x, float y) override
    {
        ++segments;
        fold(x, y);
    }
    void lineTo(float x, float y) override
    {
        ++segments;
        fold(x, y);
    }
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override
    {
        ++segments;
        fold(c1x, c1y);
        fold(c2x, c2y);
        fold(x, y);
    }

private:
    void fold(std::uint32_t value) { checksum = (checksum ^ value) * 1099511628211ull; }
    void fold(float x, float y)
    {
        fold(std::bit_cast<std::uint32_t>(x));
        fold(std::bit_cast<std::uint32_t>(y));
    }

public:
    void addImage(const QImage &, const QRectF &, const QTransform &) override { }
};

void BM_VectorizePage(benchmark::State &state)
{
    const auto tool = static_cast<Line::Tool>(state.range(0));
    const std::unique_ptr<Scene> scene = pageScene(tool);
    CountingSink sink;
    std::int64_t paths = 0;
    std::int64_t segments = 0;
    for (auto _ : state) {
        sink.paths = sink.segments = 0;
        sink.checksum = CountingSink().checksum;
        sink.vectorizePage(scene.get());
        paths = sink.paths;
        segments = sink.segments;
    }
    require(paths > 0 && segments > paths, "the page gave no paths");
    require(sink.statistics().directLineCount == 0,
            "strokes of the page went to the sink as lines");
    state.SetLabel(QMetaEnum::fromType<Line::Tool>().valueToKey(tool));
    state.counters["pages/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["segments"] = static_cast<double>(segments);
    // The low 32 bits, which a counter shows exactly.
    state.counters["checksum"] = static_cast<double>(sink.checksum & 0xffffffffu);
}

void rasterToolArguments(benchmark::internal::Benchmark *benchmark)
{
    for (const Line::Tool tool :
         {Line::Ballpointv2, Line::Pencilv2, Line::SharpPencilv2, Line::Markerv2,
          Line::Paintbrushv2, Line::Calligraphy, Line::SolidPen, Line::ShadingMarker,
          Line::Ballpoint, Line::Pencil, Line::SharpPencil, Line::Marker, Line::Paintbrush})
        benchmark->Args({tool});
    benchmark->ArgNames({"tool"});
}
BENCHMARK(BM_VectorizePage)
    ->Apply(rasterToolArguments)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
