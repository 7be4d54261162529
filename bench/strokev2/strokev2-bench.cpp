// Stroke rasterizer throughput on a page-sized image: strokes cut into triangles and filled
// by the fills of the common tools, and the composition of a shading stroke's coverage.
// Each benchmark checks its picture once, before timing, against what its fill promises.

#include "strokev2/compose.h"
#include "strokev2/solid-fills.h"
#include "strokev2/stroke-context.h"
#include "strokev2/textured-fills.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace qzgfx::pixie;
using Quill::StrokeContext;
using Quill::Varying2D;
using Quill::VaryingNoop;

// These bounds size the pixels, the masks, the clip and the check loops alike. Fill strides are
// given as kWidth whatever P is, while byte strides multiply it by sizeof(P): 5616 bytes a line at
// 32 bits, 2808 at 16.
constexpr int kWidth = 1404;
constexpr int kHeight = 1872;
constexpr int kStrokes = 300;
constexpr int kPoints = 60;
// A 16-bit page can't hold this value exactly, so the checks compare with its stored form, never
// with the constant itself.
constexpr argb32pm_t kBackground = 0xFFF4F0E8;

struct StrokePointXY
{
    float x, y, width;
};

// Handwriting-like random walks, the same for every run.
const std::vector<std::vector<StrokePointXY>> &strokes()
{
    // Built on the first call and kept for the process, so the benchmarks draw the same strokes
    // and the timed loops don't pay for generating them. The fixed seed repeats the engine's
    // numbers, but the standard leaves the distributions to the library, so another standard
    // library may give other strokes.
    static const auto all = [] {
        std::mt19937 rng(20240501);
        std::uniform_real_distribution<float> start(40.0f, 1360.0f);
        std::uniform_real_distribution<float> turn(-0.6f, 0.6f);
        std::uniform_real_distribution<float> width(2.0f, 8.0f);
        std::vector<std::vector<StrokePointXY>> out(kStrokes);
        for (auto &stroke : out) {
            // The order of the draws is part of the data: another draw added or moved here changes
            // every stroke after it. The factor 1.3 spreads the start over y = 52 to 1768 of the
            // 1872 rows.
            float x = start(rng), y = start(rng) * 1.3f, heading = turn(rng) * 5.0f;
            for (int i = 0; i < kPoints; ++i) {
                stroke.push_back({x, y, width(rng)});
                heading += turn(rng);
                // Steps are 3 units long, so the last of 60 points lies at most 59 * 3 = 177 units
                // from the first. A stroke that starts at x = 40 can therefore leave the page, and
                // the clip set in pageContext has work to do.
                x += 3.0f * std::cos(heading);
                y += 3.0f * std::sin(heading);
            }
        }
        return out;
    }();
    return all;
}

template<typename P>
struct Page
{
    // Must stay declared before start, whose initializer takes pixels.data(): members are
    // initialized in the order of their declaration.
    std::vector<P> pixels = std::vector<P>(static_cast<std::size_t>(kWidth) * kHeight,
                                           strokev2::PixelFormat<P>::store(kBackground));
    strokev2::CoverageBuffer mask {kWidth, kHeight};
    strokev2::FramebufferLoader start {
        kWidth, kHeight, reinterpret_cast<unsigned char *>(pixels.data()),
        static_cast<int>(sizeof(P) * 8), static_cast<int>(kWidth * sizeof(P))};

    P at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
};

// The context gets the addresses of the rasterizer and the generator, so both must outlive it.
// Fills that need no varyings pass a null generator with VaryingNoop.
template<class V>
StrokeContext<V>
pageContext(strokev2::IRasterizer<V> &raster, strokev2::IVaryingsGenerator<V> *generator,
            std::uint8_t join = Quill::JoinRound, std::uint8_t cap = Quill::CapRound)
{
    StrokeContext<V> context;
    context.rasterizer = &raster;
    context.generator = generator;
    context.joinStyle = join;
    context.capStyle = cap;
    context.setClip(QRect(0, 0, kWidth, kHeight));
    return context;
}

// As the pipelines feed points: width, segment, and the start cap once it can be drawn.
template<class V>
void feedStroke(StrokeContext<V> &context, const std::vector<StrokePointXY> &stroke)
{
    for (const StrokePointXY &p : stroke) {
        context.width = p.width;
        context.lineTo(p.x, p.y);
        context.drawStartCap();
    }
}

// Every stroke of the page; the buffers given are cleared after each, as a renderer's flush
// does. Answers the number of triangles emitted.
template<class V>
std::int64_t drawStrokes(strokev2::IRasterizer<V> &raster,
                         strokev2::IVaryingsGenerator<V> *generator,
                         strokev2::CoverageBuffer *clearEachStroke = nullptr,
                         strokev2::FramebufferLoader *clearStart = nullptr)
{
    // One context serves the whole batch, with finish() between strokes, and it always has
    // pageContext's round joins and caps.
    StrokeContext<V> context = pageContext(raster, generator);
    std::int64_t triangles = 0;
    for (const auto &stroke : strokes()) {
        feedStroke(context, stroke);
        context.drawEndCap();
        triangles += context.triangleCount;
        context.finish();
        // A composed fill skips what its mask has already marked, so the mask has to be emptied
        // between strokes for the next one to blend where it crosses an earlier one. Callers that
        // pass no buffer let the coverage of all strokes pile up, which some of the checks use.
        if (clearEachStroke)
            clearEachStroke->clear();
        if (clearStart)
            clearStart->clear();
    }
    return triangles;
}

// Aborting ends the whole run, so no timing is reported for a fill that draws a wrong picture.
[[noreturn]] void failCheck(const char *what, int x, int y)
{
    std::fprintf(stderr, "stroke benchmark check failed: %s at %d, %d\n", what, x, y);
    std::abort();
}

void report(benchmark::State &state, std::int64_t triangles)
{
    // The library wants the total over all iterations, while triangles counts a single pass over
    // the page.
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["triangles"] = static_cast<double>(triangles);
}

// Solid strokes: every pixel either keeps the paper or takes the colour, and exactly the
// pixels a composed fill over the same strokes marks.
template<typename P>
void BM_SolidOpaque(benchmark::State &state)
{
    Page<P> page;
    strokev2::Rasterizer<strokev2::FillSolid_Opaque<P>> raster;
    raster.fill.pixels = page.pixels.data();
    raster.fill.stride = kWidth;
    raster.fill.value = strokev2::PixelFormat<P>::store(0xFF304AE0);
    // This untimed pass gives both the picture to check and the triangle count. V is named
    // explicitly because a nullptr generator gives the compiler nothing to deduce it from.
    const std::int64_t triangles = drawStrokes<VaryingNoop>(raster, nullptr);

    // Only the mask of this second page is read, so the composed fill needs no colour. The mask is
    // not cleared between strokes and ends as the union of all 300.
    Page<P> marked;
    strokev2::Rasterizer<strokev2::FillSolid_Composed<P, blend_srcover>> composed;
    composed.fill.pixels = marked.pixels.data();
    composed.fill.stride = kWidth;
    composed.fill.mask = &marked.mask;
    drawStrokes<VaryingNoop>(composed, nullptr);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Two conditions together pin the fill down: a pixel has to be ink or paper, and it
            // has to be ink exactly where the mask says 255. A pixel still paper under a cell of
            // 255 fails the second, as does ink over any other cell value.
            const bool inked = page.at(x, y) == raster.fill.value;
            if (!inked && page.at(x, y) != strokev2::PixelFormat<P>::store(kBackground))
                failCheck("opaque fill wrote a third value", x, y);
            if (inked != (*marked.mask.cell(x, y) == 255))
                failCheck("opaque and composed fills disagree", x, y);
        }

    for (auto _ : state)
        benchmark::DoNotOptimize(drawStrokes<VaryingNoop>(raster, nullptr));
    report(state, triangles);
}

// A translucent highlighter (darken, premultiplied yellow at half opacity): each covered
// pixel is blended exactly once per stroke, which a second blend would show.
template<typename P>
void BM_HighlighterComposed(benchmark::State &state)
{
    Page<P> page;
    strokev2::Rasterizer<strokev2::FillSolid_Composed<P, blend_darken>> raster;
    raster.fill.pixels = page.pixels.data();
    raster.fill.stride = kWidth;
    // Premultiplied, so no colour channel may exceed the alpha: 0x80, 0x7F and 0x30 against an
    // alpha of 0x80.
    raster.fill.colour = 0x80807F30;
    raster.fill.mask = &page.mask;
    // One stroke of the batch, checked before the mask is cleared.
    StrokeContext<VaryingNoop> context
        = pageContext<VaryingNoop>(raster, nullptr, Quill::JoinBevel, Quill::CapSquare);
    // No end cap is drawn here. The check doesn't depend on the stroke's shape, since it takes the
    // covered pixels from the mask.
    feedStroke(context, strokes().front());
    context.finish();
    // The background goes through store and load first, because the fill blends with what the page
    // really holds. At 16 bits, blending with the unrounded constant could give a slightly
    // different result.
    const P once = strokev2::PixelFormat<P>::store(blend_darken(
        strokev2::PixelFormat<P>::load(strokev2::PixelFormat<P>::store(kBackground)), 0x80807F30));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const P expected = *page.mask.cell(x, y) == 255
                ? once
                : strokev2::PixelFormat<P>::store(kBackground);
            if (page.at(x, y) != expected)
                failCheck("highlighter blended a pixel twice or not at all", x, y);
        }
    // Without this the first timed stroke would find its own pixels marked and not blend them.
    page.mask.clear();

    std::int64_t triangles = 0;
    // The page is not restored between passes, so later ones blend over pixels already
    // highlighted. That is why the check runs first, on a fresh page.
    for (auto _ : state)
        triangles = drawStrokes<VaryingNoop>(raster, nullptr, &page.mask);
    report(state, triangles);
}

// Antialiased composed strokes: each pixel shows the stroke-start picture blended once with
// the strongest coverage the stroke gave it (for an opaque colour that is the mask value).
template<typename P>
void BM_SmoothComposedAA(benchmark::State &state)
{
    Page<P> page;
    strokev2::Rasterizer<strokev2::FillSolid_Composed_AA<P, blend_srcover_coverage>> raster;
    raster.fill.pixels = page.pixels.data();
    raster.fill.stride = kWidth;
    raster.fill.colour = 0xFF304AE0;
    raster.fill.colourAlpha = 255;
    raster.fill.mask = &page.mask;
    // Holds the picture from before the stroke. A pixel reached again with stronger coverage can
    // then be blended anew from that picture instead of on top of its earlier blend.
    raster.fill.strokeStart = &page.start;
    strokev2::VaryingGenerator_AA generator;
    // Run for the triangle count. Mask and start picture are kept across the batch here, so both
    // are cleared below before the timed loop uses them.
    const std::int64_t triangles = drawStrokes<Varying2D>(raster, &generator);
    page.mask.clear();
    page.start.clear();

    // The first page already has ink on it, and the check needs plain paper. Pixels, mask and
    // stroke start belong to one page and must be switched together, here and back again before
    // timing.
    Page<P> single;
    raster.fill.pixels = single.pixels.data();
    raster.fill.mask = &single.mask;
    raster.fill.strokeStart = &single.start;
    StrokeContext<Varying2D> context = pageContext<Varying2D>(raster, &generator);
    feedStroke(context, strokes().front());
    context.finish();
    const argb32pm_t paper
        = strokev2::PixelFormat<P>::load(strokev2::PixelFormat<P>::store(kBackground));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A pixel covered at 64 by one triangle and at 200 by another must equal a single
            // blend at 200. A cell of 0 means untouched paper.
            const unsigned t = *single.mask.cell(x, y);
            const P expected = strokev2::PixelFormat<P>::store(
                t ? blend_srcover_coverage(paper, 0xFF304AE0, t) : paper);
            if (single.at(x, y) != expected)
                failCheck("antialiased stroke is not one blend at its strongest coverage", x, y);
        }
    single.mask.clear();
    single.start.clear();

    raster.fill.pixels = page.pixels.data();
    raster.fill.mask = &page.mask;
    raster.fill.strokeStart = &page.start;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            drawStrokes<Varying2D>(raster, &generator, &page.mask, &page.start));
    report(state, triangles);
}

// The ballpoint's noise-thresholded ink: opaque ink or paper, nothing in between.
template<typename P>
void BM_Ballpoint(benchmark::State &state)
{
    Page<P> page;
    strokev2::Rasterizer<strokev2::FillBallpoint<P>> raster;
    raster.fill.pixels = page.pixels.data();
    raster.fill.stride = kWidth;
    raster.fill.colour = 0xFF1E2A60;
    raster.fill.threshold = 180;
    strokev2::VaryingGenerator_WidthLength generator;
    generator.lengthScale = 0.01f;
    const std::int64_t triangles = drawStrokes<Varying2D>(raster, &generator);
    const P ink = strokev2::PixelFormat<P>::store(0xFF1E2A60);
    const P paper = strokev2::PixelFormat<P>::store(kBackground);
    std::int64_t inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Counted because a page left blank would pass the ink-or-paper test below; the zero
            // check after the loop catches that case.
            inked += page.at(x, y) == ink;
            if (page.at(x, y) != ink && page.at(x, y) != paper)
                failCheck("ballpoint wrote a blended value", x, y);
        }
    if (inked == 0)
        failCheck("ballpoint wrote no ink", 0, 0);

    for (auto _ : state)
        benchmark::DoNotOptimize(drawStrokes<Varying2D>(raster, &generator));
    report(state, triangles);
}

// Shading coverage of the whole batch composed onto the page, against a plain loop.
template<typename P>
void BM_ComposeShading(benchmark::State &state)
{
    Page<P> page;
    strokev2::CoverageBuffer coverage(kWidth, kHeight);
    strokev2::Rasterizer<strokev2::FillShaderAA> raster;
    raster.fill.coverage = &coverage;
    raster.fill.intensity = 0.8f;
    raster.fill.pressure = 0.5f;
    // Nothing is cleared between strokes, so the buffer ends with the coverage of the whole batch.
    // This fill is given no pixels: the page stays paper until composeCoverage.
    drawStrokes<VaryingNoop>(raster, nullptr);

    StrokeTarget target;
    target.bits = reinterpret_cast<std::uint8_t *>(page.pixels.data());
    target.width = kWidth;
    target.height = kHeight;
    target.depth = static_cast<int>(sizeof(P) * 8);
    target.bytesPerLine = static_cast<int>(kWidth * sizeof(P));
    const argb32pm_t colour = 0xFF6A4C93;
    strokev2::composeCoverage(target, coverage, colour);
    const bool weighting = shadingLuminanceWeighting();
    const argb32pm_t paper
        = strokev2::PixelFormat<P>::load(strokev2::PixelFormat<P>::store(kBackground));
    // Read the coverage back through the tile list: looking cells up would add tiles.
    std::vector<unsigned char> dense(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::int64_t pixels = 0;
    for (auto *tile = coverage.firstTile(); tile; tile = tile->next) {
        // Tiles at the right and bottom edges reach past the page, so only their visible part is
        // copied. A tile at x = 1376 has 1404 - 1376 = 28 visible columns, though its cells still
        // lie 32 to a row.
        const int columns = coverage.visibleColumns(tile->x), rows = coverage.visibleRows(tile->y);
        pixels += columns * rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                dense[(tile->y + r) * kWidth + tile->x + c] = tile->cells[r * 32 + c];
    }
    // Dithering keeps the high four bits of the coverage and lets the hash clear some of the low
    // four. Coverage 0xB7 with a hash of 0x05 gives 0xB7 & 0xF5 = 0xB5, so coverage drops by at
    // most 15 and 0 stays 0.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // 16-bit targets are always dithered, 32-bit ones by the target's default.
            const unsigned c
                = dense[static_cast<std::size_t>(y) * kWidth + x] & (latticeHash(x, y) | 0xF0u);
            const P expected = strokev2::PixelFormat<P>::store(
                blend_shading_coverage(paper, colour, c, weighting));
            if (page.at(x, y) != expected)
                failCheck("composed shading differs from the plain loop", x, y);
        }

    for (auto _ : state)
        strokev2::composeCoverage(target, coverage, colour);
    // An item is a visible cell of a listed tile, inked or not, rather than a triangle, so
    // report() doesn't fit here.
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = static_cast<double>(pixels);
}

// Each benchmark runs for 32-bit and 16-bit pixels; the depth given to loaders and targets follows
// from sizeof(P).
BENCHMARK_TEMPLATE(BM_SolidOpaque, unsigned int)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SolidOpaque, unsigned short)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HighlighterComposed, unsigned int)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_HighlighterComposed, unsigned short)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SmoothComposedAA, unsigned int)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SmoothComposedAA, unsigned short)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Ballpoint, unsigned int)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Ballpoint, unsigned short)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ComposeShading, unsigned int)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ComposeShading, unsigned short)->Unit(benchmark::kMillisecond);

} // namespace
