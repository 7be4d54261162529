// A page of 2,000 strokes of 100 points rendered into 256 x 256 tiles, for each pen tool,
// antialiased and not, on the calling thread and on the pool, beside the same strokes drawn
// as Cairo polylines in the same run.
//
// Like with like: both sides draw the same 1536 x 2048 pixels (the view is laid on the tile
// grid, so the tiles cover exactly the area Cairo fills), with antialiasing on both sides or
// on neither, lines as wide as the project draws them. Cairo's polyline is the peer of the
// tools whose look is a plain polyline (Finelinerv2, SolidPen, Calligraphy); the others are
// measured against it as context. Every tiled benchmark reports `x_cairo`, its pages per
// second over Cairo's with the same antialiasing, measured in the same process.
//
// Every benchmark checks once that its page has ink, the tiled ones also that their tiles
// cover the view.

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/render/renderer.h"
#include "scene/render/scenerendercontext.h"

#include "benchsupport/quick.h"

#include <QGuiApplication>
#include <QImage>

#include "benchsupport/random-walk.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kViewWidth = 1536;
constexpr int kViewHeight = 2048;
constexpr int kTileSize = 256;
const int kLines = benchsupport::sized(2000, 200);
constexpr int kLinePoints = 100;
constexpr int kLayers = 5;
constexpr float kPenWidth = 3;
// What antialiasing adds to a stroke's width in the project's pipelines.
constexpr float kAntialiasingWidening = 0.75f;

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "tile renderer benchmark: %s\n", what);
        std::abort();
    }
}

// Random walks across a 1404 x 1872 page, the same every run and for every tool: x from
// the centre line, y from the top.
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
            rng, kLinePoints, x, y,
            {.tool = tool, .width = kPenWidth, .pressure = 0.7f, .speed = 1.0f}));
    }
    return lines;
}

std::unique_ptr<Scene> pageScene(Line::Tool tool)
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    while (scene->layerCount() < kLayers)
        scene->addLayer();
    const std::vector<Line> lines = handwriting(tool);
    for (int i = 0; i < kLines; ++i) {
        SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(i % kLayers));
        layer.appendItem(std::make_shared<SceneLineItem>(lines[static_cast<std::size_t>(i)]));
    }
    return scene;
}

// The view whose tiles of 256 pixels cover exactly 1536 x 2048 pixels: its scene
// rectangle starts and ends on tile borders.
scene::renderer::Viewport pageView()
{
    return scene::renderer::Viewport(QSize(kViewWidth, kViewHeight), QPointF(0, kViewHeight / 2.0),
                                     1);
}

class Antialiasing : public scene::renderer::Renderer::IConfigurator
{
public:
    explicit Antialiasing(bool on) : m_on(on) { }
    void configureForeignLayer(scene::ForeignLayerRenderRequest &) const override { }
    void configureContext(SceneRenderContext &context) const override
    {
        context.antialiasing = m_on;
    }

private:
    bool m_on;
};

bool hasInk(const unsigned char *data, qsizetype stride, int width, int height)
{
    for (int y = 0; y < height; y += 3) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] & 0xffffff) != 0xffffff)
                return true;
        }
    }
    return false;
}

bool tilesHaveInk(const scene::renderer::TileSet &tiles)
{
    for (const auto &tile : tiles) {
        const QImage &image = tile->image;
        if (hasInk(image.constBits(), image.bytesPerLine(), image.width(), image.height()))
            return true;
    }
    return false;
}

// The project's page and Cairo's cover the same pixels.
bool tilesCoverTheViewExactly(const scene::renderer::TileSet &tiles,
                              const scene::renderer::Viewport &view)
{
    QRectF covered;
    for (const auto &tile : tiles)
        covered = covered.united(view.mapRectToView(tile->rect));
    return tiles.size() == (kViewWidth / kTileSize) * (kViewHeight / kTileSize)
        && covered == QRectF(0, 0, kViewWidth, kViewHeight);
}

// The page as Cairo polylines: round joins and caps, as wide as the project draws them.
class CairoPage
{
public:
    explicit CairoPage(bool antialiasing)
        : m_antialiasing(antialiasing),
          m_lines(handwriting(Line::Finelinerv2)),
          m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kViewWidth, kViewHeight)),
          m_cr(cairo_create(m_surface))
    { }
    CairoPage(const CairoPage &) = delete;
    CairoPage &operator=(const CairoPage &) = delete;
    ~CairoPage()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }

    void draw()
    {
        cairo_set_antialias(m_cr, m_antialiasing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_paint(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        const double widening = m_antialiasing ? kAntialiasingWidening : 0.0;
        for (const Line &line : m_lines) {
            cairo_set_line_width(m_cr, line.points.front().widthValue() + widening);
            bool first = true;
            for (const LinePoint &point : line.points) {
                const double x = float(point.x) + kViewWidth / 2.0;
                const double y = float(point.y);
                if (first)
                    cairo_move_to(m_cr, x, y);
                else
                    cairo_line_to(m_cr, x, y);
                first = false;
            }
            cairo_stroke(m_cr);
        }
        cairo_surface_flush(m_surface);
    }

    bool inked() const
    {
        return hasInk(cairo_image_surface_get_data(m_surface),
                      cairo_image_surface_get_stride(m_surface), kViewWidth, kViewHeight);
    }

private:
    bool m_antialiasing;
    std::vector<Line> m_lines;
    cairo_surface_t *m_surface;
    cairo_t *m_cr;
};

// Cairo's seconds per page with or without antialiasing, timed once per run for the
// ratios: as many pages as take half a second.
double cairoSecondsPerPage(bool antialiasing)
{
    static std::map<bool, double> measured;
    const auto found = measured.find(antialiasing);
    if (found != measured.end())
        return found->second;
    CairoPage page(antialiasing);
    page.draw();
    require(page.inked(), "the Cairo page has no ink");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int pages = 0;
    std::chrono::duration<double> elapsed {};
    do {
        page.draw();
        ++pages;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < 0.5);
    return measured[antialiasing] = elapsed.count() / pages;
}

bool isPolylineTool(Line::Tool tool)
{
    return tool == Line::Finelinerv2 || tool == Line::SolidPen || tool == Line::Calligraphy;
}

void BM_TiledPage(benchmark::State &state)
{
    const auto tool = static_cast<Line::Tool>(state.range(0));
    const bool antialiasing = state.range(1) != 0;
    const bool parallel = state.range(2) != 0;
    const double cairo = cairoSecondsPerPage(antialiasing);
    const std::unique_ptr<Scene> scene = pageScene(tool);
    scene::renderer::Renderer renderer(scene.get(), QSize(kTileSize, kTileSize));
    renderer.parallel = parallel;
    const Antialiasing config(antialiasing);
    const scene::renderer::Viewport view = pageView();
    const QRectF everything(-536870911, -536870911, 1073741822, 1073741822);
    bool checked = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        renderer.invalidate(everything);
        renderer.updateTileSet(view, &config);
        if (!checked) {
            require(tilesCoverTheViewExactly(renderer.tiles(), view),
                    "the tiles do not cover the view exactly");
            require(!renderer.hasMissingTiles(view), "the view has missing tiles");
            require(tilesHaveInk(renderer.tiles()), "the tiles have no ink");
            checked = true;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetLabel(std::string(QMetaEnum::fromType<Line::Tool>().valueToKey(tool))
                   + (isPolylineTool(tool) ? ", polyline peer" : ", context"));
    state.counters["pages/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Pages per second over Cairo's, wall clock: above 1 the project is faster.
    state.counters["x_cairo"] = cairo / (elapsed.count() / static_cast<double>(state.iterations()));
}

void tiledPageArguments(benchmark::internal::Benchmark *benchmark)
{
    for (const Line::Tool tool :
         {Line::Finelinerv2, Line::SolidPen, Line::Calligraphy, Line::Ballpointv2, Line::Pencilv2,
          Line::SharpPencilv2, Line::Markerv2, Line::Highlighterv2, Line::Paintbrushv2,
          Line::ShadingMarker, Line::Ballpoint, Line::Pencil, Line::Marker, Line::Paintbrush}) {
        for (int antialiasing : {0, 1}) {
            benchmark->Args({tool, antialiasing, 0});
            benchmark->Args({tool, antialiasing, 1});
        }
    }
    benchmark->ArgNames({"tool", "aa", "parallel"});
}
BENCHMARK(BM_TiledPage)->Apply(tiledPageArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel notch of zoom (x 1.25) on the tablet's view of 1404 x 1872 pixels, tiles of 512, a
// page of 2,000 short strokes as the scene view's wheel benchmark writes them: the tiles
// inside the new view, painted as far as the view shows them, which is what the person
// waits for before the view is sharp. On one thread the time is the processor time the
// step costs; on the pool it is what the step takes at best with this machine's cores.
void BM_ZoomStepViewTiles(benchmark::State &state)
{
    const bool parallel = state.range(0) != 0;
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    scene->ensureLayer();
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(-650, 650);
        std::uniform_real_distribution<float> y(50, 1820);
        SceneTreeNode &layer = *scene->tree().findNode(scene->layerIdAt(0));
        for (int i = 0; i < 2000; ++i)
            layer.appendItem(std::make_shared<SceneLineItem>(
                benchsupport::randomWalkLine(rng, 40, x(rng), y(rng))));
    }
    scene::renderer::Renderer renderer(scene.get(), QSize(512, 512));
    renderer.parallel = parallel;
    const Antialiasing config(false);
    const scene::renderer::Viewport view(QSize(1404, 1872), QPointF(0, 936), 1.25);
    const QRectF everything(-536870911, -536870911, 1073741822, 1073741822);
    std::size_t tiles = 0;
    bool checked = false;
    for (auto _ : state) {
        renderer.invalidate(everything);
        const scene::renderer::TileSet::Tiles shown = renderer.updateViewTiles(view, &config);
        tiles = shown.size() + renderer.tiles().size();
        if (!checked) {
            scene::renderer::TileSet::Tiles all = shown;
            all.insert(all.end(), renderer.tiles().begin(), renderer.tiles().end());
            require(tilesHaveInk(scene::renderer::TileSet(std::move(all))),
                    "the view's tiles have no ink");
            checked = true;
        }
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["frame_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_ZoomStepViewTiles)
    ->ArgName("parallel")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same strokes as Cairo polylines on the same 1536 x 2048 pixels.
void BM_CairoPage(benchmark::State &state)
{
    const bool antialiasing = state.range(0) != 0;
    CairoPage page(antialiasing);
    bool checked = false;
    for (auto _ : state) {
        page.draw();
        if (!checked) {
            require(page.inked(), "the Cairo page has no ink");
            checked = true;
        }
    }
    state.counters["pages/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CairoPage)
    ->ArgName("aa")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
