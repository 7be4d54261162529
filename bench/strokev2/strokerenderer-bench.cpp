// Whole lines of every pen tool drawn through the stroke renderer onto a page-sized image,
// as tile rendering draws them: one renderer per page, one line after another. Each tool is
// checked once before timing: it draws, and only inside the bounds of the lines.

#include "scene/items/line.h"
#include "scene/render/strokerenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kPageWidth = 1404;
constexpr int kPageHeight = 1872;
constexpr int kLines = 300;
constexpr int kLinePoints = 60;

// Handwriting-like random walks with changing pressure, speed and width, the same every run.
std::vector<Line> pageLines(Line::Tool tool, Line::Color color)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> start(40.0f, 1360.0f);
    std::uniform_real_distribution<float> turn(-0.6f, 0.6f);
    std::uniform_int_distribution<int> width(8, 40);
    std::uniform_int_distribution<int> pressure(20, 255);
    std::uniform_int_distribution<int> speed(0, 200);
    std::vector<Line> lines(kLines);
    for (Line &line : lines) {
        line.setTool(tool);
        line.color = color;
        float x = start(rng), y = start(rng) * 1.3f, heading = turn(rng) * 5.0f;
        for (int i = 0; i < kLinePoints; ++i) {
            LinePoint p;
            p.x = x;
            p.y = y;
            p.width = static_cast<quint16>(width(rng));
            p.press = static_cast<quint8>(pressure(rng));
            p.speed = static_cast<quint16>(speed(rng));
            line.points.append(p);
            heading += turn(rng);
            x += 3.0f * std::cos(heading);
            y += 3.0f * std::sin(heading);
        }
    }
    return lines;
}

void drawPage(QImage &page, const std::vector<Line> &lines, bool antialiasing)
{
    StrokeRenderer renderer(page, QTransform(), page.rect());
    renderer.setAntialiasing(antialiasing);
    for (const Line &line : lines)
        renderer.drawLine(line);
}

[[noreturn]] void failCheck(const char *what, int tool)
{
    std::fprintf(stderr, "stroke renderer benchmark check failed: %s (tool %d)\n", what, tool);
    std::abort();
}

void checkPage(const std::vector<Line> &lines, bool antialiasing, QImage::Format format)
{
    QImage blank(kPageWidth, kPageHeight, format);
    blank.fill(QColor(230, 226, 218));
    QImage page = blank.copy();
    drawPage(page, lines, antialiasing);
    QRegion bounds;
    for (const Line &line : lines)
        bounds += line.boundingRect().toAlignedRect().adjusted(-4, -4, 4, 4);
    // The region as one flag per pixel: asking the region about every changed byte took
    // longer than the whole benchmark. A byte a flag, and a line the lines left alone skipped
    // at once: in CI's sanitizer build a vector<bool>'s bits and every byte of every line
    // made this check three quarters of the program's time.
    std::vector<unsigned char> inside(std::size_t(kPageWidth) * kPageHeight);
    for (const QRect &rect : bounds.intersected(page.rect())) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memset(inside.data() + std::size_t(y) * kPageWidth + rect.left(), 1,
                        std::size_t(rect.width()));
    }
    const int pixelBytes = page.depth() / 8;
    const int bytes = kPageWidth * pixelBytes;
    int changed = 0;
    for (int y = 0; y < kPageHeight; ++y) {
        const uchar *a = page.constScanLine(y);
        const uchar *b = blank.constScanLine(y);
        if (std::memcmp(a, b, std::size_t(bytes)) == 0)
            continue;
        const unsigned char *insideLine = inside.data() + std::size_t(y) * kPageWidth;
        for (int x = 0; x < bytes; ++x) {
            if (a[x] == b[x])
                continue;
            if (!insideLine[x / pixelBytes])
                failCheck("a pixel outside the lines changed", lines.front().tool());
            ++changed;
        }
    }
    if (changed == 0)
        failCheck("nothing was drawn", lines.front().tool());
}

void BM_StrokeRendererTool(benchmark::State &state)
{
    StrokeRenderer::textureBrush();
    const auto tool = static_cast<Line::Tool>(state.range(0));
    const bool antialiasing = state.range(1) != 0;
    const QImage::Format format
        = state.range(2) == 16 ? QImage::Format_RGB16 : QImage::Format_ARGB32_Premultiplied;
    // Highlighters in a highlighter colour; the first brush in a colour it paints rather than grey.
    const Line::Color color = Line::isHighlighterTool(tool) ? Line::HighlighterYellow
        : tool == Line::Paintbrush                          ? Line::Blue
                                                            : Line::Black;
    const std::vector<Line> lines = pageLines(tool, color);
    checkPage(lines, antialiasing, format);

    QImage page(kPageWidth, kPageHeight, format);
    page.fill(QColor(230, 226, 218));
    for (auto _ : state) {
        drawPage(page, lines, antialiasing);
        benchmark::DoNotOptimize(page.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kLinePoints);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void toolArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"tool", "aa", "depth"});
    for (int tool = Line::Paintbrush; tool <= Line::ShadingMarker; ++tool) {
        if (tool == Line::ClearPage)
            continue;
        b->Args({tool, 0, 32});
    }
    for (const int tool : {Line::Finelinerv2, Line::Ballpointv2, Line::Highlighterv2})
        b->Args({tool, 1, 32});
    for (const int tool : {Line::Finelinerv2, Line::Pencilv2, Line::ShadingMarker})
        b->Args({tool, 0, 16});
}

BENCHMARK(BM_StrokeRendererTool)->Apply(toolArguments)->Unit(benchmark::kMillisecond);

} // namespace
