// A 1404 x 1872 page of 2,000 strokes of 100 points rendered into 256 x 256 tiles, for each
// pen tool, on the calling thread and on the thread pool; the same strokes drawn as plain
// Cairo polylines on a page-sized image give a yardstick in the same run. Every benchmark
// checks once that its page has ink.

#include "scene/renderer/renderer.h"
#include "scene/scene.h"
#include "scene/sceneitem-line.h"

#include <QGuiApplication>
#include <QImage>

#include "benchsupport/random-walk.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPageWidth = 1404;
constexpr int kPageHeight = 1872;
constexpr int kLines = 2000;
constexpr int kLinePoints = 100;
constexpr int kLayers = 5;

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "tile renderer benchmark: %s\n", what);
        std::abort();
    }
}

// Random walks across the page, the same every run: x from the centre line, y from the top.
std::vector<Line> handwriting(Line::Tool tool)
{
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<float> startX(-650.0f, 650.0f);
    std::uniform_real_distribution<float> startY(50.0f, 1820.0f);
    std::vector<Line> lines;
    lines.reserve(kLines);
    for (int n = 0; n < kLines; ++n) {
        const float x = startX(rng);
        const float y = startY(rng);
        lines.push_back(benchsupport::randomWalkLine(
            rng, kLinePoints, x, y, {.tool = tool, .width = 3, .pressure = 0.7f, .speed = 1.0f}));
    }
    return lines;
}

std::unique_ptr<Scene> pageScene(Line::Tool tool)
{
    auto scene = std::make_unique<Scene>();
    while (scene->layerCount() < kLayers)
        scene->addLayer();
    const std::vector<Line> lines = handwriting(tool);
    for (int i = 0; i < kLines; ++i) {
        SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(i % kLayers));
        layer.appendItem(std::make_shared<SceneLineItem>(lines[static_cast<std::size_t>(i)]));
    }
    return scene;
}

bool tilesHaveInk(const scene::renderer::TileSet &tiles)
{
    for (const auto &tile : tiles) {
        const QImage &image = tile->image;
        for (int y = 0; y < image.height(); y += 3) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((row[x] & 0xffffff) != 0xffffff)
                    return true;
            }
        }
    }
    return false;
}

void BM_TiledPage(benchmark::State &state)
{
    const auto tool = static_cast<Line::Tool>(state.range(0));
    const bool parallel = state.range(1) != 0;
    const std::unique_ptr<Scene> scene = pageScene(tool);
    scene::renderer::Renderer renderer(scene.get(), QSize(256, 256));
    renderer.parallel = parallel;
    const scene::renderer::Viewport view(QSize(kPageWidth, kPageHeight),
                                         QPointF(0, kPageHeight / 2.0), 1);
    const QRectF everything(-536870911, -536870911, 1073741822, 1073741822);
    bool checked = false;
    for (auto _ : state) {
        renderer.invalidate(everything);
        renderer.updateTileSet(view, nullptr);
        if (!checked) {
            require(!renderer.tiles().isEmpty(), "no tiles were rendered");
            require(!renderer.hasMissingTiles(view), "the view has missing tiles");
            require(tilesHaveInk(renderer.tiles()), "the tiles have no ink");
            checked = true;
        }
    }
    state.SetLabel(QMetaEnum::fromType<Line::Tool>().valueToKey(tool));
    state.counters["pages/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void tiledPageArguments(benchmark::internal::Benchmark *benchmark)
{
    for (const Line::Tool tool :
         {Line::Ballpointv2, Line::Finelinerv2, Line::Pencilv2, Line::SharpPencilv2, Line::Markerv2,
          Line::Highlighterv2, Line::Paintbrushv2, Line::Calligraphy, Line::SolidPen,
          Line::ShadingMarker, Line::Ballpoint, Line::Pencil, Line::Marker, Line::Paintbrush}) {
        benchmark->Args({tool, 0});
        benchmark->Args({tool, 1});
    }
    benchmark->ArgNames({"tool", "parallel"});
}
BENCHMARK(BM_TiledPage)->Apply(tiledPageArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same strokes (the ballpoint page) as Cairo polylines with round joins, antialiased.
void BM_CairoPage(benchmark::State &state)
{
    const std::vector<Line> lines = handwriting(Line::Ballpointv2);
    cairo_surface_t *surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight);
    cairo_t *cr = cairo_create(surface);
    bool checked = false;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (const Line &line : lines) {
            cairo_set_line_width(cr, float(line.points.front().widthValue()));
            bool first = true;
            for (const LinePoint &point : line.points) {
                const double x = float(point.x) + kPageWidth / 2.0;
                const double y = float(point.y);
                if (first)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
                first = false;
            }
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        if (!checked) {
            const unsigned char *data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            bool ink = false;
            for (int y = 0; y < kPageHeight && !ink; y += 3) {
                const auto *row = reinterpret_cast<const std::uint32_t *>(data + y * stride);
                for (int x = 0; x < kPageWidth; ++x) {
                    if ((row[x] & 0xffffff) != 0xffffff) {
                        ink = true;
                        break;
                    }
                }
            }
            require(ink, "the Cairo page has no ink");
            checked = true;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["pages/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CairoPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
